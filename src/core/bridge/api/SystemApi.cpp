// The page API's table of web.shell, web.clipboard and web.system, which the script creates in one section.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

namespace brn::bridge::pageapi::table {

// One section holds entries of three namespaces, each naming its own in the first argument, and
// ends with the hook that belongs to `notification`.
Section makeSystemSection() {
  Section s{"System API Functions", {}};
  // `windowBehavior` has to use `ifDefined`, because 0 is a meaningful choice: with `||` a passed
  // 0 would become 3, and the terminal would wait three seconds where it should close at once.
  // `-1` is truthy and would pass either way. A result of `null` means the command did not start,
  // which differs from an empty string, the output of a command that printed nothing.
  s.entries.push_back(command(
      "shell", "command", Args::Options,
      {required(opt("command", kEmpty, "string", "The command line, run by `/bin/sh -c`.")),
       opt("workingDir", kEmpty, "string", "The folder it runs in."),
       ifDefined("showWindow", "false", "boolean", "Run it in a terminal window instead, without waiting."),
       ifDefined("windowBehavior", "3", "number",
                 "With `showWindow`: `0` closes the terminal when the command ends, `-1` waits for Enter, "
                 "`n > 0` waits n seconds.")},
      "string | null", "Runs a command hidden and collects its output; the host's time and output limits apply.",
      "standard output and error together; `null` when the command cannot be started."));
  // `true` tells that something was started, not that it ended well; use `command` when the output
  // is needed.
  s.entries.push_back(command(
      "shell", "execute", Args::Options,
      {required(opt("filePath", kEmpty, "string",
                    "A document or address (opened with its usual program) or a program to start.")),
       opt("arguments", kEmpty, "string", "The program's arguments."),
       opt("workingDir", kEmpty, "string", "Sent with the message; this host does not use it.")},
      "boolean", "Opens a document or address, or starts a program.",
      "`true` once started; `false` when nothing could be started."));
  s.entries.push_back(command("shell", "showInExplorer", Args::Options,
                              {required(opt("filePath", kEmpty, "string", "The file or folder."))}, "boolean",
                              "Shows a file or folder in the file manager.", "`true`; `false` when it failed."));

  // The inner parentheses keep the `|| ''` fallback on the object form: `writeText('a')` sends
  // `'a'`, and `writeText({})` sends `''`.
  Entry write = command("clipboard", "writeText", Args::TextOrOptions,
                        {expression("text", "typeof options === 'string' ? options : (options.text || '')", "text",
                                    "string", "The text.")},
                        "boolean", "Puts text on the clipboard; the text alone may be passed instead of the options.",
                        "`true`; rejects with the reason.", valueOrError("success"));
  // Overrides the derived name, which would be `WriteTextOptions`.
  write.optionsType = "ClipboardWriteOptions";
  s.entries.push_back(write);
  // An empty text resolves like any other, since a truthy error text is what rejects.
  s.entries.push_back(noArgs("clipboard", "readText", "string", "Reads the clipboard's text.",
                             "the text, line breaks as `\\n`; rejects with the reason.", valueOrError()));
  // The page passes `message`, but the member sent is `body`. Missing `name` or `title` go out as
  // `''`, and the call then resolves to `false`; a missing `message` is allowed. The `name` is
  // what the click hook at the end of this section receives, so notifications that share one
  // cannot be told apart there.
  s.entries.push_back(command("system", "notification", Args::Options,
                              {required(opt("name", kEmpty, "string",
                                            "Names the notification to `web.events.onNotificationClick`.")),
                               required(opt("title", kEmpty, "string", "The title.")),
                               renamed("body", "message", kEmpty, "string", "The text.")},
                              "boolean",
                              "Shows a desktop notification: through the desktop's notification service "
                              "(org.freedesktop.Notifications) when one runs, with the program's name and icon and "
                              "normal urgency, shown as long as the desktop's settings say; otherwise as a balloon "
                              "of a tray icon of its own for a few seconds.",
                              "`true` once shown; `false` without `name` or `title`."));
  // This reply has one argument and no error text, so the script lines are written out: a falsy
  // result rejects with a fixed message.
  s.entries.push_back(noArgs("system", "getSysInfo", "SystemInfo", "Describes the computer.",
                             "the description; rejects when it cannot be read.",
                             {"result",
                              {"if (result) {", "  resolve(result);", "} else {",
                               "  reject(new Error('Failed to retrieve system information'));", "}"}}));
  // The type includes `null` so that a page can take its handler off again.
  s.entries.push_back(hook("onNotificationClick", "((name: string) => void) | null",
                           "Called with the notification's `name` when the user clicks a notification (its balloon, or the "
                           "notification service's default action); closing one calls nothing."));
  return s;
}

} // namespace brn::bridge::pageapi::table
