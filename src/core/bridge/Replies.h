#pragma once
// Building the scripts that answer the page. A reply calls the page's
// one-time callback: "window.<id>(<args>);". Arguments are script literals:
// texts are quoted after escaping, while true/false/null, numbers and JSON
// arrays are written bare; object replies are literals with unquoted keys.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brn::bridge::reply {

// "\"" + EscapeForScript(text) + "\"".
std::string text(std::string_view value);
// "\"" + EscapeForScriptFoldingBreaks(text) + "\"" (clipboard and registry readers).
std::string textFoldingBreaks(std::string_view value);
// Base64 stripped of every CR and LF, quoted, so the page gets one line.
std::string base64(std::string_view encoded);
std::string boolean(bool value);
std::string number(std::int64_t value);
inline constexpr std::string_view null = "null";

// "window.<id>(<args>);" with args written as given.
std::string call(std::string_view callbackId, std::string_view args);
// Arguments joined with ", ".
std::string call(std::string_view callbackId, std::initializer_list<std::string_view> args);

// For a callback that the page may already have removed:
// "if (window.<id>) {   window.<id>(<firstArg>, null); }".
std::string guardedCall(std::string_view callbackId, std::string_view firstArg);

// Object literal with unquoted keys: "{success: true, path: \"...\"}".
// Each member's value is written as given (already a literal).
using Member = std::pair<std::string_view, std::string_view>;
std::string object(std::initializer_list<Member> members);
// "{success: true}" followed by the extra members.
std::string success(std::initializer_list<Member> extra = {});
// "{success: false, error: \"<escaped message>\"}".
std::string failure(std::string_view message);

} // namespace brn::bridge::reply
