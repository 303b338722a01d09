#pragma once
// The host's own user-interface texts in several languages. A language
// table is a JSON object of four-digit text keys ("0001") and texts, kept
// as an RCDATA resource "Language_<name in lower case>" of the executable;
// a resource "Language" may hold several tables by name, and
// "Language_index" lists the offered names separated by ",". The English
// table is built in. One table is current for the whole process.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brn::platform {

// Reads a resource by name (names compare without regard to case); none
// when it is missing or unreadable.
using LanguageResourceReader = std::function<std::optional<std::string>(std::string_view name)>;

// The default reader: the executable's own RCDATA resources, then the
// built-in tables (the English one).
std::optional<std::string> readLanguageResource(std::string_view name);
// Replaces the reader (tests, tools); an empty function restores the default.
void setLanguageResourceReader(LanguageResourceReader reader);

// The built-in resource of that name (only "Language_english"), if any.
std::optional<std::string> builtInLanguageResource(std::string_view name);

// Loads a table and makes it current. Never throws; false when no table
// of that name can be had (see the rules in the implementation).
bool LoadLanguage(const std::string& name);
// The current table's text for the key, each backslash-n pair turned into
// CR LF; empty without a table or without that key.
std::string GetLanguageText(std::string_view key);
// The text of the "Language_index" resource; empty when missing.
std::string GetLanguageIndex();
// The offered language names: the index split at ",", trimmed, empty parts dropped.
std::vector<std::string> LanguageIndexNames();
// Drops the current table (as at program start).
void ResetLanguage();

} // namespace brn::platform
