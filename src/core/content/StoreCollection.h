#pragma once
// The store's name collections: text files (valid UTF-8) and binary files
// in two ordered name → bytes lists whose names compare without regard to
// case. A name lives in one of them only.
#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brn {

// An ordered name → bytes list; names compare ignoring case; storing under
// an existing name replaces in place; empty content stores nothing (and
// removes an existing entry).
class StoreCollection {
public:
  struct Entry {
    std::string name;
    std::string bytes;
  };
  void put(std::string name, std::string bytes);
  const Entry* find(std::string_view name) const;
  const std::vector<Entry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  void clear();

private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_; // lower-case name → position
};

// What a look-up found: the entry, and whether it is a binary one. While
// the store is still being filled, the hit holds its own copy of the entry
// (`held`), since the collections may still change around it.
struct StoreHit {
  const StoreCollection::Entry* entry = nullptr;
  bool binary = false;
  std::shared_ptr<const StoreCollection::Entry> held;
  explicit operator bool() const { return entry != nullptr; }
};

// The text and the binary collection of one store, guarded for the filling
// thread that writes them while look-ups read them.
class StoreContents {
public:
  // Classifies and stores one file's bytes under `name`; returns true for
  // text. The file stored last under a name wins, so that content and bytes
  // of a name always agree.
  bool add(std::string name, std::string bytes);
  void clear();
  size_t textCount() const;
  size_t binaryCount() const;
  // Takes the other's collections; the other is left empty.
  void takeFrom(StoreContents& other);

  // Calls f(text, binary) while no file is being stored.
  template <class F>
  decltype(auto) read(F&& f) const {
    std::shared_lock lock(mutex_);
    return f(text_, binary_);
  }
  // Unguarded: only once nothing is stored any more.
  const StoreCollection& text() const { return text_; }
  const StoreCollection& binary() const { return binary_; }

private:
  mutable std::shared_mutex mutex_;
  StoreCollection text_;   // FMemoryFiles
  StoreCollection binary_; // FBinaryFiles
};

} // namespace brn
