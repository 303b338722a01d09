#pragma once
// The per-user registry hive: keys below one root, each holding typed values
// and subkeys, kept in an SQLite database so that two running programs can
// read and write it at once. Key paths use "\" between keys (a leading "\"
// is allowed); key names and value names compare without regard to case
// (ASCII); a key exists even when it holds nothing. Every write is one
// transaction: readers see it whole or not at all.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brn::platform {

// The value types the hive keeps, numbered as the Windows registry numbers them.
enum class RegType : int { String = 1, ExpandString = 2, Integer = 4 };

struct RegValue {
  RegType type = RegType::String;
  std::string text;      // String and ExpandString
  std::int32_t integer = 0; // Integer
};

// The database could not be opened, read or written, or a value has
// another type than the one asked for.
class RegistryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
// A value exists but has another type than the one asked for.
class RegistryTypeError : public RegistryError {
public:
  using RegistryError::RegistryError;
};

class RegistryStore {
public:
  // The database file is created (with its folder) on first use, readable
  // by the user only (file 0600, a new folder 0700).
  explicit RegistryStore(std::string databasePath);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // $XDG_CONFIG_HOME (default ~/.config) + "/Quillacre/registry.sqlite3".
  static std::string defaultPath();
  const std::string& path() const { return path_; }

  // The root (an empty path) always exists.
  bool keyExists(std::string_view key);
  // Creates the key and every missing parent.
  void createKey(std::string_view key);
  // Deletes the key with all its subkeys and values; true when it existed.
  // The root cannot be deleted (false).
  bool deleteKey(std::string_view key);
  std::vector<std::string> subKeyNames(std::string_view key);
  std::vector<std::string> valueNames(std::string_view key);

  // None when the key or the value does not exist.
  std::optional<RegValue> readValue(std::string_view key, std::string_view name);
  // A String or ExpandString value as text (unexpanded); none when absent.
  // Throws RegistryTypeError "Invalid data type for '<name>'" for another type.
  std::optional<std::string> readString(std::string_view key, std::string_view name);
  bool valueExists(std::string_view key, std::string_view name);

  // Creates the key with its parents when missing, then stores the value.
  void writeValue(std::string_view key, std::string_view name, const RegValue& value);
  void writeString(std::string_view key, std::string_view name, std::string_view text);
  void writeInteger(std::string_view key, std::string_view name, std::int32_t value);
  // True when the value existed.
  bool deleteValue(std::string_view key, std::string_view name);

private:
  class Statement;
  class Transaction;
  sqlite3* db();
  sqlite3_stmt* prepare(const char* sql);
  [[noreturn]] void fail(std::string_view what);
  std::optional<std::int64_t> findKey(std::string_view key);
  std::int64_t makeKey(std::string_view key);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// The key names of a path, without empty parts ("\A\\B\" → A, B).
std::vector<std::string> splitKeyPath(std::string_view key);

} // namespace brn::platform
