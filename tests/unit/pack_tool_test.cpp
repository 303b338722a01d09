// brennimar-pack as a person meets it: its help and version, the projects
// people get wrong (each refused with the file, the cause and what to do,
// and nothing written), the summary of a run and the progress bar.
#include "common/Text.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>

using namespace brn;
using brn::test::readFile;
using brn::test::shellQuoted;
using brn::test::ToolRun;
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;

namespace {

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Root passes every permission check; without these two capabilities it
// meets folder and file permissions as anyone else does.
std::string withoutOverride() {
  if (geteuid() != 0) return {};
  if (::access("/usr/bin/setpriv", X_OK) != 0) return {};
  return "/usr/bin/setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search ";
}
bool permissionsApply() { return geteuid() != 0 || !withoutOverride().empty(); }

// The tool with its output through a pipe.
ToolRun run(const std::string& args) { return test::runCommandLine(withoutOverride() + BRENNIMAR_PACK_EXE + " " + args); }

// The tool with a terminal as its standard output and error.
ToolRun runOnTerminal(const std::string& args) {
  const std::string cmd = std::string(BRENNIMAR_PACK_EXE) + " " + args;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ToolRun r{-1, {}};
  if (pid < 0) return r;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) r.output.append(buf, size_t(n));
    else if (n < 0 && errno == EINTR) continue;
    else break; // EIO once the child has closed the terminal
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = exitCodeOf(status);
  return r;
}

using Json = nlohmann::ordered_json;

void editJson(const std::string& path, const std::function<void(Json&)>& edit) {
  auto j = Json::parse(readFile(path));
  edit(j);
  writeFile(path, j.dump(4));
}

Json* entryFor(Json& root, const std::string& rel) {
  for (auto& e : root["fileManagement"]["files"])
    if (e["relativePath"] == rel) return &e;
  return nullptr;
}

// Every name below `root` with its size and permissions.
std::map<std::string, std::pair<uintmax_t, unsigned>> snapshot(const fs::path& root) {
  std::map<std::string, std::pair<uintmax_t, unsigned>> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::error_code ec;
    const bool file = it->is_regular_file(ec) && !it->is_symlink(ec);
    names[it->path().string()] = {file ? it->file_size(ec) : 0, unsigned(it->symlink_status(ec).permissions())};
  }
  return names;
}

// A project as --init writes it: `app/` with a page, a script, a style in
// a folder, and the project file; `dist/` for the output.
struct Fixture {
  TempDir dir;
  fs::path root = fs::canonical(dir.path());
  fs::path app = root / "app";
  fs::path dist = root / "dist";
  std::string project = (app / "app.web").string();

  Fixture() {
    writeFile((app / "index.html").string(), "<html><script src=\"app.js\"></script></html>");
    writeFile((app / "app.js").string(), "window.x = 1;");
    writeFile((app / "css" / "site.css").string(), "body {}");
    fs::create_directories(dist);
    const ToolRun init = run("--init " + shellQuoted(app.string()));
    EXPECT_EQ(init.exitCode, 0) << init.output;
  }
  std::string pack(const std::string& output) const {
    return shellQuoted(project) + " -o " + shellQuoted(output) + " --host /proc/self/exe";
  }
  // Replaces APP, DIST and ROOT in an expected text.
  std::string expand(std::string s) const {
    s = text::replaceAll(s, "APP", app.string());
    s = text::replaceAll(s, "DIST", dist.string());
    return text::replaceAll(s, "ROOT", root.string());
  }
};

} // namespace

TEST(PackTool, HelpVersionAndCommandLineMistakes) {
  const ToolRun help = run("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"Usage:", "--init FOLDER", "-o, --output OUTPUT", "--host HOST", "--version",
                           "Exit codes:", "  1  the project", "  2  the command line", "  3  the host",
                           "  4  the output"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;
  EXPECT_EQ(run("app.web -o out --help").output, help.output);

  const ToolRun version = run("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(std::regex_search(version.output, std::regex("^brennimar-pack [0-9]+\\.[0-9]+\\.[0-9]+\nhost: /")))
      << version.output;

  struct Mistake {
    const char* args;
    const char* expected;
  };
  const std::vector<Mistake> mistakes = {
      {"", "Usage:"},
      {"app.web", "error: no output given\n  hint: add -o OUTPUT"},
      {"-o out", "error: no project file given"},
      {"app.web -o", "error: -o needs a value after it"},
      {"app.web --host", "error: --host needs a value after it"},
      {"app.web -o out --frobnicate", "error: unknown option: --frobnicate\n  hint: see brennimar-pack --help"},
      {"app.web other.web -o out", "error: unexpected argument: other.web"},
      {"--init", "error: --init takes one FOLDER"},
      {"--init a b", "error: --init takes one FOLDER"},
  };
  for (const Mistake& m : mistakes) {
    const ToolRun r = run(m.args);
    EXPECT_EQ(r.exitCode, 2) << m.args << "\n" << r.output;
    EXPECT_NE(r.output.find(m.expected), std::string::npos) << m.args << "\n" << r.output;
  }
}

namespace {

struct BadProject {
  const char* name;
  std::function<void(Fixture&)> setup;  // edits files before the run
  std::function<void(Fixture&)> lock;   // permission changes, undone after the run by unlock
  std::function<void(Fixture&)> unlock;
  std::string output;                    // -o; "DIST/app" when empty
  int exitCode;
  std::vector<std::string> messages;     // each in the output, APP/DIST/ROOT replaced
  std::string hint;
};

void chmodPath(const fs::path& p, mode_t mode) { ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p; }

} // namespace

TEST(PackTool, BadProjectsAreRefusedWithTheirCauseAndNothingIsWritten) {
  const auto none = [](Fixture&) {};
  const auto removeEntry = [](Fixture& f, const std::string& rel) {
    editJson(f.project, [&](Json& j) {
      auto& files = j["fileManagement"]["files"];
      for (size_t i = 0; i < files.size(); ++i)
        if (files[i]["relativePath"] == rel) files.erase(i);
    });
  };
  const std::vector<BadProject> cases = {
      {"home page missing from the folder and the list",
       [&](Fixture& f) {
         fs::remove(f.app / "index.html");
         removeEntry(f, "index.html");
       },
       none, none, "", 1, {"error: index.html: the home page is missing from the folder APP\n"},
       "add the page there and list it in app.web"},
      {"home page in the folder but excluded",
       [](Fixture& f) { editJson(f.project, [](Json& j) { (*entryFor(j, "index.html"))["inclusionType"] = "excluded"; }); },
       none, none, "", 1, {"error: index.html: the home page is in the folder but not packed"},
       "as included and enabled"},
      {"no home page set",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["homePage"] = ""; }); },
       none, none, "", 1, {"error: APP/app.web: no home page is set"}, "set \"homePage\""},
      {"listed files missing from the folder",
       [](Fixture& f) {
         fs::remove(f.app / "index.html");
         fs::remove(f.app / "css" / "site.css");
       },
       none, none, "", 1,
       {"error: css\\site.css: listed in the project but missing from the folder APP\n",
        "error: index.html: listed in the project but missing from the folder APP\n"},
       "put the missing files back, or remove their entries"},
      {"listed folder",
       [](Fixture& f) {
         editJson(f.project, [](Json& j) { j["fileManagement"]["files"].push_back({{"relativePath", "css"}}); });
       },
       none, none, "", 1, {"error: css: is a folder, not a file"}, "list files only"},
      {"entry without a path",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["fileManagement"]["files"].push_back({{"size", 1}}); }); },
       none, none, "", 1, {"error: entry 4 of \"fileManagement\" -> \"files\" has no \"relativePath\""},
       "or remove the entry"},
      {"project file missing", [](Fixture& f) { f.project = (f.app / "none.web").string(); }, none, none, "", 1,
       {"error: APP/none.web: project file not found"}, "--init FOLDER"},
      {"project file is a folder", [](Fixture& f) { f.project = (f.app / "css").string(); }, none, none, "", 1,
       {"error: APP/css: is a folder, not a project file"}, "give the .web file inside it"},
      {"project is not JSON",
       [](Fixture& f) {
         // The line after the one that lost its comma is where the parser stops.
         std::string text = readFile(f.project);
         const size_t comma = text.find(",\n", text.find("\"appTitle\""));
         const auto line = std::count(text.begin(), text.begin() + long(comma), '\n') + 2;
         text.erase(comma, 1);
         writeFile(f.project, text);
         writeFile((f.root / "line").string(), std::to_string(line));
       },
       none, none, "", 1, {"error: APP/app.web: not valid JSON at line LINE, column "},
       "a missing or extra comma, quote or bracket"},
      {"project is JSON but not an object", [](Fixture& f) { writeFile(f.project, "[1, 2]"); }, none, none, "", 1,
       {"error: APP/app.web: holds JSON but not an object"}, "a project file holds {\"project\""},
      {"settings section of the wrong type",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["window"] = 5; }); }, none, none, "", 1,
       {"error: APP/app.web: \"project\" -> \"window\": must be an object: {...}, not 5\n"},
       "docs/settings.md"},
      {"setting of the wrong type",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["browser"]["zoomFactor"] = {1, 2}; }); },
       none, none, "", 1,
       {"error: APP/app.web: \"project\" -> \"browser\" -> \"zoomFactor\": must be a number from 0.1 to 5, not a list"},
       "docs/settings.md"},
      // Values the reader would have taken silently, each as something else.
      {"flag that is no flag",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["window"]["resizable"] = "yes please"; }); },
       none, none, "", 1,
       {"error: APP/app.web: \"project\" -> \"window\" -> \"resizable\": \"yes please\" is not allowed: the "
        "value must be true or false\n"},
       "docs/settings.md"},
      {"number that is no number",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["window"]["width"] = "wide"; }); }, none, none,
       "", 1,
       {"error: APP/app.web: \"project\" -> \"window\" -> \"width\": \"wide\" is not allowed: the value must be a "
        "whole number from 1 to 100000\n"},
       "docs/settings.md"},
      {"word of a closed set misspelt, and a JSON true where only \"True\" is on",
       [](Fixture& f) {
         editJson(f.project, [](Json& j) {
           j["project"]["browser"]["colorScheme"] = "dark";
           j["project"]["compiler"]["oneInstance"] = true;
         });
       },
       none, none, "", 1,
       {"\"colorScheme\": \"dark\" is not allowed: the value must be one of \"Auto\", \"Dark\", \"Light\"\n",
        "\"oneInstance\": true is not allowed: the value must be one of \"True\", \"False\"\n"},
       "docs/settings.md"},
      {"file entry words and flags the reader does not know",
       [](Fixture& f) {
         editJson(f.project, [](Json& j) {
           (*entryFor(j, "app.js"))["storageType"] = "externl";
           (*entryFor(j, "index.html"))["inclusionType"] = "include";
           (*entryFor(j, "css\\site.css"))["encrypted"] = "yes";
         });
       },
       none, none, "", 1,
       {"error: APP/app.web: \"fileManagement\" -> \"files\"[1] (app.js) -> \"storageType\": \"externl\" is not "
        "allowed: the value must be one of \"internal\", \"external\"\n",
        "\"files\"[3] (index.html) -> \"inclusionType\": \"include\" is not allowed: the value must be one of "
        "\"included\", \"excluded\", \"conditional\"\n",
        "\"files\"[2] (css\\site.css) -> \"encrypted\": \"yes\" is not allowed: the value must be true or false "
        "(without quotes)\n"},
       "fix them in app.web"},
      {"file listed twice, once with the other separator and case",
       [](Fixture& f) {
         editJson(f.project, [](Json& j) {
           Json copy = *entryFor(j, "css\\site.css");
           copy["relativePath"] = "CSS/site.css";
           j["fileManagement"]["files"].push_back(copy);
         });
       },
       none, none, "", 1,
       {"error: APP/app.web: \"fileManagement\" -> \"files\"[4] (CSS/site.css): lists the same file as entry [2]\n"},
       "remove one of the two entries"},
      {"file list that is no list",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["fileManagement"]["files"] = "index.html"; }); }, none,
       none, "", 1,
       {"error: APP/app.web: \"fileManagement\" -> \"files\": must be a list of file entries [{\"relativePath\": "
        "...}, ...], not a text (\"index.html\")\n"},
       "--update"},
      {"home page given as an absolute path",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["homePage"] = "/index.html"; }); }, none, none,
       "", 1, {"error: APP/app.web: \"project\" -> \"homePage\": \"/index.html\" is not a page below the project's folder"},
       "relative to the folder of the project file"},
      {"home page above the project's folder",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["homePage"] = "..\\index.html"; }); }, none,
       none, "", 1, {"\"homePage\": \"..\\index.html\" is not a page below the project's folder"},
       "relative to the folder of the project file"},
      {"icon not among the packed files",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["appIconFile"] = "icons\\app.png"; }); }, none,
       none, "", 1, {"error: icons\\app.png: the program's icon (\"appIconFile\") is not among the packed files"},
       "or clear \"appIconFile\""},
      {"icon that is no picture",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["appIconFile"] = "index.html"; }); }, none,
       none, "", 1, {"error: index.html: the program's icon is not a PNG, ICO, JPEG, GIF or BMP picture"},
       "save the icon in one of these formats"},
      {"no identity", [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["guid"] = " "; }); }, none,
       none, "", 1, {"error: APP/app.web: the project has no \"guid\""}, "\"guid\": \"{"},
      {"home page in a folder that does not exist",
       [](Fixture& f) { editJson(f.project, [](Json& j) { j["project"]["homePage"] = "web\\index.html"; }); }, none,
       none, "", 1, {"error: web\\index.html: the home page is missing from the folder APP\n"}, "set \"homePage\""},
      {"output folder not writable", none, [](Fixture& f) { chmodPath(f.dist, 0555); },
       [](Fixture& f) { chmodPath(f.dist, 0755); }, "", 4,
       {"error: DIST: the output folder is not writable (Permission denied)\n"}, "chmod u+w DIST"},
      {"output folders cannot be made", none, [](Fixture& f) { chmodPath(f.dist, 0555); },
       [](Fixture& f) { chmodPath(f.dist, 0755); }, "DIST/a/b/app", 4,
       {"error: DIST: the output folder is not writable (Permission denied), so the folders for DIST/a/b/app "
        "cannot be made there"},
       "choose another place with -o"},
      {"output below a file", none, none, none, "APP/index.html/app", 4,
       {"error: APP/index.html: is a file, not a folder, so APP/index.html/app cannot be written below it"},
       "choose another output path"},
      {"output is a folder", none, none, none, "DIST", 4, {"error: DIST: is a folder\n"}, "-o DIST/app"},
      {"output would replace a listed file", none, none, none, "APP/app.js", 4,
       {"error: APP/app.js: is a file this run reads; writing the output there would replace it\n"},
       "choose another output path"},
      {"output would replace the project file", none, none, none, "APP/app.web", 4,
       {"error: APP/app.web: is a file this run reads; writing"}, ""},
      {"output is a device", none, none, none, "/dev/null", 4,
       {"error: /dev/null: is a device, not a file the output may replace\n"}, "a new or existing regular file"},
      {"output is a named pipe",
       [](Fixture& f) { ASSERT_EQ(::mkfifo((f.dist / "pipe").c_str(), 0644), 0); }, none, none, "DIST/pipe", 4,
       {"error: DIST/pipe: is a named pipe, not a file the output may replace\n"}, "a new or existing regular file"},
      {"output is a link to a device",
       [](Fixture& f) { fs::create_symlink("/dev/full", f.dist / "full"); }, none, none, "DIST/full", 4,
       {"error: DIST/full: is a link to a device, pipe or socket"}, "a new or existing regular file"},
      {"host is some other program",
       [](Fixture& f) {
         fs::remove(f.root / "host");
         fs::create_symlink("/bin/ls", f.root / "host");
       },
       none, none, "", 3, {"error: ROOT/host: is not a brennimar host program\n"}, "pass --host PATH"},
      {"host missing", [](Fixture& f) { fs::remove(f.root / "host"); }, none, none, "", 3,
       {"error: ROOT/host: host executable not found"}, "pass --host PATH"},
      {"host is not a program", [](Fixture& f) {
         fs::remove(f.root / "host"); // the link, not the program it leads to
         writeFile((f.root / "host").string(), "#!/bin/sh\n");
       }, none,
       none, "", 3, {"error: ROOT/host: is not a brennimar host program"}, "pass --host PATH"},
  };
  const std::vector<BadProject> permissionCases = {
      {"folder of listed files cannot be read", none, [](Fixture& f) { chmodPath(f.app / "css", 0); },
       [](Fixture& f) { chmodPath(f.app / "css", 0755); }, "", 1,
       {"error: css\\site.css: cannot be read: the folder APP/css cannot be opened (Permission denied)\n"},
       "give yourself read access (chmod u+rx APP/css), or remove"},
      {"listed file cannot be read", none, [](Fixture& f) { chmodPath(f.app / "app.js", 0); },
       [](Fixture& f) { chmodPath(f.app / "app.js", 0644); }, "", 1,
       {"error: app.js: cannot be read (Permission denied)\n"}, "give yourself read access (chmod u+r APP/app.js)"},
      {"project's folder cannot be entered", none, [](Fixture& f) { chmodPath(f.app, 0); },
       [](Fixture& f) { chmodPath(f.app, 0755); }, "", 1,
       {"error: APP/app.web: project file cannot be read: Permission denied"}, "chmod u+r"},
      {"project file cannot be read", none, [](Fixture& f) { chmodPath(f.project, 0); },
       [](Fixture& f) { chmodPath(f.project, 0644); }, "", 1,
       {"error: APP/app.web: project file cannot be read: Permission denied"}, "chmod u+r"},
  };

  std::vector<BadProject> all = cases;
  if (permissionsApply()) all.insert(all.end(), permissionCases.begin(), permissionCases.end());
  else std::fprintf(stderr, "permission cases left out: running as root without setpriv\n");
  for (const BadProject& c : all) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // The packer shares the settings code, and with it the mark of our programs.
    fs::create_symlink(BRENNIMAR_PACK_EXE, f.root / "host");
    c.setup(f);
    const auto before = snapshot(f.root);
    c.lock(f);
    const std::string output = f.expand(c.output.empty() ? "DIST/app" : c.output);
    const ToolRun r = run(shellQuoted(f.project) + " -o " + shellQuoted(output) + " --host " + shellQuoted((f.root / "host").string()));
    c.unlock(f);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    for (std::string expected : c.messages) {
      expected = f.expand(expected);
      if (fs::exists(f.root / "line")) expected = text::replaceAll(expected, "LINE", readFile((f.root / "line").string()));
      EXPECT_NE(r.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot:\n" << r.output;
    }
    EXPECT_NE(r.output.find("  hint: " ), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(f.expand(c.hint)), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Packed "), std::string::npos) << r.output;
    EXPECT_EQ(snapshot(f.root), before) << "a refused run writes nothing";
  }
}

TEST(PackTool, InitRefusesAFolderItCannotReadAndNotesAMissingHomePage) {
  if (!permissionsApply()) GTEST_SKIP() << "running as root without setpriv";
  TempDir dir;
  const fs::path app = fs::canonical(dir.path()) / "app";
  writeFile((app / "index.html").string(), "<html></html>");
  writeFile((app / "media" / "clip.bin").string(), "x");
  ASSERT_EQ(::chmod((app / "media").c_str(), 0), 0);
  const ToolRun refused = run("--init " + shellQuoted(app.string()));
  ASSERT_EQ(::chmod((app / "media").c_str(), 0755), 0);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("error: " + (app / "media").string() + ": folder cannot be read (Permission denied)"),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(app / "app.web")) << "a folder listed in part is no project";

  fs::remove(app / "index.html");
  const ToolRun noted = run("--init " + shellQuoted(app.string()));
  EXPECT_EQ(noted.exitCode, 0) << noted.output;
  EXPECT_NE(noted.output.find("note: the folder has no index.html; set \"homePage\""), std::string::npos)
      << noted.output;
  EXPECT_TRUE(fs::exists(app / "app.web"));
}

TEST(PackTool, SummaryAndProgressBar) {
  struct Case {
    const char* name;
    bool terminal;
    size_t mediaBytes; // one more file of this size
    bool bar;
  };
  const std::vector<Case> cases = {
      {"large project on a terminal", true, 6u << 20, true},
      {"small project on a terminal", true, 1000, false},
      {"large project into a pipe", false, 6u << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path app = dir.path() / "app";
    writeFile((app / "index.html").string(), "<html></html>");
    writeFile((app / "app.js").string(), "window.x = 1;");
    writeFile((app / "data" / "ext.json").string(), "{\"a\": 1}");
    std::string media(c.mediaBytes, '\0');
    for (size_t i = 0; i < media.size(); ++i) media[i] = char((i * 2654435761u) >> 13);
    writeFile((app / "media.bin").string(), media);
    ASSERT_EQ(run("--init " + shellQuoted(app.string())).exitCode, 0);
    const std::string project = (app / "app.web").string();
    editJson(project, [](Json& j) { (*entryFor(j, "data\\ext.json"))["storageType"] = "external"; });
    const std::string out = (dir.path() / "dist" / "app").string();
    const std::string args = shellQuoted(project) + " -o " + shellQuoted(out) + " --host /proc/self/exe";
    const ToolRun r = c.terminal ? runOnTerminal(args) : run(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // The terminal turns "\n" into "\r\n".
    const std::string output = text::replaceAll(r.output, "\r\n", "\n");
    EXPECT_EQ(output.find("Packing ["), c.bar ? output.find("Packing [") : std::string::npos) << output;
    if (c.bar) {
      for (const char* stage : {"reading", "compressing", "writing"})
        EXPECT_NE(output.find(std::string("] 100%  ") + stage), std::string::npos) << stage;
      // The bar is gone before the summary.
      EXPECT_NE(output.find("\r\x1b[KPacked "), std::string::npos) << output;
    } else {
      EXPECT_EQ(output.find('\r'), std::string::npos) << output;
    }

    const std::string summary = output.substr(output.find("Packed "));
    const uintmax_t size = fs::file_size(out);
    const uintmax_t external = fs::file_size(dir.path() / "dist" / "data" / "ext.json.mdvn");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(summary, m, std::regex("^Packed (.*) in [0-9]+\\.[0-9]{2} s\n"
                                                         "  archive:   3 files, 2 encrypted\n"
                                                         "  external:  1 file beside it \\(\\.mdvn\\), ([0-9]+) bytes\n"
                                                         "  size:      [0-9.]+ [KMG]iB \\(([0-9]+) bytes\\) from ")))
        << summary;
    EXPECT_EQ(m[1].str(), out);
    EXPECT_EQ(m[2].str(), std::to_string(external));
    EXPECT_EQ(m[3].str(), std::to_string(size));
  }
}

TEST(PackTool, UnknownKeysAreWarnedAboutWithTheKeyTheyResembleAndThePackingGoesOn) {
  Fixture f;
  editJson(f.project, [](Json& j) {
    j["project"]["window"]["resizeable"] = "False"; // a typo: the window stays resizable
    j["project"]["Width"] = 300;                     // a section's key at the top, in the wrong case
    j["project"]["colour"] = "red";                  // nothing like it
    (*entryFor(j, "app.js"))["encrypt"] = true;
    // Values the program has a rule for, though not among the usual ones.
    j["project"]["advanced"]["popupAction"] = "7";
    j["project"]["compiler"]["oneInstance"] = "true";
  });
  const ToolRun r = run(f.pack((f.dist / "app").string()));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* expected :
       {"warning: APP/app.web: \"project\" -> \"window\" -> \"resizeable\": unknown setting, ignored; did you mean "
        "\"resizable\"?\n",
        "warning: APP/app.web: \"project\" -> \"Width\": unknown setting, ignored; did you mean \"window\" -> "
        "\"width\"?\n",
        "warning: APP/app.web: \"project\" -> \"colour\": unknown setting, ignored\n  hint: see docs/settings.md",
        "warning: APP/app.web: \"fileManagement\" -> \"files\"[1] (app.js) -> \"encrypt\": unknown setting, ignored; "
        "did you mean \"encrypted\"?\n",
        "warning: APP/app.web: \"project\" -> \"advanced\" -> \"popupAction\": \"7\" is not one of the usual values",
        "warning: APP/app.web: \"project\" -> \"compiler\" -> \"oneInstance\": \"true\" is not one of the usual "
        "values"})
    EXPECT_NE(r.output.find(f.expand(expected)), std::string::npos) << expected << "\n" << r.output;
  EXPECT_TRUE(fs::exists(f.dist / "app"));
}

TEST(PackTool, StyleSheetsTheHostsEngineCannotShowAreWarnedAboutAndThePackingGoesOn) {
  Fixture f;
  writeFile((f.app / "css" / "site.css").string(),
            "/* oklch( in a comment is not a use */\nbody { color: oklch(60% 0.2 25) }\n.card { &:hover { x: y } }\n");
  writeFile((f.app / "index.html").string(),
            "<html><head>\n<style>\nlabel:has(input) { x: y }\n</style></head><script src=\"app.js\"></script></html>");
  const auto packOn = [&](const std::string& engine) {
    return test::runCommandLine(withoutOverride() + "env BRENNIMAR_HOST_ENGINE=" + engine + " " +
                                BRENNIMAR_PACK_EXE + " " + f.pack((f.dist / ("app-" + engine)).string()));
  };
  const ToolRun old = packOn("6.4.2");
  EXPECT_EQ(old.exitCode, 0) << old.output;
  for (const char* expected :
       {"warning: css/site.css:2: uses oklch() colours, which needs Chrome 111+, this engine is Chrome 102 "
        "(Qt WebEngine 6.4.2)\n  hint: the page will look broken in this engine",
        "warning: css/site.css:3: uses CSS nesting, which needs Chrome 112+, this engine is Chrome 102",
        "warning: index.html:3: uses :has(), which needs Chrome 105+, this engine is Chrome 102"})
    EXPECT_NE(old.output.find(expected), std::string::npos) << expected << "\n" << old.output;
  size_t warnings = 0;
  for (size_t at = old.output.find("warning: "); at != std::string::npos; at = old.output.find("warning: ", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 3u) << old.output;
  EXPECT_TRUE(fs::exists(f.dist / "app-6.4.2"));

  const ToolRun current = packOn("6.8.2");
  EXPECT_EQ(current.exitCode, 0) << current.output;
  EXPECT_EQ(current.output.find("warning"), std::string::npos) << current.output;
  EXPECT_TRUE(fs::exists(f.dist / "app-6.8.2"));

  const ToolRun version = run("--version");
  EXPECT_NE(version.output.find("\nengine: "), std::string::npos) << version.output;
  const ToolRun named = test::runCommandLine("env BRENNIMAR_HOST_ENGINE=6.4.2 " + std::string(BRENNIMAR_PACK_EXE) +
                                             " --version");
  EXPECT_NE(named.output.find("\nengine: Qt WebEngine 6.4.2, Chrome 102\n"), std::string::npos) << named.output;
}

TEST(PackTool, UpdateBringsTheFileListUpToDateAndKeepsEverySetting) {
  Fixture f;
  editJson(f.project, [](Json& j) {
    j["project"]["window"]["width"] = 777;
    Json& js = *entryFor(j, "app.js");
    js["compressionType"] = "maximum";
    js["encrypted"] = false;
    js["virtualPath"] = "main.js";
  });
  // What a TypeScript build leaves behind, and what is no content.
  writeFile((f.app / "build" / "app.js").string(), "console.log(1);");
  writeFile((f.app / "build" / "worker.mjs").string(), "export {};");
  writeFile((f.app / "build" / "app.js.map").string(), "{}");
  writeFile((f.app / "src" / "app.ts").string(), "let x: number = 1;");
  writeFile((f.app / "src" / "view.tsx").string(), "");
  writeFile((f.app / "src" / "types.d.ts").string(), "");
  writeFile((f.app / "tsconfig.json").string(), "{}");
  writeFile((f.app / "node_modules" / "lib" / "index.js").string(), "");
  writeFile((f.app / ".cache" / "x.js").string(), "");
  writeFile((f.app / ".env").string(), "SECRET=1");
  fs::remove(f.app / "css" / "site.css");

  const ToolRun r = run("--update " + shellQuoted(f.project));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("added:   build\\app.js\nadded:   build\\worker.mjs\nremoved: css\\site.css (no longer in "
                          "the folder)\n" + f.project + ": 2 files added, 1 entry dropped\n"),
            std::string::npos)
      << r.output;

  const Json j = Json::parse(readFile(f.project));
  std::vector<std::string> listed;
  for (const auto& e : j["fileManagement"]["files"]) listed.push_back(e["relativePath"]);
  EXPECT_EQ(listed, (std::vector<std::string>{"app.js", "index.html", "build\\app.js", "build\\worker.mjs"}));
  Json copy = j;
  const Json& kept = *entryFor(copy, "app.js");
  EXPECT_EQ(kept["compressionType"], "maximum");
  EXPECT_EQ(kept["encrypted"], false);
  EXPECT_EQ(kept["virtualPath"], "main.js");
  EXPECT_EQ((*entryFor(copy, "build\\app.js"))["encrypted"], true);
  EXPECT_EQ((*entryFor(copy, "build\\worker.mjs"))["encrypted"], true) << "modules are scripts as .js files are";
  EXPECT_EQ(j["project"]["window"]["width"], "777");
  EXPECT_EQ(j["$schema"], "brennimar-project.schema.json");

  const ToolRun again = run("--update " + shellQuoted(f.project));
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find(": the file list was up to date\n"), std::string::npos) << again.output;

  // A project file with mistakes is left as it is.
  editJson(f.project, [](Json& j) { j["project"]["window"]["width"] = "wide"; });
  const std::string before = readFile(f.project);
  writeFile((f.app / "late.js").string(), "");
  const ToolRun refused = run("--update " + shellQuoted(f.project));
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_EQ(readFile(f.project), before);
}

TEST(PackTool, InitListsContentOnlyAndWritesTheSchemaItsProjectNames) {
  TempDir dir;
  const fs::path app = fs::canonical(dir.path()) / "notes";
  writeFile((app / "index.html").string(), "<html></html>");
  writeFile((app / "main.ts").string(), "");
  writeFile((app / "main.js").string(), "");
  writeFile((app / "main.js.map").string(), "");
  writeFile((app / "lib.cjs").string(), "");
  writeFile((app / "tsconfig.json").string(), "{}");
  writeFile((app / "node_modules" / "a" / "a.js").string(), "");
  writeFile((app / ".vscode" / "settings.json").string(), "{}");
  const ToolRun init = run("--init " + shellQuoted(app.string()));
  ASSERT_EQ(init.exitCode, 0) << init.output;
  const Json j = Json::parse(readFile((app / "notes.web").string()));
  std::map<std::string, bool> listed;
  for (const auto& e : j["fileManagement"]["files"]) listed[e["relativePath"]] = e["encrypted"];
  EXPECT_EQ(listed, (std::map<std::string, bool>{{"index.html", true}, {"lib.cjs", true}, {"main.js", true}}));
  ASSERT_EQ(j["$schema"], "brennimar-project.schema.json");
  const Json schema = Json::parse(readFile((app / "brennimar-project.schema.json").string()));
  EXPECT_EQ(schema["properties"]["project"]["properties"]["window"]["properties"]["resizable"]["anyOf"][0]["type"],
            "boolean");
  EXPECT_EQ(schema["properties"]["project"]["properties"]["window"]["additionalProperties"], false);

  // Twice: the project is there; the message says how to bring it up to date.
  const ToolRun twice = run("--init " + shellQuoted(app.string()));
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_NE(twice.output.find("--update " + (app / "notes.web").string()), std::string::npos) << twice.output;
}

TEST(PackTool, HomePageInASubfolderPacksWithTheWholeFolder) {
  TempDir dir;
  const fs::path app = fs::canonical(dir.path()) / "app";
  writeFile((app / "web" / "viewer.html").string(), "<html><script src=\"viewer.js\"></script></html>");
  writeFile((app / "web" / "viewer.js").string(), "");
  writeFile((app / "data" / "book.json").string(), "{}");
  ASSERT_EQ(run("--init " + shellQuoted(app.string())).exitCode, 0);
  const std::string project = (app / "app.web").string();
  editJson(project, [](Json& j) { j["project"]["homePage"] = "web\\viewer.html"; });
  const std::string out = (dir.path() / "dist" / "app").string();
  const ToolRun r = run(shellQuoted(project) + " -o " + shellQuoted(out) + " --host /proc/self/exe");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("archive:   3 files, 2 encrypted"), std::string::npos) << r.output;

  // A page of that name elsewhere in the folder is not the home page.
  editJson(project, [](Json& j) { j["project"]["homePage"] = "viewer.html"; });
  const ToolRun wrong = run(shellQuoted(project) + " -o " + shellQuoted(out) + " --host /proc/self/exe");
  EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
  EXPECT_NE(wrong.output.find("error: viewer.html: the home page is missing from the folder " + app.string()),
            std::string::npos)
      << wrong.output;
}
