// The dispatcher with every page command module registered as the host
// registers them, over stand-in services that touch nothing outside a
// scratch folder: no shell commands run, no network is used, no dialog
// opens. Each input is a list of page messages, one per line, sent in
// order to a fresh dispatcher (so a write can be followed by a read).
//
// Messages are the page's own code, which may name any file. So that a
// fuzzing run can never write or delete outside the scratch folder, a JSON
// message whose keys or texts could name a place outside it (absolute
// paths, "..", "\", "~", "$", "%") is not dispatched; only addresses and
// registry keys, which no command reads as a path, are free. Everything
// else is dispatched, bare messages included.
//
// Invariants: nothing escapes the dispatcher, and every script sent to the
// page has its string literals closed and free of raw line breaks (a text
// reaching the page unescaped would break the page's script).
#include "FuzzSupport.h"
#include "bridge/BuiltinMessages.h"
#include "bridge/Dispatcher.h"
#include "bridge/commands/ClipboardCommands.h"
#include "bridge/commands/DialogCommands.h"
#include "bridge/commands/DirectoryCommands.h"
#include "bridge/commands/DownloadCommands.h"
#include "bridge/commands/FileCommands.h"
#include "bridge/commands/RegistryCommands.h"
#include "bridge/commands/ShellCommands.h"
#include "bridge/commands/SystemCommands.h"
#include "bridge/commands/VariableCommands.h"
#include "bridge/Replies.h"
#include "common/Text.h"
#include "content/MemoryFileStore.h"
#include "platform/CommandRunner.h"
#include "platform/RegistryStore.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace brn;
using bridge::Json;
using bridge::PageMessage;
namespace fsys = std::filesystem;

constexpr size_t kMaxMessages = 16;

// ---- Stand-in services ----------------------------------------------------

class FakeClipboard : public platform::ClipboardService {
public:
  std::string readText() override {
    if (text == "unreachable") throw std::runtime_error("Clipboard is not available");
    return text;
  }
  void writeText(const std::string& t) override { text = t; }
  std::string text = "line one\r\nline \"two\"";
};

// Answers every request from the address alone: "fail" in it is a
// transport error, "404" a missing page, anything else a small body.
class FakeHttp : public platform::HttpClient {
public:
  platform::HttpResponse get(const std::string& url, int, const platform::BodySink& sink) override {
    if (url.find("fail") != std::string::npos) throw platform::HttpError("Could not resolve host: " + url);
    platform::HttpResponse r;
    const bool missing = url.find("404") != std::string::npos;
    r.status = missing ? 404 : 200;
    r.statusText = missing ? "Not Found" : "OK";
    r.contentType = url.size() % 2 ? "text/plain" : "";
    if (!missing) {
      sink(url);
      sink(std::string(url.size() % 5, '\xff'));
    }
    return r;
  }
};

// Dialogs answer at once: chosen files inside the scratch folder, named
// after the request, or a cancel when the request has no file name.
class FakeDialogs : public platform::DialogService {
public:
  explicit FakeDialogs(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> openFile(const platform::FileDialogRequest& r) override {
    if (r.fileName.empty()) return std::nullopt;
    return folder_ + r.fileName;
  }
  std::vector<std::string> openFiles(const platform::FileDialogRequest& r) override {
    std::vector<std::string> out;
    for (const auto& f : r.filters) out.push_back(folder_ + f.description);
    return out;
  }
  std::optional<std::string> saveFile(const platform::FileDialogRequest& r, bool) override {
    if (r.fileName.empty()) return std::nullopt;
    return folder_ + r.title + "/" + r.fileName;
  }
  std::optional<std::string> selectFolder(const std::string& title) override {
    if (title.empty()) return std::nullopt;
    return folder_;
  }
  bool askYesNo(const std::string&) override { return (++questions_ % 2) == 0; }

private:
  std::string folder_;
  int questions_ = 0;
};

class FakeDesktop : public platform::DesktopShell {
public:
  int openWithHandler(const std::string& target) override { return target.size() % 3 ? 42 : 2; }
  int startProgram(const std::string&, const std::vector<std::string>& args) override {
    return args.size() % 2 ? 42 : 5;
  }
  int showInFileManager(const std::string&, bool isFolder) override { return isFolder ? 42 : 3; }
};

class FakeNotifications : public platform::NotificationService {
public:
  void show(const platform::Notification& n) override {
    FUZZ_CHECK(n.title.size() <= 4 * bridge::kNotificationTitleLength);
    FUZZ_CHECK(n.body.size() <= 4 * bridge::kNotificationBodyLength);
    if (n.name == "fail") throw std::runtime_error("Notification area is not available");
  }
};

// ---- Keeping file commands inside the scratch folder ---------------------

bool nameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// True when the text, used as a path by any command (trimmed or not, read
// with "\" as a separator or not), stays below the folder it is resolved in.
bool staysInside(std::string_view s) {
  if (s.find("..") != std::string_view::npos) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\' || c == '~' || c == '$' || c == '%') return false;
    if (c == '/' && (i == 0 || !nameChar(s[i - 1]))) return false;
  }
  return true;
}

// Every key and string in the value, at any depth.
bool confined(const Json& v) {
  switch (v.type()) {
  case Json::value_t::object:
    for (const auto& [k, item] : v.items())
      if (!staysInside(k) || !confined(item)) return false;
    return true;
  case Json::value_t::array:
    for (const auto& item : v)
      if (!confined(item)) return false;
    return true;
  case Json::value_t::string:
    return staysInside(v.get_ref<const std::string&>());
  default:
    return true;
  }
}

// Texts that no command reads as a path may hold anything: addresses go to
// the stand-in HTTP client, registry keys (with their "\") to the hive.
bool freeText(std::string_view key, const Json& v) { return (key == "url" || key == "key") && v.is_string(); }

bool messageConfined(const Json& message) {
  for (const auto& [k, v] : message.items()) {
    if (!staysInside(k)) return false;
    if (freeText(k, v)) continue;
    if (k == "downloads" && v.is_array()) {
      for (const auto& item : v) {
        if (!item.is_object()) {
          if (!confined(item)) return false;
          continue;
        }
        for (const auto& [ik, iv] : item.items())
          if (!staysInside(ik) || (!freeText(ik, iv) && !confined(iv))) return false;
      }
      continue;
    }
    if (!confined(v)) return false;
  }
  return true;
}

// ---- The page's side -------------------------------------------------------

bool identifier(std::string_view s) {
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '.') return false;
  return true;
}

// Callback names are written into replies as they are; only replies to
// callbacks that are plain names can be checked for their literals.
bool plainCallbacks(const Json& v) {
  if (!v.is_object()) return true;
  for (const char* name : {"callbackId", "progressCallbackId"}) {
    auto it = v.find(name);
    if (it != v.end() && it->is_string() && !identifier(it->get_ref<const std::string&>())) return false;
  }
  return true;
}

// The string literals of a script are closed, and none holds a raw line break.
bool literalsWellFormed(std::string_view script) {
  char quote = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (!quote) {
      if (c == '"' || c == '\'') quote = c;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\r' || c == '\n') {
      return false;
    } else if (c == quote) {
      quote = 0;
    }
  }
  return quote == 0;
}

struct Scratch {
  std::string root;      // ends with "/"
  std::string appFolder; // root + "app/"
  MemoryFileStore store;

  Scratch() {
    root = (fuzz::ScratchFolder::root() / "").string();
    appFolder = root + "app/";
    store.add("index.html", "<html><body>page</body></html>");
    store.add("scripts\\app.js", "console.log(\"x\");\n");
    store.add("images\\logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11));
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& s = scratch();
  // Every input starts from an empty application folder.
  std::error_code ec;
  fsys::remove_all(s.appFolder, ec);
  fsys::create_directories(s.appFolder);
  FUZZ_CHECK(::chdir(s.appFolder.c_str()) == 0);

  std::vector<std::string> scripts;
  bridge::CommandEnv env;
  env.runScript = [&scripts](const std::string& script) { scripts.push_back(script); };
  env.appFolder = s.appFolder;
  env.store = &s.store;

  FakeClipboard clipboard;
  FakeHttp http;
  FakeDialogs dialogs(s.appFolder);
  FakeDesktop desktop;
  FakeNotifications notifications;
  platform::RegistryStore hive(":memory:");

  bridge::Dispatcher d;
  bridge::BuiltinActions actions;
  actions.displayAbout = [] {};
  actions.closeApplication = [] {};
  actions.runScript = env.runScript;
  actions.openUrlInDefaultBrowser = [](const std::string& url) { FUZZ_CHECK(url.rfind("https://", 0) == 0); };
  actions.openUrlInNewBrowserWindow = [](const std::string& url) { FUZZ_CHECK(url.rfind("https://", 0) == 0); };
  bridge::RegisterBuiltinMessages(d, actions);

  bridge::registerFileCommands(d, env);
  bridge::FolderSources folders;
  folders.userDesktop = [&] { return s.appFolder + "Desktop"; };
  folders.appData = [&] { return s.appFolder + "AppData"; };
  folders.userDocuments = [] () -> std::string { throw std::runtime_error("no documents folder"); };
  folders.temp = [&] { return s.root; };
  bridge::registerDirectoryCommands(d, env, folders);
  bridge::registerVariableCommands(d, env, std::make_shared<platform::VariablesStore>());
  bridge::registerRegistryCommands(d, env, hive);

  bridge::registerShellCommands(d, env, desktop);
  // Command lines would run in a real shell: the stand-in reads the same
  // parameters and answers with the terminal arguments it would have used.
  d.onCommand("web.shell.command", [&env](const PageMessage& m) {
    bridge::runCommand(
        m, env.runScript, bridge::failWith("null"),
        [&](bridge::CommandContext& c) {
          const auto command = bridge::readText(m, "command");
          if (!command) return c.fail("Missing command parameter");
          const auto args = platform::terminalArguments(*command, text::toIntDef(c.text("windowBehavior"), 3));
          c.reply(bridge::reply::text(std::to_string(args.size())) + ", null");
        },
        bridge::CallbackRead::Text, bridge::kShellCommandDefaultCallback);
  });
  bridge::registerSystemCommands(d, env, notifications, "Fuzz \"App\"", [] {
    return nlohmann::ordered_json{{"computerName", "host\xff"}, {"osName", "Debian \"12\""}};
  });
  bridge::registerClipboardCommands(d, env, clipboard);
  bridge::registerDownloadCommands(d, env, http, dialogs);
  bridge::registerDialogCommands(d, env, dialogs);

  const std::string_view input = fuzz::asText(data, size);
  size_t pos = 0;
  for (size_t n = 0; n < kMaxMessages && pos <= input.size(); ++n) {
    size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view message = input.substr(pos, end - pos);
    pos = end + 1;

    const auto parsed = PageMessage::parse(message);
    if (parsed && parsed->json().is_object() && !messageConfined(parsed->json())) continue;
    scripts.clear();
    d.dispatch(message);
    if (!parsed || plainCallbacks(parsed->json()))
      for (const auto& script : scripts) {
        if (!literalsWellFormed(script)) {
          std::fprintf(stderr, "message: %.*s\nscript: %s\n", int(message.size()), message.data(), script.c_str());
          FUZZ_CHECK(literalsWellFormed(script));
        }
      }
  }
  return 0;
}
