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
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int exitCode;
  std::string output;
};

ToolRun run(const std::string& args) {
  std::string cmd = std::string(BRENNIMAR_PACK_EXE) + " " + args + " 2>&1";
  ToolRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string binaryBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 2654435761u + seed) >> 13);
  return s;
}

// A small application folder with one file of each kind.
std::map<std::string, std::string> fixtureFiles() {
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
  auto j = nlohmann::ordered_json::parse(readFile(path));
  edit(j);
  writeFile(path, j.dump(4));
}

nlohmann::ordered_json* entryFor(nlohmann::ordered_json& root, const std::string& rel) {
  for (auto& e : root["fileManagement"]["files"])
    if (e["relativePath"] == rel) return &e;
  return nullptr;
}

} // namespace

TEST(PackRoundTrip, EverySettingAndFileComesBackByteExact) {
  TempDir dir;
  const fs::path app = dir.path() / "myapp";
  for (const auto& [rel, bytes] : fixtureFiles()) writeFile((app / rel).string(), bytes);

  ToolRun init = run("--init " + quoted(app.string()));
  ASSERT_EQ(init.exitCode, 0) << init.output;
  const std::string project = (app / "myapp.web").string();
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
  ToolRun pack = run(quoted(project) + " -o " + quoted(out) + " --host /proc/self/exe");
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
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
  original["homePage"] = "index.html";
  EXPECT_EQ(packed.dump(2), original.dump(2));

  MemoryFileStore store;
  store.setContentPassword(contentPasswordFor(s.ContentHash, s.GUID));
  ASSERT_TRUE(store.LoadZipFromExe(out, nullptr));
  store.LoadExternalEncryptedFiles((dir.path() / "dist").string());
  for (const auto& [rel, bytes] : fixtureFiles()) {
    const std::string name = text::replaceAll(rel, "/", "\\");
    auto got = store.GetMemoryFileStream(name);
    if (rel == "private/notes.txt") {
      EXPECT_FALSE(got) << "excluded files are not shipped";
      continue;
    }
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
  ASSERT_EQ(run("--init " + quoted(app.string())).exitCode, 0);
  const std::string project = (app / "app.web").string();

  ToolRun again = run("--init " + quoted(app.string()));
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.output.find("Project file already exists: " + project), std::string::npos) << again.output;

  ToolRun missingProject = run(quoted(dir.file("none.web")) + " -o " + quoted(dir.file("out")) + " --host /proc/self/exe");
  EXPECT_NE(missingProject.exitCode, 0);
  EXPECT_NE(missingProject.output.find("Project file not found: " + dir.file("none.web")), std::string::npos);

  ToolRun missingHost = run(quoted(project) + " -o " + quoted(dir.file("out")) + " --host " + quoted(dir.file("nohost")));
  EXPECT_NE(missingHost.exitCode, 0);
  EXPECT_NE(missingHost.output.find("Host executable not found"), std::string::npos);

  fs::remove(app / "gone.js");
  ToolRun missingFile = run(quoted(project) + " -o " + quoted(dir.file("out")) + " --host /proc/self/exe");
  EXPECT_NE(missingFile.exitCode, 0);
  EXPECT_NE(missingFile.output.find("gone.js"), std::string::npos) << missingFile.output;
  EXPECT_FALSE(fs::exists(dir.file("out")));

  writeFile((app / "gone.js").string(), "x");
  fs::create_directories(dir.file("locked"));
  fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  ToolRun unwritable = run(quoted(project) + " -o " + quoted(dir.file("locked/out")) + " --host /proc/self/exe");
  if (geteuid() != 0) {  // root may write anywhere
    EXPECT_NE(unwritable.exitCode, 0);
    EXPECT_NE(unwritable.output.find("Cannot write output file: " + dir.file("locked/out")), std::string::npos);
  }
  ToolRun notADir = run(quoted(project) + " -o " + quoted(dir.file("app/index.html/out")) + " --host /proc/self/exe");
  EXPECT_NE(notADir.exitCode, 0);
  EXPECT_NE(notADir.output.find("Cannot write output file"), std::string::npos) << notADir.output;
  for (auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();
}
