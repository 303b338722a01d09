/*
 * Shows the system's file and folder dialogs for the page and sends the choice back as a script
 * literal. Each handler reads its options from the message, opens the dialog through the shared
 * `dialogs` reference, which must outlive the handlers, and replies with the escaped path. A
 * cancel and an error give the same reply, so the page cannot tell them apart.
 */
#include "bridge/commands/DialogCommands.h"

#include "bridge/Replies.h"
#include "platform/FileFilters.h"

namespace brn::bridge {

namespace {

constexpr std::string_view kCancelled = "\"\"";
// The same text that dialogPathsArgument builds for an empty list, so the page can parse the reply
// either way.
constexpr std::string_view kCancelledMultiple = "'[]'";

platform::FileDialogRequest fileRequest(const PageMessage& m, std::string_view defaultTitle) {
  platform::FileDialogRequest r;
  r.title = typedText(m, "title", defaultTitle);
  r.fileName = typedText(m, "fileName");
  r.filters = platform::parseFileTypes(typedText(m, "fileTypes", platform::kDefaultFileTypes));
  return r;
}

// Any error while reading the message or showing the dialog is answered
// like a cancel; nothing else is reported.
FailureArgs cancelWith(std::string_view args) {
  return [a = std::string(args)](std::string_view) { return a; };
}

} // namespace

std::string dialogPathArgument(const std::string& path) {
  // Also escapes line breaks, which file names may hold here.
  return reply::text(path);
}

std::string dialogPathsArgument(const std::vector<std::string>& paths) {
  // Invalid UTF-8, which a file name may hold, becomes a replacement character; the default
  // handler would throw.
  const std::string array = nlohmann::ordered_json(paths).dump(-1, ' ', false,
                                                               nlohmann::ordered_json::error_handler_t::replace);
  std::string out = "'";
  out.reserve(array.size() + array.size() / 4 + 2);
  for (char ch : array) {
    // The script literal takes away one level of escaping, so JSON's own backslashes are doubled:
    // it's leaves as '["it\'s"]', and a\b, already a\\b in the JSON, as a\\\\b.
    if (ch == '\\' || ch == '\'') out += '\\';
    out += ch;
  }
  out += '\'';
  return out;
}

void registerDialogCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::DialogService& dialogs) {
  const ScriptRunner runScript = env.runScript;

  dispatcher.onCommand("web.dialogs.openFile", [runScript, &dialogs](const PageMessage& m) {
    // Read ahead of runCommand because the shape of the failure reply has to be chosen before the
    // body runs.
    bool multiSelect = false;
    try {
      multiSelect = typedBool(m, "multiSelect", false);
    } catch (const std::exception&) {
      // Answered as a cancel below, when the body reads it again.
    }
    runCommand(
        m, runScript, cancelWith(multiSelect ? kCancelledMultiple : kCancelled),
        [&](CommandContext& c) {
          // Called only for its exception: without it, a malformed member swallowed above would go
          // on to open a single-file dialog.
          typedBool(m, "multiSelect", false);
          const platform::FileDialogRequest request = fileRequest(m, "Open File");
          if (multiSelect) {
            c.reply(dialogPathsArgument(dialogs.openFiles(request)));
          } else {
            const auto path = dialogs.openFile(request);
            c.reply(path ? dialogPathArgument(*path) : std::string(kCancelled));
          }
        },
        CallbackRead::Typed);
  });

  dispatcher.onCommand("web.dialogs.saveFile", [runScript, &dialogs](const PageMessage& m) {
    runCommand(
        m, runScript, cancelWith(kCancelled),
        [&](CommandContext& c) {
          const platform::FileDialogRequest request = fileRequest(m, "Save File");
          const bool overwritePrompt = typedBool(m, "overwritePrompt", true);
          const auto path = dialogs.saveFile(request, overwritePrompt);
          c.reply(path ? dialogPathArgument(*path) : std::string(kCancelled));
        },
        CallbackRead::Typed);
  });

  dispatcher.onCommand("web.dialogs.selectFolder", [runScript, &dialogs](const PageMessage& m) {
    runCommand(
        m, runScript, cancelWith(kCancelled),
        [&](CommandContext& c) {
          const auto folder = dialogs.selectFolder(typedText(m, "title", "Select Folder"));
          c.reply(folder ? dialogPathArgument(*folder) : std::string(kCancelled));
        },
        CallbackRead::Typed);
  });
}

} // namespace brn::bridge
