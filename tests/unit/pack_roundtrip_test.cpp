// Packs a fixture project with the real packaging tool and loads the result
// with the host's own code: resources, cipher, settings, overlay and store.
#include "common/Text.h"
#include "content/MemoryFileStore.h"
#include "settings/ProjectManager.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <map>

using namespace brn;
using brn::test::readFile;
using brn::test::ToolRun;
using brn::test::shellQuoted;
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;

namespace {

// The arguments become part of a command line as they stand, so callers must pass each path
// through shellQuoted.
ToolRun run(const std::string& args) { return test::runCommandLine(std::string(BRENNIMAR_PACK_EXE) + " " + args); }

std::string binaryBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // The bytes look random but depend on the index and seed alone. That matters because
  // fixtureFiles is called once to write the files and again to compare them. With seed 1, index 0
  // gives byte 0 and index 1 gives 0xBB, from 2654435762 >> 13 = 324027, of which the low eight
  // bits are kept.
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 2654435761u + seed) >> 13);
  return s;
}

// A small application folder with one file of each kind.
std::map<std::string, std::string> fixtureFiles() {
  // The contents are picked to show damage: a two-byte letter, CRLF line ends, a byte order mark
  // and binary data with zero bytes. The literal after the byte order mark is split because the b
  // of "body" would otherwise be read as another hex digit of \xBF.
  return {
      {"index.html", "<!DOCTYPE html><html><head><script src=\"app.js\"></script></head><body>Hällo</body></html>"},
      {"app.js", "window.answer = 42;\r\n"},
      {"css/site.css", "\xEF\xBB\xBF" "body { color: red }"},
      {"img/logo.png", "\x89PNG\r\n\x1A\n" + binaryBytes(5000, 1)},
      {"docs/guide.md", std::string(20000, 'g')},
      {"data/external.json", "{\"external\": true}"},
      {"private/notes.txt", "not shipped"},
  };
}

void editProject(const std::string& path, const std::function<void(nlohmann::ordered_json&)>& edit) {
  // The ordered JSON type keeps the members in file order, so an edit changes just what the
  // callback touches, apart from the layout.
  auto j = nlohmann::ordered_json::parse(readFile(path));
  edit(j);
  writeFile(path, j.dump(4));
}

nlohmann::ordered_json* entryFor(nlohmann::ordered_json& root, const std::string& rel) {
  // Project files store relative paths with backslashes, so callers pass "img\\logo.png". The
  // pointer leads into root and holds until the files array changes. Callers dereference it at
  // once, so the path must be one that --init listed.
  for (auto& e : root["fileManagement"]["files"])
    if (e["relativePath"] == rel) return &e;
  return nullptr;
}

} // namespace

TEST(PackRoundTrip, EverySettingAndFileComesBackByteExact) {
  TempDir dir;
  const fs::path app = dir.path() / "myapp";
  for (const auto& [rel, bytes] : fixtureFiles()) writeFile((app / rel).string(), bytes);

  ToolRun init = run("--init " + shellQuoted(app.string()));
  ASSERT_EQ(init.exitCode, 0) << init.output;
  const std::string project = (app / "myapp.web").string();
  // The project file takes the folder's name, myapp.web, and its path is the entire output of
  // --init apart from surrounding white space.
  EXPECT_EQ(text::trim(init.output), project);

  editProject(project, [](nlohmann::ordered_json& j) {
    auto& p = j["project"];
    p["appTitle"] = "Round Trip";
    p["window"]["width"] = "1024";
    p["browser"]["zoomFactor"] = "1.25";
    p["compiler"]["oneInstance"] = "True";
    (*entryFor(j, "img\\logo.png"))["encrypted"] = true;
    (*entryFor(j, "img\\logo.png"))["compressionType"] = "none";
    (*entryFor(j, "docs\\guide.md"))["compressionType"] = "maximum";
    (*entryFor(j, "data\\external.json"))["storageType"] = "external";
    (*entryFor(j, "private\\notes.txt"))["inclusionType"] = "excluded";
  });

  const std::string out = (dir.path() / "dist" / "myapp").string();
  // /proc/self names whichever process opens it, so the host is the packaging tool's own binary: a
  // real executable that needs no separate build.
  ToolRun pack = run(shellQuoted(project) + " -o " + shellQuoted(out) + " --host /proc/self/exe");
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  // An external file is stored beside the packaged program under its own path with .mdvn added, so
  // data\external.json becomes data/external.json.mdvn.
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "dist" / "data" / "external.json.mdvn"));
  // The pages and scripts are not readable in the packaged file.
  EXPECT_EQ(readFile(out).find("window.answer"), std::string::npos);

  TProjectManager settings;
  ASSERT_TRUE(settings.LoadProjectFromResource("Settings", out));
  const TProjectItem& s = settings.Current();
  EXPECT_EQ(s.AppTitle, "Round Trip");
  EXPECT_EQ(s.WinWidth, "1024");
  EXPECT_EQ(s.ZoomFactor, "1.25");
  EXPECT_EQ(s.OneInstance, "True");
  EXPECT_EQ(s.HomePage, "index.html");

  // Every other setting is the project file's.
  TProjectManager source;
  ASSERT_TRUE(source.LoadProjectFromPath(project));
  auto packed = settings.ProjectToJSON(s)["project"];
  auto original = source.ProjectToJSON(source.Current())["project"];
  // The home page is the one setting the packed copy may spell differently. Its packed value was
  // checked above, so it is set to the same text here and the rest can be compared in one piece.
  original["homePage"] = "index.html";
  EXPECT_EQ(packed.dump(2), original.dump(2));

  MemoryFileStore store;
  // The password is derived from two of the packed settings, so these must be loaded first, and it
  // is set before any content is read. s refers into settings, which has to stay alive until here.
  store.setContentPassword(contentPasswordFor(s.ContentHash, s.GUID));
  ASSERT_TRUE(store.LoadZipFromExe(out, nullptr));
  // External files are not in the executable, so they take a second load from the folder that
  // holds it.
  store.LoadExternalEncryptedFiles((dir.path() / "dist").string());
  for (const auto& [rel, bytes] : fixtureFiles()) {
    // The store is asked for names with backslashes: css/site.css is looked up as css\site.css.
    const std::string name = text::replaceAll(rel, "/", "\\");
    auto got = store.GetMemoryFileStream(name);
    if (rel == "private/notes.txt") {
      EXPECT_FALSE(got) << "excluded files are not shipped";
      continue;
    }
    // ASSERT stops the test here, because the next line dereferences the result.
    ASSERT_TRUE(got) << rel;
    EXPECT_EQ(*got, bytes) << rel;
  }
  EXPECT_TRUE(store.isBinaryName("img\\logo.png"));
}

TEST(PackRoundTrip, FailuresAreClearAndLeaveNoOutput) {
  TempDir dir;
  const fs::path app = dir.path() / "app";
  writeFile((app / "index.html").string(), "<html></html>");
  writeFile((app / "gone.js").string(), "x");
  // gone.js has to exist at this point so that --init lists it; it is deleted further down to make
  // the project name a missing file.
  ASSERT_EQ(run("--init " + shellQuoted(app.string())).exitCode, 0);
  const std::string project = (app / "app.web").string();

  ToolRun again = run("--init " + shellQuoted(app.string()));
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.output.find(project + ": project file already exists"), std::string::npos) << again.output;

  ToolRun missingProject = run(shellQuoted(dir.file("none.web")) + " -o " + shellQuoted(dir.file("out")) + " --host /proc/self/exe");
  EXPECT_NE(missingProject.exitCode, 0);
  EXPECT_NE(missingProject.output.find(dir.file("none.web") + ": project file not found"), std::string::npos);

  ToolRun missingHost = run(shellQuoted(project) + " -o " + shellQuoted(dir.file("out")) + " --host " + shellQuoted(dir.file("nohost")));
  EXPECT_NE(missingHost.exitCode, 0);
  EXPECT_NE(missingHost.output.find(dir.file("nohost") + ": host executable not found"), std::string::npos);

  fs::remove(app / "gone.js");
  ToolRun missingFile = run(shellQuoted(project) + " -o " + shellQuoted(dir.file("out")) + " --host /proc/self/exe");
  EXPECT_NE(missingFile.exitCode, 0);
  EXPECT_NE(missingFile.output.find("gone.js"), std::string::npos) << missingFile.output;
  // The three failed runs above all named this same output, so one check covers them.
  EXPECT_FALSE(fs::exists(dir.file("out")));

  // The file is put back so that the refusals below can come from the output folder alone.
  writeFile((app / "gone.js").string(), "x");
  fs::create_directories(dir.file("locked"));
  // Without write permission the folder can still be entered and listed, which the walk over the
  // whole tree at the end relies on.
  fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  ToolRun unwritable = run(shellQuoted(project) + " -o " + shellQuoted(dir.file("locked/out")) + " --host /proc/self/exe");
  if (geteuid() != 0) {  // root may write anywhere
    EXPECT_NE(unwritable.exitCode, 0);
    EXPECT_NE(unwritable.output.find(dir.file("locked") + ": the output folder is not writable"), std::string::npos);
  }
  // The output's parent is index.html, a plain file, so no folder can be made there. The message
  // names that parent and not the output.
  ToolRun notADir = run(shellQuoted(project) + " -o " + shellQuoted(dir.file("app/index.html/out")) + " --host /proc/self/exe");
  EXPECT_NE(notADir.exitCode, 0);
  EXPECT_NE(notADir.output.find(dir.file("app/index.html") + ": is a file, not a folder"), std::string::npos) << notADir.output;
  for (auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
}

namespace {

// Every name below `root` (links not followed) with its size, to see that a
// refused run wrote nothing anywhere.
std::map<std::string, uintmax_t> snapshot(const fs::path& root) {
  std::map<std::string, uintmax_t> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::error_code ec;
    // is_regular_file follows links, so the second test is needed to keep a link from being
    // recorded with its target's size. The error code keeps a broken link from throwing.
    const bool file = it->is_regular_file(ec) && !it->is_symlink(ec);
    // Folders and links are recorded with size 0. A file rewritten with the same length would go
    // unnoticed, since contents are not compared.
    names[it->path().string()] = file ? it->file_size(ec) : 0;
  }
  return names;
}

// A packed project with one extra file entry: `app/` holds the project,
// `victim/secret.txt` lies beside it, `dist/` gets the output.
struct PathCase {
  const char* name;
  // The source to pack, taken from the app folder.
  const char* relativePath;
  // For an external entry this is the name to write below the output's folder, so it must not
  // climb out of it.
  const char* virtualPath;
  bool external;
  // VICTIM and APP stand for real paths, which differ on each run and are filled in before the
  // compare.
  const char* expected; // in the tool's message; empty when the pack succeeds
};

} // namespace

TEST(PackPaths, SourcesStayInsideTheHomeFolderAndOutputsBesideTheOutput) {
  // The deciding point is where a path ends, not whether it contains "..".
  // sub\..\..\victim\secret.txt steps back to app, then to its parent, and ends outside;
  // sub\..\index.html ends inside and is packed. Links are judged by their target in the same way,
  // for sources as well as for names below the output.
  const std::vector<PathCase> cases = {
      {"parent", "..\\victim\\secret.txt", "", false, "Resolved path escapes project directory: VICTIM/secret.txt"},
      {"parent, forward", "../victim/secret.txt", "", false, "Resolved path escapes project directory: VICTIM/secret.txt"},
      {"down and out", "sub\\..\\..\\victim\\secret.txt", "", false,
       "Resolved path escapes project directory: VICTIM/secret.txt"},
      {"home itself", "sub\\..", "", false, "Resolved path escapes project directory: APP"},
      {"rooted", "/etc/hostname", "", false, "Invalid relative path: /etc/hostname"},
      {"drive", "C:\\victim\\secret.txt", "", false, "Invalid relative path: C:\\victim\\secret.txt"},
      {"link to a file outside", "leak.txt", "", false, "Resolved path escapes project directory: VICTIM/secret.txt"},
      {"link to a folder outside", "leakdir\\secret.txt", "", false,
       "Resolved path escapes project directory: VICTIM/secret.txt"},
      {"external source outside", "..\\victim\\secret.txt", "", true,
       "Resolved path escapes project directory: VICTIM/secret.txt"},
      {"external up two", "sub\\page.txt", "..\\..\\x", true,
       "External file listed in the project as sub\\page.txt is refused: its name ..\\..\\x"},
      {"external up, forward", "sub\\page.txt", "a/../../x", true, "its name a/../../x must be a relative name"},
      {"external rooted", "sub\\page.txt", "/tmp/x", true, "its name /tmp/x must be a relative name"},
      {"external drive", "sub\\page.txt", "C:\\x", true, "its name C:\\x must be a relative name"},
      {"external dot", "sub\\page.txt", ".", true, "its name . must be a relative name"},
      {"external through a link", "sub\\page.txt", "outlink\\x", true, "its name outlink\\x must be a relative name"},
      // Allowed: ".." that stays inside, links that stay inside, plain names.
      {"inside with ..", "sub\\..\\index.html", "", false, ""},
      {"link inside", "inner-link.txt", "", false, ""},
      {"external below", "sub\\page.txt", "data\\deep\\x.json", true, ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path root = fs::canonical(dir.path()); // the messages name real paths
    const fs::path app = root / "app";
    writeFile((app / "index.html").string(), "<html></html>");
    writeFile((app / "sub" / "page.txt").string(), "page");
    writeFile((root / "victim" / "secret.txt").string(), "secret");
    // --init runs before the links are made, so it lists just index.html and sub\page.txt. The
    // entry under test is added by hand.
    ASSERT_EQ(run("--init " + shellQuoted(app.string())).exitCode, 0);
    const std::string project = (app / "app.web").string();
    fs::create_symlink(root / "victim" / "secret.txt", app / "leak.txt");
    fs::create_symlink(root / "victim", app / "leakdir");
    fs::create_symlink(app / "sub" / "page.txt", app / "inner-link.txt");
    fs::create_directories(root / "dist");
    fs::create_symlink(root / "victim", root / "dist" / "outlink");
    editProject(project, [&](nlohmann::ordered_json& j) {
      // One entry per file: the case's entry takes the place of the one --init made.
      auto& files = j["fileManagement"]["files"];
      // erase returns the next element, so the loop header has no step of its own; stepping again
      // would skip one. The match is by text, so the row for sub\..\index.html leaves the entry
      // index.html in place beside it.
      for (auto it = files.begin(); it != files.end();)
        it = (*it)["relativePath"] == c.relativePath ? files.erase(it) : it + 1;
      j["fileManagement"]["files"].push_back({{"relativePath", c.relativePath},
                                              {"virtualPath", c.virtualPath},
                                              {"storageType", c.external ? "external" : "internal"}});
    });

    // Taken after the project edit and the links, so any difference later is the pack's own doing.
    const auto before = snapshot(root);
    const std::string out = (root / "dist" / "app").string();
    ToolRun pack = run(shellQuoted(project) + " -o " + shellQuoted(out) + " --host /proc/self/exe");
    if (*c.expected == 0) {
      EXPECT_EQ(pack.exitCode, 0) << pack.output;
      EXPECT_TRUE(fs::is_regular_file(out));
      if (c.external)
        EXPECT_TRUE(fs::is_regular_file(root / "dist" / (text::replaceAll(c.virtualPath, "\\", "/") + ".mdvn")));
      continue;
    }
    std::string expected = text::replaceAll(c.expected, "VICTIM", (root / "victim").string());
    expected = text::replaceAll(expected, "APP", app.string());
    EXPECT_NE(pack.exitCode, 0);
    // The table holds only the telling part of most messages, so the expected text is searched for
    // within the output.
    EXPECT_NE(pack.output.find(expected), std::string::npos) << pack.output;
    EXPECT_EQ(snapshot(root), before) << "a refused pack writes nothing";
    // Read separately because the snapshot would miss an overwrite of equal length.
    EXPECT_EQ(readFile((root / "victim" / "secret.txt").string()), "secret");
  }
}

TEST(PackPaths, InitLeavesOutLinksThatLeadOutside) {
  TempDir dir;
  const fs::path app = dir.path() / "app";
  writeFile((app / "index.html").string(), "<html></html>");
  writeFile((dir.path() / "victim" / "secret.txt").string(), "secret");
  fs::create_symlink(dir.path() / "victim" / "secret.txt", app / "leak.txt");
  // This link's target lies in the app folder, so it must be listed like a file of its own, while
  // leak.txt must not be.
  fs::create_symlink(app / "index.html", app / "again.html");
  ASSERT_EQ(run("--init " + shellQuoted(app.string())).exitCode, 0);
  const auto j = nlohmann::ordered_json::parse(readFile((app / "app.web").string()));
  std::vector<std::string> listed;
  for (const auto& e : j["fileManagement"]["files"]) listed.push_back(e["relativePath"]);
  EXPECT_EQ(listed, (std::vector<std::string>{"again.html", "index.html"}));
  // And what --init lists packs.
  ToolRun pack = run(shellQuoted((app / "app.web").string()) + " -o " + shellQuoted(dir.file("dist/app")) + " --host /proc/self/exe");
  EXPECT_EQ(pack.exitCode, 0) << pack.output;
}

TEST(PackPaths, NextPackRemovesWhatAKilledPackLeftBehind) {
  TempDir dir;
  const fs::path app = dir.path() / "app";
  writeFile((app / "index.html").string(), "<html></html>");
  writeFile((app / "data" / "ext.json").string(), "{}");
  ASSERT_EQ(run("--init " + shellQuoted(app.string())).exitCode, 0);
  const std::string project = (app / "app.web").string();
  // The file has to be external in this project; otherwise data/ext.json.mdvn would be no output
  // of this pack and its leftover would not be this pack's to remove.
  editProject(project, [](nlohmann::ordered_json& j) {
    (*entryFor(j, "data\\ext.json"))["storageType"] = "external";
  });
  // What a killed run leaves: the temporary files of the output and of an
  // external file, plus look-alikes of other files that must stay.
  const fs::path dist = dir.path() / "dist";
  // A leftover is named with a dot, the full output name, a dot, sixteen lower-case hex digits and
  // .tmp, and lies in the folder of the file it was meant to become.
  const std::vector<std::string> abandoned = {".app.0123456789abcdef.tmp", "data/.ext.json.mdvn.fedcba9876543210.tmp"};
  // Each name here misses the pattern in one respect: upper-case digits, no digits, another
  // program's name, the .mdvn part missing, and no leading dot.
  const std::vector<std::string> others = {".app.0123456789ABCDEF.tmp", ".app.tmp", ".apps.0123456789abcdef.tmp",
                                           "data/.ext.json.0123456789abcdef.tmp", "app.0123456789abcdef.tmp"};
  for (const auto& name : abandoned) writeFile((dist / name).string(), "half");
  for (const auto& name : others) writeFile((dist / name).string(), "other");
  ToolRun pack = run(shellQuoted(project) + " -o " + shellQuoted((dist / "app").string()) + " --host /proc/self/exe");
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  for (const auto& name : abandoned) EXPECT_FALSE(fs::exists(dist / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(dist / name)) << name;
}
