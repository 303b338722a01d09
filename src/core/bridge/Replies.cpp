/*
 * Builds the script text that answers the page. Small functions turn values into script literals,
 * and the others assemble such literals into an object or into a call of the page's callback. Only
 * text, textFoldingBreaks, base64 and the message given to failure are quoted and escaped here;
 * arguments and member values go into the script as they stand, so a caller passes raw text
 * through one of the quoting functions first.
 */
#include "bridge/Replies.h"

#include "bridge/ScriptEscape.h"

namespace brn::bridge::reply {

std::string text(std::string_view value) { return "\"" + EscapeForScript(value) + "\""; }

std::string textFoldingBreaks(std::string_view value) {
  return "\"" + EscapeForScriptFoldingBreaks(value) + "\"";
}

std::string base64(std::string_view encoded) {
  std::string oneLine;
  oneLine.reserve(encoded.size());
  for (char c : encoded)
    if (c != '\r' && c != '\n') oneLine += c;
  // Base64 has no characters to escape; still go through the one quoting path.
  return text(oneLine);
}

std::string boolean(bool value) { return value ? "true" : "false"; }

std::string number(std::int64_t value) { return std::to_string(value); }

std::string call(std::string_view callbackId, std::string_view args) {
  std::string script = "window.";
  script += callbackId;
  script += '(';
  script += args;
  script += ");";
  return script;
}

// An empty list gives "window.<id>();", and the two literals "a" (with its quotes) and null give
// "window.<id>("a", null);".
std::string call(std::string_view callbackId, std::initializer_list<std::string_view> args) {
  std::string joined;
  bool first = true;
  for (std::string_view a : args) {
    if (!first) joined += ", ";
    first = false;
    joined += a;
  }
  return call(callbackId, joined);
}

// Calling a global that has been deleted would throw in the page, so the script tests the name
// first and otherwise does nothing.
std::string guardedCall(std::string_view callbackId, std::string_view firstArg) {
  std::string id(callbackId);
  return "if (window." + id + ") { " + "  window." + id + "(" + std::string(firstArg) + ", null); " + "}";
}

std::string object(std::initializer_list<Member> members) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : members) {
    if (!first) out += ", ";
    first = false;
    out += key;
    out += ": ";
    out += value;
  }
  out += '}';
  return out;
}

std::string success(std::initializer_list<Member> extra) {
  // The text already holds a member, so each extra one takes a comma in front without the
  // first-item test that object needs.
  std::string out = "{success: true";
  for (const auto& [key, value] : extra) {
    out += ", ";
    out += key;
    out += ": ";
    out += value;
  }
  out += '}';
  return out;
}

std::string failure(std::string_view message) {
  return "{success: false, error: " + text(message) + "}";
}

} // namespace brn::bridge::reply
