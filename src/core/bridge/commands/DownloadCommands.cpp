#include "bridge/commands/DownloadCommands.h"

#include "bridge/BackgroundJobs.h"
#include "bridge/Replies.h"
#include "bridge/commands/FetchReply.h"
#include "bridge/commands/PageLimits.h"
#include "common/DebugLog.h"
#include "common/Text.h"
#include "platform/DownloadJobs.h"
#include "platform/PendingFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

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

// Runs a transfer on the jobs' workers, or in place without them; `done`
// gets the result on the dispatching thread either way, and only it talks
// to the page. The work gets copies of everything it reads. A work that
// throws would leave the page unanswered, so its error becomes the result
// `failed` makes of it.
void runTransfer(BackgroundJobs* jobs, BackgroundJobs::Work work, std::function<std::string(std::string_view)> failed,
                 BackgroundJobs::Done done) {
  auto guarded = [work = std::move(work), failed = std::move(failed)](std::stop_token stop) {
    try {
      return work(std::move(stop));
    } catch (const std::exception& e) {
      return failed(e.what());
    }
  };
  if (jobs)
    jobs->run(std::move(guarded), std::move(done));
  else
    done(guarded(std::stop_token()));
}

// The reply's arguments, {success: true, ...} or {success: false, error}.
std::string downloadFromUrlReply(platform::HttpClient& http, const std::string& url, const std::string& filePath,
                                 bool overwrite, int timeout, std::stop_token stop) {
  const platform::DownloadOutcome outcome =
      platform::downloadToFile(http, url, filePath, overwrite, timeout, std::move(stop));
  if (!outcome.success) return reply::failure(outcome.error);
  return reply::success({{"filePath", reply::text(filePath)},
                         {"size", std::to_string(outcome.size)},
                         {"contentType", reply::text(outcome.contentType)}});
}

void downloadFromUrl(CommandContext& c, platform::HttpClient& http, BackgroundJobs* jobs, const ScriptRunner& runScript) {
  const PageMessage& m = c.message();
  const std::string url = typedText(m, "url");
  const std::string filePath = typedText(m, "filePath");
  const bool overwrite = typedBool(m, "overwrite", false);
  const int timeout = typedInt(m, "timeout", 30000);
  if (!c.require({url, filePath})) return;

  runTransfer(
      jobs,
      [&http, url, filePath, overwrite, timeout](std::stop_token stop) {
        return downloadFromUrlReply(http, url, filePath, overwrite, timeout, std::move(stop));
      },
      failWithObject(),
      [runScript, callbackId = c.callbackId()](const std::string& args) {
        if (runScript) runScript(reply::call(callbackId, args));
      });
}

// The whole script: a body of many megabytes is encoded on the worker.
std::string fetchToBase64Script(platform::HttpClient& http, const std::string& callbackId, const std::string& url,
                                int timeout, std::stop_token stop) {
  const platform::FetchOutcome outcome =
      platform::fetchToMemory(http, url, timeout, kMaxPageTransferBytes, std::move(stop));
  if (outcome.success) return fetchSuccessScript(callbackId, outcome.body);
  return guardedArgs(callbackId, "null, " + reply::text(oneLine(outcome.error)));
}

void fetchToBase64(CommandContext& c, platform::HttpClient& http, BackgroundJobs* jobs, const ScriptRunner& runScript) {
  const PageMessage& m = c.message();
  const std::string url = typedText(m, "url");
  const int timeout = typedInt(m, "timeout", 30000);
  if (!c.require({url})) return; // the plain, unguarded form

  runTransfer(
      jobs,
      [&http, callbackId = c.callbackId(), url, timeout](std::stop_token stop) {
        return fetchToBase64Script(http, callbackId, url, timeout, std::move(stop));
      },
      [callbackId = c.callbackId()](std::string_view error) {
        return guardedArgs(callbackId, "null, " + reply::text(oneLine(error)));
      },
      [runScript](const std::string& script) {
        if (runScript) runScript(script);
      });
}

// A batch in progress: its items are fetched one job after another, each
// job's result recorded (and reported to the page) on the dispatching
// thread before the next starts, so the page sees the reports in order.
class BatchDownload : public std::enable_shared_from_this<BatchDownload> {
public:
  BatchDownload(platform::BatchRun run, platform::HttpClient& http, BackgroundJobs* jobs, ScriptRunner runScript,
                std::string callbackId, std::string progressId)
      : run_(std::move(run)), http_(http), jobs_(jobs), runScript_(std::move(runScript)),
        callbackId_(std::move(callbackId)), progressId_(std::move(progressId)) {}

  // Starts the next item, or answers the page once there is none. Without
  // jobs the items are fetched here, in a loop.
  void advance() {
    while (const auto item = run_.next()) {
      auto work = [&http = http_, item = *item, options = run_.options()](std::stop_token stop) {
        return platform::downloadBatchItem(http, item, options, std::move(stop))
            .dump(-1, ' ', false, OJson::error_handler_t::replace);
      };
      auto failed = [filePath = item->filePath](std::string_view error) {
        return OJson({{"success", false}, {"filePath", filePath}, {"error", error}})
            .dump(-1, ' ', false, OJson::error_handler_t::replace);
      };
      if (!jobs_) {
        runTransfer(nullptr, std::move(work), std::move(failed), [this](const std::string& result) { record(result); });
        continue;
      }
      runTransfer(jobs_, std::move(work), std::move(failed), [self = shared_from_this()](const std::string& result) {
        try {
          self->record(result);
          self->advance();
        } catch (const std::exception& e) {
          // Runs from the event loop, where nothing may escape; the page is
          // answered as for a batch that cannot start.
          self->send(reply::call(self->callbackId_, "[" + reply::failure(e.what()) + "]"));
        }
      });
      return;
    }
    send(reply::call(callbackId_, run_.results().dump(-1, ' ', false, OJson::error_handler_t::replace)));
  }

private:
  void record(const std::string& result) {
    const auto report = run_.record(OJson::parse(result));
    if (report && !progressId_.empty())
      send(batchProgressScript(progressId_, report->completed, report->total, report->fileName, report->success));
  }

  void send(const std::string& script) const {
    if (runScript_) runScript_(script);
  }

  platform::BatchRun run_;
  platform::HttpClient& http_;
  BackgroundJobs* jobs_;
  ScriptRunner runScript_;
  std::string callbackId_;
  std::string progressId_;
};

void downloadBatch(CommandContext& c, platform::HttpClient& http, BackgroundJobs* jobs, const ScriptRunner& runScript) {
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
  // A malformed list throws here, so the frame answers with its failure.
  platform::BatchRun run(*downloads, options);
  std::make_shared<BatchDownload>(std::move(run), http, jobs, runScript, c.callbackId(), progressId)->advance();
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
  BackgroundJobs* jobs = env.jobs;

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

  dispatcher.onCommand("web.files.downloadFromUrl", [runScript, &http, jobs](const PageMessage& m) {
    runCommand(
        m, runScript, failWithObject(), [&](CommandContext& c) { downloadFromUrl(c, http, jobs, runScript); },
        CallbackRead::Typed);
  });

  dispatcher.onCommand("web.files.fetchToBase64", [runScript, &http, jobs](const PageMessage& m) {
    runCommand(
        m, runScript, failWith("null"), [&](CommandContext& c) { fetchToBase64(c, http, jobs, runScript); },
        CallbackRead::Typed);
  });

  dispatcher.onCommand("web.files.downloadBatch", [runScript, &http, jobs](const PageMessage& m) {
    runCommand(
        m, runScript,
        [](std::string_view message) { return "[" + reply::failure(message) + "]"; },
        [&](CommandContext& c) { downloadBatch(c, http, jobs, runScript); }, CallbackRead::Typed);
  });
}

} // namespace brn::bridge
