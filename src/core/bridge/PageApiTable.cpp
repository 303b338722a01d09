#include "bridge/PageApiTable.h"

#include <cctype>
#include <tuple>
#include <utility>

namespace brn::bridge::pageapi {

namespace {

using From = Field::From;

const std::string kEmpty = "''";
const std::string kRelative = " A relative path is taken below the program's folder.";

// Options read with a default: `key: options.key || def`.
Field opt(std::string key, std::string def, std::string type, std::string doc) {
  Field f;
  f.from = From::OrDefault;
  f.option = key;
  f.key = std::move(key);
  f.value = std::move(def);
  f.type = std::move(type);
  f.doc = std::move(doc);
  return f;
}

// An option sent under another member name: `key: options.option || def`.
Field renamed(std::string key, std::string option, std::string def, std::string type, std::string doc) {
  Field f = opt(std::move(key), std::move(def), std::move(type), std::move(doc));
  f.option = std::move(option);
  return f;
}

// `key: options.key !== undefined ? options.key : def`, so false survives.
Field ifDefined(std::string key, std::string def, std::string type, std::string doc) {
  Field f = opt(std::move(key), std::move(def), std::move(type), std::move(doc));
  f.from = From::IfDefined;
  return f;
}

Field flag(std::string key, std::string doc) {
  Field f = opt(std::move(key), {}, "boolean", std::move(doc));
  f.from = From::Flag;
  return f;
}

// A member computed by an expression; `option` names what the author passes.
Field expression(std::string key, std::string expr, std::string option = {}, std::string type = {},
                 std::string doc = {}) {
  Field f;
  f.from = From::Expression;
  f.key = std::move(key);
  f.value = std::move(expr);
  f.option = std::move(option);
  f.type = std::move(type);
  f.doc = std::move(doc);
  return f;
}

Field notSent(std::string option, std::string type, std::string doc) {
  Field f;
  f.from = From::NotSent;
  f.option = std::move(option);
  f.type = std::move(type);
  f.doc = std::move(doc);
  return f;
}

Field required(Field f) {
  f.required = true;
  return f;
}

// How replies settle.
Settle resolveFirst() { return {"result", {"resolve(result);"}}; }

// The reply is one object with `success` (and `error` on failure).
Settle successObject() {
  return {"result",
          {"if (result && result.success) {", "  resolve(result);", "} else {",
           "  reject(new Error((result && result.error) || 'Unknown error occurred'));", "}"}};
}

// The reply is (value, error text); a truthy error text rejects.
Settle valueOrError(std::string value = "result") {
  return {value + ", error", {"if (error) {", "  reject(new Error(error));", "} else {", "  resolve(" + value + ");", "}"}};
}

// The reply is (success, result); a falsy success rejects with result.
Settle successResult(const std::string& fallback) {
  return {"success, result",
          {"if (success) {", "  resolve(result);", "} else {", "  reject(new Error(result || '" + fallback + "'));",
           "}"}};
}

Entry command(std::string ns, std::string fn, Args args, std::vector<Field> fields, std::string result,
              std::string doc, std::string resolves, Settle settle = resolveFirst()) {
  Entry e;
  e.ns = std::move(ns);
  e.fn = std::move(fn);
  e.args = args;
  e.fields = std::move(fields);
  e.result = std::move(result);
  e.doc = std::move(doc);
  e.resolves = std::move(resolves);
  e.settle = std::move(settle);
  if (args == Args::Options || args == Args::OptionalOptions || args == Args::TextOrOptions) {
    std::string name = e.fn;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    e.optionsType = name + "Options";
  }
  return e;
}

Entry noArgs(std::string ns, std::string fn, std::string result, std::string doc, std::string resolves,
             Settle settle = resolveFirst()) {
  return command(std::move(ns), std::move(fn), Args::None, {}, std::move(result), std::move(doc), std::move(resolves),
                 std::move(settle));
}

Entry positional(std::string ns, std::string fn, std::vector<Param> params, std::vector<Field> fields,
                 std::string result, std::string doc, std::string resolves, Settle settle = resolveFirst()) {
  Entry e = command(std::move(ns), std::move(fn), Args::Positional, std::move(fields), std::move(result),
                    std::move(doc), std::move(resolves), std::move(settle));
  e.params = std::move(params);
  return e;
}

Entry hook(std::string fn, std::string type, std::string doc, bool called = true) {
  Entry e;
  e.shape = Shape::EventHook;
  e.ns = "events";
  e.fn = std::move(fn);
  e.result = std::move(type);
  e.doc = std::move(doc);
  e.answered = called;
  return e;
}

Entry directoryGetter(std::string fn, std::string failure, std::string doc) {
  Entry e = noArgs("directory", std::move(fn), "string", std::move(doc),
                   "the folder's path; rejects when it cannot be found.");
  e.shape = Shape::DirectoryGetter;
  e.failure = std::move(failure);
  return e;
}

std::vector<Section> makeSections() {
  std::vector<Section> out;

  // ------------------------------------------------------------ dialogs
  {
    Section s{"Dialog API Functions", {}};
    const Lines optional = {"options = options || {};"};
    const std::string filter = "'All Files|*.*'";
    const std::string filterDoc = "Filters: descriptions and patterns separated by `|`, several patterns of one "
                                  "filter by `;`, for example `Text|*.txt;*.md|All Files|*.*`.";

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
    open.overloads = {"openFile(options: OpenFileOptions & { multiSelect: true }): Promise<string[]>;",
                      "openFile(options?: OpenFileOptions & { multiSelect?: false }): Promise<string>;"};
    s.entries.push_back(open);

    Entry folder = command("dialogs", "selectFolder", Args::OptionalOptions,
                           {opt("title", "'Select Folder'", "string", "The dialog's title.")}, "string",
                           "Shows the folder dialog.", "the chosen folder; `\"\"` when the dialog is cancelled.");
    folder.prologue = optional;
    s.entries.push_back(folder);
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ files
  {
    Section s{"File API Functions", {}};
    auto path = [](std::string key, std::string doc) {
      return required(opt(std::move(key), kEmpty, "string", std::move(doc) + kRelative));
    };
    const std::string boolOrFalse = "`true` once done; `false` when it failed.";

    s.entries.push_back(command(
        "files", "extractFile", Args::Options,
        {required(opt("sourceFile", kEmpty, "string", "The file's name in the packaged archive, e.g. `data/a.db`.")),
         required(opt("targetFile", kEmpty, "string",
                      "Where to write it; `\\` counts as a folder separator." + kRelative))},
        "SuccessResult", "Writes a file of the packaged application to disk, its folders created.",
        "`{success: true}`; rejects with the reason.", successObject()));
    s.entries.push_back(command("files", "fileExists", Args::Options, {path("filePath", "The file.")}, "boolean",
                                "Tells whether a file exists.",
                                "`true` when it exists; `false` when it does not or the check failed."));
    s.entries.push_back(command(
        "files", "writeTextFile", Args::Options,
        {path("filePath", "The file; its folders are created."), opt("contents", kEmpty, "string", "The text.")},
        "boolean", "Writes text as UTF-8 with a byte-order mark, replacing the file whole.", boolOrFalse));

    Entry read = command("files", "readTextFile", Args::Options, {path("filePath", "The file.")}, "string",
                         "Reads a text file (UTF-8, or UTF-16 with a byte-order mark), up to 256 MiB.",
                         "the text; `\"\"` when the file is missing or cannot be read.");
    read.prologue = {"if (!window.chrome || !window.chrome.webview) {", "  reject(new Error('WebView2 not available'));",
                     "  return;", "}"};
    s.entries.push_back(read);

    s.entries.push_back(command("files", "deleteFile", Args::Options, {path("filePath", "The file.")}, "boolean",
                                "Deletes a file.", "`true` once deleted; `false` when it is missing or stays."));
    s.entries.push_back(command("files", "fileCopy", Args::Options,
                                {path("sourceFile", "The file to copy."),
                                 path("destinationFile", "The copy, replaced when it exists; its folders are created.")},
                                "boolean", "Copies a file.", boolOrFalse));
    s.entries.push_back(command("files", "fileErase", Args::Options, {path("fileName", "The file.")}, "boolean",
                                "Deletes a file, as `deleteFile` does.",
                                "`true` once deleted; `false` when it is missing or stays."));
    s.entries.push_back(command("files", "fileSize", Args::Options, {path("filePath", "The file.")}, "number",
                                "Tells a file's size.", "the size in bytes; `-1` when the file is missing."));
    s.entries.push_back(command("files", "fileRename", Args::Options,
                                {path("oldFileName", "The file."),
                                 path("newFileName", "Its new path, which must not exist yet.")},
                                "boolean", "Renames or moves a file; never replaces one.", boolOrFalse));
    s.entries.push_back(command(
        "files", "download", Args::Options,
        {required(opt("data", kEmpty, "string", "The file's bytes in Base64.")),
         opt("filename", "'download.bin'", "string", "The file's name."),
         opt("path", kEmpty, "string", "The folder; when empty the user chooses one."),
         ifDefined("overwrite", "false", "boolean", "Replace an existing file without asking the user.")},
        "DownloadResult", "Saves data the page holds as a file.",
        "`{success: true, path}`; rejects when cancelled or not written.", successObject()));
    s.entries.push_back(command(
        "files", "downloadFromUrl", Args::Options,
        {required(opt("url", kEmpty, "string", "The address to GET.")),
         required(opt("filePath", kEmpty, "string",
                      "The file, used as given (relative to the working folder); its folders are created.")),
         ifDefined("overwrite", "false", "boolean", "Replace an existing file."),
         opt("timeout", "30000", "number", "Milliseconds before the request is given up."),
         opt("headers", "{}", "Record<string, string>", "Sent with the message; this host does not use them.")},
        "DownloadFromUrlResult",
        "Downloads an address into a file. A failed download leaves no partial file and keeps the file that "
        "was there.",
        "`{success: true, filePath, size, contentType}`; rejects with the reason (`File already exists`, "
        "`HTTP 404: Not Found`, ...).",
        successObject()));

    Entry fetch = command(
        "files", "fetchToBase64", Args::TextOrOptions,
        {expression("url", "(typeof options === 'string' ? options : options.url) || ''", "url", "string",
                    "The address to GET."),
         opt("timeout", "30000", "number", "Milliseconds before the request is given up."),
         opt("headers", "{}", "Record<string, string>", "Sent with the message; this host does not use them.")},
        "string", "Downloads an address into memory, up to 256 MiB; the address alone may be passed instead of the "
                  "options.",
        "the body in Base64; rejects with the reason.", valueOrError());
    fetch.fields[0].required = true;
    s.entries.push_back(fetch);

    s.entries.push_back(command("files", "readFileAsBase64", Args::Options, {path("filePath", "The file.")}, "string",
                                "Reads a file's bytes, up to 256 MiB.", "the bytes in Base64; rejects with the reason.",
                                valueOrError()));
    s.entries.push_back(command("files", "writeFileAsBase64", Args::Options,
                                {path("filePath", "The file; its folders are created."),
                                 required(opt("data", kEmpty, "string", "The bytes in Base64."))},
                                "boolean",
                                "Writes bytes given in Base64, replacing the file whole; bad Base64 leaves the file "
                                "alone.",
                                "`true`; rejects with the reason.", valueOrError("success")));

    Entry batch = command(
        "files", "downloadBatch", Args::Options,
        {expression("progressCallbackId", "progressCallbackId"),
         required(opt("downloads", "[]", "DownloadBatchItem[]", "The files to fetch.")),
         ifDefined("overwrite", "false", "boolean", "Replace existing files."),
         opt("parallel", "3", "number", "Accepted; this host fetches one file at a time."),
         opt("timeout", "30000", "number", "Milliseconds before one request is given up."),
         ifDefined("stopOnError", "false", "boolean", "End the batch at the first failed download."),
         notSent("onProgress", "(completed: number, total: number, current: DownloadBatchProgress) => void",
                 "Called after each file.")},
        "DownloadBatchResult[]", "Downloads several addresses into files, one after another.",
        "one result per file processed; a batch that cannot start resolves to one failed result.",
        {"results", {"delete window[progressCallbackId];", "resolve(results);"}});
    batch.shape = Shape::DownloadBatch;
    s.entries.push_back(batch);
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ directory
  {
    Section s{"Directory API Functions", {}};
    s.entries.push_back(directoryGetter("getUserDesktopDir", "Failed to get desktop directory",
                                        "The user's desktop folder, ending in `/`."));
    s.entries.push_back(directoryGetter("getAppExeDir", "Failed to get application executable directory",
                                        "The program's folder, ending in `/`: where relative paths lead."));
    s.entries.push_back(directoryGetter("getAppDataDir", "Failed to get application data directory",
                                        "The application's own data folder, ending in `/`."));
    s.entries.push_back(directoryGetter("getUserDocumentsDir", "Failed to get user documents directory",
                                        "The user's documents folder, ending in `/`."));
    s.entries.push_back(
        directoryGetter("getTempDir", "Failed to get temporary directory", "The folder for temporary files."));

    const Field dir = required(opt("dirPath", kEmpty, "string", "The folder." + kRelative));
    Entry list = command("directory", "listFiles", Args::Options,
                         {dir, opt("fileMask", "'*.*'", "string",
                                   "Names to list: `*` any characters, `?` one, `[a-z]` sets; letters match "
                                   "regardless of case."),
                          opt("allDirs", "false", "boolean", "Also list the files of every subfolder.")},
                         "string[]", "Lists the files of a folder.",
                         "their full paths; rejects when the folder is missing or cannot be read.",
                         {"result, error",
                          {"if (error) {", "  reject(new Error(error));", "} else {", "  resolve(result || []);",
                           "}"}});
    list.deleteAfterSettle = true;
    s.entries.push_back(list);
    s.entries.push_back(command("directory", "dirExists", Args::Options, {dir}, "boolean",
                                "Tells whether a folder exists.", "`true` when it exists, `false` otherwise."));
    s.entries.push_back(command("directory", "createDir", Args::Options, {dir}, "boolean",
                                "Creates a folder with its parents.",
                                "`true` once created; `false` when it already exists or on failure."));
    s.entries.push_back(command("directory", "deleteDir", Args::Options, {dir}, "boolean",
                                "Deletes an empty folder.", "`true` once deleted; `false` when missing or not empty."));
    s.entries.push_back(command("directory", "deleteDirRecursively", Args::Options, {dir}, "boolean",
                                "Deletes a folder with everything in it.", "`true` once deleted; `false` on failure."));
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ shell, clipboard, system
  {
    Section s{"System API Functions", {}};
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

    Entry write = command("clipboard", "writeText", Args::TextOrOptions,
                          {expression("text", "typeof options === 'string' ? options : (options.text || '')", "text",
                                      "string", "The text.")},
                          "boolean", "Puts text on the clipboard; the text alone may be passed instead of the options.",
                          "`true`; rejects with the reason.", valueOrError("success"));
    write.optionsType = "ClipboardWriteOptions";
    s.entries.push_back(write);
    s.entries.push_back(noArgs("clipboard", "readText", "string", "Reads the clipboard's text.",
                               "the text, line breaks as `\\n`; rejects with the reason.", valueOrError()));
    s.entries.push_back(command("system", "notification", Args::Options,
                                {required(opt("name", kEmpty, "string",
                                              "Names the notification to `web.events.onNotificationClick`.")),
                                 required(opt("title", kEmpty, "string", "The title.")),
                                 renamed("body", "message", kEmpty, "string", "The text.")},
                                "boolean", "Shows a desktop notification.",
                                "`true` once shown; `false` without `name` or `title`."));
    s.entries.push_back(noArgs("system", "getSysInfo", "SystemInfo", "Describes the computer.",
                               "the description; rejects when it cannot be read.",
                               {"result",
                                {"if (result) {", "  resolve(result);", "} else {",
                                 "  reject(new Error('Failed to retrieve system information'));", "}"}}));
    s.entries.push_back(hook("onNotificationClick", "((name: string) => void) | null",
                             "Called with the notification's `name` when the user clicks a notification."));
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ window
  {
    Section s{"Window API Functions", {}};
    const std::string done = "`true`; `false` when the window could not be changed.";
    s.entries.push_back(noArgs("window", "getTitle", "string", "Asks for the window's title.",
                               "the caption; `\"\"` when it cannot be read."));
    s.entries.push_back(command("window", "setTitle", Args::Options, {opt("title", kEmpty, "string", "The title.")},
                                "boolean", "Sets the window's title.", done));
    s.entries.push_back(noArgs("window", "getSize", "WindowBounds | null",
                               "Asks for the window's place and size, frame included.",
                               "`{top, left, width, height}` in screen pixels; `null` when they cannot be read."));
    s.entries.push_back(command(
        "window", "setSize", Args::Options,
        {opt("top", "0", "number", "Top edge."), opt("left", "0", "number", "Left edge."),
         opt("width", "800", "number", "Width, frame included."),
         opt("height", "600", "number", "Height, frame included.")},
        "boolean", "Places and sizes the window. Every member must be a whole number.",
        "`true`; `false` (and the window unchanged) when a member is not a whole number."));
    s.entries.push_back(noArgs("window", "getState", "string", "Asks for the window's state.",
                               "`normal`, `minimized` (also while hidden in the tray) or `maximized`."));
    s.entries.push_back(command("window", "setState", Args::Options,
                                {opt("state", "'normal'", "string",
                                     "`normal`, `minimized` or `maximized`, exactly; another word changes nothing.")},
                                "boolean", "Sets the window's state.", done));
    s.entries.push_back(noArgs("window", "getBorder", "string", "Asks for the window's border.",
                               "`none`, `single`, `sizeable`, `dialog`, `toolwindow` or `sizetoolwindow`."));
    s.entries.push_back(command("window", "setBorder", Args::Options,
                                {opt("border", "'sizeable'", "string",
                                     "`none` (no caption, no frame), `single` (fixed frame), `sizeable`, `dialog`, "
                                     "`toolwindow` or `sizetoolwindow`, exactly; another word changes nothing.")},
                                "boolean", "Sets the window's border.", done));
    s.entries.push_back(noArgs("window", "getRoundedCorners", "string", "Asks for the window's corner preference.",
                               "`default`, `off`, `on` or `small`, as last set."));
    s.entries.push_back(command("window", "setRoundedCorners", Args::Options,
                                {opt("corners", "'off'", "string",
                                     "`default`, `off`, `on` or `small`, exactly; another word changes nothing.")},
                                "boolean",
                                "Sets the window's corner preference. It is kept and reported; this system draws no "
                                "rounded corners.",
                                done));
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ variables
  {
    Section s{"Variable API Functions", {}};
    const Param name{"name", "string", false, "The variable's name."};
    const Param file{"fileName", "string", false, "The file." + kRelative};
    s.entries.push_back(positional(
        "variables", "setVar", {name, {"value", "string", false, "The value."}},
        {expression("varName", "name || ''"), expression("varValue", "value || ''")}, "boolean",
        "Sets a variable. Variables are texts the page keeps while the program runs.",
        "`true`; rejects without a name.",
        {"success, result",
         {"if (success) {", "  resolve(result || true);", "} else {",
          "  reject(new Error(result || 'Failed to set variable'));", "}"}}));
    s.entries.push_back(positional("variables", "getVar", {name}, {expression("varName", "name || ''")},
                                   "string | null", "Reads a variable.", "its value; `null` when it is not set."));
    s.entries.push_back(positional("variables", "getAllVars", {}, {}, "Variable[]", "Lists every variable.",
                                   "the variables as `{key, value}` objects.",
                                   {"result, error",
                                    {"if (error) {", "  reject(new Error(error));", "  return;", "}", "try {",
                                     "  resolve(JSON.parse(result || '[]'));", "} catch (e) {",
                                     "  reject(new Error('Failed to parse variables JSON: ' + e.message));", "}"}}));
    s.entries.push_back(positional("variables", "saveVariables", {file}, {expression("fileName", "fileName || ''")},
                                   "boolean", "Saves every variable to a file.", "`true`; `false` on failure."));
    s.entries.push_back(positional("variables", "loadVariables", {file}, {expression("fileName", "fileName || ''")},
                                   "boolean", "Loads variables from a file saved by `saveVariables`.",
                                   "`true`; `false` when the file is missing or on failure."));
    s.entries.push_back(positional(
        "variables", "clearVariables",
        {{"variableNames", "string", true, "Names separated by `|` or `,`; when empty, every variable."}},
        {expression("variableNames", "variableNames || ''")}, "boolean", "Removes variables.",
        "`true`; `false` on failure."));
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ registry
  {
    Section s{"Registry API Functions", {}};
    // The first reply argument only says whether the call was valid; the page
    // gets the second.
    const Settle second = {"success, result", {"resolve(result);"}};
    const Field root = renamed("rootKey", "rootKey", "'HKEY_CURRENT_USER'", "string",
                               "Accepted; the store is always the current user's.");
    const Field key = required(renamed("key", "keyPath", kEmpty, "string", "The key, e.g. `Software\\MyApp`."));
    const Field name = required(renamed("name", "valueName", kEmpty, "string", "The value's name."));
    const std::string refused = " A call without `keyPath` (or `valueName`, where used) resolves to the error text "
                                "instead.";
    auto entry = [&](std::string fn, std::vector<Field> fields, std::string result, std::string doc,
                     std::string resolves, std::string type) {
      Entry e = command("registry", std::move(fn), Args::Options, std::move(fields), std::move(result),
                        std::move(doc), std::move(resolves) + refused, second);
      e.optionsType = std::move(type);
      return e;
    };
    s.entries.push_back(entry("readValue", {root, key, name}, "string", "Reads a value.",
                              "the value's text; `\"\"` when the key or value is missing.", "RegistryValueOptions"));
    s.entries.push_back(entry("writeValue",
                              {root, key, name, opt("value", kEmpty, "string", "The text to store."),
                               opt("valueType", "'string'", "string", "Accepted; values are always stored as text.")},
                              "boolean | string", "Writes a value, creating its key.", "`true`; `false` on failure.",
                              "RegistryWriteOptions"));
    s.entries.push_back(entry("deleteValue", {root, key, name}, "boolean | string", "Deletes a value.",
                              "`true` once deleted; `false` when it was not there.", "RegistryValueOptions"));
    s.entries.push_back(entry("keyExists", {root, key}, "boolean | string", "Tells whether a key exists.",
                              "`true` or `false`.", "RegistryKeyOptions"));
    s.entries.push_back(entry("valueExists", {root, key, name}, "boolean | string", "Tells whether a value exists.",
                              "`true` or `false`.", "RegistryValueOptions"));
    s.entries.push_back(entry("deleteKey", {root, key}, "boolean | string", "Deletes a key with its values.",
                              "`true` once deleted; `false` when it was not there.", "RegistryKeyOptions"));
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ menus
  const std::string itemsDoc =
      "The items as JSON text, `JSON.stringify([...])`: objects with `id` (a number other than -1), `caption`, "
      "`enabled`, `image` (a packaged file, a file beside the program or a path), `items` (sub-items) or "
      "`separator: true`.";
  const Field items = expression("items", "options.items", "items", "string", itemsDoc);
  {
    Section s{"App Menu API Functions", {}};
    Entry create = command("appMenu", "createMenu", Args::Options, {items}, "string",
                           "Creates the application menu (once; later calls leave it as it is).",
                           "the host's message; rejects with its reason when the items cannot be read.",
                           successResult("Failed to create menu"));
    create.optionsType = "MenuOptions";
    s.entries.push_back(create);
    Entry update = command("appMenu", "updateMenu", Args::Options, {opt("items", "[]", "string", itemsDoc)},
                           "boolean",
                           "Changes the caption, `enabled` or `image` of the items with these `id`s and appends "
                           "items with new ones.",
                           "`true` once applied; `false` when the items cannot be read.");
    update.optionsType = "MenuOptions";
    s.entries.push_back(update);
    s.entries.push_back(hook("onAppMenuItemClick", "((id: number) => void) | null",
                             "Called with the item's `id` when an item of the application menu is chosen."));
    out.push_back(std::move(s));
  }
  {
    Section s{"Tray Menu API Functions", {}};
    Entry create = command("trayMenu", "createMenu", Args::Options, {items}, "string",
                           "Shows the tray icon and gives it this menu, replacing the one it had.",
                           "the host's message; rejects with its reason when the items cannot be read.",
                           successResult("Failed to create tray menu"));
    create.optionsType = "MenuOptions";
    s.entries.push_back(create);
    Entry update = command("trayMenu", "updateMenu", Args::Options, {opt("items", "[]", "string", itemsDoc)},
                           "boolean",
                           "Changes the caption, `enabled` or `image` of the tray items with these `id`s and "
                           "appends items with new ones.",
                           "`true` once applied; `false` when the items cannot be read.");
    update.optionsType = "MenuOptions";
    s.entries.push_back(update);
    s.entries.push_back(hook("onTrayMenuItemClick", "((id: number) => void) | null",
                             "Called with the item's `id` when an item of the tray menu is chosen."));
    s.entries.push_back(
        hook("onFileDrop", "((paths: string[]) => void) | null",
             "Called with the full paths of files dropped on the window from other programs, in the order they "
             "came, while the host takes drops (`browser.allowExternalDrop` not \"True\"); otherwise the page gets "
             "the ordinary drag-and-drop events."));
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ app and browser
  {
    Section s{"App Control API Functions", {}};
    Entry close = noArgs("app", "close", "boolean", "Closes the application.",
                         "`true`, at once, without waiting for the host (the page may be gone before a reply could come).");
    close.shape = Shape::CloseApp;
    s.entries.push_back(close);
    s.entries.push_back(noArgs("app", "getCmdArgs", "string[]", "Asks for the command line's arguments.",
                               "the program's path, then each argument (an argument holding `|` arrives split at it).",
                               {"result", {"resolve(result ? String(result).split('|') : []);"}}));
    for (const auto& [fn, doc] : std::vector<std::pair<std::string, std::string>>{
             {"showAbout", "Shows the About box and waits until it is closed (the global `showAbout()` shows it "
                           "too)."},
             {"windowMaximize", "Maximizes the window."},
             {"windowMinimize", "Minimizes the application (to the tray when the user chose so)."},
             {"windowRestore", "Restores the window."},
             {"enterFullScreen", "Shows the window full screen: no frame, the whole screen, maximized. The window's "
                                 "look before is kept for `exitFullScreen`, each call overwriting it."},
             {"exitFullScreen", "Puts back what `enterFullScreen` kept; without it, a sizeable normal window."},
             {"isFullScreen", "Asks whether the window is full screen: borderless and maximized, however it got "
                              "there."}})
      s.entries.push_back(noArgs("app", fn, "boolean", doc,
                                 fn == "isFullScreen" ? "`true` or `false`."
                                 : fn == "showAbout" ? "`true` once the box is closed; `false` when it cannot be shown."
                                                     : "`true`; `false` when the window could not be changed."));

    const std::string started = "`true` once started; `false` when the browser is not there.";
    s.entries.push_back(positional("browser", "navigate", {{"url", "string", false, "A whole address."}},
                                   {expression("url", "url")}, "boolean", "Opens an address.",
                                   "`true`, whether or not the browser takes the address; `false` without "
                                   "`url`."));
    for (const auto& [fn, doc] : std::vector<std::pair<std::string, std::string>>{
             {"back", "Goes back."},
             {"forward", "Goes forward."},
             {"reload", "Reloads the page."},
             {"reloadNoCache", "Reloads the page, bypassing the cache."},
             {"stop", "Stops loading."}})
      s.entries.push_back(noArgs("browser", fn, "boolean", doc, started));
    s.entries.push_back(noArgs("browser", "home", "boolean",
                               "Opens the start address (after a style restart, the one the program was restarted "
                               "with).",
                               "`true` once started; `false` when the browser does not take it."));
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
    s.entries.push_back(positional("browser", "setUserAgent", {{"userAgent", "string", false, "The user agent."}},
                                   {expression("userAgent", "userAgent")}, "boolean",
                                   "Sets the user agent of the requests that follow (pop-up windows included).",
                                   "`true`; `false` without `userAgent`."));
    s.entries.push_back(noArgs("browser", "getZoom", "string | null", "Asks for the zoom factor.",
                               "the factor as text in the user's number format, `\"1\"` for 100%, `\"1,25\"` under a "
                               "decimal comma; `\"0\"` before the browser is there, `null` when it cannot be read."));
    s.entries.push_back(positional("browser", "setZoom",
                                   {{"zoomFactor", "number | string", false,
                                     "The zoom factor, `1` for 100%, from 0.25 to 5. Read in the user's number "
                                     "format: under a decimal comma pass the text `'1,5'`."}},
                                   {expression("zoomFactor", "zoomFactor")}, "boolean", "Sets the zoom factor.",
                                   "`true`; `false` when it is missing, not a number in the user's format or out "
                                   "of range."));

    s.entries.push_back(hook("onCloseQuery", "(() => void) | null",
                             "Called when a close query reaches the page: the message event "
                             "`web.events.closeQuery`, or the bare message `web.events.triggerCloseQuery` the page "
                             "posts. Without a function, the first closes the application and the second does "
                             "nothing."));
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
    out.push_back(std::move(s));
  }

  // ------------------------------------------------------------ styles
  {
    Section s{"Style Management API Functions", {}};
    s.entries.push_back(noArgs("styles", "getStyle", "string", "Asks for the window style's name.",
                               "the active style's name."));
    s.entries.push_back(positional("styles", "setStyle",
                                   {{"styleName", "string", false, "A built-in style, in any letter case."}},
                                   {expression("styleName", "styleName")}, "string",
                                   "Switches to a built-in style: the program starts again with it at the same "
                                   "address.",
                                   "the name as given; `\"\"` when there is no such style (nothing restarts)."));
    s.entries.push_back(noArgs("styles", "listStyles", "string[]", "Lists the built-in window styles.",
                               "their names."));
    s.entries.push_back(positional("styles", "loadStyleFromFile",
                                   {{"filePath", "string", false, "A style file (a Qt style sheet)."}},
                                   {expression("filePath", "filePath")}, "boolean",
                                   "Switches to the style in a file: the program starts again with it at the same "
                                   "address.",
                                   "`true`; `false` when the file is missing or holds no style (nothing restarts)."));
    out.push_back(std::move(s));
  }
  return out;
}

} // namespace

const std::vector<Namespace>& namespaces() {
  static const std::vector<Namespace> list = {
      {"dialogs", "Dialogs", "The desktop's file and folder dialogs."},
      {"files", "Files", "Files on disk, the packaged files, and downloads."},
      {"directory", "Directory", "Folders: the well-known ones, listing, creating and deleting."},
      {"shell", "Shell", "Commands, programs and the file manager."},
      {"system", "System", "Notifications and the computer's description."},
      {"window", "Window", "The main window."},
      {"variables", "Variables", "Named texts the page keeps while the program runs, and their files."},
      {"registry", "Registry", "A per-user store of keys and text values."},
      {"appMenu", "AppMenu", "The application menu."},
      {"trayMenu", "TrayMenu", "The tray icon's menu."},
      {"app", "App", "The application."},
      {"browser", "Browser", "The main browser."},
      {"events", "Events", "Functions the page sets for the host to call."},
      {"styles", "Styles", "Window styles."},
      {"clipboard", "Clipboard", "The clipboard's text."},
  };
  return list;
}

const std::vector<Section>& sections() {
  static const std::vector<Section> list = makeSections();
  return list;
}

const std::vector<TypeDef>& sharedTypes() {
  static const std::vector<TypeDef> list = {
      {"SuccessResult", "The answer of a command that reports success as an object.",
       {{"success", "true", false, ""}}, ""},
      {"DownloadResult", "What `web.files.download` resolves to.",
       {{"success", "true", false, ""}, {"path", "string", false, "The file written."}}, ""},
      {"DownloadFromUrlResult", "What `web.files.downloadFromUrl` resolves to.",
       {{"success", "true", false, ""},
        {"filePath", "string", false, "The file written."},
        {"size", "number", false, "Its size in bytes."},
        {"contentType", "string", false, "The response's Content-Type."}},
       ""},
      {"DownloadBatchItem", "One file of `web.files.downloadBatch`.",
       {{"url", "string", false, "The address to GET."},
        {"filePath", "string", false, "The file, used as given; its folders are created."}},
       ""},
      {"DownloadBatchResult", "The result for one file of `web.files.downloadBatch`.",
       {{"success", "boolean", false, ""},
        {"filePath", "string", true, "The item's file."},
        {"size", "number", true, "On success: the size in bytes."},
        {"contentType", "string", true, "On success: the response's Content-Type."},
        {"error", "string", true, "On failure: the reason."}},
       ""},
      {"DownloadBatchProgress", "The file just processed, passed to `onProgress`.",
       {{"filename", "string", false, "The file's name without its folder."},
        {"success", "boolean", false, "Whether it was downloaded."}},
       ""},
      {"SystemInfo", "What `web.system.getSysInfo` resolves to. Every member is text; a value without a source reads "
                     "`Not Available`.",
       {{"uniqueSystemId", "string", false, "A stable identifier of the machine (a digest, not the machine id)."},
        {"computerName", "string", false, "The host name."},
        {"userName", "string", false, "The user's login name."},
        {"osName", "string", false, "The operating system's name."},
        {"osVersion", "string", false, "The kernel release."},
        {"processorName", "string", false, "The processor's model name."},
        {"processorArchitecture", "string", false, "A numeric code: `0` x86, `5` ARM, `9` x64, `12` ARM64."},
        {"baseBoardManufacturer", "string", false, "The main board's maker."},
        {"biosVersion", "string", false, "The firmware's version."},
        {"totalPhysicalMemory", "string", false, "Bytes."},
        {"availablePhysicalMemory", "string", false, "Kilobytes."},
        {"systemType", "string", false, "For example `x64-based PC`."},
        {"systemDirectory", "string", false, "`Not Available` on this host."},
        {"windowsDirectory", "string", false, "`Not Available` on this host."}},
       ""},
      {"WindowBounds", "What `web.window.getSize` resolves to: the outer rectangle in screen pixels.",
       {{"top", "number", false, "Top edge."},
        {"left", "number", false, "Left edge."},
        {"width", "number", false, "Width, frame included."},
        {"height", "number", false, "Height, frame included."}},
       ""},
      {"Variable", "One variable, as `web.variables.getAllVars` lists it.",
       {{"key", "string", false, "The name."}, {"value", "string", false, "The value."}},
       ""},
  };
  return list;
}

std::string callbackPrefix(const Entry& e) {
  auto cap = [](std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
  };
  return "web" + cap(e.ns) + cap(e.fn) + "Callback";
}

} // namespace brn::bridge::pageapi
