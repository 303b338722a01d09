// Page services benchmark, measured in this one run:
//   - the registry hive: writes and reads of 10,000 values per second, each
//     write its own transaction as the page and the window use it, and the
//     ratio to one bare insert per transaction on a database file
//   - the folder listing (listFiles with allDirs) over a tree of 20,000
//     files against `find` on the same tree (goal: at most 2x)
#include "BenchTiming.h"
#include "platform/DirectoryListing.h"
#include "platform/FileMasks.h"
#include "platform/RegistryStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brn::bench::Clock;
using brn::bench::medianTime;
using brn::bench::seconds;

namespace {

fs::path makeTempDir() {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("brn-bench-svc1-" + std::to_string(rd()));
  fs::create_directories(p);
  return p;
}

constexpr int kValues = 10000;

void benchRegistry(const fs::path& dir) {
  brn::platform::RegistryStore hive((dir / "registry.sqlite3").string());
  hive.createKey("Software");

  const auto keyFor = [](int i) { return "Software\\Bench\\K" + std::to_string(i % 100); };
  const double write = medianTime(1, [&] {
    for (int i = 0; i < kValues; ++i) hive.writeString(keyFor(i), "Value" + std::to_string(i), "text " + std::to_string(i));
  });
  size_t found = 0;
  const double read = medianTime(3, [&] {
    found = 0;
    for (int i = 0; i < kValues; ++i)
      if (hive.readString(keyFor(i), "value" + std::to_string(i))) ++found;
  });

  // The floor: one prepared insert per transaction on a bare database file
  // with the hive's journal settings.
  sqlite3* db = nullptr;
  sqlite3_open((dir / "bare.sqlite3").string().c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE v(k TEXT, n TEXT COLLATE NOCASE, d, PRIMARY KEY(k, n)) WITHOUT ROWID", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO v VALUES(?1, ?2, ?3)", -1, &ins, nullptr);
  const double bare = medianTime(1, [&] {
    for (int i = 0; i < kValues; ++i) {
      const std::string k = keyFor(i), n = "Value" + std::to_string(i), d = "text " + std::to_string(i);
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_bind_text(ins, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, n.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, d.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
  });
  sqlite3_finalize(ins);
  sqlite3_close(db);

  std::printf("registry hive (WAL file, one transaction per write)\n");
  std::printf("  write %d values: %.3f s = %.0f writes/s (one bare SQLite insert per transaction: %.0f/s, ratio %.1fx)\n", kValues,
              write, kValues / write, kValues / bare, write / bare);
  std::printf("  read  %d values: %.3f s = %.0f reads/s (%zu found)\n", kValues, read, kValues / read, found);
}

void benchListing(const fs::path& dir) {
  const fs::path root = dir / "tree";
  // 20,000 files: 40 folders of 10 subfolders of 50 files, names varied.
  int files = 0;
  for (int a = 0; a < 40; ++a)
    for (int b = 0; b < 10; ++b) {
      const fs::path folder = root / ("dir" + std::to_string(a)) / ("sub" + std::to_string(b));
      fs::create_directories(folder);
      for (int f = 0; f < 50; ++f, ++files)
        std::ofstream(folder / ("file" + std::to_string(f) + (f % 3 ? ".txt" : ".dat")));
    }

  const brn::platform::FileMask all("*.*");
  size_t listed = 0;
  const double ours = medianTime(7, [&] { listed = brn::platform::listFiles(root.string(), all, true).size(); });

  size_t lines = 0;
  const std::string command = "find '" + root.string() + "' -type f";
  const double find = medianTime(7, [&] {
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    lines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  });

  std::printf("folder listing, %d files in 440 folders (median of 7, warm cache)\n", files);
  std::printf("  listFiles allDirs: %.2f ms (%zu files)\n", ours * 1000, listed);
  std::printf("  find -type f:      %.2f ms (%zu files)\n", find * 1000, lines);
  std::printf("  ratio listFiles / find: %.2fx (goal <= 2x)\n", ours / find);
}

} // namespace

int main() {
  const fs::path dir = makeTempDir();
  benchRegistry(dir);
  benchListing(dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
