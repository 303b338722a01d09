/*
 * Gives tests a throwaway folder, byte-exact file reads and writes, a way to run a tool and read
 * its output, and a record of debug lines. TempDir and DebugCapture work through their lifetime:
 * the constructor makes the folder or installs the sink and the destructor takes it away, so each
 * must outlive the code that relies on it. A file that cannot be opened reads as an empty string,
 * just as an empty file does.
 */
#pragma once
// Shared helpers for the unit tests: temporary folders and captured debug lines.
#include "common/DebugLog.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace brn::test {

class TempDir {
public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("brn-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // With an error code, a failed removal is dropped instead of thrown out of the destructor,
    // which would end the process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& rel) const { return (path_ / rel).string(); }

private:
  std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps line endings as given, and the temporary stream closes with this statement,
  // so the bytes can be read back on return.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A command line run through the shell, with its standard output and
// standard error together.
struct ToolRun {
  int exitCode;
  std::string output;
};

inline ToolRun runCommandLine(const std::string& commandLine) {
  ToolRun r{-1, {}};
  FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = pclose(p);
  // A tool ended by a signal has no exit code and gives -1, the same as a failed popen.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Collects every debug line written while it lives.
class DebugCapture {
public:
  DebugCapture() {
    debuglog::setOutputSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~DebugCapture() { debuglog::setOutputSink(nullptr); }
  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> lines;
};

} // namespace brn::test
