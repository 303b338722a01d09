#include "bridge/commands/DownloadCommands.h"

#include "bridge/Replies.h"
#include "bridge/commands/FetchReply.h"
#include "bridge/commands/PageLimits.h"
#include "common/DebugLog.h"
#include "common/Text.h"
#include "platform/DownloadJobs.h"
#include "platform/PendingFile.h"

#include <sys/stat.h>

#include <filesystem>

namespace brn::bridge {

namespace {

using OJson = nlohmann::ordered_json;

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The guard of replyGuarded around any argument list, for the guarded
// failure replies of fetchToBase64.
std::string guardedArgs(std::string_view id, std::string_view args) {
  std::string s(id);
  return "if (window." + s + ") { " + "  window." + s + "(" + std::string(args) + "); " + "}";
}

// Error texts travel on one line: CR dropped, LF as a space.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\r') continue;
    out += ch == '\n' ? ' ' : ch;
  }
  return out;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "web.files.download": Base64 data that the page holds, saved to a file.
void saveDownload(CommandContext& c, platform::DialogService& dialogs) {
  const std::string data = c.text("data");
  const auto filenameText = readText(c.message(), "filename");
  const std::string filename = filenameText ? *filenameText : "download.bin";
  std::string folder = c.text("path");
  const bool overwrite = text::iequals(c.text("overwrite"), "true");
  if (!c.require({data, filename})) return;

  std::string bytes;
  try {
    bytes = text::base64Decode(data);
  } catch (const std::exception& e) {
    c.fail(std::string("Invalid base64 data: ") + e.what());
    return;
  }

  if (folder.empty()) {
    const auto chosen = dialogs.selectFolder("Select Download Folder");
    if (!chosen) {
      c.fail("Download cancelled by user");
      return;
    }
    folder = *chosen;
  }
  const std::string target = joinPath(folder, filename);
  if (target.find('\0') != std::string::npos) throw std::invalid_argument("Invalid characters in path");

  if (fileExists(target) && !overwrite && !dialogs.askYesNo("File already exists. Overwrite?")) {
    c.fail("Download cancelled - file exists");
    return;
  }

  try {
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    platform::PendingFile file(target);
    file.write(bytes);
    file.commit(true);
  } catch (const std::exception& e) {
    c.fail(std::string("File write error: ") + e.what());
    return;
  }

  if (!fileExists(target)) {
    c.fail("File write verification failed");
    return;
  }
  c.reply(reply::success({{"path", reply::text(target)}}));
}

void downloadFromUrl(CommandContext& c, platform::HttpClient& http) {
  const PageMessage& m = c.message();
  const std::string url = typedText(m, "url");
  const std::string filePath = typedText(m, "filePath");
  const bool overwrite = typedBool(m, "overwrite", false);
  const int timeout = typedInt(m, "timeout", 30000);
  if (!c.require({url, filePath})) return;

  const platform::DownloadOutcome outcome = platform::downloadToFile(http, url, filePath, overwrite, timeout);
  if (!outcome.success) {
    c.fail(outcome.error);
    return;
  }
  c.reply(reply::success({{"filePath", reply::text(filePath)},
                          {"size", std::to_string(outcome.size)},
                          {"contentType", reply::text(outcome.contentType)}}));
}

void fetchToBase64(CommandContext& c, platform::HttpClient& http) {
  const PageMessage& m = c.message();
  const std::string url = typedText(m, "url");
  const int timeout = typedInt(m, "timeout", 30000);
  if (!c.require({url})) return; // the plain, unguarded form

  const platform::FetchOutcome outcome = platform::fetchToMemory(http, url, timeout, kMaxPageTransferBytes);
  if (outcome.success)
    c.runScript(fetchSuccessScript(c.callbackId(), outcome.body));
  else
    c.runScript(guardedArgs(c.callbackId(), "null, " + reply::text(oneLine(outcome.error))));
}

void downloadBatch(CommandContext& c, platform::HttpClient& http) {
  const PageMessage& m = c.message();
  const Json* downloads = m.find("downloads");
  const std::string progressId = typedText(m, "progressCallbackId");
  platform::BatchOptions options;
  options.overwrite = typedBool(m, "overwrite", false);
  typedInt(m, "parallel", 3); // accepted; items are always fetched one at a time
  options.timeoutMs = typedInt(m, "timeout", 30000);
  options.stopOnError = typedBool(m, "stopOnError", false);
  if (!downloads || downloads->is_null()) {
    c.reply("[]");
    return;
  }

  const OJson results = platform::downloadBatch(
      http, *downloads, options, [&](int completed, int total, const std::string& fileName, bool success) {
        if (!progressId.empty()) c.runScript(batchProgressScript(progressId, completed, total, fileName, success));
      });
  c.reply(results.dump(-1, ' ', false, OJson::error_handler_t::replace));
}

} // namespace

std::string batchProgressScript(std::string_view progressId, int completed, int total, std::string_view fileName,
                                bool success) {
  const std::string id(progressId);
  return "if (window." + id + ") window." + id + "(" + std::to_string(completed) + ", " + std::to_string(total) +
         ", {filename: " + reply::text(fileName) + ", success: " + reply::boolean(success) + "});";
}

void registerDownloadCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::HttpClient& http,
                              platform::DialogService& dialogs) {
  const ScriptRunner runScript = env.runScript;

  dispatcher.onCommand("web.files.download", [runScript, &dialogs](const PageMessage& m) {
    runCommand(
        m, runScript, failWithObject(),
        [&](CommandContext& c) {
          try {
            saveDownload(c, dialogs);
          } catch (const std::exception& e) {
            debuglog::console(std::string("OUTER EXCEPTION in HandleDownloadOperation: ") + e.what());
            throw;
          }
        },
        CallbackRead::Typed);
  });

  dispatcher.onCommand("web.files.downloadFromUrl", [runScript, &http](const PageMessage& m) {
    runCommand(
        m, runScript, failWithObject(), [&](CommandContext& c) { downloadFromUrl(c, http); }, CallbackRead::Typed);
  });

  dispatcher.onCommand("web.files.fetchToBase64", [runScript, &http](const PageMessage& m) {
    runCommand(
        m, runScript, failWith("null"), [&](CommandContext& c) { fetchToBase64(c, http); }, CallbackRead::Typed);
  });

  dispatcher.onCommand("web.files.downloadBatch", [runScript, &http](const PageMessage& m) {
    runCommand(
        m, runScript,
        [](std::string_view message) { return "[" + reply::failure(message) + "]"; },
        [&](CommandContext& c) { downloadBatch(c, http); }, CallbackRead::Typed);
  });
}

} // namespace brn::bridge
