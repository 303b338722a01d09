// The page API's table of web.app and web.browser, with the close query hook and its message listener.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

#include <tuple>
#include <utility>

namespace brn::bridge::pageapi::table {

// Entries are pushed in the order in which the script defines them. Functions that differ only in
// name and wording are made in loops, the others one by one.
Section makeAppSection() {
  Section s{"App Control API Functions", {}};
  Entry close = noArgs("app", "close", "boolean",
                       "Closes the application at once, without running the page's `beforeunload`.",
                       "`true`, at once, without waiting for the host (the page may be gone before a reply could come).");
  // noArgs builds an ordinary command; the changed shape makes the writer print a function that
  // posts a bare string and resolves at once. The entry's settle lines are then not printed.
  close.shape = Shape::CloseApp;
  s.entries.push_back(close);
  // The host's reply is one text joined with "|". "prog|a|b" becomes ["prog", "a", "b"], and an
  // empty or null reply becomes [] instead of the [""] that splitting an empty text would give.
  s.entries.push_back(noArgs("app", "getCmdArgs", "string[]", "Asks for the command line's arguments.",
                             "the program's path, then each argument (an argument holding `|` arrives split at it).",
                             {"result", {"resolve(result ? String(result).split('|') : []);"}}));
  // Each pair is a function name and its description. The resolve text is chosen by name inside
  // the call: isFullScreen and showAbout have their own, and the other functions share the last
  // one. A function added here gets that shared text unless the choice is extended.
  for (const auto& [fn, doc] : std::vector<std::pair<std::string, std::string>>{
           {"showAbout", "Shows the About box and waits until it is closed (the global `showAbout()` shows it "
                         "too)."},
           {"windowMaximize", "Maximizes the window."},
           {"windowMinimize", "Minimizes the application (to the tray when the user chose so)."},
           {"windowRestore", "Restores the window."},
           {"enterFullScreen", "Shows the window full screen: no frame, maximized over the whole screen, the "
                               "desktop's panels included (the window manager's full-screen state). The window's "
                               "look before is kept for `exitFullScreen`, each call overwriting it."},
           {"exitFullScreen", "Puts back what `enterFullScreen` kept; without it, a sizeable normal window."},
           {"isFullScreen", "Asks whether the window is full screen: borderless and maximized, however it got "
                            "there."}})
    s.entries.push_back(noArgs("app", fn, "boolean", doc,
                               fn == "isFullScreen" ? "`true` or `false`."
                               : fn == "showAbout" ? "`true` once the box is closed; `false` when it cannot be shown."
                                                   : "`true`; `false` when the window could not be changed."));

  const std::string started = "`true` once started; `false` when the browser is not there.";
  // The parameter name and the expression have to agree: the first becomes "function(url)", the
  // second the member "url: url". An expression naming something undeclared would throw while the
  // message is built and reject the promise.
  s.entries.push_back(positional("browser", "navigate", {{"url", "string", false, "A whole address."}},
                                 {expression("url", "url")}, "boolean", "Opens an address.",
                                 "`true`, whether or not the browser takes the address; `false` without "
                                 "`url`."));
  // These five share the resolve text in started.
  for (const auto& [fn, doc] : std::vector<std::pair<std::string, std::string>>{
           {"back", "Goes back."},
           {"forward", "Goes forward."},
           {"reload", "Reloads the page."},
           {"reloadNoCache", "Reloads the page, bypassing the cache."},
           {"stop", "Stops loading."}})
    s.entries.push_back(noArgs("browser", fn, "boolean", doc, started));
  // Kept out of the loop above because its false has a different meaning.
  s.entries.push_back(noArgs("browser", "home", "boolean",
                             "Opens the start address (after a style restart, the one the program was restarted "
                             "with).",
                             "`true` once started; `false` when the browser does not take it."));
  // The tuple's third part is the resolve text, as each of these answers with a different value.
  // Only getUserAgent can resolve to null, so the result type is picked by its name.
  for (const auto& [fn, doc, resolves] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"getCurrentUrl", "Asks for the page's address.", "the address (packaged pages as `file:///...`)."},
           {"getPageTitle", "Asks for the page's title.", "the title."},
           {"getUserAgent", "Asks for the user agent.",
            "the user agent; `\"\"` before the browser is there, `null` when it cannot be read."}})
    s.entries.push_back(noArgs("browser", fn, fn == "getUserAgent" ? "string | null" : "string", doc, resolves));
  s.entries.push_back(noArgs("browser", "canGoBack", "boolean", "Asks whether there is a page to go back to.",
                             "`true` or `false`."));
  s.entries.push_back(noArgs("browser", "canGoForward", "boolean", "Asks whether there is a page to go forward to.",
                             "`true` or `false`."));
  // The value is posted as the page gave it. An undefined argument vanishes from the message,
  // because JSON.stringify leaves out undefined members.
  s.entries.push_back(positional("browser", "setUserAgent", {{"userAgent", "string", false, "The user agent."}},
                                 {expression("userAgent", "userAgent")}, "boolean",
                                 "Sets the user agent of the requests that follow (pop-up windows included).",
                                 "`true`; `false` without `userAgent`."));
  // The result is text and not a number, because its decimal sign follows the user's format; under
  // a decimal comma, Number("1,25") in the page would give NaN.
  s.entries.push_back(noArgs("browser", "getZoom", "string | null", "Asks for the zoom factor.",
                             "the factor as text in the user's number format, `\"1\"` for 100%, `\"1,25\"` under a "
                             "decimal comma; `\"0\"` before the browser is there, `null` when it cannot be read."));
  // The argument is passed on unconverted, so JSON keeps its kind: 1.5 is posted as a number and
  // '1,5' as a text.
  s.entries.push_back(positional("browser", "setZoom",
                                 {{"zoomFactor", "number | string", false,
                                   "The zoom factor, `1` for 100%, from 0.25 to 5. Read in the user's number "
                                   "format: under a decimal comma pass the text `'1,5'`."}},
                                 {expression("zoomFactor", "zoomFactor")}, "boolean", "Sets the zoom factor.",
                                 "`true`; `false` when it is missing, not a number in the user's format or out "
                                 "of range."));

  // Prints "window.web.events.onCloseQuery = null;". The listener below looks the hook up when a
  // message arrives, so a function assigned later still counts.
  s.entries.push_back(hook("onCloseQuery", "(() => void) | null",
                           "Called when a close query reaches the page: the message event "
                           "`web.events.closeQuery`, or the bare message `web.events.triggerCloseQuery` the page "
                           "posts. Without a function, the first closes the application and the second does "
                           "nothing."));
  // A ScriptOnly entry needs just its shape and its lines, which the writer copies unchanged. The
  // outer test skips the listener where the WebView2 object is absent. The strict comparison lets
  // other messages, including object ones, pass without effect. The fallback calls web.app.close,
  // which this section has defined further up.
  Entry listener;
  listener.shape = Shape::ScriptOnly;
  listener.script = {"if (window.chrome && window.chrome.webview) {",
                     "  window.chrome.webview.addEventListener('message', function(event) {",
                     "    if (event.data === 'web.events.closeQuery') {",
                     "      if (typeof window.web.events.onCloseQuery === 'function') {",
                     "        window.web.events.onCloseQuery();",
                     "      } else {",
                     "        window.web.app.close();",
                     "      }",
                     "    }",
                     "  });",
                     "}"};
  s.entries.push_back(listener);
  return s;
}

} // namespace brn::bridge::pageapi::table
