#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "content/OverlayLocator.h"
#include "TestSupport.h"

#include <sys/stat.h>

#include <cstring>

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
  std::string f(std::max<size_t>(imageSize, 64 + 4 + 20 + 240 + 40 * sections.size()), '\0');
  auto put16 = [&](size_t off, uint16_t v) { std::memcpy(f.data() + off, &v, 2); };
  auto put32 = [&](size_t off, uint32_t v) { std::memcpy(f.data() + off, &v, 4); };
  f[0] = 'M';
  f[1] = 'Z';
  put32(60, 64);
  std::memcpy(f.data() + 64, "PE\0\0", 4);
  put16(68 + 2, uint16_t(sections.size()));
  put16(68 + 16, 240);
  size_t table = 68 + 20 + 240;
  for (size_t i = 0; i < sections.size(); ++i) {
    put32(table + i * 40 + 16, sections[i].second);
    put32(table + i * 40 + 20, sections[i].first);
  }
  return f;
}

std::string selfImage() { return readFile("/proc/self/exe"); }

} // namespace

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
  writeFile(dir.file("short.exe"), truncated);
  EXPECT_THROW(ExtractAppendedZipToStream(dir.file("short.exe"), out), std::runtime_error);
}

TEST(Overlay, NegativeOverlaySizeIsPrintedAsComputed) {
  TempDir dir;
  writeFile(dir.file("a.exe"), makePe({{0x400, 0x400}}, 0x600));
  DebugCapture log;
  std::optional<std::string> out;
  EXPECT_FALSE(ExtractAppendedZipToStream(dir.file("a.exe"), out));
  EXPECT_TRUE(log.has(kLine + "Overlay size: -512"));
}

TEST(ElfImage, ResourcesAreWrittenReplacedAndReadWithoutRegardToCase) {
  TempDir dir;
  const std::string self = selfImage();
  const uint64_t end = image::elfImageEnd(self);
  EXPECT_EQ(end, self.size()) << "a plain build has no overlay";

  std::string once = image::writeResources(self, {{"RCDATA", "SETTINGS", "first"}, {"VCLSTYLE", "GLOW", "style"}});
  std::string twice = image::writeResources(once, {{"rcdata", "settings", std::string("se\0cond", 7)}});
  writeFile(dir.file("img"), twice + "APPENDED");

  EXPECT_EQ(image::findResource(dir.file("img"), "RCDATA", "Settings"), std::string("se\0cond", 7));
  EXPECT_EQ(image::findResource(dir.file("img"), "vclstyle", "glow"), "style");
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
  const std::string cmd = dir.file("copy") + " --gtest_filter=NoSuchTest > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(ElfImage, BuiltInPasswordRoundTripsThroughTheScrambledResource) {
  TempDir dir;
  const std::string password = "p\xC3\xA4ss-w\xE2\x82\xAC-\xF0\x9F\x94\x91";  // non-ASCII and a surrogate pair
  std::string img = image::writeResources(
      selfImage(), {{"RCDATA", "WEBVIEW2LOADER_VER", THTMLEncryption::scramblePassword(password)},
                    {"RCDATA", "OTHER", ""}});
  writeFile(dir.file("img"), img);
  EXPECT_EQ(THTMLEncryption::GetPassword(dir.file("img")), password);
  EXPECT_NE(THTMLEncryption::scramblePassword(password).find("p"), 0u) << "stored scrambled";

  std::string empty = image::writeResources(selfImage(), {{"RCDATA", "WEBVIEW2LOADER_VER", ""}});
  writeFile(dir.file("empty"), empty);
  try {
    THTMLEncryption::GetPassword(dir.file("empty"));
    ADD_FAILURE() << "expected an error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Encryption resource is empty");
  }
}
