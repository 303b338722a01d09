#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace brn::platform {

namespace {

// Statements are cached by the address of these texts.
constexpr const char* kFindChild = "SELECT id FROM keys WHERE parent = ?1 AND name = ?2";
constexpr const char* kInsertKey = "INSERT INTO keys(parent, name) VALUES(?1, ?2)";
constexpr const char* kDeleteTreeValues =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) "
    "DELETE FROM vals WHERE key IN tree";
constexpr const char* kDeleteTreeKeys =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) "
    "DELETE FROM keys WHERE id IN tree";
constexpr const char* kSubKeys = "SELECT name FROM keys WHERE parent = ?1 AND id <> parent ORDER BY name";
constexpr const char* kValueNames = "SELECT name FROM vals WHERE key = ?1 ORDER BY name";
constexpr const char* kReadValue = "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2";
constexpr const char* kWriteValue =
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data";
constexpr const char* kDeleteValue = "DELETE FROM vals WHERE key = ?1 AND name = ?2";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data,"
    "  PRIMARY KEY(key, name)) WITHOUT ROWID;"
    // The root key: id 0, its own parent, no name.
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(0, 0, '');";

constexpr std::int64_t kRoot = 0;
// Two programs writing at once wait for each other this long at most.
constexpr int kBusyTimeoutMs = 10000;

// The hive keeps what the user and the applications chose (permission
// answers among it): only the user reads it. The file is made 0600 before
// SQLite opens it, and SQLite gives its -wal, -shm and -journal files the
// database file's mode. Files left looser by an older version are tightened.
void makeOwnerOnly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return; // SQLite reports what is wrong with the path
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    (void)::fchmod(fd, st.st_mode & 07700);
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string side = path + suffix;
    struct stat ss {};
    if (::lstat(side.c_str(), &ss) == 0 && S_ISREG(ss.st_mode) && ss.st_uid == ::geteuid() && (ss.st_mode & 077) != 0)
      (void)::chmod(side.c_str(), ss.st_mode & 07700);
  }
}

} // namespace

std::vector<std::string> splitKeyPath(std::string_view key) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t next = key.find('\\', pos);
    if (next == std::string_view::npos) next = key.size();
    if (next > pos) parts.emplace_back(key.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

// A cached statement, reset and unbound when the use ends.
class RegistryStore::Statement {
public:
  Statement(RegistryStore& store, const char* sql) : store_(store), stmt_(store.prepare(sql)) {}
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::int64_t v) {
    check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Statement& bind(int i, std::string_view v) {
    check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    store_.fail("Registry access failed");
  }
  void run() {
    while (step()) {
    }
  }
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  int changes() const { return sqlite3_changes(store_.db_); }

private:
  void check(int rc) {
    if (rc != SQLITE_OK) store_.fail("Registry access failed");
  }
  RegistryStore& store_;
  sqlite3_stmt* stmt_;
};

// Writers take the write lock at the start (so two programs never deadlock
// upgrading a read lock); readers see one consistent state.
class RegistryStore::Transaction {
public:
  Transaction(RegistryStore& store, bool write) : store_(store) {
    exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
  ~Transaction() {
    if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    exec("COMMIT");
    done_ = true;
  }

private:
  void exec(const char* sql) {
    if (sqlite3_exec(store_.db(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      store_.fail("Registry access failed");
  }
  RegistryStore& store_;
  bool done_ = false;
};

RegistryStore::RegistryStore(std::string databasePath) : path_(std::move(databasePath)) {}

RegistryStore::~RegistryStore() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  if (db_) sqlite3_close(db_);
}

std::string RegistryStore::defaultPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
  else base = "/tmp";
  return base + "/Quillacre/registry.sqlite3";
}

void RegistryStore::fail(std::string_view what) {
  std::string message(what);
  if (db_) {
    message += ": ";
    message += sqlite3_errmsg(db_);
  }
  throw RegistryError(message);
}

sqlite3* RegistryStore::db() {
  if (db_) return db_;
  std::error_code ec;
  // SQLite's names for a database without a file.
  const bool inMemory = path_.empty() || path_ == ":memory:";
  const auto folder = std::filesystem::path(path_).parent_path();
  if (!folder.empty() && !inMemory) {
    // The hive's own folder is made private; the folders above it as usual.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
  }
  if (!inMemory) makeOwnerOnly(path_);

  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
    if (handle) sqlite3_close(handle);
    throw RegistryError("Registry could not be opened: " + message + " (" + path_ + ")");
  }
  db_ = handle;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  // WAL lets readers go on while another program writes; NORMAL sync keeps
  // every committed write across a crash of the program.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  try {
    Transaction t(*this, true);
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) fail("Registry could not be opened");
    t.commit();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  return db_;
}

sqlite3_stmt* RegistryStore::prepare(const char* sql) {
  sqlite3* handle = db();
  if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    fail("Registry access failed");
  statements_.emplace(sql, stmt);
  return stmt;
}

std::optional<std::int64_t> RegistryStore::findKey(std::string_view key) {
  std::int64_t id = kRoot;
  for (const std::string& part : splitKeyPath(key)) {
    Statement s(*this, kFindChild);
    s.bind(1, id).bind(2, part);
    if (!s.step()) return std::nullopt;
    id = s.integer(0);
  }
  return id;
}

std::int64_t RegistryStore::makeKey(std::string_view key) {
  std::int64_t id = kRoot;
  for (const std::string& part : splitKeyPath(key)) {
    std::optional<std::int64_t> child;
    {
      Statement s(*this, kFindChild);
      s.bind(1, id).bind(2, part);
      if (s.step()) child = s.integer(0);
    }
    if (!child) {
      Statement s(*this, kInsertKey);
      s.bind(1, id).bind(2, part).run();
      child = sqlite3_last_insert_rowid(db_);
    }
    id = *child;
  }
  return id;
}

bool RegistryStore::keyExists(std::string_view key) {
  Transaction t(*this, false);
  const bool exists = findKey(key).has_value();
  t.commit();
  return exists;
}

void RegistryStore::createKey(std::string_view key) {
  Transaction t(*this, true);
  makeKey(key);
  t.commit();
}

bool RegistryStore::deleteKey(std::string_view key) {
  Transaction t(*this, true);
  const auto id = findKey(key);
  if (!id || *id == kRoot) return false;
  Statement(*this, kDeleteTreeValues).bind(1, *id).run();
  Statement(*this, kDeleteTreeKeys).bind(1, *id).run();
  t.commit();
  return true;
}

std::vector<std::string> RegistryStore::subKeyNames(std::string_view key) {
  Transaction t(*this, false);
  std::vector<std::string> names;
  if (const auto id = findKey(key)) {
    Statement s(*this, kSubKeys);
    s.bind(1, *id);
    while (s.step()) names.push_back(s.text(0));
  }
  t.commit();
  return names;
}

std::vector<std::string> RegistryStore::valueNames(std::string_view key) {
  Transaction t(*this, false);
  std::vector<std::string> names;
  if (const auto id = findKey(key)) {
    Statement s(*this, kValueNames);
    s.bind(1, *id);
    while (s.step()) names.push_back(s.text(0));
  }
  t.commit();
  return names;
}

std::optional<RegValue> RegistryStore::readValue(std::string_view key, std::string_view name) {
  Transaction t(*this, false);
  std::optional<RegValue> value;
  if (const auto id = findKey(key)) {
    Statement s(*this, kReadValue);
    s.bind(1, *id).bind(2, name);
    if (s.step()) {
      RegValue v;
      v.type = static_cast<RegType>(s.integer(0));
      if (v.type == RegType::Integer) v.integer = static_cast<std::int32_t>(s.integer(1));
      else v.text = s.text(1);
      value = std::move(v);
    }
  }
  t.commit();
  return value;
}

std::optional<std::string> RegistryStore::readString(std::string_view key, std::string_view name) {
  auto value = readValue(key, name);
  if (!value) return std::nullopt;
  if (value->type != RegType::String && value->type != RegType::ExpandString)
    throw RegistryTypeError("Invalid data type for '" + std::string(name) + "'");
  return std::move(value->text);
}

bool RegistryStore::valueExists(std::string_view key, std::string_view name) {
  return readValue(key, name).has_value();
}

void RegistryStore::writeValue(std::string_view key, std::string_view name, const RegValue& value) {
  Transaction t(*this, true);
  const std::int64_t id = makeKey(key);
  Statement s(*this, kWriteValue);
  s.bind(1, id).bind(2, name).bind(3, static_cast<std::int64_t>(value.type));
  if (value.type == RegType::Integer) s.bind(4, static_cast<std::int64_t>(value.integer));
  else s.bind(4, std::string_view(value.text));
  s.run();
  t.commit();
}

void RegistryStore::writeString(std::string_view key, std::string_view name, std::string_view text) {
  writeValue(key, name, RegValue{RegType::String, std::string(text), 0});
}

void RegistryStore::writeInteger(std::string_view key, std::string_view name, std::int32_t value) {
  writeValue(key, name, RegValue{RegType::Integer, {}, value});
}

bool RegistryStore::deleteValue(std::string_view key, std::string_view name) {
  Transaction t(*this, true);
  bool existed = false;
  if (const auto id = findKey(key)) {
    Statement s(*this, kDeleteValue);
    s.bind(1, *id).bind(2, name).run();
    existed = s.changes() > 0;
  }
  t.commit();
  return existed;
}

} // namespace brn::platform
