/*
 * Checks how the end of an executable image is found and what is read from or written into it, for
 * PE and ELF files alike. The helpers build tiny images byte by byte; tests write them to a
 * temporary folder, often with bytes appended, and pass the path to ExtractAppendedZipToStream or
 * the image functions. Where a real program is needed, the running test binary serves as the host,
 * so resources, stripping and overlay are tried on a file that can be executed afterwards.
 * Refusals are told apart by their debug line, damaged files by the exception they raise.
 */
#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "content/OverlayLocator.h"
#include "TestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace brn;
using brn::test::DebugCapture;
using brn::test::readFile;
using brn::test::TempDir;
using brn::test::writeFile;

namespace {

const std::string kLine = "ExtractAppendedZipToStream: ";

// A minimal PE file: DOS header, signature, file header, optional header and
// a section table whose entries are given as (PointerToRawData, SizeOfRawData).
std::string makePe(const std::vector<std::pair<uint32_t, uint32_t>>& sections, size_t imageSize) {
  // The buffer holds at least all headers, so an imageSize of 0 is allowed: with one section the
  // file is 64 + 4 + 20 + 240 + 40 = 368 bytes. What isn't set below stays zero.
  std::string f(std::max<size_t>(imageSize, 64 + 4 + 20 + 240 + 40 * sections.size()), '\0');
  // memcpy, because the offsets need not be aligned. The bytes go out in host order, which matches
  // PE only on a little-endian machine.
  auto put16 = [&](size_t off, uint16_t v) { std::memcpy(f.data() + off, &v, 2); };
  auto put32 = [&](size_t off, uint32_t v) { std::memcpy(f.data() + off, &v, 4); };
  f[0] = 'M';
  f[1] = 'Z';
  // Offset 60 of the DOS header holds the position of the PE signature, here directly after that
  // header.
  put32(60, 64);
  std::memcpy(f.data() + 64, "PE\0\0", 4);
  // The file header starts at 68, after the four signature bytes: the section count is at +2, the
  // size of the optional header at +16.
  put16(68 + 2, uint16_t(sections.size()));
  put16(68 + 16, 240);
  // This gives 328. A reader gets there only by adding the announced 240 bytes, so this sum and
  // the field above must change together.
  size_t table = 68 + 20 + 240;
  for (size_t i = 0; i < sections.size(); ++i) {
    // The size stands before the file position in a section entry, the reverse of the pair's
    // order.
    put32(table + i * 40 + 16, sections[i].second);
    put32(table + i * 40 + 20, sections[i].first);
  }
  return f;
}

// The bytes of the running test program, a real ELF image that can be extended, stripped and
// started again.
std::string selfImage() { return readFile("/proc/self/exe"); }

// Callers name T explicitly, since its size decides how many bytes are overwritten. The range must
// already lie inside f; nothing grows here.
template <typename T>
void put(std::string& f, size_t off, T v) {
  std::memcpy(f.data() + off, &v, sizeof v);
}

struct ElfSection {
  std::string name;
  uint32_t type;  // 1: data in the file
  // The offset counts from the start of the file, so 64 is the first byte of `body`. Neither value
  // is checked against the body, which lets tests describe impossible sections.
  uint64_t offset, size;
};

// A minimal little-endian ELF64 file: the header, `body`, the section name
// table and the section headers (a null section, the given ones, the name
// table's own).
std::string makeElf64(const std::vector<ElfSection>& sections, const std::string& body = {}) {
  // The table opens with a NUL, so name offset 0 is the empty name that the null section uses.
  std::string names(1, '\0');
  std::vector<uint32_t> nameAt;
  for (const auto& s : sections) {
    // Taken before the name is appended, so it is the offset where that name begins.
    nameAt.push_back(uint32_t(names.size()));
    names += s.name + '\0';
  }
  const uint32_t tableName = uint32_t(names.size());
  names += std::string(".shstrtab") + '\0';

  std::string f(64, '\0');
  // After the magic come class 2 (64-bit), byte order 1 (little-endian) and version 1. The literal
  // is split because the E of ELF would otherwise be read as a further hex digit of \x7F.
  std::memcpy(f.data(), "\x7F" "ELF\x02\x01\x01", 7);
  f += body;
  const uint64_t namesAt = f.size();
  f += names;
  // Rounds up to a multiple of 8 to align the section headers. With a 16-byte body and one section
  // named .data, 64 + 16 + 17 = 97 becomes 104.
  f.resize((f.size() + 7) / 8 * 8, '\0');
  const uint64_t shoff = f.size();
  // Appends one 64-byte section header to f. The flags at offset 8 stay zero, so none of these
  // sections counts as loaded into memory.
  const auto header = [&](uint32_t name, uint32_t type, uint64_t off, uint64_t size) {
    std::string h(64, '\0');
    put<uint32_t>(h, 0, name);
    put<uint32_t>(h, 4, type);
    put<uint64_t>(h, 24, off);
    put<uint64_t>(h, 32, size);
    f += h;
  };
  header(0, 0, 0, 0);
  for (size_t i = 0; i < sections.size(); ++i) header(nameAt[i], sections[i].type, sections[i].offset, sections[i].size);
  header(tableName, 3, namesAt, names.size());
  // Offset 40 holds the table's position, 52 the ELF header's size, 58 the size of an entry, 60
  // the number of entries and 62 the index of the name table. The null section and the name table
  // add two entries, which makes the last index sections.size() + 1. As the table ends the file,
  // whatever a test appends lies behind the image.
  put<uint64_t>(f, 40, shoff);
  put<uint16_t>(f, 52, 64);
  put<uint16_t>(f, 58, 64);
  put<uint16_t>(f, 60, uint16_t(sections.size() + 2));
  put<uint16_t>(f, 62, uint16_t(sections.size() + 1));
  return f;
}

} // namespace

// The sections end at 0x800 + 0x200 = 0xA00, at 0 and at 0x400 + 0x200 = 0x600. The largest, 2560,
// is also the padded size of the image, so the archive starts exactly there. Taking the last entry
// of the table instead would give 0x600 and hand out padding.
TEST(Overlay, PeRulesFindTheEndOfTheLastSectionWhereverItStands) {
  TempDir dir;
  // The section ending last is listed first; a section without raw data does not lower the end.
  std::string pe = makePe({{0x800, 0x200}, {0, 0}, {0x400, 0x200}}, 0xA00);
  writeFile(dir.file("app.exe"), pe + "PK\x03\x04rest-of-archive");
  DebugCapture log;
  std::optional<std::string> out;
  ASSERT_TRUE(ExtractAppendedZipToStream(dir.file("app.exe"), out));
  EXPECT_EQ(*out, "PK\x03\x04rest-of-archive");
  EXPECT_TRUE(log.has(kLine + "Last section ends at: 2560"));
  EXPECT_TRUE(log.has(kLine + "Number of sections: 3"));
  EXPECT_TRUE(log.has(kLine + "FileHeader.SizeOfOptionalHeader: 240"));
  EXPECT_TRUE(log.has(kLine + "First 4 bytes of overlay: 50 4B 03 04"));
  EXPECT_TRUE(log.has(kLine + "Successfully extracted overlay to memory stream"));
}

TEST(Overlay, RefusalsSayWhy) {
  TempDir dir;
  // The first file is as long as its section's end, 0x600, which leaves zero bytes of overlay. The
  // third has 0x100 bytes behind the section, so only its broken signature can be the cause of the
  // refusal.
  struct Case {
    std::string name, bytes, line;
  } cases[] = {
      {"noverlay.exe", makePe({{0x400, 0x200}}, 0x600), "No overlay data found"},
      {"notmz.exe", std::string(200, 'x'), "Invalid DOS signature"},
      {"nope.exe", [] { auto f = makePe({{0x400, 0x200}}, 0x700); f[64] = 'X'; return f; }(), "Invalid PE signature"},
  };
  for (const auto& c : cases) {
    writeFile(dir.file(c.name), c.bytes);
    DebugCapture log;
    // Starts with a value to prove that a refusal clears the output and leaves no earlier result
    // behind.
    std::optional<std::string> out = std::string("stale");
    EXPECT_FALSE(ExtractAppendedZipToStream(dir.file(c.name), out)) << c.name;
    EXPECT_FALSE(out.has_value()) << c.name;
    EXPECT_TRUE(log.has(kLine + c.line)) << c.name;
  }
  DebugCapture log;
  std::optional<std::string> out;
  EXPECT_FALSE(ExtractAppendedZipToStream(dir.file("missing.exe"), out));
  EXPECT_TRUE(log.has(kLine + "File does not exist"));
  // Headers announcing more than the file holds: a read error, not a silent false.
  std::string truncated = makePe({{0x400, 0x200}}, 0).substr(0, 100);
  // The 100 bytes still contain the whole file header, which ends at 88 and announces one section,
  // but the section table would start at 328.
  writeFile(dir.file("short.exe"), truncated);
  EXPECT_THROW(ExtractAppendedZipToStream(dir.file("short.exe"), out), std::runtime_error);
}

TEST(Overlay, NegativeOverlaySizeIsPrintedAsComputed) {
  TempDir dir;
  // The section claims to end at 0x800 = 2048 while the file has 1536 bytes. The difference must
  // be logged as a signed number, not as a huge unsigned one.
  writeFile(dir.file("a.exe"), makePe({{0x400, 0x400}}, 0x600));
  DebugCapture log;
  std::optional<std::string> out;
  EXPECT_FALSE(ExtractAppendedZipToStream(dir.file("a.exe"), out));
  EXPECT_TRUE(log.has(kLine + "Overlay size: -512"));
}

TEST(Overlay, ElfHeadersAreCheckedAgainstTheFile) {
  TempDir dir;
  const std::string overlay = "PK\x03\x04archive";
  const std::string plain = makeElf64({{".data", 1, 64, 16}}, std::string(16, 'd'));
  // Overwrites bytes of a copy in place, without changing the image's length, and then appends the
  // overlay. Each damaged file thus differs from the accepted one only in the patched bytes.
  const auto patched = [&](size_t off, std::string bytes) {
    std::string f = plain;
    f.replace(off, bytes.size(), bytes);
    return f + overlay;
  };
  const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };

  // Refusals with their line: nothing is read past them.
  struct Refusal {
    const char* what;
    std::string file, line;
  } refusals[] = {
      {"class none", patched(4, std::string(1, '\0')), "Unsupported ELF class: 0"},
      {"class 3", patched(4, "\x03"), "Unsupported ELF class: 3"},
      {"big-endian", patched(5, "\x02"), "Unsupported ELF byte order: 2"},
      // Sections whose end lies past 2^63 (read as a negative size before) or
      // past 2^64 (wrapping round to a small end) are past any file's end.
      {"end past 2^63", makeElf64({{".data", 1, uint64_t(1) << 63, 16}}) + overlay, "No overlay data found"},
      {"end past 2^64", makeElf64({{".data", 1, ~uint64_t(0) - 7, 16}}) + overlay, "No overlay data found"},
  };
  // In the last case the section starts at 2^64 - 8; adding 16 in 64 bits would give 8, an end
  // that looks like it lies inside the file.
  for (const auto& r : refusals) {
    writeFile(dir.file("img"), r.file);
    DebugCapture log;
    std::optional<std::string> out;
    EXPECT_FALSE(ExtractAppendedZipToStream(dir.file("img"), out)) << r.what;
    EXPECT_TRUE(log.has(kLine + r.line)) << r.what;
  }

  // Damaged headers throw before their sizes decide any allocation:
  // 65535 entries of 65535 bytes would be 4 GiB.
  struct Damage {
    // Offset 58 is the entry size and 60 the entry count, so four bytes written at 58 set both to
    // 65535. An entry size of 8 is less than the 64 bytes an ELF64 section header takes.
    const char* what;
    std::string file, error;
  } damages[] = {
      {"huge section table", patched(58, u16(0xFFFF) + u16(0xFFFF)),
       "The executable is damaged: its headers point past the end of the file"},
      {"table past the end", patched(40, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8)),
       "The executable is damaged: its headers point past the end of the file"},
      {"entries too small", patched(58, u16(8)), "ELF section header entries are too small"},
  };
  for (const auto& d : damages) {
    writeFile(dir.file("img"), d.file);
    std::optional<std::string> out;
    // Caught by hand because the message is compared too, which EXPECT_THROW can't do.
    try {
      ExtractAppendedZipToStream(dir.file("img"), out);
      ADD_FAILURE() << d.what << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), d.error.c_str()) << d.what;
    }
  }

  // The unpatched file goes through, so the refusals above come from the patched bytes alone.
  writeFile(dir.file("img"), plain + overlay);
  std::optional<std::string> out;
  ASSERT_TRUE(ExtractAppendedZipToStream(dir.file("img"), out));
  EXPECT_EQ(*out, overlay);
}

TEST(ElfImage, ResourceSectionsCannotShareBytes) {
  TempDir dir;
  // Three resources over the same 1000 bytes: more than the file holds in all.
  const std::string body(1000, 'r');
  writeFile(dir.file("img"), makeElf64({{"brnres/RCDATA/A", 1, 64, 1000},
                                        {"brnres/RCDATA/B", 1, 64, 1000},
                                        {"brnres/RCDATA/C", 1, 64, 1000}},
                                       body));
  // The sizes add up to 3000 bytes, while the file has 1448: 1128 up to the section table and five
  // headers of 64. Listing adds up what it would read; a search by name reads one section only.
  EXPECT_THROW(image::listResources(dir.file("img")), std::runtime_error);
  EXPECT_EQ(image::findResource(dir.file("img"), "RCDATA", "B"), body) << "one at a time they are fine";

  // Byte 4 is the class. A search in such a file finds nothing instead of throwing.
  writeFile(dir.file("img3"), [&] {
    std::string f = makeElf64({{"brnres/RCDATA/A", 1, 64, 10}}, body);
    f[4] = 3;
    return f;
  }());
  EXPECT_FALSE(image::findResource(dir.file("img3"), "RCDATA", "A")) << "unknown ELF class";
}

TEST(ElfImage, ResourcesAreWrittenReplacedAndReadWithoutRegardToCase) {
  TempDir dir;
  const std::string self = selfImage();
  const uint64_t end = image::elfImageEnd(self);
  EXPECT_EQ(end, self.size()) << "a plain build has no overlay";

  std::string once = image::writeResources(self, {{"RCDATA", "SETTINGS", "first"}, {"VCLSTYLE", "GLOW", "style"}});
  // The lower-case names must replace the entry written above, not add a second one; the count of
  // 2 further down depends on it. The length 7 is given because a plain literal would end at the
  // NUL.
  std::string twice = image::writeResources(once, {{"rcdata", "settings", std::string("se\0cond", 7)}});
  writeFile(dir.file("img"), twice + "APPENDED");

  EXPECT_EQ(image::findResource(dir.file("img"), "RCDATA", "Settings"), std::string("se\0cond", 7));
  EXPECT_EQ(image::findResource(dir.file("img"), "vclstyle", "glow"), "style");
  // Type and name must both match: GLOW exists, but under VCLSTYLE.
  EXPECT_FALSE(image::findResource(dir.file("img"), "RCDATA", "GLOW"));
  EXPECT_EQ(image::listResources(dir.file("img")).size(), 2u);
  EXPECT_FALSE(image::findResource(dir.file("does-not-exist"), "RCDATA", "SETTINGS"));

  // The overlay starts exactly where the image with its resources ends.
  std::optional<std::string> overlay;
  ASSERT_TRUE(ExtractAppendedZipToStream(dir.file("img"), overlay));
  EXPECT_EQ(*overlay, "APPENDED");
}

TEST(ElfImage, ImageWithResourcesStillRuns) {
  TempDir dir;
  std::string img = image::writeResources(selfImage(), {{"RCDATA", "X", std::string(100000, 'r')}});
  writeFile(dir.file("copy"), img + "trailing overlay bytes");
  chmod(dir.file("copy").c_str(), 0755);
  // The filter matches no test, so the child starts up, runs nothing and exits with 0. Without it
  // the copy would run this test again and start further copies.
  const std::string cmd = dir.file("copy") + " --gtest_filter=NoSuchTest > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(ElfImage, BuiltInPasswordRoundTripsThroughTheScrambledResource) {
  TempDir dir;
  // Covers UTF-8 sequences of two, three and four bytes; the last becomes two units in UTF-16.
  const std::string password = "p\xC3\xA4ss-w\xE2\x82\xAC-\xF0\x9F\x94\x91";  // non-ASCII and a surrogate pair
  std::string img = image::writeResources(
      selfImage(), {{"RCDATA", "WEBVIEW2LOADER_VER", THTMLEncryption::scramblePassword(password)},
                    {"RCDATA", "OTHER", ""}});
  writeFile(dir.file("img"), img);
  EXPECT_EQ(THTMLEncryption::GetPassword(dir.file("img")), password);
  // find gives 0 only if the stored text begins with the password's first letter.
  EXPECT_NE(THTMLEncryption::scramblePassword(password).find("p"), 0u) << "stored scrambled";

  // A resource that exists but is empty must raise an error and not count as an empty password.
  std::string empty = image::writeResources(selfImage(), {{"RCDATA", "WEBVIEW2LOADER_VER", ""}});
  writeFile(dir.file("empty"), empty);
  try {
    THTMLEncryption::GetPassword(dir.file("empty"));
    ADD_FAILURE() << "expected an error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Encryption resource is empty");
  }
}

namespace {
// Section names of an image as readelf lists them.
std::vector<std::string> sectionNames(const std::string& path) {
  // -W keeps each section on one line, however long its name is.
  const auto run = brn::test::runCommandLine("readelf -S -W " + path);
  std::vector<std::string> names;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    // Searched for instead of splitting at blanks, because single-digit indexes are padded: "[ 1]"
    // contains a blank itself.
    const auto open = line.find("] ");
    // The column title and the null section pass this test too and yield "Name" and "NULL". That
    // does no harm, as both lists compared below contain them.
    if (line.find("  [") != 0 || open == std::string::npos) continue;
    std::istringstream rest(line.substr(open + 2));
    std::string name;
    rest >> name;
    names.push_back(name);
  }
  return names;
}
} // namespace

TEST(ElfImage, DroppingDebugInfoKeepsAProgramThatRunsWithItsResourcesAndOverlay) {
  TempDir dir;
  const std::string self = selfImage();
  // One resource goes in before the stripping and one after it, so both orders are covered: the
  // first must survive the move, the second must fit into the rewritten image.
  const std::string withResource = image::writeResources(self, {{"RCDATA", "EARLIER", "kept"}});
  const std::string stripped = image::dropDebugInfo(withResource);
  const std::string img = image::writeResources(stripped, {{"RCDATA", "SETTINGS", "later"}});
  writeFile(dir.file("copy"), img + "APPENDED");
  chmod(dir.file("copy").c_str(), 0755);

  writeFile(dir.file("original"), self);
  const auto before = sectionNames(dir.file("original"));
  const auto after = sectionNames(dir.file("copy"));
  ASSERT_FALSE(after.empty()) << "readelf lists the sections";
  for (const auto& name : after) {
    EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
    EXPECT_NE(name, ".symtab");
    EXPECT_NE(name, ".strtab");
  }
  // Every loaded section and every other kept one is still there, in order.
  std::vector<std::string> expected;
  // rfind with position 0 is a prefix test, so .debug_info, .debug_line and the like all drop out.
  for (const auto& name : before)
    if (name.rfind(".debug", 0) != 0 && name != ".symtab" && name != ".strtab") expected.push_back(name);
  expected.push_back("brnres/RCDATA/EARLIER");
  expected.push_back("brnres/RCDATA/SETTINGS");
  EXPECT_EQ(after, expected);
  // Only a test program built with debug information can shrink this much, so the size is checked
  // just for such a build.
  if (std::find(before.begin(), before.end(), ".debug_info") != before.end())
    EXPECT_LT(stripped.size(), self.size() / 2) << "debug information is most of a debug build";

  EXPECT_EQ(image::findResource(dir.file("copy"), "RCDATA", "earlier"), "kept");
  EXPECT_EQ(image::findResource(dir.file("copy"), "RCDATA", "settings"), "later");
  std::optional<std::string> overlay;
  ASSERT_TRUE(ExtractAppendedZipToStream(dir.file("copy"), overlay));
  EXPECT_EQ(*overlay, "APPENDED");
  EXPECT_EQ(std::system((dir.file("copy") + " --gtest_filter=NoSuchTest > /dev/null").c_str()), 0);
  // Stripping again changes nothing.
  EXPECT_EQ(image::dropDebugInfo(stripped), stripped);
}

TEST(ElfImage, DroppingDebugInfoMovesKeptSectionsUp) {
  // Non-loaded sections: a resource after debug data, which moves up.
  const std::string body = std::string(32, 'd') + "resource" + "comment!";
  // The debug bytes lie at 64 to 95, the resource at 96 and the comment at 104. The table lists
  // the comment before the resource, so the order of the headers differs from the order in the
  // file.
  const std::string elf = makeElf64({{".debug_info", 1, 64, 32},
                                     {".comment", 1, 64 + 40, 8},
                                     {"brnres/RCDATA/R", 1, 64 + 32, 8}},
                                    body);
  const std::string out = image::dropDebugInfo(elf);
  EXPECT_LT(out.size(), elf.size());
  EXPECT_EQ(out.find(std::string(32, 'd')), std::string::npos) << "the debug bytes are gone";
  TempDir dir;
  writeFile(dir.file("img"), out);
  // Succeeds only if the section's offset was changed along with its bytes.
  EXPECT_EQ(image::findResource(dir.file("img"), "RCDATA", "R"), "resource");
  EXPECT_EQ(image::elfImageEnd(out), out.size());

  // An image without debug sections comes back as it is, without its overlay.
  const std::string plain = makeElf64({{"brnres/RCDATA/R", 1, 64, 8}}, "resource");
  // Whoever wants to keep an overlay must cut it off first and append it again afterwards.
  EXPECT_EQ(image::dropDebugInfo(plain + "overlay"), plain);
}
