/*
 * Answers the page's questions about window styles and switches between them through the
 * StyleService. Both switching commands apply the style first, then reply, and restart last,
 * because the restart ends this instance. A switch that fails replies with an empty text or false
 * and leaves the program running.
 */
#include "bridge/commands/StyleCommands.h"

#include "bridge/Replies.h"
#include "platform/FileOps.h"

#include <cctype>

namespace brn::bridge {

std::vector<std::string> styleRestartArguments(bool fromFile, const std::string& style, const std::string& address) {
  return {fromFile ? "--STYLE-FILE" : "--STYLE", style, "--URL", address};
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 0x7F can be. "dark" becomes "DARK".
std::string styleResourceName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void registerStyleCommands(Dispatcher& d, const CommandEnv& env, StyleService& styles) {
  d.onCommand("web.styles.getStyle", [env, &styles](const PageMessage& m) {
    runCommand(m, env.runScript, failAs("\"\""),
               [&](CommandContext& c) { c.reply(reply::text(styles.activeStyle())); });
  });

  d.onCommand("web.styles.listStyles", [env, &styles](const PageMessage& m) {
    runCommand(m, env.runScript, failAs("[]"), [&](CommandContext& c) {
      std::string list = "[";
      for (const auto& name : styles.builtInStyles()) {
        // More than the opening bracket means a name is already there, so the comma goes only
        // between names; without styles the result is "[]".
        if (list.size() > 1) list += ",";
        list += reply::text(name);
      }
      c.reply(list + "]");
    });
  });

  d.onCommand("web.styles.setStyle", [env, &styles](const PageMessage& m) {
    // A message without the style's name gets no reply at all.
    const auto given = readText(m, "styleName");
    if (!given) return;
    runCommand(m, env.runScript, failAs("\"\""), [&](CommandContext& c) {
      const std::string name = styleResourceName(*given);
      // An empty name is turned down here and never reaches the service.
      const bool applied = !name.empty() && styles.applyBuiltIn(name);
      const std::string address = styles.currentAddress();
      if (!applied) return c.reply("\"\"");
      // The page gets the name back in its own spelling; the capitals are used for the lookup and
      // the restart.
      c.reply(reply::text(*given));
      styles.restart(styleRestartArguments(false, name, address));
    });
  });

  d.onCommand("web.styles.loadStyleFromFile", [env, &styles](const PageMessage& m) {
    const auto path = readText(m, "filePath");
    if (!path) return;
    runCommand(m, env.runScript, failAs("false"), [&](CommandContext& c) {
      // Tested from left to right, so the service is only given a path that is not empty and
      // exists.
      if (path->empty() || !platform::fileExists(*path) || !styles.applyFile(*path)) return c.reply("false");
      const std::string address = styles.currentAddress();
      c.reply("true");
      styles.restart(styleRestartArguments(true, *path, address));
    });
  });
}

} // namespace brn::bridge
