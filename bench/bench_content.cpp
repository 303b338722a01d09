// Content benchmark: packs a synthetic application of about 2,000 files and
// 50 MB (text and binary, a third encrypted) with the packaging tool, then
// measures, in this one run:
//   - store fill time against only reading and inflating the same archive,
//     in alternating pairs (median ratio of the pairs and its spread)
//   - our decryption throughput against OpenSSL's own AES-256-CBC
//   - memory held by the filled store against the content size
#include "BenchTiming.h"
#include "common/Text.h"
#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "content/MemoryFileStore.h"
#include "content/OverlayLocator.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zip.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brn::bench::Clock;
using brn::bench::seconds;

namespace {

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

std::string randomText(std::mt19937& rng, size_t n) {
  static const char* words[] = {"function", "return", "const", "value", "document", "window", "style",
                                "margin", "padding", "color", "the", "and", "of", "data", "=>", "{", "}", ";\n"};
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) {
    s += words[rng() % (sizeof words / sizeof *words)];
    s += ' ';
  }
  s.resize(n);
  return s;
}

std::string randomBytes(size_t n) {
  std::string s(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), int(n));
  s[0] = char(0x89);  // never valid UTF-8
  return s;
}

// Baseline: what any loader must do at least: copy the archive out of the
// executable and inflate every entry. (Inflating each entry into a buffer of
// its own, as the store must keep them, was tried as a baseline too: the
// fresh memory of both the archive's copy and the entries made it slower
// than the store, which reads the archive in place.)
size_t readAndInflate(const std::string& exe) {
  std::optional<std::string> overlay;
  brn::ExtractAppendedZipToStream(exe, overlay);
  zip_error_t err;
  zip_source_t* src = zip_source_buffer_create(overlay->data(), overlay->size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  size_t total = 0;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  std::string buf;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    buf.resize(size_t(st.size));
    zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
    total += size_t(zip_fread(f, buf.data(), buf.size()));
    zip_fclose(f);
  }
  zip_discard(za);
  return total;
}

void fillStore(const std::string& exe, const std::string& password) {
  brn::MemoryFileStore store;
  store.setContentPassword(password);
  store.LoadZipFromExe(exe, nullptr);
  store.waitUntilFilled();
}

void printRatio(const char* what, double ratio, const char* goal) {
  std::printf("%-58s %6.2fx   (goal %s)\n", what, ratio, goal);
}

} // namespace

// Fills a store in this fresh process and reports the memory it takes.
int measureMemory(const std::string& exe, const std::string& password, double contentBytes) {
  long before = statusKb("VmRSS:");
  brn::MemoryFileStore store;
  store.setContentPassword(password);
  store.LoadZipFromExe(exe, nullptr);
  store.waitUntilFilled();
  long after = statusKb("VmRSS:");
  long peak = statusKb("VmHWM:");
  const double held = double(after - before) * 1024;
  const double transient = double(peak - before) * 1024;
  std::printf("store holds %.1f MB (RSS growth), peak while filling %.1f MB\n", held / 1e6,
              transient / 1e6);
  printRatio("filled store memory / content size", held / contentBytes, "<= 1.1x");
  printRatio("peak memory while filling / content size", transient / contentBytes, "<= 1.2x");
  return 0;
}

int main(int argc, char** argv) {
  // For profiling: fill the store of a packed program `count` times.
  if (argc == 5 && std::string(argv[1]) == "--fill") {
    for (int i = 0; i < std::stoi(argv[4]); ++i) fillStore(argv[2], argv[3]);
    return 0;
  }
  if (argc == 5 && std::string(argv[1]) == "--measure-memory") return measureMemory(argv[2], argv[3], std::stod(argv[4]));
  // Measured ahead of other work on a shared machine (root only; BENCH_NICE=0 leaves it).
  const char* niceFromEnv = std::getenv("BENCH_NICE");
  const int nice = niceFromEnv ? std::atoi(niceFromEnv) : -10;
  if (::geteuid() == 0 && nice != 0) ::setpriority(PRIO_PROCESS, 0, nice);
  const size_t fileCount = argc > 1 ? std::stoul(argv[1]) : 2000;
  const size_t totalBytes = (argc > 2 ? std::stoul(argv[2]) : 50) * 1000 * 1000;
  const fs::path dir = fs::temp_directory_path() / ("brn-bench-" + std::to_string(::getpid()));
  const fs::path app = dir / "synthetic";
  fs::create_directories(app);

  // One third scripts (packed encrypted), one third style sheets, one third pictures.
  std::mt19937 rng(42);
  size_t contentBytes = 0;
  const size_t avg = totalBytes / fileCount;
  for (size_t i = 0; i < fileCount; ++i) {
    const size_t size = avg / 2 + rng() % avg;
    const fs::path sub = app / ("part" + std::to_string(i % 20));
    fs::create_directories(sub);
    std::string name, bytes;
    switch (i % 3) {
      case 0: name = "module" + std::to_string(i) + ".js"; bytes = randomText(rng, size); break;
      case 1: name = "sheet" + std::to_string(i) + ".css"; bytes = randomText(rng, size); break;
      default: name = "picture" + std::to_string(i) + ".png"; bytes = randomBytes(size); break;
    }
    std::ofstream(sub / name, std::ios::binary) << bytes;
    contentBytes += bytes.size();
  }
  std::ofstream(app / "index.html") << "<html><body>synthetic</body></html>";

  const char* packFromEnv = std::getenv("BRENNIMAR_PACK");
  const std::string pack = packFromEnv ? packFromEnv : BRENNIMAR_PACK_EXE;
  const std::string exe = (dir / "synthetic-app").string();
  if (std::system((pack + " --init " + app.string() + " > /dev/null").c_str()) != 0 ||
      std::system((pack + " " + (app / "synthetic.web").string() + " -o " + exe + " --host " + pack + " > /dev/null")
                      .c_str()) != 0) {
    std::fprintf(stderr, "packing failed\n");
    return 1;
  }
  auto project = nlohmann::ordered_json::parse(std::ifstream(app / "synthetic.web"));
  const std::string password =
      brn::contentPasswordFor(project["project"]["contentHash"], project["project"]["guid"]);
  std::printf("Synthetic application: %zu files, %.1f MB content, packed file %.1f MB\n\n", fileCount + 1,
              contentBytes / 1e6, fs::file_size(exe) / 1e6);

  // 1. Store fill against reading and inflating alone, in alternating pairs
  // after one discarded pair (file cache, allocator).
  const int pairs = argc > 3 ? std::stoi(argv[3]) : 21;
  const auto fill = brn::bench::pairedTimes(1, pairs, [&] { fillStore(exe, password); },
                                            [&] { readAndInflate(exe); });
  std::printf("store fill %.3f s, read + inflate %.3f s (medians)\n", fill.medianA(), fill.medianB());
  brn::bench::printPairedRatio("store fill time / read+inflate time", fill, "<= 1.3x");

  // 2. Decryption throughput against OpenSSL AES-256-CBC on the same buffer.
  const size_t cipherBytes = 64 * 1000 * 1000 + 5;  // with a tail, as real files have
  const std::string plain = randomBytes(cipherBytes);
  const std::string encrypted = brn::THTMLEncryption::encrypt(plain, password);
  // Only the decryption is timed; each run starts from a fresh copy; ours
  // and OpenSSL's alternate.
  unsigned char key[32] = {1}, iv[16] = {2};
  const auto decryptOurs = [&](std::string& data) { brn::THTMLEncryption::decryptInPlace(data, password); };
  const auto decryptOpenssl = [&](std::string& data) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    const int len = int((data.size() - 8) / 16 * 16);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(data.data() + 8), &n,
                      reinterpret_cast<unsigned char*>(data.data() + 8), len);
    EVP_CIPHER_CTX_free(ctx);
  };
  const auto timeDecrypt = [&](const auto& decryptFn) {
    std::string data = encrypted;
    const auto a = Clock::now();
    decryptFn(data);
    return seconds(a, Clock::now());
  };
  brn::bench::PairedTimes decryption;
  for (int i = 0; i < 1 + 9; ++i) {
    const double openssl = timeDecrypt(decryptOpenssl), ours = timeDecrypt(decryptOurs);
    if (i == 0) continue;
    decryption.a.push_back(openssl);
    decryption.b.push_back(ours);
    decryption.ratios.push_back(openssl / ours);
  }
  const double ours = decryption.medianB(), openssl = decryption.medianA();
  std::printf("decryption %.0f MB/s, OpenSSL AES-256-CBC %.0f MB/s\n", cipherBytes / ours / 1e6,
              cipherBytes / openssl / 1e6);
  brn::bench::printPairedRatio("decryption throughput / OpenSSL AES-256-CBC", decryption, ">= 0.8x");

  // 3. Memory of the filled store against the content size, measured in a
  // fresh process so that memory freed by the phases above hides nothing.
  std::fflush(stdout);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::system((self + " --measure-memory " + exe + " '" + password + "' " + std::to_string(contentBytes)).c_str());

  if (std::getenv("BENCH_KEEP")) std::printf("kept %s (password %s)\n", exe.c_str(), password.c_str());
  else fs::remove_all(dir);
  return 0;
}
