/*
 * Fills an in-memory file store from zip archives and from encrypted files on disk, then checks
 * what it holds and which requests find it. An archive is built in memory, its entries are
 * decrypted with the content password and sorted into a text and a binary collection, and lookups
 * search these by name. The password has to be set before loading, because decryption happens
 * during the load. Damaged archives must raise an exception, while a bad external file is logged
 * and skipped. The last test covers the Base64 and UTF-8 rules that the sorting and the text
 * output rest on.
 */
#include "common/Text.h"
#include "content/ArchiveWriter.h"
#include "content/ContentCipher.h"
#include "content/MemoryFileStore.h"
#include "TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace brn;
using brn::test::DebugCapture;
using brn::test::TempDir;
using brn::test::writeFile;

namespace {

// The length is given because the bytes contain NULs: built from the bare literal, the string
// would end after the first 8. The leading 0x89 cannot start a UTF-8 character, so this content
// counts as binary.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

// An archive that fails to load throws out of here, so the calling test fails with that exception.
MemoryFileStore storeFrom(const std::vector<ArchiveEntry>& entries, const std::string& password = "pw") {
  MemoryFileStore store;
  store.setContentPassword(password);
  store.loadZipFromBuffer(buildZipArchive(entries));
  return store;
}

// Rewrites the sizes the central directory records for an entry (the
// sizes libzip goes by); nullopt keeps a size as it is.
void recordSizes(std::string& zip, const std::string& name, std::optional<uint32_t> packed,
                 std::optional<uint32_t> inflated) {
  // Each central directory record starts with this signature, followed by fixed fields: packed
  // size at offset 20, inflated size at 24, name length at 28, and the name itself at 46. The
  // memcpy calls are needed because records have no alignment; they also assume a little-endian
  // host, as zip numbers are.
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    uint16_t nameLength;
    std::memcpy(&nameLength, zip.data() + at + 28, 2);
    // The whole recorded name is compared, so a longer name that merely begins with the wanted one
    // does not match.
    if (zip.compare(at + 46, nameLength, name) != 0) continue;
    if (packed) std::memcpy(zip.data() + at + 20, &*packed, 4);
    if (inflated) std::memcpy(zip.data() + at + 24, &*inflated, 4);
    return;
  }
  // FAIL returns from this helper but not from the test that called it. The test is marked failed
  // and carries on with an unchanged archive.
  FAIL() << "no entry " << name;
}

// Turns the outcome of a load into a string so that tests can compare it directly. Another kind of
// exception is not caught here and fails the calling test.
std::string loadError(const std::string& zip) {
  try {
    MemoryFileStore store;
    store.setContentPassword("pw");
    store.loadZipFromBuffer(zip);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(loaded)";
}

// The entries cover both separators, both cases of the encrypted ending, and contents at the edge
// of being text. latin1.txt ends in a lone 0xE9, which is an incomplete UTF-8 sequence.
// damaged.txt is valid UTF-8 but holds the replacement character U+FFFD, so it is expected among
// the binary files.
std::vector<ArchiveEntry> sampleArchive() {
  return {
      {"index.html", "<html>home</html>", 6},
      {"help/", "", 0},
      {"help\\intro.md", "# Intro", 0},
      {"components\\App.js", "export const app = 1;", 9},
      {"img\\logo.png", kPng, 0},
      {"empty.txt", "", 6},
      {"Secret.HTML.BNMX", THTMLEncryption::encrypt("<p>secret</p>", "pw"), 6},
      {"pic.png.bnmx", THTMLEncryption::encrypt(kPng, "pw"), 0},
      {"bom.css", "\xEF\xBB\xBF" "body{}", 6},
      {"damaged.txt", "has \xEF\xBF\xBD inside", 6},
      {"latin1.txt", "caf\xE9", 6},
  };
}

} // namespace

TEST(MemoryStore, ClassifiesDecryptsAndSkipsAsItLoads) {
  // Must exist before the store is filled, or the messages of the load would be missed.
  DebugCapture log;
  MemoryFileStore store = storeFrom(sampleArchive());
  std::vector<std::string> text, binary;
  for (auto& e : store.textFiles().entries()) text.push_back(e.name);
  for (auto& e : store.binaryFiles().entries()) binary.push_back(e.name);
  // Archive order kept; the directory and the empty file are absent; the
  // encrypted entries lose their ending (compared in lower case).
  EXPECT_EQ(text, (std::vector<std::string>{"index.html", "help\\intro.md", "components\\App.js", "Secret.HTML", "bom.css"}));
  EXPECT_EQ(binary, (std::vector<std::string>{"img\\logo.png", "pic.png", "damaged.txt", "latin1.txt"}));
  EXPECT_EQ(store.GetMemoryFileContent("secret.html"), "<p>secret</p>");
  // The byte order mark stays part of the content; loading does not strip it.
  EXPECT_EQ(store.GetMemoryFileContent("bom.css"), "\xEF\xBB\xBF" "body{}");
  EXPECT_EQ(*store.GetMemoryFileStream("pic.png"), kPng);
  EXPECT_TRUE(log.has("Skipping directory: help/"));
  EXPECT_TRUE(log.has("Decrypted text file: Secret.HTML.BNMX -> Secret.HTML (13 bytes)"));
  // Base64 turns each started group of 3 bytes into 4 characters: 16 bytes make 6 groups, hence
  // 24.
  EXPECT_TRUE(log.has("Loaded binary file: img\\logo.png (16 bytes,  Base64: 24 chars)"));
  // Eleven entries minus the directory and the empty file leave nine, split 5 and 4.
  EXPECT_TRUE(log.has("Successfully loaded 5 text files and 4 binary files to memory VFS"));
}

// Each request is aimed at one step of the search: exact name without regard to case, name with
// its slashes normalized, then a case-sensitive partial match over text names. App.js shows the
// last step, since it is found inside components\App.js, while app.js is not.
TEST(MemoryStore, LookUpStepsInOrder) {
  MemoryFileStore store = storeFrom(sampleArchive());
  struct Case {
    const char* request;
    const char* expectedName;  // nullptr: not found
  } cases[] = {
      {"components/App.js", "components\\App.js"},  // normalized
      {"COMPONENTS\\APP.JS", "components\\App.js"}, // direct, case ignored
      {"App.js", "components\\App.js"},             // partial, text only
      {"img/logo.png", "img\\logo.png"},            // normalized binary
      {"logo.png", nullptr},                        // binary never by partial match
      {"app.js", nullptr},                          // partial match keeps case
      {"nothing", nullptr},
      {"", nullptr},                                // every name contains the empty one
  };
  for (const auto& c : cases) {
    StoreHit hit = store.lookup(c.request);
    if (!c.expectedName) {
      EXPECT_FALSE(hit) << c.request;
      // A miss is not an error for callers: the content is an empty string and the stream tests
      // false.
      EXPECT_EQ(store.GetMemoryFileContent(c.request), "") << c.request;
      EXPECT_FALSE(store.GetMemoryFileStream(c.request)) << c.request;
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the entry of the hit.
      ASSERT_TRUE(hit) << c.request;
      EXPECT_EQ(hit.entry->name, c.expectedName) << c.request;
    }
  }
  // Binary content comes out as Base64 where a caller asks for text.
  EXPECT_EQ(store.GetMemoryFileContent("img/logo.png"), text::base64Encode(kPng));
  EXPECT_TRUE(store.isBinaryName("img/logo.png"));
  EXPECT_FALSE(store.isBinaryName("index.html"));
}

TEST(MemoryStore, RecordedSizesMustFitTheArchive) {
  const std::string hello = buildZipArchive({{"a.txt", "hello world", 0}, {"b.txt", "second", 0}});
  // Works on a copy, so each case damages a fresh archive and hello stays intact for the final
  // check.
  const auto with = [&](std::optional<uint32_t> packed, std::optional<uint32_t> inflated) {
    std::string zip = hello;
    recordSizes(zip, "a.txt", packed, inflated);
    return zip;
  };
  struct Case {
    const char* what;
    std::string zip;
    std::string error;
  } cases[] = {
      // 3 GiB claimed for 11 packed bytes: refused before anything is allocated.
      {"inflated size out of proportion", with(std::nullopt, 0xC0000000u),
       "Archive entry a.txt inflates to 3221225472 bytes from 11, more than 100 times its packed size: "
       "the archive is damaged"},
      {"packed size past the archive", with(0x7FFFFFFFu, std::nullopt),
       "Archive entry a.txt claims 2147483647 packed bytes, more than the whole archive (" +
           std::to_string(hello.size()) + " bytes): the archive is damaged"},
      {"more data than recorded", with(std::nullopt, 5),
       "Archive entry a.txt holds more than its recorded 5 bytes: the archive is damaged"},
  };
  for (const Case& c : cases) EXPECT_EQ(loadError(c.zip), c.error) << c.what;
  // Less data than recorded (within the limits) fails too, as it always did.
  EXPECT_NE(loadError(with(std::nullopt, 1000)), "(loaded)");
  // The untouched archive must load, which shows that the errors above come from the patched
  // sizes.
  EXPECT_EQ(loadError(hello), "(loaded)");
}

TEST(MemoryStore, ArchiveThatInflatesOutOfProportionIsRefused) {
  // A real bomb: 65 MiB of zeros pack to about a thousandth of that.
  const std::string zeros(65u << 20, '\0');
  const std::string error = loadError(buildZipArchive({{"index.html", "<p>home</p>", 6}, {"bomb.bin", zeros, 1}}));
  // Tests for a prefix: rfind with position 0 can match at the start and nowhere else. The packed
  // size that follows depends on the compressor, so it is not compared.
  EXPECT_EQ(error.rfind("Archive entry bomb.bin inflates to 68157440 bytes from ", 0), 0u) << error;
  EXPECT_NE(error.find(", more than 100 times its packed size: the archive is damaged"), std::string::npos) << error;

  // Entries each small enough to pass alone, together far beyond the archive.
  std::vector<ArchiveEntry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({"part" + std::to_string(i), std::string(100000, char('a' + i)), 0});
  std::string zip = buildZipArchive(entries);
  // Each part claims 60 MiB but holds 100000 bytes. Four parts claim 240 MiB, and the fifth, at
  // 300 MiB, crosses the limit. The error names part4 and not part0, so all recorded sizes must be
  // checked before contents are read; otherwise part0 would fail first for holding too little
  // data.
  for (int i = 0; i < 5; ++i) recordSizes(zip, "part" + std::to_string(i), std::nullopt, 60u << 20);
  EXPECT_EQ(loadError(zip), "Archive entry part4 brings the inflated size of the archive past " +
                                std::to_string(kArchiveFreeTotalBytes) +
                                " bytes, more than 100 times its packed size: the archive is damaged");
}

TEST(MemoryStore, NamesWithEqualsSignsLoadLikeAnyOther) {
  DebugCapture log;
  MemoryFileStore store = storeFrom({{"page=2.html", "<p>2</p>", 6}, {"img\\a=b.png", kPng, 0}});
  EXPECT_EQ(store.GetMemoryFileContent("page=2.html"), "<p>2</p>");
  // The stored name has a backslash, so this request also passes through slash normalization with
  // the equals sign intact.
  EXPECT_EQ(*store.GetMemoryFileStream("img/a=b.png"), kPng);
  EXPECT_TRUE(log.has("Successfully loaded 1 text files and 1 binary files to memory VFS"));
}

TEST(MemoryStore, EntriesWithoutANameAreSkipped) {
  // No request can name them (the empty name finds nothing), so they are
  // not held: every stored entry is found under its own name.
  DebugCapture log;
  // The second entry has a name in the archive, but nothing is left of it once the encrypted
  // ending is removed. The check therefore has to look at the name after stripping.
  MemoryFileStore store = storeFrom(
      {{"", "nameless", 6}, {".bnmx", THTMLEncryption::encrypt("<p>nameless</p>", "pw"), 0}, {"a.txt", "kept", 0}});
  ASSERT_EQ(store.textFiles().size(), 1u);
  EXPECT_EQ(store.textFiles().entries()[0].name, "a.txt");
  EXPECT_EQ(store.binaryFiles().size(), 0u);
  EXPECT_TRUE(log.has("Skipping entry without a name: .bnmx"));

  TempDir dir;
  writeFile(dir.file(".mdvn"), THTMLEncryption::encrypt("nameless", "pw"));
  writeFile(dir.file("b.txt.mdvn"), THTMLEncryption::encrypt("kept", "pw"));
  store.LoadExternalEncryptedFiles(dir.path().string());
  // One file from the archive and one from the folder: loading external files adds to the store
  // and does not clear it.
  EXPECT_EQ(store.textFiles().size(), 2u);
  EXPECT_EQ(store.GetMemoryFileContent("b.txt"), "kept");
  EXPECT_TRUE(log.has("Skipping external file without a name: " + dir.file(".mdvn")));
}

TEST(MemoryStore, WrongPasswordStoresEncryptedFilesAsBinary) {
  MemoryFileStore store = storeFrom(sampleArchive(), "not the password");
  EXPECT_TRUE(store.isBinaryName("Secret.HTML"));
  // Decrypting with the wrong password raises no error here. It gives 13 bytes of noise, as long
  // as the plain text, which are stored as binary under the name without its ending.
  EXPECT_EQ(store.GetMemoryFileStream("Secret.HTML")->size(), 13u);
}

TEST(MemoryStore, CollectionReplacesInPlaceAndDropsEmptyContent) {
  StoreCollection c;
  c.put("a.txt", "1");
  c.put("b.txt", "2");
  c.put("c.txt", "3");
  // Names are equal regardless of case, so this overwrites the first entry, keeps its position and
  // takes over the new spelling.
  c.put("A.TXT", "one");
  ASSERT_EQ(c.entries()[0].name, "A.TXT");
  EXPECT_EQ(c.entries()[0].bytes, "one");
  // Storing empty content removes the entry. c.txt then moves from index 2 to 1, and the find
  // below checks that lookups follow the move.
  c.put("b.txt", "");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c.find("c.txt")->bytes, "3");
  EXPECT_EQ(c.find("B.txt"), nullptr);
}

TEST(MemoryStore, ExternalFilesReplaceArchiveEntriesAndBadOnesAreSkipped) {
  TempDir dir;
  // The stored name is the path relative to the loaded folder, without the ending and with
  // backslashes, so this file lands on the archive's sub\page.html.
  writeFile(dir.file("sub/page.html.mdvn"), THTMLEncryption::encrypt("<p>external</p>", "pw"));
  writeFile(dir.file("deep/er/data.bin.MDVN"), THTMLEncryption::encrypt(kPng, "pw"));
  writeFile(dir.file("broken.mdvn"), "short");
  writeFile(dir.file("ignored.txt"), "not encrypted content");
  // Replacing text with binary has to take the name out of the text collection as well, or the two
  // collections would disagree about it.
  writeFile(dir.file("index.html.mdvn"), THTMLEncryption::encrypt(kPng, "pw"));  // binary over a text entry

  MemoryFileStore store = storeFrom({{"sub\\page.html", "<p>archive</p>", 6}, {"index.html", "<p>home</p>", 6}});
  DebugCapture log;
  store.LoadExternalEncryptedFiles(dir.path().string());
  EXPECT_EQ(store.GetMemoryFileContent("sub\\page.html"), "<p>external</p>");
  EXPECT_EQ(store.textFiles().entries()[0].name, "sub\\page.html") << "replaced in place";
  EXPECT_EQ(*store.GetMemoryFileStream("deep/er/data.bin"), kPng);
  EXPECT_FALSE(store.lookup("ignored.txt"));
  // The file stored last wins, and a name's content and bytes always agree.
  EXPECT_EQ(*store.GetMemoryFileStream("index.html"), kPng);
  EXPECT_TRUE(store.isBinaryName("index.html"));
  // Three of the five files count: ignored.txt lacks the encrypted ending, and broken.mdvn is too
  // short to decrypt.
  EXPECT_TRUE(log.has("Loaded 3 external encrypted files"));
  EXPECT_TRUE(log.has("ERROR: Failed to decrypt external file " + dir.file("broken.mdvn") +
                      ": Invalid encrypted file: too small to contain IV"));

  DebugCapture missing;
  // A missing folder is logged and the call returns normally, without an exception.
  store.LoadExternalEncryptedFiles(dir.file("nope"));
  EXPECT_TRUE(missing.has("LoadExternalEncryptedFiles: Directory not found: " + dir.file("nope")));
}

TEST(MemoryStore, ExternalFilesThatCannotEndOrAreTooLargeAreSkipped) {
  TempDir dir;
  writeFile(dir.file("good.txt.mdvn"), THTMLEncryption::encrypt("fine", "pw"));
  // Reading through this link would never reach an end, so the kind of file must be checked before
  // its content is read.
  std::filesystem::create_symlink("/dev/zero", dir.file("endless.mdvn"));
  { std::ofstream(dir.file("huge.mdvn")); }
  // One byte over the limit, the smallest size that has to be refused.
  std::filesystem::resize_file(dir.file("huge.mdvn"), kMaxExternalFileBytes + 1);  // sparse: nothing is written

  MemoryFileStore store;
  store.setContentPassword("pw");
  DebugCapture log;
  store.LoadExternalEncryptedFiles(dir.path().string());
  EXPECT_EQ(store.GetMemoryFileContent("good.txt"), "fine");
  store.waitUntilFilled(); // the files are read in the background, in turn
  EXPECT_TRUE(log.has("ERROR: Failed to decrypt external file " + dir.file("endless.mdvn") + ": Not a regular file"));
  EXPECT_TRUE(log.has("ERROR: Failed to decrypt external file " + dir.file("huge.mdvn") + ": File is too large (" +
                      std::to_string(kMaxExternalFileBytes + 1) + " bytes, limit " +
                      std::to_string(kMaxExternalFileBytes) + ")"));
  EXPECT_TRUE(log.has("Loaded 1 external encrypted files"));
}

TEST(MemoryStore, LoadFromExeReportsWhatTheUserMustSee) {
  TempDir dir;
  std::vector<std::string> shown;
  MemoryFileStore store;
  // A missing file is reported through the callback and a false result, not by an exception.
  EXPECT_FALSE(store.LoadZipFromExe(dir.file("missing"), [&](const std::string& m) { shown.push_back(m); }));
  ASSERT_EQ(shown.size(), 1u);
  // Just the start is compared, since the current directory differs from run to run.
  EXPECT_EQ(shown[0].rfind("Exe file not found: " + dir.file("missing") + "\r\nCurrent dir: ", 0), 0u);
  writeFile(dir.file("garbage"), std::string(100, 'x'));
  EXPECT_FALSE(store.LoadZipFromExe(dir.file("garbage"), [&](const std::string& m) { shown.push_back(m); }));
  EXPECT_EQ(shown.back(), "Failed to extract appended zip from: " + dir.file("garbage"));
  // Bytes that are not an archive: the error goes to the caller.
  EXPECT_THROW(store.loadZipFromBuffer("PK but not a zip at all"), std::runtime_error);
}

TEST(Text, Base64AndUtf8Rules) {
  EXPECT_EQ(text::base64Encode(""), "");
  EXPECT_EQ(text::base64Encode("f"), "Zg==");
  const std::string big(100, 'a');
  const std::string enc = text::base64Encode(big);
  // Encoded output is broken with CRLF after 76 characters. 100 bytes encode to 136 characters,
  // giving one break, which decoding has to skip.
  EXPECT_EQ(enc.find("\r\n"), 76u);
  EXPECT_EQ(text::base64Decode(enc), big);
  // Data after padding is refused. The next input has a single data character, whose 6 bits cannot
  // make up a byte.
  EXPECT_THROW(text::base64Decode("Zg=x"), std::runtime_error);
  EXPECT_THROW(text::base64Decode("Z!=="), std::runtime_error);
  // The refused byte sequences are, in order: empty content, a lead byte without its continuation,
  // a surrogate, an overlong form, a value above U+10FFFF, and the replacement character. A NUL
  // inside otherwise valid text is accepted.
  struct {
    std::string bytes;
    bool text;
  } cases[] = {{"plain", true}, {"\xEF\xBB\xBFwith bom", true}, {"", false}, {"\xC3\x28", false},
               {"\xED\xA0\x80", false}, {"\xC0\xAF", false}, {"\xF4\x90\x80\x80", false},
               {"\xEF\xBF\xBD", false}, {"\xF0\x9F\x98\x80 emoji", true}, {std::string("nul\0byte", 8), true}};
  for (const auto& c : cases) EXPECT_EQ(text::isStoredAsText(c.bytes), c.text) << c.bytes;
}
