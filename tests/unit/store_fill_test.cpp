// The store is filled in the background: look-ups made while it is still
// being filled give the answers of the filled store, and damage found while
// the entries are read ends the filling with a failure.
#include "content/ArchiveWriter.h"
#include "content/ContentCipher.h"
#include "content/MemoryFileStore.h"
#include "content/ResourceServer.h"
#include "TestSupport.h"

#include <cstring>
#include <future>
#include <random>
#include <thread>

using namespace brn;
using brn::test::TempDir;
using brn::test::writeFile;

namespace {

// Builds a small program file with a large ZIP archive behind it, loads it into MemoryFileStore
// and asks for entries before the background filling is done. The archive is made big on purpose
// and the wanted entries sit at its end, so the look-ups overtake the filling. A store needs its
// password, and any deferral, set before LoadZipFromExe starts the work; waitUntilFilled or
// whenFilled then marks the end. The same password encrypts the entries and opens them, except
// where a test passes a wrong one.
const std::string kPassword = "fill password";

// A PE image of 128 bytes (one section covering the headers), so that
// whatever follows it is its overlay.
std::string tinyImage() {
  std::string f(128, '\0');
  // memcpy allows writes at any offset, but it uses the byte order of the host, so the image is
  // right only on a little-endian machine, as PE fields are little-endian.
  const auto put16 = [&](size_t off, uint16_t v) { std::memcpy(f.data() + off, &v, 2); };
  const auto put32 = [&](size_t off, uint32_t v) { std::memcpy(f.data() + off, &v, 4); };
  f[0] = 'M';
  f[1] = 'Z';
  // Offset 60 of the DOS header holds the position of the PE signature, here 64. The file header
  // follows the four signature bytes at 68.
  put32(60, 64);
  std::memcpy(f.data() + 64, "PE\0\0", 4);
  put16(68 + 2, 1);     // one section
  put16(68 + 16, 0);    // no optional header
  // With no optional header the section table starts at 68 + 20 = 88. Raw data from 0 with size
  // 128 ends at 128, which is where the overlay begins.
  put32(88 + 16, 128);  // SizeOfRawData
  put32(88 + 20, 0);    // PointerToRawData
  return f;
}

// Compressible text of exactly n bytes; the last word may be cut short.
std::string words(std::mt19937& rng, size_t n) {
  static const char* w[] = {"const", "value", "window", "margin", "the", "and", "=>", "{", "}", ";\n"};
  std::string s;
  while (s.size() < n) s += std::string(w[rng() % 10]) + ' ';
  s.resize(n);
  return s;
}

// Bytes that must be classed as binary whatever the entry is called. n has to be at least 1,
// because the first byte is overwritten.
std::string noise(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = char(rng());
  s[0] = char(0x89);  // never valid UTF-8
  return s;
}

// Many large entries first, so that the filling is still busy when the
// look-ups below are made; the entries they ask for come last, and some of
// their names are stored more than once.
std::vector<ArchiveEntry> bigArchive() {
  // A fixed seed gives the same archive on each call, so stores loaded in different tests can be
  // held to the same counts.
  std::mt19937 rng(7);
  std::vector<ArchiveEntry> entries;
  entries.push_back({"dup.txt", "first, text", 6});
  entries.push_back({"gone.txt", "stored, then emptied", 6});
  entries.push_back({"sub\\page.html", "<p>normalized</p>", 6});
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    // Odd numbers become encrypted scripts and even ones images, 150 of each at 120,000 bytes, so
    // the filling has about 36 MB to get through.
    if (i % 2) entries.push_back({"filler\\script" + n + ".js.bnmx", THTMLEncryption::encrypt(words(rng, 120000), kPassword), 6});
    else entries.push_back({"filler\\image" + n + ".png", noise(rng, 120000), 1});
  }
  entries.push_back({"late\\text.css", words(rng, 50000), 6});
  entries.push_back({"late\\picture.png", noise(rng, 50000), 0});
  entries.push_back({"late\\secret.js.bnmx", THTMLEncryption::encrypt("console.log('secret');", kPassword), 6});
  entries.push_back({"late\\secret-picture.png.bnmx", THTMLEncryption::encrypt(noise(rng, 4000), kPassword), 6});
  // Same name as the first entry but for its case, and binary where that one was text, so the
  // later entry must also replace the kind.
  entries.push_back({"DUP.TXT", noise(rng, 100), 6});
  entries.push_back({"gone.txt", "", 6});
  return entries;
}

// A copy of what a look-up returned, so that answers from two stores are compared by content and
// not by the address of the entry.
struct Answer {
  bool found;
  std::string name;
  bool binary;
  std::string bytes;
  bool operator==(const Answer&) const = default;
};

// A miss leaves the other members empty, so two misses compare equal.
Answer answerOf(const MemoryFileStore& store, const std::string& request) {
  const StoreHit hit = store.lookup(request);
  if (!hit) return {false, {}, false, {}};
  return {true, hit.entry->name, hit.binary, hit.entry->bytes};
}

std::string packedProgram(const TempDir& dir, const std::vector<ArchiveEntry>& entries) {
  const std::string path = dir.file("program");
  writeFile(path, tinyImage() + buildZipArchive(entries));
  return path;
}

} // namespace

TEST(StoreFilling, LookUpsWhileFillingGiveTheFilledStoresAnswers) {
  TempDir dir;
  const std::string program = packedProgram(dir, bigArchive());
  const std::vector<std::string> requests = {
      "late/text.css",                // text, normalized, near the end
      "late\\picture.png",            // binary
      "late/secret.js",               // encrypted text
      "LATE\\SECRET-PICTURE.PNG",     // encrypted binary, any case
      "dup.txt",                      // stored as text, then as binary: the last wins
      "gone.txt",                     // stored, then emptied: absent
      "sub/page.html",                // normalized
      "page.html",                    // partial match only
      "filler\\image0.png",           // an early entry
      "no-such-file.txt",             // nowhere
  };

  // The yardstick: this store is filled completely before anything is asked of it.
  MemoryFileStore filled;
  filled.setContentPassword(kPassword);
  ASSERT_TRUE(filled.LoadZipFromExe(program, nullptr));
  filled.waitUntilFilled();
  ASSERT_FALSE(filled.fillFailure());

  MemoryFileStore store;
  store.setContentPassword(kPassword);
  ASSERT_TRUE(store.LoadZipFromExe(program, nullptr));
  // Taken before the first look-up. The check after the loop compares it with the full count, and
  // it would fail if the archive were small enough to be filled by now.
  const size_t storedAtFirstRequest = store.textCount() + store.binaryCount();
  for (const auto& request : requests) EXPECT_EQ(answerOf(store, request), answerOf(filled, request)) << request;
  EXPECT_LT(storedAtFirstRequest, filled.textCount() + filled.binaryCount()) << "asked while the store was filled";

  // The answers served to the browser agree too, and nothing is missing.
  MemoryFileStore again;
  again.setContentPassword(kPassword);
  ASSERT_TRUE(again.LoadZipFromExe(program, nullptr));
  // The query "?v=1" must not take part in the name, and the ".bnmx" ending of the stored script
  // is not part of the request.
  for (const char* uri : {"file:///late/secret.js", "file:///late/picture.png", "file:///late/text.css?v=1"}) {
    const ResourceAnswer answer = answerResourceRequest(uri, &again);
    EXPECT_EQ(answer.status, 200) << uri;
    EXPECT_EQ(answer.body, answerResourceRequest(uri, &filled).body) << uri;
  }
  // Counts are only comparable after the filling ends. They also show that entries fetched early
  // are not counted twice.
  again.waitUntilFilled();
  EXPECT_EQ(again.textCount(), filled.textCount());
  EXPECT_EQ(again.binaryCount(), filled.binaryCount());
  EXPECT_EQ(answerOf(again, "late/secret.js").bytes, "console.log('secret');");
}

TEST(StoreFilling, ExternalFilesWinOverEntriesAskedForWhileFilling) {
  TempDir dir;
  const std::string program = packedProgram(dir, bigArchive());
  writeFile(dir.file("late/text.css.mdvn"), THTMLEncryption::encrypt("from beside the program", kPassword));
  MemoryFileStore store;
  store.setContentPassword(kPassword);
  ASSERT_TRUE(store.LoadZipFromExe(program, nullptr));
  // Called while the archive is still being read, so the filling must not put its own
  // late/text.css over the outside file afterwards.
  store.LoadExternalEncryptedFiles(dir.path().string());
  EXPECT_EQ(answerOf(store, "late/text.css").bytes, "from beside the program");
  EXPECT_EQ(answerOf(store, "late/secret.js").bytes, "console.log('secret');");
}

TEST(StoreFilling, DamageFoundWhileFillingEndsItWithAFailure) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;  // on the packed program
    std::string password;
    std::string failure;  // part of the failure's text
  };
  // The added entry is kept uncompressed, so its run of 3000 letters can be found in the packed
  // file and changed there.
  auto entries = bigArchive();
  entries.push_back({"zzz-last.bin", std::string(3000, 'z'), 0});
  const std::vector<Case> cases = {
      {"a stored entry's bytes changed",
       [](std::string& f) {
         const size_t at = f.rfind(std::string(3000, 'z'));
         // One byte changes and the length stays, so the archive's structure remains readable and
         // loading still succeeds. The mismatch shows only when the entry itself is read.
         f[at + 1500] = 'y';
       },
       kPassword, "zzz-last.bin"},
      {"the wrong content password", [](std::string&) {}, "not the password", "cannot be decrypted"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string program = tinyImage() + buildZipArchive(entries);
    c.damage(program);
    writeFile(dir.file("program"), program);
    MemoryFileStore store;
    store.setContentPassword(c.password);
    // Carries the report out of the callback. A promise takes one value only, so a second call of
    // the callback would throw.
    std::promise<std::string> reported;
    ASSERT_TRUE(store.LoadZipFromExe(dir.file("program"), nullptr)) << c.what;
    store.whenFilled([&](const std::string& failure) { reported.set_value(failure); });
    auto future = reported.get_future();
    // The time limit turns a report that never comes into a failed test; get() alone would wait
    // for ever.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.what;
    const std::string failure = future.get();
    EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << ": " << failure;
    EXPECT_EQ(store.fillFailure(), failure) << c.what;
    // Asked for after the failure: the same report at once.
    std::string late;
    store.whenFilled([&](const std::string& f) { late = f; });
    // Read without any waiting, so whenFilled has to run the callback before it returns once the
    // filling is over.
    EXPECT_EQ(late, failure) << c.what;
  }
}

TEST(StoreFilling, ADamagedEntryAskedForWhileFillingIsAnErrorNotAMiss) {
  TempDir dir;
  auto entries = bigArchive();
  entries.push_back({"zzz-last.bin", std::string(3000, 'z'), 0});
  std::string program = tinyImage() + buildZipArchive(entries);
  program[program.rfind(std::string(3000, 'z')) + 10] = 'y';
  writeFile(dir.file("program"), program);
  MemoryFileStore store;
  store.setContentPassword(kPassword);
  ASSERT_TRUE(store.LoadZipFromExe(dir.file("program"), nullptr));
  const ResourceAnswer answer = answerResourceRequest("file:///zzz-last.bin", &store);
  // A miss would let damage pass for a file that was never packed, so the answer has to be a
  // server error.
  EXPECT_EQ(answer.status, 500);
  store.waitUntilFilled();
  EXPECT_TRUE(store.fillFailure());
}

TEST(StoreFilling, ClearingOrDestroyingStopsARunningFilling) {
  TempDir dir;
  const std::string program = packedProgram(dir, bigArchive());
  MemoryFileStore store;
  store.setContentPassword(kPassword);
  ASSERT_TRUE(store.LoadZipFromExe(program, nullptr));
  store.clear();
  // No wait comes before this check: clear() must have stopped the filling by the time it returns,
  // or entries could still arrive afterwards.
  EXPECT_EQ(store.textCount() + store.binaryCount(), 0u);
  EXPECT_FALSE(store.lookup("late/text.css"));
  {
    // Goes out of scope with its filling under way. Nothing is compared; the test only has to get
    // past the closing brace without hanging or crashing.
    MemoryFileStore dropped;
    dropped.setContentPassword(kPassword);
    ASSERT_TRUE(dropped.LoadZipFromExe(program, nullptr));
  }
  // Loading again after a stop fills the store whole.
  ASSERT_TRUE(store.LoadZipFromExe(program, nullptr));
  store.waitUntilFilled();
  // The archive has 309 entries. Two repeat an earlier name, which leaves 307, and the emptied
  // gone.txt is not counted, which leaves 306. The password was not set again, so clear() must
  // have kept it.
  EXPECT_EQ(store.textCount() + store.binaryCount(), 306u);
}

TEST(StoreFilling, ADeferredFillingWaitsForItsReleaseButLookUpsDoNot) {
  TempDir dir;
  const std::string program = packedProgram(dir, bigArchive());
  using namespace std::chrono;
  struct Case {
    const char* what;
    std::function<void(MemoryFileStore&)> release;
  };
  const std::vector<Case> cases = {
      {"released", [](MemoryFileStore& s) { s.releaseFilling(); }},
      {"waited for", [](MemoryFileStore&) {}},  // waitUntilFilled releases it
      {"a partial match", [](MemoryFileStore& s) { EXPECT_EQ(answerOf(s, "page.html").name, "sub\\page.html"); }},
  };
  for (const auto& c : cases) {
    MemoryFileStore store;
    store.setContentPassword(kPassword);
    // Has to come before the load it is meant to hold back.
    store.deferFilling(minutes(10));
    ASSERT_TRUE(store.LoadZipFromExe(program, nullptr)) << c.what;
    EXPECT_EQ(answerOf(store, "late/secret.js").bytes, "console.log('secret');") << c.what;
    EXPECT_TRUE(answerOf(store, "late\\picture.png").binary) << c.what;
    // Gives a filling that wrongly started time to show itself. The zero below also means that
    // entries fetched by the look-ups above are not counted yet.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(store.textCount() + store.binaryCount(), 0u) << c.what << ": held";
    // Started before the release, so the time of the partial look-up is included. Staying under
    // one minute proves that nobody sat out the ten-minute deferral.
    const auto start = steady_clock::now();
    c.release(store);
    store.waitUntilFilled();
    EXPECT_LT(steady_clock::now() - start, minutes(1)) << c.what;
    EXPECT_EQ(store.textCount() + store.binaryCount(), 306u) << c.what;
  }
  // The deferral is for one load only.
  MemoryFileStore store;
  store.setContentPassword(kPassword);
  store.deferFilling(minutes(10));
  ASSERT_TRUE(store.LoadZipFromExe(program, nullptr));
  store.releaseFilling();
  ASSERT_TRUE(store.LoadZipFromExe(program, nullptr));
  std::promise<void> filled;
  // whenFilled is used here because waitUntilFilled would itself release a held filling and so
  // hide a deferral that had carried over to the second load.
  store.whenFilled([&](const std::string&) { filled.set_value(); });
  EXPECT_EQ(filled.get_future().wait_for(seconds(60)), std::future_status::ready);
}
