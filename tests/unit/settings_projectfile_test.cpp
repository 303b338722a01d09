// The consolidated project file: its data classes, the file itself, and
// the manager operations that load and save it.
#include "settings/PathUtils.h"
#include "settings/ProjectData.h"
#include "settings/ProjectManager.h"
#include "TestSupport.h"

#include <filesystem>

using namespace brn;
using brn::test::DebugCapture;
using brn::test::readFile;
using brn::test::TempDir;
using brn::test::writeFile;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Builds a wall-clock time with no time zone: the date gives whole days, and the rest is added
// down to milliseconds. Comparisons in these tests therefore do not depend on the zone of the
// machine.
TDateTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
  using namespace std::chrono;
  return TDateTime{local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
                   milliseconds{ms}};
}

// Lists the keys in document order, since ordered_json keeps the order in which they were parsed.
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

} // namespace

TEST(ProjectData, DateTimesAreIsoWithMillisecondsAndZ) {
  // Fields are padded with zeros, so 42 milliseconds are written as .042 and not .42.
  EXPECT_EQ(dateTimeToIso8601(at(2024, 3, 7, 9, 5, 1, 42)), "2024-03-07T09:05:01.042Z");
  // The zero value is a real date, 30 December 1899, and is written like any other. Entries
  // without a known time carry it.
  EXPECT_EQ(dateTimeToIso8601(kZeroDateTime), "1899-12-30T00:00:00.000Z");
  EXPECT_EQ(iso8601ToDateTime("2024-03-07T09:05:01.042Z"), at(2024, 3, 7, 9, 5, 1, 42));
  // Offsets are not applied: the wall-clock value is taken as written.
  EXPECT_EQ(iso8601ToDateTime("2024-03-07T09:05:01+02:00"), at(2024, 3, 7, 9, 5, 1, 0));
  // The digits after the point are a fraction of a second, so .5 means 500 milliseconds, not 5.
  EXPECT_EQ(iso8601ToDateTime("2024-03-07T09:05:01.5Z"), at(2024, 3, 7, 9, 5, 1, 500));
  EXPECT_EQ(iso8601ToDateTime("2024-03-07"), at(2024, 3, 7, 0, 0, 0, 0));
  // Each text breaks one rule: empty, month 13, 30 February, no date at all, hour 25, and extra
  // characters after the Z. The reader throws instead of rounding an impossible date to a nearby
  // one.
  for (const char* bad : {"", "2024-13-01T00:00:00Z", "2024-02-30", "yesterday", "2024-03-07T25:00:00Z",
                          "2024-03-07T09:05:01Zjunk"})
    EXPECT_THROW(iso8601ToDateTime(bad), std::invalid_argument) << bad;
  // The local clock, not UTC.
  const auto now = nowLocal();
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Subtracting the start of the day leaves the time since midnight, which is then split to get
  // the hour.
  const auto hour = std::chrono::hh_mm_ss(now - std::chrono::floor<std::chrono::days>(now)).hours().count();
  // The clock is read twice, and the hour may change in between. With 23 first and 0 second, (23 +
  // 1) % 24 = 0 still passes.
  EXPECT_TRUE(hour == tm.tm_hour || (hour + 1) % 24 == tm.tm_hour);
}

// Words are written in lower case and read in any case. An unknown word does not fail, so a file
// with a word this program does not know still loads with the default.
TEST(ProjectData, EnumerationWords) {
  EXPECT_EQ(FileInclusionTypeToString(TFileInclusionType::fitConditional), "conditional");
  EXPECT_EQ(FileStorageTypeToString(TFileStorageType::fstExternal), "external");
  EXPECT_EQ(CompressionTypeToString(TCompressionType::ctMaximum), "maximum");
  EXPECT_EQ(CompressionTypeToString(TCompressionType::ctNone), "none");
  EXPECT_EQ(StringToFileInclusionType("EXCLUDED"), TFileInclusionType::fitExcluded);
  EXPECT_EQ(StringToFileStorageType("External"), TFileStorageType::fstExternal);
  EXPECT_EQ(StringToCompressionType("Fast"), TCompressionType::ctFast);
  // Unrecognised words read as the defaults.
  EXPECT_EQ(StringToFileInclusionType("maybe"), TFileInclusionType::fitIncluded);
  EXPECT_EQ(StringToFileStorageType(""), TFileStorageType::fstInternal);
  EXPECT_EQ(StringToCompressionType("ultra"), TCompressionType::ctNormal);
}

TEST(ProjectData, ArchivePathAndVirtualEntries) {
  struct Case {
    const char* relative;
    const char* virtualPath;
    bool virtualFolder, encrypted;
    const char* archive;
    bool isVirtual;
  };
  // A virtual path replaces the relative one, and encrypted files get ".bnmx" added to whichever
  // was chosen: lib\main.js becomes lib\main.js.bnmx. A virtual folder gets no suffix even when
  // marked encrypted. An entry is virtual when it is such a folder or has a virtual path.
  for (const Case& c : std::vector<Case>{
           {"js\\app.js", "", false, false, "js\\app.js", false},
           {"js\\app.js", "", false, true, "js\\app.js.bnmx", false},
           {"js\\app.js", "lib\\main.js", false, true, "lib\\main.js.bnmx", true},
           {"js\\app.js", "lib\\main.js", false, false, "lib\\main.js", true},
           {"assets", "", true, true, "assets", true},
           {"assets", "media", true, false, "media", true},
       }) {
    TProjectFileEntry e(c.relative);
    e.VirtualPath = c.virtualPath;
    e.IsVirtualFolder = c.virtualFolder;
    e.Encrypted = c.encrypted;
    EXPECT_EQ(e.GetArchivePath(), c.archive) << c.relative << " " << c.virtualPath;
    EXPECT_EQ(e.IsVirtual(), c.isVirtual) << c.relative << " " << c.virtualPath;
  }
  TProjectFileEntry e("web\\js\\app.js");
  EXPECT_EQ(e.GetDisplayName(), "app.js");
  // Entries store backslashes, and the full path turns them into slashes when it joins the folder.
  // One slash is put between the parts whether or not the folder already ends in one.
  EXPECT_EQ(e.GetFullPath("/home/u/proj"), "/home/u/proj/web/js/app.js");
  EXPECT_EQ(e.GetFullPath("/home/u/proj/"), "/home/u/proj/web/js/app.js");
  // With no folder the result stays relative; a slash in front would make it point at the root.
  EXPECT_EQ(e.GetFullPath(""), "web/js/app.js");
}

TEST(ProjectData, SaveAndLoadRoundTrip) {
  TempDir dir;
  TProjectData data;
  // The arguments after the text mean no callback, exceptions on errors, and no comments allowed
  // in the JSON.
  data.Project = Json::parse(R"({"appTitle": "Demo", "window": {"width": "800"}})", nullptr, true, false);
  data.FileManagement.Created = at(2023, 1, 2, 3, 4, 5, 6);
  data.FileManagement.Modified = at(2024, 6, 7, 8, 9, 10, 999);
  data.FileManagement.Version = "2.5";
  data.FileManagement.Author = "Ann \u00C5berg";
  data.FileManagement.ProjectName = "Demo";
  // The list holds pointers, so this reference stays valid when the second entry is added and the
  // vector grows.
  auto& a = *data.FileManagement.Files.emplace_back(std::make_unique<TProjectFileEntry>("index.html"));
  // Larger than 32 bits can hold, so a size cut down anywhere on the way would show.
  a.FileSize = 1234567890123;
  // A leap day one second before midnight, with a single millisecond, tests the date and the zero
  // padding together.
  a.Modified = at(2024, 2, 29, 23, 59, 59, 1);
  a.Checksum = "abc";
  a.CompressionType = TCompressionType::ctMaximum;
  // The second entry sets the enumerations, flags and virtual path that the first leaves alone, so
  // the comparison below does not just compare defaults.
  auto& b = *data.FileManagement.Files.emplace_back(std::make_unique<TProjectFileEntry>("js\\app.js"));
  b.VirtualPath = "lib\\app.js";
  b.IsVirtualFolder = true;
  b.InclusionType = TFileInclusionType::fitConditional;
  b.StorageType = TFileStorageType::fstExternal;
  b.CompressionType = TCompressionType::ctNone;
  b.Enabled = false;
  b.Encrypted = true;

  const std::string path = dir.file("demo.web");
  ASSERT_TRUE(data.SaveToFile(path));
  // Only the target is left in the folder (the temporary file was renamed).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  const std::string text = readFile(path);
  // The match must be at position 0, which pins the four-space indent, the version stamp and the
  // order of the first keys.
  EXPECT_EQ(text.rfind("{\n    \"fileVersion\": \"3.0\",\n    \"project\": {", 0), 0u) << text;
  EXPECT_NE(text.find("\"inclusionType\": \"conditional\""), std::string::npos);
  EXPECT_NE(text.find("\"modified\": \"2024-02-29T23:59:59.001Z\""), std::string::npos);
  EXPECT_NE(text.find("\"fileSize\": 1234567890123"), std::string::npos);
  const Json written = Json::parse(text);
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"fileVersion", "project", "fileManagement"}));
  EXPECT_EQ(keysOf(written["fileManagement"]),
            (std::vector<std::string>{"created", "modified", "version", "author", "projectName", "files"}));
  EXPECT_EQ(keysOf(written["fileManagement"]["files"][0]),
            (std::vector<std::string>{"relativePath", "virtualPath", "isVirtualFolder", "inclusionType",
                                      "storageType", "compressionType", "fileSize", "modified", "checksum",
                                      "enabled", "encrypted"}));

  // Reads into a new object, so each value compared below has to come from the file.
  TProjectData back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.FileVersion, "3.0");
  // Compares the settings as a whole. They hold strings and objects only; a number would come back
  // as text and make the two sides differ.
  EXPECT_EQ(back.Project, data.Project);
  const auto& fm = back.FileManagement;
  EXPECT_EQ(fm.Created, data.FileManagement.Created);
  EXPECT_EQ(fm.Modified, data.FileManagement.Modified);
  EXPECT_EQ(fm.Version, "2.5");
  EXPECT_EQ(fm.Author, "Ann \u00C5berg");
  EXPECT_EQ(fm.ProjectName, "Demo");
  ASSERT_EQ(fm.Files.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& x = *fm.Files[i];
    const auto& y = *data.FileManagement.Files[i];
    EXPECT_EQ(x.RelativePath, y.RelativePath);
    EXPECT_EQ(x.VirtualPath, y.VirtualPath);
    EXPECT_EQ(x.IsVirtualFolder, y.IsVirtualFolder);
    EXPECT_EQ(x.InclusionType, y.InclusionType);
    EXPECT_EQ(x.StorageType, y.StorageType);
    EXPECT_EQ(x.CompressionType, y.CompressionType);
    EXPECT_EQ(x.FileSize, y.FileSize);
    EXPECT_EQ(x.Modified, y.Modified);
    EXPECT_EQ(x.Checksum, y.Checksum);
    EXPECT_EQ(x.Enabled, y.Enabled);
    EXPECT_EQ(x.Encrypted, y.Encrypted);
  }
}

TEST(ProjectData, ReaderToleratesOddEntriesAndDropsRedundantKeys) {
  TempDir dir;
  const std::string path = dir.file("odd.web");
  // Three kinds of oddity in one file: redundant keys, values of the wrong type or wording, and a
  // list element that is no object. None of them may stop the load.
  writeFile(path, R"({
  "fileVersion": "3.0",
  "project": {"appTitle": "Odd", "projectRoot": "C:\\old", "sourceZipFile": "x.zip", "outputExeFile": "x.exe",
              "window": {"width": 1024, "height": 1.50}},
  "fileManagement": {
    "version": "1.1", "projectRoot": "C:\\old", "outputPath": "out", "created": "not a date",
    "files": [
      {"relativePath": "a.txt", "inclusionType": "Sometimes", "storageType": "cloud", "compressionType": "ultra",
       "isVirtualFolder": "yes", "enabled": 0, "fileSize": "12", "fullPath": "C:\\old\\a.txt"},
      "not an entry",
      {"relativePath": "b.txt", "inclusionType": "EXCLUDED", "fileSize": 7, "encrypted": true, "enabled": false}
    ]
  }
})");
  DebugCapture log;
  TProjectData data;
  ASSERT_TRUE(data.LoadFromFile(path));
  EXPECT_FALSE(data.Project.contains("projectRoot"));
  EXPECT_FALSE(data.Project.contains("sourceZipFile"));
  EXPECT_FALSE(data.Project.contains("outputExeFile"));
  // Numbers in the settings keep the text they were written as.
  EXPECT_EQ(data.Project["window"]["width"], "1024");
  EXPECT_EQ(data.Project["window"]["height"], "1.50");
  EXPECT_TRUE(log.has("TProjectData.FromJSON: Ignoring redundant projectRoot property: C:\\old"));
  EXPECT_TRUE(log.has("TProjectData.FromJSON: Ignoring redundant outputExeFile property: x.exe"));
  EXPECT_TRUE(log.has("TFileManagementData.FromJSON: Ignoring redundant outputPath property: out"));
  EXPECT_TRUE(log.has("TProjectFileEntry.FromJSON: Ignoring redundant fullPath property: C:\\old\\a.txt"));
  EXPECT_TRUE(log.has("TProjectData.LoadFromFile: SUCCESS with UTF-8 encoding"));

  // Three elements were in the list; the bare string is skipped, so the entry for b.txt moves up
  // to index 1.
  ASSERT_EQ(data.FileManagement.Files.size(), 2u);
  const auto& a = *data.FileManagement.Files[0];
  EXPECT_EQ(a.InclusionType, TFileInclusionType::fitIncluded);
  EXPECT_EQ(a.StorageType, TFileStorageType::fstInternal);
  EXPECT_EQ(a.CompressionType, TCompressionType::ctNormal);
  // A value of the wrong type counts as missing and the default applies: "yes" gives false, 0
  // leaves the entry enabled, and the text "12" gives a size of 0.
  EXPECT_FALSE(a.IsVirtualFolder);
  EXPECT_TRUE(a.Enabled);
  EXPECT_EQ(a.FileSize, 0);
  EXPECT_FALSE(a.Encrypted);
  // The entry had no time, so it holds the zero date. The unreadable "created" value in the same
  // file did not fail the load either.
  EXPECT_EQ(a.Modified, kZeroDateTime);
  const auto& b = *data.FileManagement.Files[1];
  EXPECT_EQ(b.InclusionType, TFileInclusionType::fitExcluded);
  EXPECT_EQ(b.FileSize, 7);
  EXPECT_TRUE(b.Encrypted);
  EXPECT_FALSE(b.Enabled);

  // Written back without the redundant keys, and the words in lower case.
  ASSERT_TRUE(data.SaveToFile(path));
  const std::string text = readFile(path);
  for (const char* gone : {"projectRoot", "sourceZipFile", "outputExeFile", "outputPath", "fullPath"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  EXPECT_NE(text.find("\"inclusionType\": \"excluded\""), std::string::npos);
  EXPECT_NE(text.find("\"compressionType\": \"normal\""), std::string::npos);
}

TEST(ProjectData, LoadFailuresAndLegacyEncoding) {
  TempDir dir;
  {
    // A capture in its own block ends with it, so the lines of this failure are not mixed with
    // those of the next.
    DebugCapture log;
    EXPECT_FALSE(TProjectData().LoadFromFile(dir.file("missing.web")));
    EXPECT_TRUE(log.has("TProjectData.LoadFromFile: File not found on disk"));
  }
  // Plain text, valid JSON whose root is an array, and an object cut off in the middle. All three
  // are reported with the same log line.
  for (const char* bad : {"not json", "[1, 2]", "{\"a\": "}) {
    writeFile(dir.file("bad.web"), bad);
    DebugCapture log;
    EXPECT_FALSE(TProjectData().LoadFromFile(dir.file("bad.web"))) << bad;
    EXPECT_TRUE(log.has("TProjectData.LoadFromFile: JSON parsing failed")) << bad;
  }
  // A file written in the Windows code page: "Café" with é as the byte E9.
  writeFile(dir.file("ansi.web"), "{\"project\": {\"appTitle\": \"Caf\xE9\"}}");
  DebugCapture log;
  TProjectData data;
  ASSERT_TRUE(data.LoadFromFile(dir.file("ansi.web")));
  EXPECT_EQ(data.Project["appTitle"], "Caf\u00E9");
  EXPECT_TRUE(log.has("TProjectData.LoadFromFile: SUCCESS with ANSI fallback (legacy project file)"));
  // Counts characters after conversion: 12 up to the second brace, 13 for the title key with that
  // brace, 6 for the quoted word and 2 closing braces give 33. As UTF-8 the text would take 34
  // bytes.
  EXPECT_TRUE(log.has("TProjectData.LoadFromFile: ANSI fallback successful - 33 characters"));
  // A byte-order mark is accepted; a file without "project" leaves Project null.
  writeFile(dir.file("bom.web"), "\xEF\xBB\xBF{\"fileVersion\": \"3.0\"}");
  TProjectData bom;
  ASSERT_TRUE(bom.LoadFromFile(dir.file("bom.web")));
  // The load succeeds all the same, so callers must check Project for null themselves.
  EXPECT_TRUE(bom.Project.is_null());
}

TEST(ProjectData, SaveFailureLeavesNoFile) {
  TempDir dir;
  TProjectData data;
  // Missing folders are not created; the save reports false.
  EXPECT_FALSE(data.SaveToFile(dir.file("no/such/folder/p.web")));
  // Text that is not UTF-8 cannot be written as JSON; the old file stays intact.
  const std::string path = dir.file("p.web");
  writeFile(path, "old contents");
  // These two bytes can't begin any UTF-8 sequence, so turning the object into text fails.
  data.Project = Json::object({{"appTitle", std::string("\xFF\xFE")}});
  EXPECT_FALSE(data.SaveToFile(path));
  // A failed save must not cost the user the previous version of the project.
  EXPECT_EQ(readFile(path), "old contents");
  // One entry in the folder means that no temporary file was left behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ProjectData, FileListOperations) {
  TempDir dir;
  const std::string home = dir.path().string();
  writeFile(dir.file("web/Index.html"), "12345");
  writeFile(dir.file("outside.txt"), "x");
  TFileManagementData fm;
  // Kept so that the check after AddFile can see that adding does not move the list's time
  // backwards.
  const auto before = fm.Modified;

  // A missing file gives a null result, while a blank home path throws: the first can happen in
  // normal use, the second is a mistake by the caller.
  EXPECT_EQ(fm.AddFile(dir.file("web/missing.html"), home), nullptr);
  try {
    fm.AddFile(dir.file("web/Index.html"), "  ");
    FAIL() << "blank home path accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "HomePath must be provided when adding files");
  }
  // A pointer to an entry owned by the list. It is good until that entry is removed.
  TProjectFileEntry* e = fm.AddFile(dir.file("web/Index.html"), home);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->RelativePath, "web\\Index.html");
  EXPECT_EQ(e->FileSize, 5);
  // The time is taken from the file on disk and not from the moment of adding, since change
  // detection compares against it later.
  EXPECT_EQ(e->Modified, fileLastWriteLocal(dir.file("web/Index.html")));
  EXPECT_GE(fm.Modified, before);
  // Adding the same file again returns the existing entry, so the pointer is equal and the list
  // keeps one element.
  EXPECT_EQ(fm.AddFile(dir.file("web/Index.html"), home), e); // no duplicate
  EXPECT_EQ(fm.Files.size(), 1u);
  // Lookup by relative path ignores case, although the file names on disk are case-sensitive here.
  EXPECT_EQ(fm.FindFile("WEB\\index.HTML"), e);
  EXPECT_EQ(fm.FindFile("web\\other.html"), nullptr);
  // The home folder passed in is "web", and the file lies beside it, so no relative path exists
  // and the path error reaches the caller.
  EXPECT_THROW(fm.AddFile(dir.file("outside.txt"), dir.file("web")), EPathError);

  // Change detection follows the file's last-write time.
  EXPECT_FALSE(e->IsFileChanged(home));
  // Sets the time back by a full hour, so the test does not hang on the clock's resolution. It
  // also shows that an older file counts as changed, not just a newer one.
  fs::last_write_time(dir.file("web/Index.html"), fs::last_write_time(dir.file("web/Index.html")) - std::chrono::hours(1));
  EXPECT_TRUE(e->IsFileChanged(home));
  writeFile(dir.file("web/Index.html"), "1234567");
  // Reads size and time again for the entries in the list, which makes the rewritten file count as
  // unchanged.
  fm.RefreshAllFiles(home);
  EXPECT_EQ(e->FileSize, 7);
  EXPECT_FALSE(e->IsFileChanged(home));
  try {
    fm.RefreshAllFiles("");
    FAIL() << "blank home path accepted";
  } catch (const std::exception& ex) {
    EXPECT_STREQ(ex.what(), "HomePath must be provided when refreshing files");
  }

  fs::remove(dir.file("web/Index.html"));
  // A file that is gone counts as changed. Updating its entry afterwards does not fail but resets
  // the size and the time to zero.
  EXPECT_TRUE(e->IsFileChanged(home));
  e->UpdateFileInfo(home);
  EXPECT_EQ(e->FileSize, 0);
  EXPECT_EQ(e->Modified, kZeroDateTime);

  // There is no file behind a virtual folder, so the made-up size of 99 is cleared, but it gets a
  // time all the same, unlike the missing file above.
  TProjectFileEntry folder("assets");
  folder.IsVirtualFolder = true;
  folder.FileSize = 99;
  folder.UpdateFileInfo(home);
  EXPECT_EQ(folder.FileSize, 0);
  EXPECT_NE(folder.Modified, kZeroDateTime);

  // Removal ignores case like the lookup. The list owned the entry, so the pointer e must not be
  // used from here on.
  EXPECT_TRUE(fm.RemoveFile("WEB\\INDEX.html"));
  EXPECT_FALSE(fm.RemoveFile("web\\Index.html"));
  EXPECT_TRUE(fm.Files.empty());
}

// ---- Manager operations on project files ----------------------------------

TEST(SettingsProjectFile, JsonDetectionOfProjectFiles) {
  TempDir dir;
  struct Case {
    const char* content;
    bool json;
  };
  // The same first-line rule as for settings text: "{" alone, or a brace directly followed by a
  // quote, with a byte-order mark and outer blanks ignored. A blank after the brace followed by a
  // key makes it the older form.
  for (const Case& c : std::vector<Case>{{"{\n\"a\": 1}", true},
                                         {"{\"a\": 1}", true},
                                         {"  {\t\r\n}", true},
                                         {"\xEF\xBB\xBF{\n}", true},
                                         {"{ \"a\": 1}", false},
                                         {"[Project]\nAppTitle=x", false},
                                         {"", false}}) {
    writeFile(dir.file("p.web"), c.content);
    EXPECT_EQ(TProjectManager::IsJSONFormat(dir.file("p.web")), c.json) << c.content;
  }
  // A file that cannot be found is simply not JSON; no exception is thrown.
  EXPECT_FALSE(TProjectManager::IsJSONFormat(dir.file("missing.web")));
}

TEST(SettingsProjectFile, LoadResolvesHomePageAndKeepsNumberText) {
  TempDir dir;
  const std::string path = dir.file("proj/My App.web");
  // In a raw string the two backslashes reach the file as they are, and JSON reads them as one.
  writeFile(path, R"({
    "fileVersion": "3.0",
    "project": {"appTitle": "Shown", "homePage": "web\\index.html", "projectRoot": "ignored",
                "window": {"width": 1024}, "browser": {"zoomFactor": 1.50}},
    "fileManagement": {"files": [{"relativePath": "web\\index.html"}]}
  })");
  DebugCapture log;
  TProjectManager m;
  ASSERT_TRUE(m.LoadProjectFromPath(path));
  const TProjectItem& item = m.Current();
  EXPECT_EQ(item.AppTitle, "Shown");
  // The name comes from the file name without its extension, not from the title, which differs
  // from the text loader, where the title is used.
  EXPECT_EQ(item.Name, "My App");
  // The relative home page is resolved against the folder of the project file, and its backslash
  // becomes a slash.
  EXPECT_EQ(item.HomePage, dir.file("proj/web/index.html"));
  EXPECT_EQ(item.WinWidth, "1024");
  EXPECT_EQ(item.ZoomFactor, "1.50");
  EXPECT_EQ(item.ProjectFilePath, path);
  EXPECT_EQ(m.CurrentProjectPath(), path);
  // The project root is the folder of the home page, not the folder of the project file.
  EXPECT_EQ(item.GetProjectRoot(), dir.file("proj/web"));
  EXPECT_TRUE(log.has("LoadProjectFromPath: Validating file exists: " + path));
  EXPECT_TRUE(log.has("LoadConsolidatedProject: JSON-to-object conversion completed successfully"));
  EXPECT_TRUE(log.has("LoadProjectFromPath: Consolidated loader completed with result: True"));
}

TEST(SettingsProjectFile, LoadFailures) {
  TempDir dir;
  // One manager serves all the blocks, so the failures follow one another in the same object.
  TProjectManager m;
  {
    DebugCapture log;
    EXPECT_FALSE(m.LoadProjectFromPath(dir.file("missing.web")));
    EXPECT_TRUE(log.has("LoadProjectFromPath: File validation failed - file does not exist"));
    // Both entry points check for the file themselves, and each logs under its own name.
    EXPECT_FALSE(m.LoadConsolidatedProject(dir.file("missing.web")));
    EXPECT_TRUE(log.has("LoadConsolidatedProject: File validation failed"));
  }
  {
    // This is the older line form. LoadConsolidatedProject takes JSON only and does not fall back
    // to it.
    writeFile(dir.file("plain.web"), "AppTitle=x");
    DebugCapture log;
    EXPECT_FALSE(m.LoadConsolidatedProject(dir.file("plain.web")));
    EXPECT_TRUE(log.has("LoadConsolidatedProject: File data reading failed"));
  }
  {
    writeFile(dir.file("noproject.web"), "{\"fileManagement\": {}}");
    DebugCapture log;
    EXPECT_FALSE(m.LoadProjectFromPath(dir.file("noproject.web")));
    EXPECT_TRUE(log.has("LoadConsolidatedProject: ProjectJSON is nil"));
    EXPECT_TRUE(log.has("LoadProjectFromPath: Consolidated loader completed with result: False"));
    // The load failed, yet the current record already carries the file name as its title.
    EXPECT_EQ(m.Current().AppTitle, "noproject");
  }
  {
    writeFile(dir.file("badsection.web"), "{\"project\": {\"ui\": 5}}");
    DebugCapture log;
    EXPECT_FALSE(m.LoadConsolidatedProject(dir.file("badsection.web")));
    EXPECT_TRUE(log.has("LoadConsolidatedProject: JSON-to-object conversion failed"));
  }
}

// A manager holds the settings but not the file list, so saving first reads the existing file and
// then replaces just its settings part. Without that step each save would empty the list.
TEST(SettingsProjectFile, SaveKeepsTheFileListAndRoundTrips) {
  TempDir dir;
  const std::string path = dir.file("app.web");
  writeFile(dir.file("web/index.html"), "<html></html>");
  writeFile(path, R"({"fileVersion": "3.0", "project": {"appTitle": "Old", "homePage": "web\\index.html"},
    "fileManagement": {"projectName": "P", "files": [{"relativePath": "web\\index.html", "encrypted": true}]}})");

  TProjectManager m;
  ASSERT_TRUE(m.LoadConsolidatedProject(path));
  m.Current().AppTitle = "New Title";
  m.Current().WinWidth = "1280";
  // The author is written in two places: with the settings, and copied into the file management
  // part, checked below.
  m.Current().Author = "Writer";
  DebugCapture log;
  ASSERT_TRUE(m.SaveCurrentProject());
  EXPECT_TRUE(log.has("SaveCurrentProjectJSON: Loaded existing data, preserving file management with 1 files"));
  EXPECT_TRUE(log.has("SaveCurrentProjectJSON: Saved consolidated format to " + path));
  EXPECT_TRUE(log.has("Finished SaveCurrentProjectJSON from SaveCurrentProject RESULT=True"));

  TProjectData saved;
  ASSERT_TRUE(saved.LoadFromFile(path));
  EXPECT_EQ(saved.FileVersion, "3.0");
  ASSERT_EQ(saved.FileManagement.Files.size(), 1u);
  EXPECT_TRUE(saved.FileManagement.Files[0]->Encrypted);
  EXPECT_EQ(saved.FileManagement.ProjectName, "P");
  EXPECT_EQ(saved.FileManagement.Author, "Writer");
  EXPECT_EQ(saved.Project["homePage"], "web\\index.html"); // relative again
  EXPECT_EQ(saved.Project["window"]["width"], "1280");

  TProjectManager again;
  ASSERT_TRUE(again.LoadConsolidatedProject(path));
  // All properties are compared, the project file path and the resolved home page included, which
  // works because both managers use the same path.
  for (const auto& p : TProjectItem::Properties())
    EXPECT_EQ(again.Current().*p.member, m.Current().*p.member) << p.name;
}

TEST(SettingsProjectFile, SaveAsTakesTheFileListFromTheOldFile) {
  TempDir dir;
  const std::string oldPath = dir.file("old.web");
  writeFile(oldPath, R"({"project": {"appTitle": "A"},
    "fileManagement": {"files": [{"relativePath": "a.js"}, {"relativePath": "b.js"}]}})");
  TProjectManager m;
  ASSERT_TRUE(m.LoadConsolidatedProject(oldPath));
  // Only the target changes here. The new file does not exist yet, so the file list has to come
  // from the file loaded before.
  m.SetCurrentProjectPath(dir.file("copy.json")); // extension becomes ".web"
  DebugCapture log;
  ASSERT_TRUE(m.SaveCurrentProjectJSON());
  const std::string target = dir.file("copy.web");
  EXPECT_TRUE(log.has("SaveCurrentProjectJSON: Save As - loaded file management from old path: " + oldPath +
                      " with 2 files"));
  // The manager and the record must both move to the new path, or a later save would go to two
  // different places.
  EXPECT_EQ(m.CurrentProjectPath(), target);
  EXPECT_EQ(m.Current().ProjectFilePath, target);
  TProjectData saved;
  ASSERT_TRUE(saved.LoadFromFile(target));
  EXPECT_EQ(saved.FileManagement.Files.size(), 2u);
}

TEST(SettingsProjectFile, SaveFillsTitleAndGuidAndNeedsAPath) {
  TempDir dir;
  TProjectManager m;
  m.Current().AppTitle = "";
  // Title and GUID are filled in before the path is checked, so they stay set even though the save
  // fails.
  EXPECT_FALSE(m.SaveCurrentProjectJSON()); // no project path yet
  EXPECT_EQ(m.Current().AppTitle, "Untitled Project");
  EXPECT_EQ(m.Current().GUID.size(), 38u);

  // The title is cleared again so that the successful save has to fill it in by itself.
  m.Current().AppTitle = "";
  m.SetCurrentProjectPath(dir.file("fresh.web"));
  DebugCapture log;
  ASSERT_TRUE(m.SaveCurrentProjectJSON());
  EXPECT_TRUE(log.has("SaveCurrentProjectJSON: No existing file, creating new project data"));
  TProjectData saved;
  ASSERT_TRUE(saved.LoadFromFile(dir.file("fresh.web")));
  EXPECT_EQ(saved.Project["appTitle"], "Untitled Project");
  // With no file to read from, the list starts empty.
  EXPECT_TRUE(saved.FileManagement.Files.empty());
}

TEST(SettingsProjectFile, OlderLineForm) {
  TempDir dir;
  // "AppProject" is read as the title, and blanks around "=" are dropped. The height of 1 sits in
  // a package section and is skipped; the 700 under [Other] counts, whatever the case of its key.
  // An empty GUID is replaced by a generated one, and an empty style leaves the default.
  writeFile(dir.file("Legacy.web"),
            "[Project]\nAppProject = Legacy App\nWinWidth=1000\nProjectRoot=C:\\x\n"
            "[Package:files]\nWinHeight=1\n[Other]\nwinheight = 700\nGUID=\nStyle=\n");
  TProjectManager m;
  // Projects are looked up by name inside the projects folder, so nothing can load until that is
  // set.
  EXPECT_FALSE(m.LoadProject("Legacy")); // no projects folder
  m.SetProjectsFolder(dir.path().string());
  EXPECT_FALSE(m.LoadProject("Missing"));
  // The name is given without ".web"; the loader adds it.
  ASSERT_TRUE(m.LoadProject("Legacy"));
  EXPECT_EQ(m.Current().AppTitle, "Legacy App");
  EXPECT_EQ(m.Current().WinWidth, "1000");
  EXPECT_EQ(m.Current().WinHeight, "700");
  EXPECT_EQ(m.Current().GUID.size(), 38u);
  EXPECT_EQ(m.Current().Style, "Charcoal Dark Slate");
}

TEST(SettingsProjectFile, DerivedOutputPaths) {
  TempDir dir;
  fs::create_directories(dir.file("proj/web"));
  TProjectItem item("My:App", "1", "g");
  // All three paths depend on the home page or the project file, and with neither set they are
  // empty instead of pointing at the working directory.
  EXPECT_EQ(item.GetProjectRoot(), "");
  EXPECT_EQ(item.GetSourceZipFile(), "");
  EXPECT_EQ(item.GetOutputExeFile(), "");
  item.HomePage = dir.file("proj/web/index.html");
  EXPECT_EQ(item.GetProjectRoot(), dir.file("proj/web"));
  // Without a project file the name comes from the title, with the colon made into an underscore,
  // and both outputs go into the home page's folder.
  EXPECT_EQ(item.GetSourceZipFile(), dir.file("proj/web/My_App.zip"));
  EXPECT_EQ(item.GetOutputExeFile(), dir.file("proj/web/My_App.exe"));
  // With a project file its name takes over from the title, and a relative home page is resolved
  // against its folder.
  item.ProjectFilePath = dir.file("proj/demo.web");
  item.HomePage = "web\\index.html";
  EXPECT_EQ(item.GetProjectRoot(), dir.file("proj/web"));
  EXPECT_EQ(item.GetSourceZipFile(), dir.file("proj/web/demo.zip"));
  // The program now goes beside the project file, while the zip stays in the home page's folder.
  // The two no longer share a place.
  EXPECT_EQ(item.GetOutputExeFile(), dir.file("proj/demo.exe"));
}

TEST(ProjectManagerFiles, WebHomePageIsNeverTakenForAFile) {
  TempDir dir;
  const std::string project = dir.file("site/app.web");
  Json root = Json::object();
  root["fileVersion"] = "3.0";
  // A list made up entirely of pairs that start with a string becomes a JSON object, not an array.
  root["project"] = {{"appTitle", "Web"}, {"guid", "{G}"}, {"homePage", "HTTPS://example.test/start.html"}};
  writeFile(project, root.dump(4));

  TProjectManager manager;
  ASSERT_TRUE(manager.LoadConsolidatedProject(project));
  // The capitals in the scheme matter: it has to be recognised in any case, or the address would
  // be joined to the project folder like a relative path.
  EXPECT_EQ(manager.Current().HomePage, "HTTPS://example.test/start.html");
  // A web address has no folder on disk, so the root is the folder of the project file instead.
  EXPECT_EQ(manager.Current().GetProjectRoot(), dir.file("site"));
  // This manager has a project path, so an ordinary home page would be made relative on writing;
  // the address comes out unchanged.
  EXPECT_EQ(manager.ProjectToJSON(manager.Current())["project"]["homePage"], "HTTPS://example.test/start.html");
}
