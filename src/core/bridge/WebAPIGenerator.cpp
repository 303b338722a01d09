/*
 * Writes the page API script from the entry tables. The namespaces come first, because the
 * functions are assigned into them; then each section's entries are printed, the shape of an entry
 * choosing the writer method. The functions for commands and directory getters share one pattern:
 * install a global callback, post a message to the host, and settle the promise when the host
 * calls back. All text is collected as lines in a ScriptWriter and joined at the end.
 */
#include "bridge/WebAPIGenerator.h"

#include "bridge/PageApiTable.h"

#include <utility>

namespace {

using namespace brn::bridge::pageapi;

std::string joinCrLf(const Lines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// The script expression of one message member.
std::string fieldLine(const Field& f) {
  const std::string& o = f.option;
  switch (f.from) {
    // The || form replaces every falsy option by the default, so an explicit false, 0 or empty
    // text is lost. IfDefined replaces only undefined and is needed where such a value differs
    // from the default.
    case Field::From::OrDefault: return f.key + ": options." + o + " || " + f.value;
    case Field::From::IfDefined: return f.key + ": options." + o + " !== undefined ? options." + o + " : " + f.value;
    case Field::From::Flag: return f.key + ": options." + o + " ? true : false";
    case Field::From::Expression: return f.key + ": " + f.value;
    case Field::From::NotSent: break;
  }
  return {};
}

std::string scriptParams(const Entry& e) {
  switch (e.args) {
    case Args::None: return {};
    case Args::Positional: {
      std::string out;
      // The separator is empty while nothing has been written, so one parameter gives "url" and
      // two give "a, b".
      for (const auto& p : e.params) out += (out.empty() ? "" : ", ") + p.name;
      return out;
    }
    // Every form that takes an options object, optional or not, has the same single parameter; the
    // differences lie in the entry's prologue and declarations.
    default: return "options";
  }
}

// Collects the script line by line. One writer serves the whole script, and its line order is the
// order in which the page runs the definitions.
class ScriptWriter {
public:
  void line(std::string text = {}) { lines_.push_back(std::move(text)); }
  void indented(const Lines& lines, std::string_view indent) {
    for (const auto& l : lines) line(std::string(indent) + l);
  }
  // Moves the lines out, so it is the last call on a writer.
  Lines take() { return std::move(lines_); }

  void entry(const Entry& e) {
    switch (e.shape) {
      case Shape::Command: return command(e);
      case Shape::DirectoryGetter: return directoryGetter(e);
      case Shape::DownloadBatch: return downloadBatch(e);
      case Shape::CloseApp: return closeApp(e);
      // The assignment overwrites what is there, so a page sets its handler after this script has
      // run.
      case Shape::EventHook: return line("window.web." + e.ns + "." + e.fn + " = null;");
      case Shape::ScriptOnly: return indented(e.script, "");
    }
  }

private:
  void callbackId(const Entry& e) {
    // Time plus up to nine random base-36 characters keeps the callbacks of overlapping calls
    // apart; substr(2, 9) skips the leading "0." of the random number.
    line("    var callbackId = '" + callbackPrefix(e) +
         "_' + Date.now() + '_' + Math.random().toString(36).substr(2, 9);");
  }

  // The message literal's members after `type`.
  void messageFields(const Entry& e) {
    Lines members = {"callbackId: callbackId"};
    for (const auto& f : e.fields)
      if (f.from != Field::From::NotSent) members.push_back(fieldLine(f));
    // The list starts with callbackId and so is never empty; only its last member goes without a
    // comma.
    for (std::size_t i = 0; i < members.size(); ++i)
      line("      " + members[i] + (i + 1 < members.size() ? "," : ""));
  }

  // One command function: a promise whose one-time global callback settles
  // it, and the message posted as JSON text. The message is built before the
  // callback is installed, so a call without its options object rejects
  // without leaving a callback behind.
  void command(const Entry& e) {
    line("window.web." + e.ns + "." + e.fn + " = function(" + scriptParams(e) + ") {");
    line("  return new Promise(function(resolve, reject) {");
    // The prologue runs before the message reads any option, which lets it replace a missing
    // options object by an empty one.
    indented(e.prologue, "    ");
    callbackId(e);
    line("    var message = {");
    line("      type: 'web." + e.ns + "." + e.fn + "',");
    messageFields(e);
    line("    };");
    line("    window[callbackId] = function(" + e.settle.params + ") {");
    // By default the callback is removed before the settle lines, so lines that return early, as
    // those of openFile do, still leave no global behind. With deleteAfterSettle the lines have to
    // run through to their end.
    if (!e.deleteAfterSettle) line("      delete window[callbackId];");
    indented(e.settle.lines, "      ");
    if (e.deleteAfterSettle) line("      delete window[callbackId];");
    line("    };");
    line("    window.chrome.webview.postMessage(JSON.stringify(message));");
    line("  });");
    line("};");
  }

  // Progress calls go to a second global, installed only for an onProgress
  // function; the identifier is sent either way.
  void downloadBatch(const Entry& e) {
    line("window.web." + e.ns + "." + e.fn + " = function(options) {");
    line("  return new Promise(function(resolve, reject) {");
    callbackId(e);
    // Declared ahead of the message literal so that a member's expression can name it.
    line("    var progressCallbackId = callbackId + '_progress';");
    line("    var message = {");
    line("      type: 'web." + e.ns + "." + e.fn + "',");
    messageFields(e);
    line("    };");
    line("    if (typeof options.onProgress === 'function') {");
    line("      window[progressCallbackId] = function(completed, total, current) {");
    line("        options.onProgress(completed, total, current);");
    line("      };");
    line("    }");
    line("    window[callbackId] = function(" + e.settle.params + ") {");
    line("      delete window[callbackId];");
    indented(e.settle.lines, "      ");
    line("    };");
    line("    window.chrome.webview.postMessage(JSON.stringify(message));");
    line("  });");
    line("};");
  }

  // A directory getter: a bare-string message and a fixed global callback.
  void directoryGetter(const Entry& e) {
    // No identifier travels with this message, so the host has to answer through exactly the name
    // that callbackPrefix yields for the entry.
    const std::string callback = callbackPrefix(e);
    line("window.web.directory." + e.fn + " = function() {");
    line("  return new Promise(function(resolve, reject) {");
    line("    window." + callback + " = function(result) {");
    // Only null and undefined reject; an empty text would resolve.
    line("      if (result === null || result === undefined) {");
    line("        reject(new Error('" + e.failure + "'));");
    line("      } else {");
    line("        resolve(result);");
    line("      }");
    line("      delete window." + callback + ";");
    line("    };");
    line("    window.chrome.webview.postMessage('web.directory." + e.fn + "');");
    line("  });");
    line("};");
  }

  // Closing does not wait for the host: the page may be gone before a reply.
  void closeApp(const Entry& e) {
    line("window.web." + e.ns + "." + e.fn + " = function() {");
    line("  return new Promise(function(resolve) {");
    line("    window.chrome.webview.postMessage('web." + e.ns + "." + e.fn + "');");
    line("    resolve(true);");
    line("  });");
    line("};");
  }

  Lines lines_;
};

} // namespace

std::vector<std::string> TWebAPIGenerator::GenerateWebAPILines() {
  ScriptWriter w;
  w.line("window.web = window.web || {};");
  // For app this prints "window.web.app = window.web.app || {};", which keeps an object that
  // already exists when the script runs again in the same document.
  for (const auto& ns : namespaces()) w.line("window.web." + ns.name + " = window.web." + ns.name + " || {};");
  w.line();
  for (const auto& section : sections()) {
    w.line("// " + section.comment);
    for (const auto& e : section.entries) w.entry(e);
    w.line();
  }
  return w.take();
}

std::string TWebAPIGenerator::GenerateWebAPIJavaScript() { return joinCrLf(GenerateWebAPILines()); }

std::string TWebAPIGenerator::GenerateNavigationScript(std::string_view startScript) {
  Lines lines = GenerateWebAPILines();
  // The start script comes last, so it can already use window.web. It counts as one line here even
  // if it holds breaks of its own.
  if (!startScript.empty()) lines.emplace_back(startScript);
  return joinCrLf(lines);
}

std::string TWebAPIGenerator::GenerateShowAboutScript() {
  return "window.showAbout = function() { window.chrome.webview.postMessage('UserMain.DisplayAbout'); };";
}
