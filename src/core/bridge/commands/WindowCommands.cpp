#include "bridge/commands/WindowCommands.h"

#include "bridge/Replies.h"
#include "bridge/ScriptEscape.h"
#include "platform/FullScreen.h"

#include <string>

namespace brn::bridge {

namespace {

using platform::WindowControl;

// The failure form of every command that answers true or false.
const FailureArgs kFalse = failAs("false");

void onWindow(Dispatcher& d, const ScriptRunner& run, const char* type, FailureArgs failure, CommandBody body) {
  d.onCommand(type, [run, failure = std::move(failure), body = std::move(body)](const PageMessage& m) {
    runCommand(m, run, failure, body, CallbackRead::Typed);
  });
}

void onApp(Dispatcher& d, const ScriptRunner& run, const char* type, FailureArgs failure, CommandBody body) {
  d.onCommand(type, [run, failure = std::move(failure), body = std::move(body)](const PageMessage& m) {
    runCommand(m, run, failure, body, CallbackRead::Text);
  });
}

// The arguments joined with "|", each escaped for the quoted reply. The page
// splits the text at "|" again, so an argument holding one arrives split.
std::string joinedArguments(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += '|';
    joined += EscapeForScript(args[i]);
  }
  return joined;
}

} // namespace

void registerWindowCommands(Dispatcher& d, const CommandEnv& env, WindowControl& w,
                            platform::TWindowStateRecord& record) {
  const ScriptRunner run = env.runScript;
  const std::string ok = reply::boolean(true);

  // ---- the window
  onWindow(d, run, "web.window.getTitle", failAs("\"\""), [&w](CommandContext& c) { c.reply(reply::text(w.title())); });
  onWindow(d, run, "web.window.setTitle", kFalse, [&w, ok](CommandContext& c) {
    w.setTitle(typedText(c.message(), "title"));
    c.reply(ok);
  });
  onWindow(d, run, "web.window.getSize", failAs("null"), [&w](CommandContext& c) {
    const platform::WindowBounds b = w.bounds();
    c.reply("{\"top\": " + std::to_string(b.top) + ", \"left\": " + std::to_string(b.left) +
            ", \"width\": " + std::to_string(b.width) + ", \"height\": " + std::to_string(b.height) + "}");
  });
  onWindow(d, run, "web.window.setSize", kFalse, [&w, ok](CommandContext& c) {
    // Every member is read before anything moves, so one of the wrong type
    // leaves the window as it was.
    platform::WindowBounds b = w.bounds();
    b.top = typedInt(c.message(), "top", b.top);
    b.left = typedInt(c.message(), "left", b.left);
    b.width = typedInt(c.message(), "width", b.width);
    b.height = typedInt(c.message(), "height", b.height);
    w.setBounds(b);
    c.reply(ok);
  });
  onWindow(d, run, "web.window.getState", failAs("\"normal\""), [&w](CommandContext& c) {
    c.reply(reply::text(platform::windowStateWord(w.state())));
  });
  onWindow(d, run, "web.window.setState", kFalse, [&w, ok](CommandContext& c) {
    if (auto state = platform::windowStateFromWord(typedText(c.message(), "state"))) w.setState(*state);
    c.reply(ok);
  });
  onWindow(d, run, "web.window.getBorder", failAs("\"sizeable\""), [&w](CommandContext& c) {
    c.reply(reply::text(platform::borderStyleWord(w.border())));
  });
  onWindow(d, run, "web.window.setBorder", kFalse, [&w, ok](CommandContext& c) {
    if (auto border = platform::borderStyleFromWord(typedText(c.message(), "border"))) w.setBorder(*border);
    c.reply(ok);
  });
  onWindow(d, run, "web.window.getRoundedCorners", failAs("\"default\""), [&w](CommandContext& c) {
    c.reply(reply::text(platform::cornerPreferenceWord(w.corners())));
  });
  onWindow(d, run, "web.window.setRoundedCorners", kFalse, [&w, ok](CommandContext& c) {
    if (auto corners = platform::cornerPreferenceFromWord(typedText(c.message(), "corners"))) w.setCorners(*corners);
    c.reply(ok);
  });

  // ---- the application
  onApp(d, run, "web.app.showAbout", kFalse, [&w, ok](CommandContext& c) {
    w.showAbout();
    c.reply(ok);
  });
  onApp(d, run, "web.app.windowMaximize", kFalse, [&w, ok](CommandContext& c) {
    w.setState(platform::WindowState::Maximized);
    c.reply(ok);
  });
  onApp(d, run, "web.app.windowMinimize", kFalse, [&w, ok](CommandContext& c) {
    w.minimizeApplication();
    c.reply(ok);
  });
  onApp(d, run, "web.app.windowRestore", kFalse, [&w, ok](CommandContext& c) {
    w.setState(platform::WindowState::Normal);
    c.reply(ok);
  });
  onApp(d, run, "web.app.enterFullScreen", kFalse, [&w, &record, ok](CommandContext& c) {
    platform::EnterFullScreen(w, record);
    c.reply(ok);
  });
  onApp(d, run, "web.app.exitFullScreen", kFalse, [&w, &record, ok](CommandContext& c) {
    platform::ExitFullScreen(w, record);
    c.reply(ok);
  });
  onApp(d, run, "web.app.isFullScreen", kFalse, [&w](CommandContext& c) {
    c.reply(reply::boolean(platform::IsFullScreen(w)));
  });
  onApp(d, run, "web.app.getCmdArgs", failAs("\"\""), [&w](CommandContext& c) {
    c.reply("\"" + joinedArguments(w.commandLine()) + "\"");
  });
}

} // namespace brn::bridge
