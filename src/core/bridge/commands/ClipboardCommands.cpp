/*
 * Moves text between the page and the system clipboard, one handler for each direction. Both run
 * their body through runCommand and check the text's size before it goes any further, so an
 * oversized text is neither written to the clipboard nor sent to the page. They share the
 * clipboard by reference, so it must outlive the handlers.
 */
#include "bridge/commands/ClipboardCommands.h"

#include "bridge/Replies.h"

#include <stdexcept>
#include <string>

namespace brn::bridge {

namespace {

// "<what> (N bytes, limit M)" when the text passes the limit.
void checkSize(const std::string& text, std::uint64_t limit, const char* what) {
  // Counts bytes, not characters, and a text of exactly `limit` bytes passes: with limit 10, 11
  // bytes throw.
  if (text.size() > limit)
    throw std::runtime_error(std::string(what) + " (" + std::to_string(text.size()) + " bytes, limit " +
                             std::to_string(limit) + ")");
}

} // namespace

void registerClipboardCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::ClipboardService& clipboard,
                               std::uint64_t maxTextBytes) {
  const ScriptRunner runScript = env.runScript;
  dispatcher.onCommand("web.clipboard.writeText", [runScript, &clipboard, maxTextBytes](const PageMessage& m) {
    runCommand(
        m, runScript, failWith("false"),
        [&](CommandContext& c) {
          const std::string text = typedText(m, "text");
          checkSize(text, maxTextBytes, "Text is too large for the clipboard");
          clipboard.writeText(text);
          c.reply("true, null");
        },
        CallbackRead::Typed);
  });
  dispatcher.onCommand("web.clipboard.readText", [runScript, &clipboard, maxTextBytes](const PageMessage& m) {
    runCommand(
        m, runScript, failWith("null"),
        // Line breaks reach the page as LF alone, whatever the source wrote.
        [&](CommandContext& c) {
          const std::string text = clipboard.readText();
          // Measured before the line breaks are folded, so a CR LF pair counts as two bytes.
          checkSize(text, maxTextBytes, "Clipboard text is too large to read into the page");
          c.replyGuarded(reply::textFoldingBreaks(text));
        },
        CallbackRead::Typed);
  });
}

} // namespace brn::bridge
