// The page API's TypeScript declarations (web.d.ts) and its reference
// (docs/api.md), both written from the page API table: an author's page
// scripts compiled against the declarations with tsc, the declarations
// compared member by member with the page API script, the packer's options
// that write them, the reference kept current in the source tree, and the
// table's word on which commands this host answers.
#include "bridge/BuiltinMessages.h"
#include "bridge/Dispatcher.h"
#include "bridge/PageApiTable.h"
#include "bridge/WebAPIGenerator.h"
#include "bridge/commands/ClipboardCommands.h"
#include "bridge/commands/DialogCommands.h"
#include "bridge/commands/DirectoryCommands.h"
#include "bridge/commands/DownloadCommands.h"
#include "bridge/commands/FileCommands.h"
#include "bridge/commands/MenuCommands.h"
#include "bridge/commands/RegistryCommands.h"
#include "bridge/commands/ShellCommands.h"
#include "bridge/commands/StyleCommands.h"
#include "bridge/commands/SystemCommands.h"
#include "bridge/commands/VariableCommands.h"
#include "bridge/commands/WindowCommands.h"
#include "bridge/commands/BrowserCommands.h"
#include "platform/ClipboardService.h"
#include "platform/DesktopShell.h"
#include "platform/DialogService.h"
#include "platform/HttpClient.h"
#include "platform/NotificationService.h"
#include "platform/RegistryStore.h"
#include "platform/VariablesStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace brn::bridge {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Three steps up from tests/unit/bridge_types_test.cpp: unit, then tests, then the root. Moving
// this file to another depth breaks each path built from here.
const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

// A single quote cannot be escaped inside single quotes, so it is written as close, escaped quote,
// reopen: a'b becomes 'a'\''b'. Everything else, blanks and dollar signs included, reaches the
// program unchanged.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

using test::ToolRun;

ToolRun runCommand(const std::string& command) { return test::runCommandLine(command); }

// Only the program's own path is quoted here. The arguments go into the command line as given, so
// callers must quote each path themselves.
ToolRun pack(const std::string& args) { return runCommand(shellQuote(BRENNIMAR_PACK_EXE) + " " + args); }

// Looks the tool up in the shell without running it. The name goes in unquoted, so pass plain tool
// names only.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// ------------------------------------------------------------ declarations

// The sample page scripts, written the way docs/api.md tells authors to,
// compile against what `--types` writes; each mistake they mark with
// @ts-expect-error must be refused, so loose declarations fail too.
TEST(PageApiTypes, SamplePagesCompileAgainstTheDeclarations) {
  if (!have("tsc")) GTEST_SKIP() << "tsc is not installed (Debian package node-typescript)";
  TempDir dir;
  // The declarations must be written before tsc runs. Stopping here on failure shows the packer's
  // own output rather than a list of type errors that follow from a missing web.d.ts.
  const ToolRun types = pack("--types " + shellQuote(dir.path().string()));
  ASSERT_EQ(types.exitCode, 0) << types.output;
  for (const char* sample : {"sample_page.ts", "sample_page.js"})
    fs::copy_file(kSourceRoot / "tests" / "js" / "types" / sample, dir.path() / sample);
  // Changing into the folder lets the samples be named without a path, next to the web.d.ts just
  // written. The --noEmit option is needed: sample_page.ts would otherwise compile to
  // sample_page.js, which is the other input. An @ts-expect-error with no error under it is itself
  // an error to tsc, which is how declarations that are too loose make this fail.
  const ToolRun tsc = runCommand("cd " + shellQuote(dir.path().string()) +
                             " && tsc --noEmit --strict --target es2017 --lib es2017,dom --allowJs --checkJs "
                             "sample_page.ts sample_page.js");
  EXPECT_EQ(tsc.exitCode, 0) << tsc.output;
}

// The demo application's scripts type-check against the same declarations
// (plain JavaScript with checkJs, as an author would use them).
TEST(PageApiTypes, DemoScriptsCompileAgainstTheDeclarations) {
  if (!have("tsc")) GTEST_SKIP() << "tsc is not installed (Debian package node-typescript)";
  TempDir dir;
  const ToolRun types = pack("--types " + shellQuote(dir.path().string()));
  ASSERT_EQ(types.exitCode, 0) << types.output;
  const fs::path scripts = kSourceRoot / "examples" / "demo" / "scripts";
  // The scripts are checked where they lie in the source tree, so web.d.ts is named on the command
  // line instead of sitting beside them, and --noEmit keeps tsc from writing into that tree.
  // Unlike the samples, they are checked without --strict.
  const ToolRun tsc = runCommand("tsc --noEmit --target es2017 --lib es2017,dom --allowJs --checkJs " +
                                 shellQuote((dir.path() / "web.d.ts").string()) + " " +
                                 shellQuote((scripts / "markdown.js").string()) + " " +
                                 shellQuote((scripts / "app.js").string()));
  EXPECT_EQ(tsc.exitCode, 0) << tsc.output;
}

// Every member of window.web in the page API script is declared with the
// same kind, and nothing else is; the check itself must report a command
// added on one side only (tests/js/api_types_check.js runs those cases).
TEST(PageApiTypes, DeclarationsMatchThePageScript) {
  if (!have("node") || !have("tsc")) GTEST_SKIP() << "node and tsc are needed";
  TempDir dir;
  // Both texts come straight from the generator, not from the packer, so a failure here points at
  // the generated texts and not at how the packer writes files.
  writeFile(dir.file("api.js"), TWebAPIGenerator::GenerateWebAPIJavaScript());
  writeFile(dir.file("web.d.ts"), TWebAPIGenerator::GenerateTypeDeclarations());
  const ToolRun check = runCommand("node " + shellQuote((kSourceRoot / "tests" / "js" / "api_types_check.js").string()) +
                               " drift " + shellQuote(dir.path().string()));
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

// `--types` and `--docs` write their file into the folder (made when
// missing), replace an earlier one of theirs, and refuse to overwrite a file
// of the same name that they did not write.
TEST(PageApiTypes, PackerWritesTheFilesAndSparesForeignOnes) {
  // One run of the packer with one option. The file name is fixed by the option: web.d.ts for
  // --types and api.md for --docs.
  struct Case {
    const char* name;
    const char* option;
    const char* file;
    std::string expected;
    std::string before; // what is there first; empty: nothing
    // True means the packer's text must be in place afterwards, also where nothing was there
    // before. False means the old content must survive byte for byte.
    bool replaced;
  };
  const std::string types = TWebAPIGenerator::GenerateTypeDeclarations();
  const std::string reference = TWebAPIGenerator::GenerateApiReference();
  // Takes the first line with its line break. The "earlier" cases put this line above text that
  // differs from today's, so they pass only if the packer knows its own file by how it begins and
  // not by its whole content. An older file must therefore still be accepted after the table
  // changes.
  const std::string typesHead = types.substr(0, types.find('\n') + 1);
  const std::string referenceHead = reference.substr(0, reference.find('\n') + 1);
  const Case cases[] = {
      {"new types", "--types", "web.d.ts", types, "", true},
      {"new reference", "--docs", "api.md", reference, "", true},
      {"earlier types", "--types", "web.d.ts", types, typesHead + "declare var web: unknown;\n", true},
      {"earlier reference", "--docs", "api.md", reference, referenceHead + "old text\n", true},
      {"foreign types", "--types", "web.d.ts", types, "// my own declarations\ndeclare var mine: number;\n", false},
      {"foreign reference", "--docs", "api.md", reference, "# My notes\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Two levels below the temporary folder, so in the "new" cases the packer has to create both
    // sub and types.
    const fs::path folder = dir.path() / "sub" / "types";
    if (!c.before.empty()) writeFile((folder / c.file).string(), c.before);
    const ToolRun r = pack(std::string(c.option) + " " + shellQuote(folder.string()));
    // Read after the run in both branches, because a refusal must be judged by what is on disk and
    // not by the exit code alone.
    const std::string now = readFile((folder / c.file).string());
    if (c.replaced) {
      EXPECT_EQ(r.exitCode, 0) << r.output;
      EXPECT_EQ(now, c.expected);
      // On success the packer's output must name the file it wrote, with its full path.
      EXPECT_NE(r.output.find((folder / c.file).string()), std::string::npos) << r.output;
    } else {
      // A refusal has its own exit code, 4, and the message puts the path before a colon, so the
      // author can see which file stood in the way.
      EXPECT_EQ(r.exitCode, 4) << r.output;
      EXPECT_EQ(now, c.before);
      EXPECT_NE(r.output.find((folder / c.file).string() + ": "), std::string::npos) << r.output;
    }
  }
}

// --init puts the declarations into the new project without listing them
// as content, and leaves an author's own web.d.ts as it is.
TEST(PageApiTypes, InitWritesTypesBesideTheProject) {
  const std::string types = TWebAPIGenerator::GenerateTypeDeclarations();
  // The empty string stands for a folder without web.d.ts, and the other value for one where the
  // author already keeps a file of that name.
  for (const std::string before : {std::string(), std::string("// my own\n")}) {
    SCOPED_TRACE(before.empty() ? "no web.d.ts" : "own web.d.ts");
    TempDir dir;
    const fs::path app = dir.path() / "app";
    // Gives the project a page to list. Without it, the check that web.d.ts is absent from the
    // project file could pass just because nothing was listed at all.
    writeFile((app / "index.html").string(), "<html></html>");
    if (!before.empty()) writeFile((app / "web.d.ts").string(), before);
    const ToolRun r = pack("--init " + shellQuote(app.string()));
    // Success is required in both rounds. An author's own web.d.ts is no error for --init, while
    // --types answers the same situation with exit code 4.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile((app / "web.d.ts").string()), before.empty() ? types : before);
    const std::string project = readFile((app / "app.web").string());
    EXPECT_NE(project.find("index.html"), std::string::npos) << project;
    // Holds for both rounds: neither the generated declarations nor the author's own file may
    // appear as content.
    EXPECT_EQ(project.find("web.d.ts"), std::string::npos) << project;
  }
}

// ------------------------------------------------------------ reference

TEST(PageApiReference, SourceTreeCopyIsCurrent) {
  // The comparison sits inside EXPECT_TRUE, so a stale copy prints the hint with the command to
  // run. EXPECT_EQ would print both documents in full.
  const fs::path docs = kSourceRoot / "docs" / "api.md";
  EXPECT_TRUE(readFile(docs.string()) == TWebAPIGenerator::GenerateApiReference())
      << docs << " is not what the page API table says; write it again with: brennimar-pack --docs "
      << docs.parent_path();
}

// ------------------------------------------------------------ the table

struct NoDialogs : platform::DialogService {
  std::optional<std::string> openFile(const platform::FileDialogRequest&) override { return {}; }
  std::vector<std::string> openFiles(const platform::FileDialogRequest&) override { return {}; }
  std::optional<std::string> saveFile(const platform::FileDialogRequest&, bool) override { return {}; }
  std::optional<std::string> selectFolder(const std::string&) override { return {}; }
  bool askYesNo(const std::string&) override { return false; }
};
struct NoClipboard : platform::ClipboardService {
  std::string readText() override { return {}; }
  void writeText(const std::string&) override {}
};
struct NoShell : platform::DesktopShell {
  int openWithHandler(const std::string&) override { return 0; }
  int startProgram(const std::string&, const std::vector<std::string>&) override { return 0; }
  int showInFileManager(const std::string&, bool) override { return 0; }
};
struct NoNotifications : platform::NotificationService {
  void show(const platform::Notification&) override {}
};
// Returns a default response and never calls the body sink, so no network is touched.
struct NoHttp : platform::HttpClient {
  platform::HttpResponse get(const std::string&, int, const platform::BodySink&) override { return {}; }
};
// One type serves for both the menu bar and the tray; the test makes a separate object for each.
struct NoMenu : MenuTarget {
  bool hasEntries() const override { return false; }
  bool hasItem(int) const override { return false; }
  void clear() override {}
  void append(const std::vector<menus::MenuItemDef>&) override {}
  void change(const menus::MenuItemChange&) override {}
};
struct NoStyles : StyleService {
  std::string activeStyle() const override { return {}; }
  std::vector<std::string> builtInStyles() const override { return {}; }
  bool applyBuiltIn(const std::string&) override { return false; }
  bool applyFile(const std::string&) override { return false; }
  std::string currentAddress() const override { return {}; }
  void restart(const std::vector<std::string>&) override {}
};
// For the enum results, empty braces give the enumerator with value zero, whichever that is.
// Nothing here depends on it.
struct NoWindow : platform::WindowControl {
  std::string title() override { return {}; }
  void setTitle(const std::string&) override {}
  platform::WindowBounds bounds() override { return {}; }
  void setBounds(const platform::WindowBounds&) override {}
  platform::WindowState state() override { return {}; }
  void setState(platform::WindowState) override {}
  platform::BorderStyle border() override { return {}; }
  void setBorder(platform::BorderStyle) override {}
  platform::CornerPreference corners() override { return {}; }
  void setCorners(platform::CornerPreference) override {}
  platform::PlacementMode placement() override { return {}; }
  void setPlacement(platform::PlacementMode) override {}
  std::pair<int, int> screenSize() override { return {}; }
  void pause(std::chrono::milliseconds) override {}
  void bringToFront() override {}
  void minimizeApplication() override {}
  void showAbout() override {}
  std::vector<std::string> commandLine() override { return {}; }
};
struct NoBrowser : platform::BrowserControl {
  bool navigate(const std::string&) override { return false; }
  void goBack() override {}
  void goForward() override {}
  void reload() override {}
  void reloadIgnoringCache() override {}
  void stop() override {}
  std::string currentAddress() override { return {}; }
  std::string documentTitle() override { return {}; }
  bool canGoBack() override { return false; }
  bool canGoForward() override { return false; }
  std::string userAgent() override { return {}; }
  void setUserAgent(const std::string&) override {}
  double zoomFactor() override { return 0; }
  void setZoomFactor(double) override {}
  std::string startAddress() override { return {}; }
  std::string decimalSeparator() override { return "."; }
};

// The reference says which commands this host leaves unanswered. With the
// command modules registered as the host wires them, each command the table
// calls answered has a handler, and none of the others has one.
TEST(PageApiTable, AnsweredCommandsAreTheOnesTheHostHandles) {
  TempDir dir;
  Dispatcher d;
  // The lambdas below hold scripts and closed by reference, so both must stay alive for as long as
  // commands are dispatched.
  std::vector<std::string> scripts;
  bool closed = false;
  CommandEnv env;
  // Collects each script a command would run in the page. The number of entries is what later
  // tells whether a directory getter replied.
  env.runScript = [&](const std::string& s) { scripts.push_back(s); };
  // The path of the temporary folder comes without a closing slash, so one is added.
  env.appFolder = dir.path().string() + "/";
  NoDialogs dialogs;
  NoClipboard clipboard;
  NoShell shell;
  NoNotifications notifications;
  NoHttp http;
  // The registry commands get a real store, kept in a file inside the temporary folder and so
  // apart from the user's own data.
  platform::RegistryStore hive(dir.file("registry.sqlite3"));
  FolderSources folders;
  // One function answers for all four folders. A getter then has a value to send whatever the
  // machine's real folders are, so a missing reply means a missing handler.
  folders.userDesktop = folders.appData = folders.userDocuments = folders.temp = [] { return std::string("/f/"); };

  BuiltinActions actions;
  actions.closeApplication = [&] { closed = true; };
  actions.runScript = env.runScript;
  // The actions are moved away here and must not be used below. Set each callback before this
  // line.
  RegisterBuiltinMessages(d, std::move(actions));
  registerFileCommands(d, env);
  registerDirectoryCommands(d, env, folders);
  registerVariableCommands(d, env, std::make_shared<platform::VariablesStore>());
  registerRegistryCommands(d, env, hive);
  registerShellCommands(d, env, shell);
  registerSystemCommands(d, env, notifications, "App");
  registerClipboardCommands(d, env, clipboard);
  registerDownloadCommands(d, env, http, dialogs);
  registerDialogCommands(d, env, dialogs);
  NoMenu bar, tray;
  registerMenuCommands(d, env, bar, tray, {});
  NoStyles styles;
  registerStyleCommands(d, env, styles);
  NoWindow window;
  platform::TWindowStateRecord fullScreenRecord;
  registerWindowCommands(d, env, window, fullScreenRecord);
  NoBrowser browser;
  registerBrowserCommands(d, env, browser);

  // Walks the whole table, so a new entry is checked without a change here. What a new command
  // module needs is a registration above; otherwise its answered commands fail.
  for (const auto& section : pageapi::sections())
    for (const auto& e : section.entries) {
      // Builds the message type from namespace and function: browser and back give
      // web.browser.back.
      const std::string type = "web." + e.ns + "." + e.fn;
      SCOPED_TRACE(type);
      // How an entry is checked depends on its shape. Ordinary commands and download batches are
      // looked up by name in the dispatcher, while directory getters and the close command are
      // sent as a bare type and judged by their effect.
      switch (e.shape) {
        case pageapi::Shape::Command:
        case pageapi::Shape::DownloadBatch: EXPECT_EQ(d.hasCommand(type), e.answered); break;
        case pageapi::Shape::DirectoryGetter:
          // Emptied before each getter, since earlier ones have left their replies here: a second
          // answered getter would otherwise count 2 instead of 1.
          scripts.clear();
          d.dispatch(type);
          EXPECT_EQ(scripts.size(), e.answered ? 1u : 0u);
          break;
        case pageapi::Shape::CloseApp:
          // Reset first, or a true left by an earlier entry would hide a close command that no
          // longer works.
          closed = false;
          d.dispatch(type);
          EXPECT_EQ(closed, e.answered);
          break;
        // Event hooks and script-only entries are passed over, so their answered flag is not
        // compared with the dispatcher here.
        case pageapi::Shape::EventHook:
        case pageapi::Shape::ScriptOnly: continue;
      }
    }
}

// Commands that share an options interface take the same options, or the
// declarations would describe one of them wrongly.
TEST(PageApiTable, CommandsSharingAnOptionsTypeTakeTheSameOptions) {
  // Remembers the first command found for each options type. Later ones are compared with that
  // first one, which is enough to make all of them equal.
  std::map<std::string, std::pair<std::string, std::string>> seen; // type -> (command, options)
  for (const auto& section : pageapi::sections())
    for (const auto& e : section.entries) {
      // Entries that name no options type share nothing and need no comparison.
      if (e.optionsType.empty()) continue;
      // Spells the options out as one text in table order. A required path of type string gives
      // "path:string! ", an optional one "path:string? ". Name, type, need and order must all
      // agree.
      std::string options;
      for (const auto& f : e.fields)
        if (!f.option.empty()) options += f.option + ":" + f.type + (f.required ? "!" : "?") + " ";
      // Used in the failure message only, to name both commands that disagree.
      const std::string command = e.ns + "." + e.fn;
      // Inserts only when the type is new. Otherwise the iterator points at the earlier entry,
      // which stays unchanged and is the one to compare with.
      const auto [it, first] = seen.try_emplace(e.optionsType, command, options);
      if (!first)
        EXPECT_EQ(options, it->second.second) << e.optionsType << ": " << command << " and " << it->second.first;
    }
}

} // namespace
} // namespace brn::bridge
