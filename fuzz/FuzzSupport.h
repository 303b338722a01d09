#pragma once
// Helpers shared by the fuzz targets: a private scratch folder for the code
// that only reads and writes files, and a check that turns a broken
// invariant into a crash libFuzzer records.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <unistd.h>

// Aborts with the failed condition, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                                  \
  do {                                                                                                    \
    if (!(cond)) {                                                                                        \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                       \
      std::abort();                                                                                       \
    }                                                                                                     \
  } while (0)

namespace brn::fuzz {

// A folder of its own below the system's temporary folder, made on first
// use and removed when the process ends normally.
class ScratchFolder {
public:
  static const std::filesystem::path& root() {
    static ScratchFolder folder;
    return folder.path_;
  }

  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brn-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  std::filesystem::path path_;
};

// Writes the bytes to `name` inside the scratch folder and returns its path.
inline std::string writeScratchFile(std::string_view name, std::string_view bytes) {
  const std::string path = (ScratchFolder::root() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  FUZZ_CHECK(out.good());
  return path;
}

// How many arrays and objects are nested at the deepest point (0 for a scalar).
inline size_t jsonDepth(const nlohmann::ordered_json& value) {
  if (!value.is_structured()) return 0;
  size_t deepest = 0;
  for (const auto& item : value) deepest = std::max(deepest, jsonDepth(item));
  return deepest + 1;
}

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

} // namespace brn::fuzz
