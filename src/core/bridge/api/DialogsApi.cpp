// The page API's table of web.dialogs: the desktop's file and folder dialogs.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

namespace brn::bridge::pageapi::table {

Section makeDialogsSection() {
  Section s{"Dialog API Functions", {}};
  // Lets the page call a dialog with no argument. Without this line, reading options.title of
  // undefined would throw and the promise would reject.
  const Lines optional = {"options = options || {};"};
  // Defaults are script expressions, not plain texts, so a text default carries its own single
  // quotes.
  const std::string filter = "'All Files|*.*'";
  const std::string filterDoc = "Filters: descriptions and patterns separated by `|`, several patterns of one "
                                "filter by `;`, for example `Text|*.txt;*.md|All Files|*.*`.";

  // overwritePrompt uses ifDefined because its default is true: with ||, a page passing false
  // would have true sent instead.
  Entry save = command("dialogs", "saveFile", Args::OptionalOptions,
                       {opt("title", "'Save File'", "string", "The dialog's title."),
                        opt("fileName", kEmpty, "string", "The name proposed."),
                        opt("fileTypes", filter, "string", filterDoc),
                        ifDefined("overwritePrompt", "true", "boolean",
                                  "Ask before an existing file is chosen.")},
                       "string", "Shows the save dialog.",
                       "the chosen path; `\"\"` when the dialog is cancelled.");
  save.prologue = optional;
  s.entries.push_back(save);

  // The callback reads multiSelect from the message, where flag has made it a real true or false.
  // A list may arrive as JSON text or as an array, and an empty reply counts as no choice. The
  // catch is needed because the callback runs after the promise's executor has returned: an
  // exception thrown there would not reject the promise, which would stay pending.
  Entry open = command("dialogs", "openFile", Args::OptionalOptions,
                       {opt("title", "'Open File'", "string", "The dialog's title."),
                        opt("fileName", kEmpty, "string", "The name proposed."),
                        opt("fileTypes", filter, "string", filterDoc),
                        flag("multiSelect", "Let the user choose several files; the promise then resolves to "
                                            "an array.")},
                       "string | string[]", "Shows the open dialog.",
                       "the chosen path (`\"\"` when cancelled); with `multiSelect`, an array of paths (`[]` when "
                       "cancelled).",
                       {"result",
                        {"if (message.multiSelect) {", "  if (!result) {", "    resolve([]);", "    return;", "  }",
                         "  try {", "    resolve(typeof result === 'string' ? JSON.parse(result) : result);",
                         "  } catch (e) {", "    reject(e);", "  }", "} else {", "  resolve(result);", "}"}});
  open.prologue = optional;
  // The literal type of multiSelect lets TypeScript pick the result type. Only the second form may
  // be called without options, as several files need an explicit true.
  open.overloads = {"openFile(options: OpenFileOptions & { multiSelect: true }): Promise<string[]>;",
                    "openFile(options?: OpenFileOptions & { multiSelect?: false }): Promise<string>;"};
  s.entries.push_back(open);

  // Sends nothing but the title, and the reply is resolved as it comes.
  Entry folder = command("dialogs", "selectFolder", Args::OptionalOptions,
                         {opt("title", "'Select Folder'", "string", "The dialog's title.")}, "string",
                         "Shows the folder dialog.", "the chosen folder; `\"\"` when the dialog is cancelled.");
  folder.prologue = optional;
  s.entries.push_back(folder);
  return s;
}

} // namespace brn::bridge::pageapi::table
