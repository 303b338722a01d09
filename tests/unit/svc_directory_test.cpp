// Folder services: masks, the listing order, removal rules and the getters.
#include "SvcCommandHarness.h"
#include "bridge/commands/DirectoryCommands.h"
#include "platform/DirectoryListing.h"
#include "platform/FileMasks.h"
#include "platform/UserFolders.h"

#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace brn::test {
namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::ordered_json;
using platform::FileMask;

// Each row needs the mask to cover the whole name, so "*.txt" refuses "notes.txt.bak". Letter case
// is ignored in plain text and in sets alike: "data" takes "DATA" and "[a-c]*" takes "Beta".
TEST(FileMask, Matching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  // In the "*a*b*c" rows the stars take "xx", "xx" and "xxbx" from "xxaxxbxxbxc", which leaves the
  // final c for the mask's last letter. Without that c, "xxaxxbxxbx" has nothing to end on and
  // fails.
  const Case cases[] = {
      {"*.*", "README", true}, // "*.*" also takes names without a dot
      {"*.*", ".hidden", true},
      {"*", "anything.at.all", true},
      {"*.txt", "notes.TXT", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "txt", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "a\xC3\xA9" "c", true}, // ? is one character, not one byte
      {"[a-c]*", "Beta", true},
      {"[a-c]*", "delta", false},
      {"[!a-c]*", "delta", true},
      {"[!a-c]*", "alpha", false},
      {"file[0-9].log", "file7.log", true},
      {"file[0-9].log", "file72.log", false},
      {"*a*b*c", "xxaxxbxxbxc", true},
      {"*a*b*c", "xxaxxbxxbx", false},
      {"data", "DATA", true},
      {"", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileMask(c.mask).matches(c.name), c.match) << c.mask << " / " << c.name;
  // An unclosed set is refused when the mask is built, before any name is compared.
  EXPECT_THROW(FileMask("[abc"), std::invalid_argument);
}

// The names of a folder in the order the file system returns them.
std::vector<std::string> systemOrder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  // "." and ".." must be dropped, because expectedListing enters every real folder it gets from
  // here and would recurse without end. POSIX leaves the order of readdir open, so the callers
  // build their tree completely before they ask for it.
  while (const dirent* e = ::readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  ::closedir(d);
  return names;
}

// What listFiles must give: each folder in system order, subfolders entered
// where they are met.
void expectedListing(const std::string& folder, const FileMask& mask, std::vector<std::string>& out) {
  for (const std::string& name : systemOrder(folder)) {
    // The paths are compared as plain strings with those of listFiles, so the folder is passed
    // without a trailing slash.
    const std::string path = folder + "/" + name;
    // symlink_status looks at the entry itself, so a link to a folder does not count as a folder
    // here and is not entered. The second check follows links and drops that same entry from the
    // files. The mask is applied to file names, not to the names of the folders on the way.
    if (stdfs::is_directory(stdfs::symlink_status(path))) expectedListing(path, mask, out);
    else if (!stdfs::is_directory(path) && mask.matches(name)) out.push_back(path);
  }
}

// The expected list is worked out from the live folder instead of being written down, since the
// order of entries differs between file systems.
TEST(DirectoryListing, DepthFirstWhereTheListingMeetsAFolder) {
  TempDir dir;
  const std::string root = dir.file("tree");
  for (const char* f : {"a.txt", "b.dat", "c.TXT", "noext", "sub1/d.txt", "sub1/deeper/e.txt", "sub1/deeper/f.bin",
                        "zz.folder/g.txt", "m/h.txt", "m/i.txt", ".hidden.txt"})
    writeFile(root + "/" + f, "x");
  // A folder without files must add nothing to the result, not even its own path.
  stdfs::create_directories(root + "/emptyDir");

  const FileMask txt("*.txt");
  std::vector<std::string> want;
  expectedListing(root, txt, want);
  EXPECT_EQ(platform::listFiles(root, txt, true), want);
  // The fixed count guards the helper itself: four names match in the root and its hidden file,
  // with c.TXT included, and one each in sub1 and sub1/deeper, one in zz.folder and two in m.
  EXPECT_EQ(want.size(), 8u);

  // Without allDirs only the folder's own files, in system order.
  std::vector<std::string> flat;
  for (const std::string& name : systemOrder(root))
    if (stdfs::is_regular_file(root + "/" + name)) flat.push_back(root + "/" + name);
  // The root is given with a trailing slash here, yet the expected paths have a single separator.
  EXPECT_EQ(platform::listFiles(root + "/", FileMask("*.*"), false), flat);
}

// "link" leads out of the tree and "loop" leads back to its root, so a listing that followed links
// would report keep.txt or never come to an end.
TEST(DirectoryListing, LinkedFoldersAreNeitherListedNorEntered) {
  TempDir dir;
  writeFile(dir.file("outside/keep.txt"), "x");
  writeFile(dir.file("tree/own.txt"), "x");
  stdfs::create_directory_symlink(dir.file("outside"), dir.file("tree/link"));
  stdfs::create_directory_symlink(dir.file("tree"), dir.file("tree/loop"));
  EXPECT_EQ(platform::listFiles(dir.file("tree"), FileMask("*.*"), true),
            std::vector<std::string>{dir.file("tree/own.txt")});

  // Deleting has to remove the links themselves. If it went through "link", it would take keep.txt
  // in the outside folder with it.
  platform::deleteTree(dir.file("tree"));
  EXPECT_FALSE(stdfs::exists(dir.file("tree")));
  EXPECT_EQ(readFile(dir.file("outside/keep.txt")), "x");
}

// Fixture that registers the folder commands with fixed folder sources, so the getter replies do
// not depend on the account or machine running the tests.
class DirectoryCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    bridge::FolderSources folders;
    // The four sources cover one case each: a quote to escape and a separator to add, a separator
    // already there, an empty path, and a source that throws.
    folders.userDesktop = [] { return std::string("/home/u/Desk\"top"); };
    folders.appData = [] { return std::string("/data/app/"); };
    folders.userDocuments = [] { return std::string(); };
    folders.temp = []() -> std::string { throw std::runtime_error("no temp"); };
    bridge::registerDirectoryCommands(h.dispatcher, h.env, folders);
  }
  std::string app(const std::string& rel) const { return dir.file("app/" + rel); }
  // Adds the message type to the parameters and returns the reply script, which the tests compare
  // character by character.
  std::string call(const std::string& type, Json params) {
    params["type"] = type;
    return h.send(std::move(params));
  }

  // Must stay above the harness: members are initialized in the order of declaration, and the
  // harness takes its application folder from this one.
  TempDir dir;
  CommandHarness h{dir.file("app") + "/"};
};

TEST_F(DirectoryCommandsTest, Getters) {
  struct Case {
    const char* message;
    std::string reply;
  };
  // The callback name is built from the message name: "web.directory.getTempDir" answers through
  // webDirectoryGetTempDirCallback. The source that throws is reported as null.
  const Case cases[] = {
      {"web.directory.getUserDesktopDir", R"(window.webDirectoryGetUserDesktopDirCallback("/home/u/Desk\"top/");)"},
      {"web.directory.getAppExeDir", "window.webDirectoryGetAppExeDirCallback(\"" + dir.file("app") + "/\");"},
      {"web.directory.getAppDataDir", R"(window.webDirectoryGetAppDataDirCallback("/data/app/");)"},
      // An empty folder still gets its separator, as the page has always seen.
      {"web.directory.getUserDocumentsDir", R"(window.webDirectoryGetUserDocumentsDirCallback("/");)"},
      {"web.directory.getTempDir", "window.webDirectoryGetTempDirCallback(null);"},
  };
  // Comparing with a one-element list also proves that each getter replies exactly once.
  for (const Case& c : cases) EXPECT_EQ(h.sendAll(c.message), std::vector<std::string>{c.reply}) << c.message;
  // The getters exist only as bare strings.
  EXPECT_TRUE(h.sendAll(R"({"type":"web.directory.getTempDir","callbackId":"cb"})").empty());
}

TEST_F(DirectoryCommandsTest, ExistsCreateAndDelete) {
  writeFile(app("file.txt"), "x");
  // A plain file at the path is an ordinary "false" without an error text, while the empty path
  // below counts as a missing parameter.
  EXPECT_EQ(call("web.directory.dirExists", {{"dirPath", "file.txt"}}), "window.cb(false);");
  EXPECT_EQ(call("web.directory.dirExists", {{"dirPath", ""}}), R"(window.cb(false, "Missing required parameters");)");

  // Neither a nor a/b exists yet, so the command has to create the parents too.
  EXPECT_EQ(call("web.directory.createDir", {{"dirPath", "a/b/c"}}), "window.cb(true);");
  EXPECT_TRUE(stdfs::is_directory(app("a/b/c")));
  EXPECT_EQ(call("web.directory.createDir", {{"dirPath", "a/b"}}), R"(window.cb(false, "Directory already exists");)");

  EXPECT_EQ(call("web.directory.deleteDir", {{"dirPath", "a"}}),
            R"(window.cb(false, "Directory is not empty - contains subdirectories");)");
  // A hidden, empty file is enough to make the folder count as not empty.
  writeFile(app("h/.hidden"), "");
  EXPECT_EQ(call("web.directory.deleteDir", {{"dirPath", "h"}}),
            R"(window.cb(false, "Directory is not empty - contains files");)");
  EXPECT_EQ(call("web.directory.deleteDir", {{"dirPath", "a/b/c"}}), "window.cb(true);");
  EXPECT_EQ(call("web.directory.deleteDir", {{"dirPath", "a/b/c"}}), R"(window.cb(false, "Directory does not exist");)");

  // Mode 0500 takes write permission from y, which an ordinary user needs to unlink z.txt, so the
  // recursive delete has to cope with that.
  writeFile(app("tree/x/y/z.txt"), "z");
  ::chmod(app("tree/x/y").c_str(), 0500); // a protected folder goes too
  EXPECT_EQ(call("web.directory.deleteDirRecursively", {{"dirPath", "tree"}}), "window.cb(true);");
  EXPECT_FALSE(stdfs::exists(app("tree")));
  EXPECT_EQ(call("web.directory.deleteDirRecursively", {{"dirPath", "tree"}}),
            R"(window.cb(false, "Directory does not exist");)");
}

TEST_F(DirectoryCommandsTest, ListFilesReplies) {
  stdfs::create_directories(app("empty"));
  EXPECT_EQ(call("web.directory.listFiles", {{"dirPath", "empty"}}), "window.cb([]);");
  // On failure the first argument is still an array, so the page can treat it as a list in both
  // cases.
  EXPECT_EQ(call("web.directory.listFiles", {{"dirPath", "none"}}), R"(window.cb([], "Directory does not exist");)");

  writeFile(app("l/sub.dir/in.txt"), "");
  EXPECT_EQ(call("web.directory.listFiles", {{"dirPath", "l"}, {"fileMask", "*.txt"}, {"allDirs", true}}),
            "window.cb([\"" + app("l/sub.dir/in.txt") + "\"]);");
  // The folder l holds nothing but a subfolder, so a flat listing is empty, and that is not an
  // error.
  EXPECT_EQ(call("web.directory.listFiles", {{"dirPath", "l"}, {"allDirs", false}}), "window.cb([]);");
  // allDirs must be a Boolean.
  const std::string wrongType = call("web.directory.listFiles", {{"dirPath", "l"}, {"allDirs", "yes"}});
  // rfind with position 0 tests for a prefix, which leaves the wording of the error open.
  EXPECT_EQ(wrongType.rfind("window.cb([], \"", 0), 0u) << wrongType;

  // A file name with a quote or a line break cannot break out of its string.
  stdfs::create_directories(app("odd"));
  writeFile(app("odd/a\"b\nc"), "");
  EXPECT_EQ(call("web.directory.listFiles", {{"dirPath", "odd"}}),
            "window.cb([\"" + app("odd/a\\\"b\\nc") + "\"]);");
  // One backslash in the path becomes two in the literal, and no space follows the comma.
  EXPECT_EQ(bridge::pathArrayLiteral({"/a\\b", "/c"}), R"(["/a\\b","/c"])");
}

TEST(UserFolders, UserDirsFile) {
  const std::string text =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n";
  // $HOME is replaced by the home folder passed in, not by the one of the running process.
  EXPECT_EQ(platform::userDirsEntry(text, "XDG_DESKTOP_DIR", "/home/u"), "/home/u/Schreibtisch");
  // The trailing slash in the file is removed from the result.
  EXPECT_EQ(platform::userDirsEntry(text, "XDG_DOCUMENTS_DIR", "/home/u"), "/srv/docs");
  EXPECT_EQ(platform::userDirsEntry(text, "XDG_MUSIC_DIR", "/home/u"), "");

  TempDir dir;
  writeFile(dir.file("cfg/user-dirs.dirs"), text);
  platform::UserEnvironment env{"/home/u", dir.file("cfg"), "", dir.file("tmp/../tmp")};
  // The folder must exist before temporaryFolder and canonical are called, as canonical fails on a
  // missing path.
  stdfs::create_directories(dir.file("tmp"));
  EXPECT_EQ(platform::userDesktopFolder(env), "/home/u/Schreibtisch");
  env.xdgConfigHome = dir.file("none");
  // With no user-dirs.dirs in the configuration folder, the result falls back to Documents below
  // the home folder.
  EXPECT_EQ(platform::userDocumentsFolder(env), "/home/u/Documents");
  // The configured "tmp/../tmp" comes back resolved and with a closing separator.
  EXPECT_EQ(platform::temporaryFolder(env), stdfs::canonical(dir.file("tmp")).string() + "/");
  EXPECT_EQ(platform::userDataHome(env), "/home/u/.local/share");
}

} // namespace
} // namespace brn::test
