/*
 * Answers the page's `web.browser` messages by calling the browser control. Each command is
 * registered through `on`, which ties a message type to a body, the reply for failure and, where
 * needed, a member the message must have. When a message comes, `runCommand` runs the body, which
 * acts on the control and replies through its context. The handlers keep a reference to the
 * control, so it has to live as long as the dispatcher can call them.
 */
#include "bridge/commands/BrowserCommands.h"

#include "bridge/Replies.h"
#include "platform/ZoomText.h"

#include <stdexcept>
#include <string>

namespace brn::bridge {

namespace {

using platform::BrowserControl;

// `member`, when given, must be present: a message without it gets the
// failure reply, so the page's promise still settles.
void on(Dispatcher& d, const ScriptRunner& run, const char* type, std::string failure, CommandBody body,
        const char* member = nullptr) {
  // The check is made part of the body, so it runs inside `runCommand` and its failure is handled
  // like one of the body. `member` is kept as a bare pointer and read at each message, so pass a
  // string literal.
  CommandBody checked = member ? CommandBody([body, member](CommandContext& c) {
    requiredTextParam(c.message(), member);
    body(c);
  })
                               : std::move(body);
  // The failure reply is built once at registration, and the handler holds its own copies of all
  // it uses, as `on` has long returned when a message arrives.
  d.onCommand(type, [run, failure = failAs(std::move(failure)), checked = std::move(checked)](const PageMessage& m) {
    runCommand(m, run, failure, checked, CallbackRead::Text);
  });
}

// A command that starts browser work and answers true once started.
CommandBody started(void (BrowserControl::*action)(), BrowserControl& b) {
  // The pointer to the method is copied, but the control is held by reference. The answer `true`
  // says the action was called, not that a page was loaded.
  return [action, &b](CommandContext& c) {
    (b.*action)();
    c.reply(reply::boolean(true));
  };
}

} // namespace

void registerBrowserCommands(Dispatcher& d, const CommandEnv& env, BrowserControl& b) {
  const ScriptRunner run = env.runScript;

  on(d, run, "web.browser.navigate", "false", [&b](CommandContext& c) {
    // Whether the browser takes the address is not looked at.
    b.navigate(c.text("url"));
    c.reply(reply::boolean(true));
  }, "url");
  // Unlike `navigate`, this replies with the browser's own answer, so `false` can also mean that
  // the start address was not taken.
  on(d, run, "web.browser.home", "false",
     [&b](CommandContext& c) { c.reply(reply::boolean(b.navigate(b.startAddress()))); });
  on(d, run, "web.browser.back", "false", started(&BrowserControl::goBack, b));
  on(d, run, "web.browser.forward", "false", started(&BrowserControl::goForward, b));
  on(d, run, "web.browser.reload", "false", started(&BrowserControl::reload, b));
  on(d, run, "web.browser.reloadNoCache", "false", started(&BrowserControl::reloadIgnoringCache, b));
  on(d, run, "web.browser.stop", "false", started(&BrowserControl::stop, b));

  // The failure text is script source: the escaped quotes make it an empty string for the page.
  on(d, run, "web.browser.getCurrentUrl", "\"\"",
     [&b](CommandContext& c) { c.reply(reply::text(b.currentAddress())); });
  on(d, run, "web.browser.getPageTitle", "\"\"",
     [&b](CommandContext& c) { c.reply(reply::text(b.documentTitle())); });
  on(d, run, "web.browser.canGoBack", "false",
     [&b](CommandContext& c) { c.reply(reply::boolean(b.canGoBack())); });
  on(d, run, "web.browser.canGoForward", "false",
     [&b](CommandContext& c) { c.reply(reply::boolean(b.canGoForward())); });

  on(d, run, "web.browser.getUserAgent", "null", [&b](CommandContext& c) { c.reply(reply::text(b.userAgent())); });
  on(d, run, "web.browser.setUserAgent", "false", [&b](CommandContext& c) {
    b.setUserAgent(c.text("userAgent"));
    c.reply(reply::boolean(true));
  }, "userAgent");

  on(d, run, "web.browser.getZoom", "null", [&b](CommandContext& c) {
    c.reply(reply::text(platform::formatZoomFactor(b.zoomFactor(), b.decimalSeparator())));
  });
  // The text is parsed before anything is changed. If it is no number, the exception skips both
  // the zoom change and the `true` reply, and the page gets `false` with the old zoom kept. The
  // same decimal separator is used as in `getZoom`, so a text read there can be sent back.
  on(d, run, "web.browser.setZoom", "false", [&b](CommandContext& c) {
    const auto factor = platform::parseZoomFactor(c.text("zoomFactor"), b.decimalSeparator());
    if (!factor) throw std::invalid_argument("not a number in the user's format");
    b.setZoomFactor(*factor);
    c.reply(reply::boolean(true));
  }, "zoomFactor");
}

} // namespace brn::bridge
