// The names browser downloads are saved under: whatever a server or a page
// suggests, a plain name inside the download folder that replaces nothing.
#include "browser/DownloadNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using brn::download::freeFileName;
using brn::download::kMaxNameBytes;
using brn::download::plainFileName;

namespace {

// Checks that each lead byte is followed by as many continuation bytes as it announces, which is
// enough to notice a character cut in two. An empty string is valid.
bool validUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xE6 masked with 0xF0 is 0xE0, so three
    // bytes. A stray continuation byte fits no pattern and gives 0.
    const std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // The second condition catches a character cut off by the end of the string and keeps the loop
    // below inside it.
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

} // namespace

TEST(DownloadNames, PlainNameFromWhatTheServerSuggests) {
  // Escapes are decoded once, the part after the last separator of either kind is taken, and
  // leading dots and spaces go: "..%2F..%2Fevil" becomes "../../evil" and then "evil". If nothing
  // is left the name is "download". Invalid bytes are dropped singly, so the "(" after a broken
  // lead byte stays. Some literals are split because the next letter is a hexadecimal digit and
  // would join the escape.
  struct Case {
    const char* what;
    std::string suggested;
    std::string plain;
  } cases[] = {
      {"ordinary", "report.pdf", "report.pdf"},
      {"inner spaces kept", "my report (final).pdf", "my report (final).pdf"},
      // Out of the folder.
      {"parent folder", "../.bash_aliases", "bash_aliases"},
      {"parent into autostart", "../.config/autostart/x.desktop", "x.desktop"},
      {"absolute", "/tmp/brn-evil/owned.txt", "owned.txt"},
      {"absolute folder only", "/etc/", "download"},
      {"many parents", "../../../../../../etc/passwd", "passwd"},
      {"decoded from filename*", "../../evil", "evil"},
      {"windows separators", "..\\..\\Startup\\evil.bat", "evil.bat"},
      {"windows drive path", "C:\\Users\\me\\AppData\\evil.exe", "evil.exe"},
      {"mixed separators", "a/b\\c/d.txt", "d.txt"},
      // Percent escapes as the engine hands over names from an address.
      {"encoded separators", "..%2F..%2Fevil", "evil"},
      {"encoded lower case", "..%2f..%5cevil", "evil"},
      {"encoded dots only", "%2E%2E", "download"},
      {"encoded space", "my%20report.pdf", "my report.pdf"},
      {"encoded unicode", "%C3%A9t%C3%A9.txt", "\xC3\xA9t\xC3\xA9.txt"},
      {"decoded once only", "a%252Fb.txt", "a%2Fb.txt"},
      {"lone percent kept", "100%.txt", "100%.txt"},
      {"percent at the end", "a%2", "a%2"},
      {"encoded NUL dropped", "a%00b.txt", "ab.txt"},
      // Dots and spaces.
      {"dot", ".", "download"},
      {"dot dot", "..", "download"},
      {"only dots", ".....", "download"},
      {"only spaces", "     ", "download"},
      {"dots and spaces", " . .. ", "download"},
      {"empty", "", "download"},
      {"separator only", "/", "download"},
      {"trailing separator", "evil/", "download"},
      {"hidden file shown", ".bash_aliases", "bash_aliases"},
      {"hidden folder settings", ".directory", "directory"},
      {"surrounding spaces", "  report.pdf  ", "report.pdf"},
      {"space after separator", "../ .profile", "profile"},
      {"trailing dot kept", "name.", "name."},
      // Characters that must not reach a file name.
      {"control characters", std::string("a\x01\tb\nc\x1F\x7F.txt"), "abc.txt"},
      {"NUL inside", std::string("a\0b.txt", 7), "ab.txt"},
      {"C1 controls", "a\xC2\x80\xC2\x9F" "b.txt", "ab.txt"},
      {"direction override", "invoice\xE2\x80\xAE" "fdp.exe", "invoicefdp.exe"},
      {"direction isolates", "a\xE2\x81\xA6" "b\xE2\x81\xA9.txt", "ab.txt"},
      {"invalid UTF-8", "a\xFF\xC3(b.txt", "a(b.txt"},
      {"overlong slash", "..\xC0\xAF..\xC0\xAF" "evil", "evil"},
      {"control hides separator", "..\x01/evil", "evil"},
      {"control before dots", "\x01../x", "x"},
      // Unicode is kept.
      {"unicode", "\xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x84.pdf", "\xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x84.pdf"},
      {"no-break space kept", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(plainFileName(c.suggested), c.plain) << c.what;
}

TEST(DownloadNames, LongNamesAreCutBeforeTheirExtension) {
  // Only the last extension is kept, so ".tar.gz" ends as ".gz". One too long to keep is cut like
  // the rest of the name, and spaces left in front of the extension by the cut are removed.
  struct Case {
    const char* what;
    std::string suggested;
    std::string starts, ends;
  } cases[] = {
      {"ascii", std::string(1000, 'a') + ".pdf", "aaa", "a.pdf"},
      // Three-byte characters: the cut never splits one.
      {"unicode", [] { std::string s; for (int i = 0; i < 200; ++i) s += "\xE6\x96\x87"; return s + ".txt"; }(),
       "\xE6\x96\x87", "\xE6\x96\x87.txt"},
      {"four-byte characters", [] { std::string s; for (int i = 0; i < 100; ++i) s += "\xF0\x9F\x93\x84"; return s + ".tar.gz"; }(),
       "\xF0\x9F\x93\x84", "\xF0\x9F\x93\x84.gz"},
      {"extension too long to keep", "a." + std::string(400, 'x'), "a.xxx", "xxx"},
      {"no extension", std::string(300, 'b'), "bbb", "bbb"},
      {"behind a path", "../../" + std::string(300, 'c') + ".sh", "ccc", "c.sh"},
      {"space at the cut", std::string(239, 'd') + "     tail.pdf", "ddd", "d.pdf"},
  };
  for (const auto& c : cases) {
    const std::string plain = plainFileName(c.suggested);
    EXPECT_LE(plain.size(), kMaxNameBytes) << c.what;
    // The cut must not take more than needed. Whole characters are dropped, and a four-byte one
    // that just fails to fit leaves up to three bytes unused.
    EXPECT_GE(plain.size(), kMaxNameBytes - 3) << c.what;
    EXPECT_TRUE(validUtf8(plain)) << c.what;
    EXPECT_EQ(plain.substr(0, c.starts.size()), c.starts) << c.what;
    // The minimum keeps the start position from wrapping below zero when the name is shorter than
    // the expected ending; the comparison then fails normally instead of throwing.
    EXPECT_EQ(plain.substr(plain.size() - std::min(plain.size(), c.ends.size())), c.ends) << c.what;
  }
  // Room for the engine's partial-file suffix within the system's limit.
  EXPECT_LE(kMaxNameBytes + std::string(".crdownload").size(), 255u);
  // A name of exactly the limit is not shortened; the cut begins one byte above.
  const std::string exact(kMaxNameBytes, 'e');
  EXPECT_EQ(plainFileName(exact), exact);
}

TEST(DownloadNames, FreeNameNeverReplacesAFile) {
  // The number goes before the last extension, counts from 1 and takes the first gap. Names are
  // compared with their letter case, so "Report.pdf" is free beside "report.pdf".
  struct Case {
    const char* what;
    std::string name;
    std::set<std::string> existing;
    std::string free;
  } cases[] = {
      {"free as it is", "report.pdf", {"other.pdf"}, "report.pdf"},
      {"first number", "report.pdf", {"report.pdf"}, "report (1).pdf"},
      {"next number", "report.pdf", {"report.pdf", "report (1).pdf", "report (2).pdf"}, "report (3).pdf"},
      {"gap is used", "report.pdf", {"report.pdf", "report (2).pdf"}, "report (1).pdf"},
      {"no extension", "README", {"README"}, "README (1)"},
      {"last extension only", "a.tar.gz", {"a.tar.gz"}, "a.tar (1).gz"},
      {"trailing dot", "name.", {"name."}, "name (1)."},
      {"fallback name", "download", {"download"}, "download (1)"},
      {"case differs is free", "Report.pdf", {"report.pdf"}, "Report.pdf"},
  };
  for (const auto& c : cases) {
    // The callback answers whether a name is taken, so the test needs no real folder.
    const auto got = freeFileName(c.name, [&](const std::string& n) { return c.existing.count(n) > 0; });
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, c.free) << c.what;
  }
}

TEST(DownloadNames, FreeNameOfALongNameStaysWithinTheLimit) {
  // Already within three bytes of the limit, so the four bytes of " (1)" cannot simply be added
  // and the stem has to give way.
  const std::string name = plainFileName(std::string(300, 'x') + ".pdf");
  std::set<std::string> existing{name};
  // Twelve rounds, to go past 9: " (10)" is a byte longer than " (9)" and needs one more byte cut
  // from the stem.
  for (int i = 1; i <= 12; ++i) {
    const auto got = freeFileName(name, [&](const std::string& n) { return existing.count(n) > 0; });
    ASSERT_TRUE(got);
    EXPECT_LE(got->size(), kMaxNameBytes);
    EXPECT_EQ(got->substr(got->size() - 4), ".pdf");
    EXPECT_NE(got->find(" (" + std::to_string(i) + ").pdf"), std::string::npos) << *got;
    // Taking each name as it is handed out forces the next round on to the next number.
    existing.insert(*got);
  }
  // Multi-byte characters are not split to make room for the number.
  std::string wide;
  // 81 characters of three bytes make 243 bytes, and " (1)" would bring that to 247, over the
  // limit. Making room must remove whole characters.
  for (int i = 0; i < 81; ++i) wide += "\xE6\x96\x87";
  const auto numbered = freeFileName(wide, [&](const std::string& n) { return n == wide; });
  ASSERT_TRUE(numbered);
  EXPECT_LE(numbered->size(), kMaxNameBytes);
  EXPECT_TRUE(validUtf8(*numbered));
  EXPECT_EQ(numbered->substr(numbered->size() - 4), " (1)");
}

TEST(DownloadNames, NoFreeNameWhenEveryCandidateIsTaken) {
  int asked = 0;
  // The comma expression counts the question and then answers that the name is taken.
  EXPECT_FALSE(freeFileName("a.txt", [&](const std::string&) { return ++asked, true; }));
  // The search is bounded: after 10000 questions it gives up and returns no name, so a callback
  // that refuses everything cannot keep it running.
  EXPECT_EQ(asked, 10000);
}
