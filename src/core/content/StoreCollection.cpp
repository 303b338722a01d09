#include "content/StoreCollection.h"

#include "common/Text.h"

#include <mutex>

namespace brn {

void StoreCollection::put(std::string name, std::string bytes) {
  std::string key = text::toLower(name);
  auto it = index_.find(key);
  if (bytes.empty()) {
    // An empty file is never held; storing one removes an entry of that name.
    if (it != index_.end()) {
      const size_t pos = it->second;
      entries_.erase(entries_.begin() + std::ptrdiff_t(pos));
      index_.erase(it);
      for (auto& [k, v] : index_)
        if (v > pos) --v;
    }
    return;
  }
  if (it != index_.end()) {
    entries_[it->second] = Entry{std::move(name), std::move(bytes)};
    return;
  }
  index_.emplace(std::move(key), entries_.size());
  entries_.push_back(Entry{std::move(name), std::move(bytes)});
}

const StoreCollection::Entry* StoreCollection::find(std::string_view name) const {
  auto it = index_.find(text::toLower(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

void StoreCollection::clear() {
  entries_.clear();
  index_.clear();
}

bool StoreContents::add(std::string name, std::string bytes) {
  // Classified before the lock: look-ups need not wait for the scan.
  const bool isText = text::isStoredAsText(bytes);
  std::unique_lock lock(mutex_);
  if (isText) {
    binary_.put(name, {});
    text_.put(std::move(name), std::move(bytes));
    return true;
  }
  text_.put(name, {});
  binary_.put(std::move(name), std::move(bytes));
  return false;
}

void StoreContents::clear() {
  std::unique_lock lock(mutex_);
  text_.clear();
  binary_.clear();
}

size_t StoreContents::textCount() const {
  std::shared_lock lock(mutex_);
  return text_.size();
}

size_t StoreContents::binaryCount() const {
  std::shared_lock lock(mutex_);
  return binary_.size();
}

void StoreContents::takeFrom(StoreContents& other) {
  if (this == &other) return;
  std::scoped_lock lock(mutex_, other.mutex_);
  text_ = std::move(other.text_);
  binary_ = std::move(other.binary_);
  other.text_.clear();
  other.binary_.clear();
}

} // namespace brn
