// The Debian package of a packed program: names and versions as Debian
// takes them, the control file, desktop entry and AppStream text made of an
// author's (possibly hostile) settings, the icon the package installs, and
// the packer refusing a project it cannot package before it writes anything.
#include "platform/DebianPackage.h"
#include "platform/DesktopEntry.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace deb = brn::platform::deb;
using brn::test::readFile;
using brn::test::shellQuoted;
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fields of a control file as dpkg reads them: a line that starts
// with a blank continues the field before it, any other starts a field.
std::vector<std::pair<std::string, std::string>> controlFields(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& line : linesOf(text)) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (fields.empty()) ADD_FAILURE() << "continuation before any field: " << line;
      else fields.back().second += "\n" + line;
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      ADD_FAILURE() << "not a field: " << line;
      continue;
    }
    fields.emplace_back(line.substr(0, colon), line.substr(colon + 1));
  }
  return fields;
}

// The settings an attacker controls, all at once.
deb::PackageFacts hostileFacts() {
  deb::PackageFacts f;
  f.name = "notes";
  f.version = "1.0";
  f.architecture = "amd64";
  f.title = "Evil\nExec=/bin/sh -c 'rm -rf ~'\n[Desktop Entry]\nPackage: evil <b>]]>";
  f.description = "First line.\nDepends: evil-package\nPre-Depends: evil\n\n\n\n.\n\tTabbed\x01\x7f line\r\n"
                  "Package: other\n]]><script>alert(1)</script>&amp;\n\n";
  f.author = "Eve\nDepends: evil";
  f.company = "ACME <corp>";
  f.email = "eve@example.org\nDepends: evil";
  f.website = "https://example.org/\nDepends: evil";
  f.depends = "libc6 (>= 2.34), libqt6core6 (>= 6.4.0) | libqt6core6t64";
  f.appId = deb::applicationId("https://example.org", f.name);
  f.iconName = f.appId;
  f.installedSizeKiB = 2113;
  return f;
}

} // namespace

TEST(DebianPackageTest, PackageNamesComeFromTitlesAndStayInsideTheirFolder) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Quill Notes", "quill-notes"},
      {"Notes 2.0", "notes-2.0"},
      {"C++ Editor", "c++-editor"},
      {"  --Hi!!  ", "hi"},
      {"../../etc/passwd", "etc-passwd"},
      {"a/../b", "a-b"},
      {"..", ""},
      {"x", ""},
      {"日本語", ""},
      {"Ünïcode App", "n-code-app"},
      {"Depends: x\nPackage: y", "depends-x-package-y"},
      {"a..b", "a.b"},
  };
  for (const auto& c : cases) {
    const std::string name = deb::packageNameFrom(c.title);
    EXPECT_EQ(name, c.name) << c.title;
    if (!name.empty()) EXPECT_TRUE(deb::isValidPackageName(name)) << name;
  }
  const std::string longName = deb::packageNameFrom(std::string(70, 'a') + " b");
  EXPECT_EQ(longName, std::string(60, 'a'));

  for (const char* good : {"ab", "a0", "0a", "c++", "a.b-c+d"}) EXPECT_TRUE(deb::isValidPackageName(good)) << good;
  for (const char* bad : {"", "a", "Ab", "-ab", ".ab", "a_b", "a/b", "a b", "a\nb"})
    EXPECT_FALSE(deb::isValidPackageName(bad)) << bad;
}

TEST(DebianPackageTest, VersionsAreTakenOnlyInDebianForm) {
  const struct {
    const char* setting;
    std::optional<std::string> version;
  } cases[] = {
      {"1.0.0.0", "1.0.0.0"},
      {" v2.1 ", "2.1"},
      {"V3", "3"},
      {"1.0-beta", "1.0-beta"},
      {"1.0~rc1+git", "1.0~rc1+git"},
      {"1:2.0", std::nullopt}, // an epoch is the packager's choice, never the project's
      {"1.0-", std::nullopt},
      {"version 1", std::nullopt},
      {"v", std::nullopt},
      {"", std::nullopt},
      {"1.0 beta", std::nullopt},
      {"1.0\nPackage: evil", std::nullopt},
      {"1.0_2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(deb::debianVersionFrom(c.setting), c.version) << c.setting;
}

TEST(DebianPackageTest, ApplicationIdsAreReverseDomainNamesOfSafeParts) {
  const struct {
    const char* website;
    const char* name;
    const char* id;
  } cases[] = {
      {"https://www.example.com", "quill-notes", "com.example.quill_notes"},
      {"http://user@Apps.Acme-Corp.io:8080/x?y", "notes", "io.acme_corp.apps.notes"},
      {"ftp://files.example.org", "a.b+c", "com.example.a_b_c"},
      {"https://localhost/", "ab", "com.example.ab"},
      {"https://127.0.0.1/", "2048", "com.example._2048"},
      {"https://ex\nample.org/../x", "ab", "com.example.ab"},
      {"https://a.b.c/../../..", "ab", "c.b.a.ab"},
      {"javascript:alert(1)", "ab", "com.example.ab"},
      {"", "ab", "com.example.ab"},
  };
  for (const auto& c : cases) {
    const std::string id = deb::applicationId(c.website, c.name);
    EXPECT_EQ(id, c.id) << c.website;
    EXPECT_EQ(id.find('/'), std::string::npos);
  }
}

TEST(DebianPackageTest, SummariesAndMaintainersAreOneLineEach) {
  EXPECT_EQ(deb::summaryOf("\n\n  Takes notes.  \nMore text", "T"), "Takes notes");
  EXPECT_EQ(deb::summaryOf("", "Quill\nNotes"), "Quill Notes");
  // Cut at a word before 80 bytes; a word longer than that is cut inside,
  // never inside a character.
  const std::string words = deb::summaryOf(std::string(70, 'a') + " bbbbbbbbbbbbbbbb", "T");
  EXPECT_EQ(words, std::string(70, 'a'));
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "é";
  const std::string cut = deb::summaryOf(wide, "T");
  EXPECT_LE(cut.size(), 79u);
  EXPECT_EQ(cut.size() % 2, 0u) << "cut inside a character";

  const struct {
    const char* author;
    const char* company;
    const char* email;
    const char* maintainer;
  } cases[] = {
      {"Ann Author", "ACME", "ann@example.org", "Ann Author <ann@example.org>"},
      {"", "ACME, Inc.", "ann@example.org", "ACME Inc. <ann@example.org>"},
      {"  ", "", "", "Title"},
      {"Eve <eve@evil>\nDepends: x", "", "not an address", "Eve eve@evil Depends: x"},
      {"Eve", "", "eve@example.org>\nDepends: x", "Eve"},
      {"Eve", "", "a@b@c.d", "Eve"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(deb::maintainerOf(c.author, c.company, c.email, "Title"), c.maintainer) << c.author;
}

TEST(DebianPackageTest, HostileSettingsCannotAddControlFields) {
  const deb::PackageFacts f = hostileFacts();
  const std::string text = deb::controlText(f);
  const auto fields = controlFields(text);
  std::vector<std::string> names;
  for (const auto& [name, value] : fields) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Package", "Version", "Architecture", "Maintainer", "Installed-Size",
                                             "Depends", "Recommends", "Section", "Priority", "Description"}))
      << text;
  std::map<std::string, std::string> byName(fields.begin(), fields.end());
  EXPECT_EQ(byName["Depends"], " " + f.depends);
  EXPECT_EQ(byName["Maintainer"], " Eve Depends: evil"); // the address is not one
  EXPECT_EQ(byName.count("Homepage"), 0u);                // nor is the website
  // The author's lines after the one the summary is, each after a blank, a
  // run of empty lines as one " .", a line that is only "." as an empty one.
  EXPECT_EQ(byName["Description"], " First line\n Depends: evil-package\n Pre-Depends: evil\n .\n"
                                   " .\n  Tabbed line\n Package: other\n ]]><script>alert(1)</script>&amp;");
  for (const char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

  // A description of one line is the summary alone; a good website is the Homepage.
  deb::PackageFacts plain = f;
  plain.description = "Takes notes.";
  plain.website = "https://notes.example.org/";
  plain.depends = "libc6 (>= 2.34)\nPackage: evil";
  const auto plainFields = controlFields(deb::controlText(plain));
  std::map<std::string, std::string> plainByName(plainFields.begin(), plainFields.end());
  EXPECT_EQ(plainByName["Description"], " Takes notes");
  EXPECT_EQ(plainByName["Homepage"], " https://notes.example.org/");
  EXPECT_EQ(plainByName.count("Depends"), 0u) << "a dependency line that is not one is left out";
}

TEST(DebianPackageTest, DesktopEntryRunsTheLauncherWhateverTheTitle) {
  deb::PackageFacts f = hostileFacts();
  f.title += " 100% \\ done";
  const std::string text = deb::desktopEntryText(f);
  std::set<std::string> keys;
  int groups = 0;
  for (const auto& line : linesOf(text)) {
    if (line.starts_with("[")) {
      ++groups;
      continue;
    }
    keys.insert(line.substr(0, line.find('=')));
  }
  EXPECT_EQ(groups, 1) << text;
  EXPECT_EQ(keys, (std::set<std::string>{"Type", "Version", "Name", "Comment", "Exec", "Icon", "Terminal",
                                         "Categories"}))
      << text;
  // Read back with the reader the host uses for other programs' entries.
  const auto exec = brn::platform::desktopEntryValue(text, "Desktop Entry", "Exec");
  ASSERT_TRUE(exec);
  EXPECT_EQ(brn::platform::splitExecLine(*exec), std::vector<std::string>{"/usr/bin/notes"});
  EXPECT_EQ(brn::platform::desktopEntryValue(text, "Desktop Entry", "Name"),
            "Evil Exec=/bin/sh -c 'rm -rf ~' [Desktop Entry] Package: evil <b>]]> 100% \\ done");
  EXPECT_EQ(brn::platform::desktopEntryValue(text, "Desktop Entry", "Icon"), f.appId);
  EXPECT_EQ(brn::platform::desktopEntryValue(text, "Desktop Entry", "Comment"), "First line");

  f.iconName.clear();
  EXPECT_EQ(brn::platform::desktopEntryValue(deb::desktopEntryText(f), "Desktop Entry", "Icon"), std::nullopt);
}

TEST(DebianPackageTest, MetainfoEscapesEveryTextItCarries) {
  EXPECT_EQ(deb::xmlText("a<b>&\"c'\x01\t]]>\xEF\xBF\xBF"), "a&lt;b&gt;&amp;&quot;c&apos;\t]]&gt;");
  const deb::PackageFacts f = hostileFacts();
  const std::string xml = deb::metainfoText(f, "2024-05-06");
  EXPECT_EQ(xml.find("]]>"), std::string::npos);
  EXPECT_EQ(xml.find("<script"), std::string::npos);
  EXPECT_EQ(xml.find("<b>"), std::string::npos);
  for (const char c : xml) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_NE(xml.find("<name>Evil Exec=/bin/sh -c &apos;rm -rf ~&apos; [Desktop Entry] Package: evil "
                     "&lt;b&gt;]]&gt;</name>"),
            std::string::npos)
      << xml;
  // Paragraphs are the runs of lines between empty ones.
  EXPECT_NE(xml.find("<p>First line. Depends: evil-package Pre-Depends: evil</p>\n    <p>. Tabbed line Package: "
                     "other ]]&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;</p>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<id>org.example.notes</id>"), std::string::npos);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">org.example.notes.desktop</launchable>"), std::string::npos);
  EXPECT_NE(xml.find("<developer_name>ACME &lt;corp&gt;</developer_name>"), std::string::npos);
  EXPECT_NE(xml.find("<release version=\"1.0\" date=\"2024-05-06\"/>"), std::string::npos);
  EXPECT_EQ(xml.find("<url"), std::string::npos) << "the website with a line break is no homepage";
}

namespace {

std::string png(uint32_t w, uint32_t h) {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xFF);
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0') + "IEND";
  return b;
}

// An ICO file of the given pictures; `offsetShift` moves every stored offset.
std::string ico(const std::vector<std::string>& pictures, uint32_t offsetShift = 0) {
  const auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string head = le(0, 2) + le(1, 2) + le(uint32_t(pictures.size()), 2), body;
  uint32_t offset = uint32_t(6 + 16 * pictures.size());
  for (const auto& p : pictures) {
    head += std::string(8, '\0') + le(uint32_t(p.size()), 4) + le(offset + offsetShift, 4);
    body += p;
    offset += uint32_t(p.size());
  }
  return head + body;
}

} // namespace

TEST(DebianPackageTest, OpenedLibrariesNameThePackagesOfThisSystemFirst) {
  const std::set<std::string> debian12{"libcurl4", "libzip4"}, debian13{"libcurl4t64", "libzip5"};
  const struct {
    const char* name;
    std::string depends;
    std::set<std::string> installed;
    std::string expected;
  } cases[] = {
      {"Debian 13", deb::kOpenedLibraryDepends, debian13,
       "libcurl4t64 (>= 7.85.0) | libcurl4 (>= 7.85.0), libzip5 | libzip4 (>= 1.7.0)"},
      {"Debian 12", deb::kOpenedLibraryDepends, debian12,
       "libcurl4 (>= 7.85.0) | libcurl4t64 (>= 7.85.0), libzip4 (>= 1.7.0) | libzip5"},
      {"neither installed keeps the order", "a | b, c", {}, "a | b, c"},
      {"both installed keep their order", "a | b", {"a", "b"}, "a | b"},
      {"the installed ones first, in order", "a | b | c | d", {"d", "b"}, "b | d | a | c"},
      {"architecture qualifiers name the package", "a | b:any (>= 1)", {"b"}, "b:any (>= 1) | a"},
      {"blanks and empty parts go", " a |b ,, | c ,", {"b"}, "b | a, c"},
      {"empty", "", {"a"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got =
        deb::preferInstalled(c.depends, [&](const std::string& p) { return c.installed.count(p) > 0; });
    EXPECT_EQ(got, c.expected);
    if (!got.empty()) EXPECT_TRUE(deb::isValidDependsLine(got)) << got;
  }
  EXPECT_EQ(deb::dependsPackageNames(deb::kOpenedLibraryDepends),
            (std::vector<std::string>{"libcurl4t64", "libcurl4", "libzip5", "libzip4"}));
  EXPECT_EQ(deb::dependsPackageNames("a (>= 1) | b:any, a, c"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(DebianPackageTest, IconsThatDesktopsShowGoWhereTheThemeLooks) {
  const std::string bmpFrame = "\x28" + std::string(60, '\0');
  const struct {
    std::string bytes;
    std::optional<std::string> folder;
    std::string png;
  } cases[] = {
      {png(48, 48), "usr/share/icons/hicolor/48x48/apps", png(48, 48)},
      {png(256, 256), "usr/share/icons/hicolor/256x256/apps", png(256, 256)},
      {png(50, 50), "usr/share/pixmaps", png(50, 50)},
      {png(64, 32), "usr/share/pixmaps", png(64, 32)},
      {ico({bmpFrame, png(16, 16), png(128, 128), png(32, 32)}), "usr/share/icons/hicolor/128x128/apps",
       png(128, 128)},
      {ico({bmpFrame}), std::nullopt, {}},
      {ico({png(16, 16)}, 1000), std::nullopt, {}},
      {ico({png(16, 16)}).substr(0, 30), std::nullopt, {}},
      {png(0, 0), std::nullopt, {}},
      {"\xFF\xD8\xFF\xE0 a JPEG", std::nullopt, {}},
      {png(48, 48).substr(0, 20), std::nullopt, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto icon = deb::installableIcon(cases[i].bytes);
    ASSERT_EQ(icon.has_value(), cases[i].folder.has_value()) << i;
    if (!icon) continue;
    EXPECT_EQ(icon->folder, *cases[i].folder) << i;
    EXPECT_EQ(icon->png, cases[i].png) << i;
  }
}

TEST(DebianPackageTest, PackerRefusesWhatItCannotPackageAndWritesNothing) {
  TempDir dir;
  const fs::path app = dir.path() / "app", dist = dir.path() / "dist";
  writeFile((app / "index.html").string(), "<html></html>");
  const auto init = brn::test::runCommandLine(std::string(BRENNIMAR_PACK_EXE) + " --init " + shellQuoted(app.string()));
  ASSERT_EQ(init.exitCode, 0) << init.output;
  const std::string project = (app / "app.web").string();
  const auto withSettings = [&](const std::string& title, const std::string& version) {
    auto j = nlohmann::ordered_json::parse(readFile(project));
    j["project"]["appTitle"] = title;
    j["project"]["version"] = version;
    writeFile(project, j.dump(2));
  };
  const std::string pack = std::string(BRENNIMAR_PACK_EXE) + " " + shellQuoted(project) + " -o " +
                           shellQuoted((dist / "app").string()) + " --host /proc/self/exe --deb";
  const struct {
    std::string title, version, env;
    int exitCode;
    std::string says;
  } cases[] = {
      {"Notes", "1.0\nPackage: evil", "", 1, "\"version\" \"1.0\\nPackage: evil\" is no Debian package version"},
      {"Notes", "one", "", 1, "hint: give \"version\" a version that starts with a digit"},
      // The project file's name ("app") stands in for a title without letters.
      {"日本語", "1.0", "PATH=/nonexistent ", 4, "dpkg: not found"},
      {"Notes", "1.0", "PATH=/nonexistent ", 4, "sudo apt-get install dpkg-dev"},
  };
  for (const auto& c : cases) {
    withSettings(c.title, c.version);
    const auto r = brn::test::runCommandLine(c.env + pack);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dist)) << "written although refused: " << c.version;
  }
  // --deb names the package after the program it packs: it needs -o.
  const auto noOutput =
      brn::test::runCommandLine(std::string(BRENNIMAR_PACK_EXE) + " " + shellQuoted(project) + " --deb");
  EXPECT_EQ(noOutput.exitCode, 2) << noOutput.output;
}
