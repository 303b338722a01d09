#include "bridge/commands/ClipboardCommands.h"

#include "bridge/Replies.h"

namespace brn::bridge {

void registerClipboardCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::ClipboardService& clipboard) {
  const ScriptRunner runScript = env.runScript;
  dispatcher.onCommand("web.clipboard.writeText", [runScript, &clipboard](const PageMessage& m) {
    runCommand(
        m, runScript, failWith("false"),
        [&](CommandContext& c) {
          clipboard.writeText(typedText(m, "text"));
          c.reply("true, null");
        },
        CallbackRead::Typed);
  });
  dispatcher.onCommand("web.clipboard.readText", [runScript, &clipboard](const PageMessage& m) {
    runCommand(
        m, runScript, failWith("null"),
        // Line breaks reach the page as LF alone, whatever the source wrote.
        [&](CommandContext& c) { c.replyGuarded(reply::textFoldingBreaks(clipboard.readText())); },
        CallbackRead::Typed);
  });
}

} // namespace brn::bridge
