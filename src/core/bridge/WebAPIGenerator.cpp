#include "bridge/WebAPIGenerator.h"

#include <cctype>
#include <utility>

namespace {

using Lines = std::vector<std::string>;

std::string capitalized(std::string_view s) {
  std::string out(s);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string joinCrLf(const Lines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Message fields. "or": the default replaces any falsy option; "ifDefined":
// only an undefined one.
std::string orDefault(std::string_view name, std::string_view def) {
  return std::string(name) + ": options." + std::string(name) + " || " + std::string(def);
}

std::string ifDefined(std::string_view name, std::string_view def) {
  const std::string n(name);
  return n + ": options." + n + " !== undefined ? options." + n + " : " + std::string(def);
}

std::string field(std::string_view key, std::string_view expr) { return std::string(key) + ": " + std::string(expr); }

// How a reply settles the promise. Each names the callback's parameters and
// the lines run after the callback has removed itself.
struct Settle {
  std::string params;
  Lines lines;
};

Settle resolveFirst() { return {"result", {"resolve(result);"}}; }

// The reply is one object with `success` (and `error` on failure).
Settle successObject() {
  return {"result",
          {"if (result && result.success) {", "  resolve(result);", "} else {",
           "  reject(new Error((result && result.error) || 'Unknown error occurred'));", "}"}};
}

// The reply is (value, error text); a truthy error text rejects.
Settle valueOrError(std::string_view value = "result") {
  const std::string v(value);
  return {v + ", error", {"if (error) {", "  reject(new Error(error));", "} else {", "  resolve(" + v + ");", "}"}};
}

// The reply is (success, result); a falsy success rejects with result.
Settle successResult(std::string_view fallback) {
  return {"success, result",
          {"if (success) {", "  resolve(result);", "} else {",
           "  reject(new Error(result || '" + std::string(fallback) + "'));", "}"}};
}

struct Command {
  std::string ns;
  std::string fn;
  std::string params = "options";
  Lines fields;
  Settle settle = resolveFirst();
  Lines prologue = {};
  bool deleteAfterSettle = false;
};

std::string callbackPrefix(const Command& c) {
  return "web" + capitalized(c.ns) + capitalized(c.fn) + "Callback";
}

class ScriptWriter {
public:
  void line(std::string text = {}) { lines_.push_back(std::move(text)); }
  void indented(const Lines& lines, std::string_view indent) {
    for (const auto& l : lines) line(std::string(indent) + l);
  }
  Lines take() { return std::move(lines_); }

  // One command function: a promise whose one-time global callback settles
  // it, and the message posted as JSON text. The message is built before the
  // callback is installed, so a call without its options object rejects
  // without leaving a callback behind.
  void command(const Command& c) {
    line("window.web." + c.ns + "." + c.fn + " = function(" + c.params + ") {");
    line("  return new Promise(function(resolve, reject) {");
    indented(c.prologue, "    ");
    line("    var callbackId = '" + callbackPrefix(c) +
         "_' + Date.now() + '_' + Math.random().toString(36).substr(2, 9);");
    line("    var message = {");
    line("      type: 'web." + c.ns + "." + c.fn + "',");
    line(std::string("      callbackId: callbackId") + (c.fields.empty() ? "" : ","));
    for (std::size_t i = 0; i < c.fields.size(); ++i)
      line("      " + c.fields[i] + (i + 1 < c.fields.size() ? "," : ""));
    line("    };");
    line("    window[callbackId] = function(" + c.settle.params + ") {");
    if (!c.deleteAfterSettle) line("      delete window[callbackId];");
    indented(c.settle.lines, "      ");
    if (c.deleteAfterSettle) line("      delete window[callbackId];");
    line("    };");
    line("    window.chrome.webview.postMessage(JSON.stringify(message));");
    line("  });");
    line("};");
  }

  // A directory getter: a bare-string message and a fixed global callback.
  void directoryGetter(std::string_view fn, std::string_view failure) {
    const std::string name(fn);
    const std::string callback = "webDirectory" + capitalized(fn) + "Callback";
    line("window.web.directory." + name + " = function() {");
    line("  return new Promise(function(resolve, reject) {");
    line("    window." + callback + " = function(result) {");
    line("      if (result === null || result === undefined) {");
    line("        reject(new Error('" + std::string(failure) + "'));");
    line("      } else {");
    line("        resolve(result);");
    line("      }");
    line("      delete window." + callback + ";");
    line("    };");
    line("    window.chrome.webview.postMessage('web.directory." + name + "');");
    line("  });");
    line("};");
  }

  void section(std::string_view comment) { line("// " + std::string(comment)); }
  void endSection() { line(); }

private:
  Lines lines_;
};

Command cmd(std::string ns, std::string fn, Lines fields = {}, Settle settle = resolveFirst()) {
  Command c;
  c.ns = std::move(ns);
  c.fn = std::move(fn);
  c.fields = std::move(fields);
  c.settle = std::move(settle);
  return c;
}

// A command taking no arguments and sending no fields.
Command bare(std::string ns, std::string fn, Settle settle = resolveFirst()) {
  Command c = cmd(std::move(ns), std::move(fn), {}, std::move(settle));
  c.params = "";
  return c;
}

// A command taking plain arguments instead of an options object.
Command plain(std::string ns, std::string fn, std::string params, Lines fields, Settle settle = resolveFirst()) {
  Command c = cmd(std::move(ns), std::move(fn), std::move(fields), std::move(settle));
  c.params = std::move(params);
  return c;
}

void namespaces(ScriptWriter& w) {
  w.line("window.web = window.web || {};");
  for (const char* ns : {"dialogs", "files", "directory", "shell", "system", "window", "variables", "registry",
                         "appMenu", "trayMenu", "app", "browser", "events", "styles", "clipboard"})
    w.line(std::string("window.web.") + ns + " = window.web." + ns + " || {};");
  w.line();
}

void dialogs(ScriptWriter& w) {
  w.section("Dialog API Functions");
  const Lines optional = {"options = options || {};"};
  const std::string filter = "'All Files|*.*'";

  Command save = cmd("dialogs", "saveFile",
                     {orDefault("title", "'Save File'"), orDefault("fileName", "''"), orDefault("fileTypes", filter),
                      ifDefined("overwritePrompt", "true")});
  save.prologue = optional;
  w.command(save);

  Command open = cmd("dialogs", "openFile",
                     {orDefault("title", "'Open File'"), orDefault("fileName", "''"), orDefault("fileTypes", filter),
                      field("multiSelect", "options.multiSelect ? true : false")},
                     {"result",
                      {"if (message.multiSelect) {", "  if (!result) {", "    resolve([]);", "    return;", "  }",
                       "  try {", "    resolve(typeof result === 'string' ? JSON.parse(result) : result);",
                       "  } catch (e) {", "    reject(e);", "  }", "} else {", "  resolve(result);", "}"}});
  open.prologue = optional;
  w.command(open);

  Command folder = cmd("dialogs", "selectFolder", {orDefault("title", "'Select Folder'")});
  folder.prologue = optional;
  w.command(folder);
  w.endSection();
}

void files(ScriptWriter& w) {
  w.section("File API Functions");
  const std::string empty = "''";
  w.command(cmd("files", "extractFile", {orDefault("sourceFile", empty), orDefault("targetFile", empty)},
                successObject()));
  w.command(cmd("files", "fileExists", {orDefault("filePath", empty)}));
  w.command(cmd("files", "writeTextFile", {orDefault("filePath", empty), orDefault("contents", empty)}));

  Command read = cmd("files", "readTextFile", {orDefault("filePath", empty)});
  read.prologue = {"if (!window.chrome || !window.chrome.webview) {", "  reject(new Error('WebView2 not available'));",
                   "  return;", "}"};
  w.command(read);

  w.command(cmd("files", "deleteFile", {orDefault("filePath", empty)}));
  w.command(cmd("files", "fileCopy", {orDefault("sourceFile", empty), orDefault("destinationFile", empty)}));
  w.command(cmd("files", "fileErase", {orDefault("fileName", empty)}));
  w.command(cmd("files", "fileSize", {orDefault("filePath", empty)}));
  w.command(cmd("files", "fileRename", {orDefault("oldFileName", empty), orDefault("newFileName", empty)}));
  w.command(cmd("files", "download",
                {orDefault("data", empty), orDefault("filename", "'download.bin'"), orDefault("path", empty),
                 ifDefined("overwrite", "false")},
                successObject()));
  w.command(cmd("files", "downloadFromUrl",
                {orDefault("url", empty), orDefault("filePath", empty), ifDefined("overwrite", "false"),
                 orDefault("timeout", "30000"), orDefault("headers", "{}")},
                successObject()));
  w.command(cmd("files", "fetchToBase64",
                {field("url", "(typeof options === 'string' ? options : options.url) || ''"),
                 orDefault("timeout", "30000"), orDefault("headers", "{}")},
                valueOrError()));
  w.command(cmd("files", "readFileAsBase64", {orDefault("filePath", empty)}, valueOrError()));
  w.command(cmd("files", "writeFileAsBase64", {orDefault("filePath", empty), orDefault("data", empty)},
                valueOrError("success")));

  // Progress calls go to a second global, installed only for an onProgress
  // function; the identifier is sent either way.
  Command batch = cmd("files", "downloadBatch",
                      {field("progressCallbackId", "progressCallbackId"), orDefault("downloads", "[]"),
                       ifDefined("overwrite", "false"), orDefault("parallel", "3"), orDefault("timeout", "30000"),
                       ifDefined("stopOnError", "false")},
                      {"results", {"delete window[progressCallbackId];", "resolve(results);"}});
  w.line("window.web.files.downloadBatch = function(options) {");
  w.line("  return new Promise(function(resolve, reject) {");
  w.line("    var callbackId = '" + callbackPrefix(batch) +
         "_' + Date.now() + '_' + Math.random().toString(36).substr(2, 9);");
  w.line("    var progressCallbackId = callbackId + '_progress';");
  w.line("    var message = {");
  w.line("      type: 'web.files.downloadBatch',");
  w.line("      callbackId: callbackId,");
  for (std::size_t i = 0; i < batch.fields.size(); ++i)
    w.line("      " + batch.fields[i] + (i + 1 < batch.fields.size() ? "," : ""));
  w.line("    };");
  w.line("    if (typeof options.onProgress === 'function') {");
  w.line("      window[progressCallbackId] = function(completed, total, current) {");
  w.line("        options.onProgress(completed, total, current);");
  w.line("      };");
  w.line("    }");
  w.line("    window[callbackId] = function(" + batch.settle.params + ") {");
  w.line("      delete window[callbackId];");
  w.indented(batch.settle.lines, "      ");
  w.line("    };");
  w.line("    window.chrome.webview.postMessage(JSON.stringify(message));");
  w.line("  });");
  w.line("};");
  w.endSection();
}

void directory(ScriptWriter& w) {
  w.section("Directory API Functions");
  w.directoryGetter("getUserDesktopDir", "Failed to get desktop directory");
  w.directoryGetter("getAppExeDir", "Failed to get application executable directory");
  w.directoryGetter("getAppDataDir", "Failed to get application data directory");
  w.directoryGetter("getUserDocumentsDir", "Failed to get user documents directory");
  w.directoryGetter("getTempDir", "Failed to get temporary directory");

  Command list = cmd("directory", "listFiles",
                     {orDefault("dirPath", "''"), orDefault("fileMask", "'*.*'"), orDefault("allDirs", "false")},
                     {"result, error",
                      {"if (error) {", "  reject(new Error(error));", "} else {", "  resolve(result || []);", "}"}});
  list.deleteAfterSettle = true;
  w.command(list);
  for (const char* fn : {"dirExists", "createDir", "deleteDir", "deleteDirRecursively"})
    w.command(cmd("directory", fn, {orDefault("dirPath", "''")}));
  w.endSection();
}

void systemApi(ScriptWriter& w) {
  w.section("System API Functions");
  const std::string empty = "''";
  w.command(cmd("shell", "command",
                {orDefault("command", empty), orDefault("workingDir", empty), ifDefined("showWindow", "false"),
                 ifDefined("windowBehavior", "3")}));
  w.command(cmd("shell", "execute",
                {orDefault("filePath", empty), orDefault("arguments", empty), orDefault("workingDir", empty)}));
  w.command(cmd("shell", "showInExplorer", {orDefault("filePath", empty)}));
  w.command(cmd("clipboard", "writeText",
                {field("text", "typeof options === 'string' ? options : (options.text || '')")},
                valueOrError("success")));
  w.command(bare("clipboard", "readText", valueOrError()));
  w.command(cmd("system", "notification",
                {orDefault("name", empty), orDefault("title", empty), field("body", "options.message || ''")}));
  w.command(bare("system", "getSysInfo",
                 {"result",
                  {"if (result) {", "  resolve(result);", "} else {",
                   "  reject(new Error('Failed to retrieve system information'));", "}"}}));
  w.line("window.web.events.onNotificationClick = null;");
  w.endSection();
}

void windowControl(ScriptWriter& w) {
  w.section("Window API Functions");
  w.command(bare("window", "getTitle"));
  w.command(cmd("window", "setTitle", {orDefault("title", "''")}));
  w.command(bare("window", "getSize"));
  w.command(cmd("window", "setSize",
                {orDefault("top", "0"), orDefault("left", "0"), orDefault("width", "800"), orDefault("height", "600")}));
  w.command(bare("window", "getState"));
  w.command(cmd("window", "setState", {orDefault("state", "'normal'")}));
  w.command(bare("window", "getBorder"));
  w.command(cmd("window", "setBorder", {orDefault("border", "'sizeable'")}));
  w.command(bare("window", "getRoundedCorners"));
  w.command(cmd("window", "setRoundedCorners", {orDefault("corners", "'off'")}));
  w.endSection();
}

void variables(ScriptWriter& w) {
  w.section("Variable API Functions");
  w.command(plain("variables", "setVar", "name, value", {field("varName", "name || ''"), field("varValue", "value || ''")},
                  {"success, result",
                   {"if (success) {", "  resolve(result || true);", "} else {",
                    "  reject(new Error(result || 'Failed to set variable'));", "}"}}));
  w.command(plain("variables", "getVar", "name", {field("varName", "name || ''")}));
  w.command(plain("variables", "getAllVars", "", {},
                  {"result, error",
                   {"if (error) {", "  reject(new Error(error));", "  return;", "}", "try {",
                    "  resolve(JSON.parse(result || '[]'));", "} catch (e) {",
                    "  reject(new Error('Failed to parse variables JSON: ' + e.message));", "}"}}));
  w.command(plain("variables", "saveVariables", "fileName", {field("fileName", "fileName || ''")}));
  w.command(plain("variables", "loadVariables", "fileName", {field("fileName", "fileName || ''")}));
  w.command(plain("variables", "clearVariables", "variableNames", {field("variableNames", "variableNames || ''")}));
  w.endSection();
}

void registry(ScriptWriter& w) {
  w.section("Registry API Functions");
  // The first reply argument only says whether the call was valid; the page
  // gets the second.
  const Settle second = {"success, result", {"resolve(result);"}};
  const std::string root = field("rootKey", "options.rootKey || 'HKEY_CURRENT_USER'");
  const std::string key = field("key", "options.keyPath || ''");
  const std::string name = field("name", "options.valueName || ''");
  w.command(cmd("registry", "readValue", {root, key, name}, second));
  w.command(cmd("registry", "writeValue",
                {root, key, name, orDefault("value", "''"), orDefault("valueType", "'string'")}, second));
  w.command(cmd("registry", "deleteValue", {root, key, name}, second));
  w.command(cmd("registry", "keyExists", {root, key}, second));
  w.command(cmd("registry", "valueExists", {root, key, name}, second));
  w.command(cmd("registry", "deleteKey", {root, key}, second));
  w.endSection();
}

void appMenu(ScriptWriter& w) {
  w.section("App Menu API Functions");
  w.command(cmd("appMenu", "createMenu", {field("items", "options.items")}, successResult("Failed to create menu")));
  w.command(cmd("appMenu", "updateMenu", {orDefault("items", "[]")}));
  w.line("window.web.events.onAppMenuItemClick = null;");
  w.endSection();
}

void trayMenu(ScriptWriter& w) {
  w.section("Tray Menu API Functions");
  w.command(cmd("trayMenu", "createMenu", {field("items", "options.items")},
                successResult("Failed to create tray menu")));
  w.command(cmd("trayMenu", "updateMenu", {orDefault("items", "[]")}));
  w.line("window.web.events.onTrayMenuItemClick = null;");
  w.line("window.web.events.onFileDrop = null;");
  w.endSection();
}

void appControl(ScriptWriter& w) {
  w.section("App Control API Functions");
  // Closing does not wait for the host: the page may be gone before a reply.
  w.line("window.web.app.close = function() {");
  w.line("  return new Promise(function(resolve) {");
  w.line("    window.chrome.webview.postMessage('web.app.close');");
  w.line("    resolve(true);");
  w.line("  });");
  w.line("};");
  w.command(bare("app", "getCmdArgs", {"result", {"resolve(result ? String(result).split('|') : []);"}}));
  for (const char* fn : {"showAbout", "windowMaximize", "windowMinimize", "windowRestore", "enterFullScreen",
                         "exitFullScreen", "isFullScreen"})
    w.command(bare("app", fn));

  w.command(plain("browser", "navigate", "url", {field("url", "url")}));
  for (const char* fn : {"back", "forward", "home", "reload", "reloadNoCache", "stop", "getCurrentUrl",
                         "getPageTitle", "getUserAgent", "canGoBack", "canGoForward"})
    w.command(bare("browser", fn));
  w.command(plain("browser", "setUserAgent", "userAgent", {field("userAgent", "userAgent")}));
  w.command(bare("browser", "getZoom"));
  w.command(plain("browser", "setZoom", "zoomFactor", {field("zoomFactor", "zoomFactor")}));

  w.line("window.web.events.onCloseQuery = null;");
  w.line("if (window.chrome && window.chrome.webview) {");
  w.line("  window.chrome.webview.addEventListener('message', function(event) {");
  w.line("    if (event.data === 'web.events.closeQuery') {");
  w.line("      if (typeof window.web.events.onCloseQuery === 'function') {");
  w.line("        window.web.events.onCloseQuery();");
  w.line("      } else {");
  w.line("        window.web.app.close();");
  w.line("      }");
  w.line("    }");
  w.line("  });");
  w.line("}");
  w.endSection();
}

void styles(ScriptWriter& w) {
  w.section("Style Management API Functions");
  w.command(bare("styles", "getStyle"));
  w.command(plain("styles", "setStyle", "styleName", {field("styleName", "styleName")}));
  w.command(bare("styles", "listStyles"));
  w.command(plain("styles", "loadStyleFromFile", "filePath", {field("filePath", "filePath")}));
  w.endSection();
}

} // namespace

std::vector<std::string> TWebAPIGenerator::GenerateWebAPILines() {
  ScriptWriter w;
  namespaces(w);
  dialogs(w);
  files(w);
  directory(w);
  systemApi(w);
  windowControl(w);
  variables(w);
  registry(w);
  appMenu(w);
  trayMenu(w);
  appControl(w);
  styles(w);
  return w.take();
}

std::string TWebAPIGenerator::GenerateWebAPIJavaScript() { return joinCrLf(GenerateWebAPILines()); }

std::string TWebAPIGenerator::GenerateNavigationScript(std::string_view startScript) {
  Lines lines = GenerateWebAPILines();
  if (!startScript.empty()) lines.emplace_back(startScript);
  return joinCrLf(lines);
}

std::string TWebAPIGenerator::GenerateShowAboutScript() {
  return "window.showAbout = function() { window.chrome.webview.postMessage('UserMain.DisplayAbout'); };";
}
