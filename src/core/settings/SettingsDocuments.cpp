/*
 * Turns the tables of the settings description into two texts, a JSON Schema and a Markdown
 * reference. Both are built by walking projectFields(), sections() and fileFields() in table
 * order, so a new row shows up in each without a change here, while a new Kind or file entry form
 * needs its own case in the switches. ordered_json keeps members in the order they are added,
 * which carries the table order into the schema. The results are only returned as strings; writing
 * them out is left to the caller.
 */
#include "settings/SettingsDocuments.h"

#include "common/Text.h"
#include "settings/SettingsSchema.h"

#include <nlohmann/json.hpp>

namespace brn::settingsschema {
namespace {

using Json = nlohmann::ordered_json;

// A schema pattern has no flag for ignoring case, so each letter is a class of its two forms. The
// final "?" lets the empty text through, which stands for the default.
const char* const kFlagPattern = "^([Tt][Rr][Uu][Ee]|[Ff][Aa][Ll][Ss][Ee])?$";

std::string described(const char* meaning, const char* onLinux) {
  std::string s = meaning;
  if (onLinux) s += std::string(". On Linux: ") + onLinux;
  return s;
}

// False for an empty or signed word, so the std::stoi below is only given plain digits and cannot
// fail on "True" or "Auto".
bool allDigits(const char* word) {
  const std::string w = word;
  return !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
}

// The schema has to accept both ways of writing a setting, as a JSON value and as its text. That
// is why most kinds offer alternatives under "anyOf", and why Text also takes numbers, booleans
// and null.
Json fieldSchema(const Field& f) {
  Json s = Json::object();
  s["description"] = described(f.meaning, f.onLinux) + " (default: " + defaultOf(f) + ")";
  switch (f.kind) {
  case Kind::Text: s["type"] = Json::array({"string", "number", "boolean", "null"}); break;
  case Kind::Flag:
    s["anyOf"] = Json::array({Json{{"type", "boolean"}}, Json{{"type", "string"}, {"pattern", kFlagPattern}}});
    break;
  case Kind::Integer:
    // The bounds apply to the JSON number only. A pattern can check the shape of the quoted form
    // but not its range; allows() is what compares that with min and max.
    s["anyOf"] = Json::array({Json{{"type", "integer"}, {"minimum", f.min}, {"maximum", f.max}},
                              Json{{"type", "string"}, {"pattern", "^([+-]?[0-9]+)?$"}}});
    break;
  case Kind::Number:
    s["anyOf"] = Json::array({Json{{"type", "number"}, {"minimum", f.min}, {"maximum", f.max}},
                              Json{{"type", "string"}, {"pattern", "^([+-]?[0-9]*\\.?[0-9]+)?$"}}});
    break;
  case Kind::Choice: {
    // The empty text comes first as the way to ask for the default. Words made of digits are
    // offered as integers too, so "titleType" may be "1" or 1.
    Json words = Json::array({""}), numbers = Json::array();
    for (const char* w : f.words) {
      words.push_back(w);
      if (allDigits(w)) numbers.push_back(std::stoi(w));
    }
    Json any = Json::array({Json{{"type", "string"}, {"enum", words}}});
    // Added only when there is something to list: for "True"/"False" no word is a number, and an
    // empty enum would match nothing.
    if (!numbers.empty()) any.push_back(Json{{"type", "integer"}, {"enum", numbers}});
    s["anyOf"] = any;
    break;
  }
  case Kind::Colour:
    s["type"] = "string";
    s["pattern"] = "^(\\$[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6})?$";
    break;
  }
  return s;
}

// Entries of the file list are typed strictly, unlike settings: a flag must be a JSON boolean and
// a count a JSON integer, with no quoted form.
Json fileEntrySchema() {
  Json props = Json::object();
  for (const auto& f : fileFields()) {
    Json s = Json::object();
    s["description"] = std::string(f.meaning) + " (default: " + f.defaultText + ")";
    switch (f.form) {
    case FileField::Text: s["type"] = "string"; break;
    case FileField::Flag: s["type"] = "boolean"; break;
    case FileField::Count: s["type"] = "integer"; break;
    case FileField::Choice: {
      // Read ignoring case; editors offer the words as written.
      std::string pattern = "^(?:";
      // Builds one class per letter, so "fast" becomes [Ff][Aa][Ss][Tt] and the words are joined
      // by "|". The words in the table must be lower case: a capital would give a class such as
      // [AA], which no longer matches the small letter.
      for (size_t i = 0; i < f.words.size(); ++i) {
        if (i) pattern += "|";
        for (char c : std::string(f.words[i])) pattern += std::string("[") + char(std::toupper(c)) + char(c) + "]";
      }
      s["type"] = "string";
      s["anyOf"] = Json::array({Json{{"enum", Json(f.words)}}, Json{{"pattern", pattern + ")$"}}});
      break;
    }
    }
    props[f.key] = s;
  }
  // Without an entry here "additionalProperties" would make editors reject the key. It has no
  // "type", so its value may be anything.
  props["fullPath"] = Json{{"description", "ignored (written by older versions)"}};
  return Json{{"type", "object"}, {"required", Json::array({"relativePath"})}, {"properties", props},
              {"additionalProperties", false}};
}

} // namespace

std::string projectJsonSchema() {
  Json project = Json::object();
  Json projectProps = Json::object();
  for (const auto& f : projectFields()) projectProps[f.key] = fieldSchema(f);
  for (const auto& section : sections()) {
    Json props = Json::object();
    // The key is the member name, so two rows with the same key in one section would leave only
    // the later one.
    for (const auto& f : section.fields) props[f.key] = fieldSchema(f);
    projectProps[section.name] = Json{{"description", section.meaning},
                                      {"type", "object"},
                                      {"properties", props},
                                      {"additionalProperties", false}};
  }
  for (const char* ignored : {"projectRoot", "sourceZipFile", "outputExeFile"})
    projectProps[ignored] = Json{{"description", "ignored (written by older versions)"}};

  // An empty object as a schema accepts every value; it is used for members that are known but not
  // checked.
  Json management = Json{
      {"type", "object"},
      {"properties",
       Json{{"created", Json{{"type", "string"}}},
            {"modified", Json{{"type", "string"}}},
            {"version", Json{{"type", "string"}}},
            {"author", Json{{"type", "string"}}},
            {"projectName", Json{{"type", "string"}}},
            {"files", Json{{"description", "the project's files; each is listed once"},
                           {"type", "array"},
                           {"items", fileEntrySchema()}}},
            {"projectRoot", Json::object()},
            {"outputPath", Json::object()},
            {"sourceZipFile", Json::object()}}},
      {"additionalProperties", false}};

  Json root = Json::object();
  root["$comment"] = "brennimar-pack: the form of a project file (.web); written again by --init, --update and --types";
  root["$schema"] = "http://json-schema.org/draft-07/schema#";
  root["title"] = "Brennimar project file";
  root["type"] = "object";
  root["required"] = Json::array({"project"});
  root["properties"] = Json{{"$schema", Json{{"type", "string"}}},
                            {"fileVersion", Json{{"type", "string"}}},
                            {"project", Json{{"description", "the application's settings"},
                                             {"type", "object"},
                                             {"properties", projectProps},
                                             {"additionalProperties", false}}},
                            {"fileManagement", management}};
  root["additionalProperties"] = false;
  // dump() throws on text that is not valid UTF-8, so the meanings in the tables must be kept in
  // that encoding.
  return root.dump(2) + "\n";
}

namespace {

// A bare "|" would start a new column and a line break would end the table row, so both are
// replaced before a text goes into a cell.
std::string cell(std::string s) {
  s = text::replaceAll(s, "|", "\\|");
  return text::replaceAll(s, "\n", " ");
}

std::string valueDescription(const Field& f) {
  std::string s = allowedText(f);
  if (f.kind == Kind::Flag) s = "`true`/`false`";
  return cell(s);
}

} // namespace

std::string settingsReference() {
  std::string md =
      "# Project file settings\n\n"
      "<!-- Written by `brennimar-pack --settings-doc docs` from src/core/settings/SettingsSchema.cpp; "
      "edit that description, not this file. -->\n\n"
      "A project file (`.web`) is JSON: the application's settings in `\"project\"` and its files in "
      "`\"fileManagement\"` -> `\"files\"`. `brennimar-pack --init` writes one with every setting at its default, "
      "and a JSON Schema (`brennimar-project.schema.json`) beside it that editors use to complete and check the "
      "settings (the file's `\"$schema\"` names it).\n\n"
      "Every setting is stored as text: a JSON number or `true`/`false` is read as its text, and an empty text "
      "gives the default. The packer checks the file before it packs or runs it: a key it does not know is a "
      "warning (with the known key it resembles), a value of the wrong form is an error naming the key, the "
      "value and what is allowed, and nothing is written.\n";
  md += "\n## `\"project\"`\n\n| key | value | default | meaning | on Linux |\n|---|---|---|---|---|\n";
  // Yields five cells to match the five-column headers used for the project and section tables;
  // change them together. A null onLinux becomes an empty cell, since a std::string must not be
  // built from a null pointer.
  const auto row = [](const Field& f) {
    return "| `" + std::string(f.key) + "` | " + valueDescription(f) + " | " + cell(defaultOf(f)) + " | " +
           cell(f.meaning) + " | " + cell(f.onLinux ? f.onLinux : "") + " |\n";
  };
  for (const auto& f : projectFields()) md += row(f);
  for (const auto& section : sections()) {
    md += "\n## `\"project\"` -> `\"" + std::string(section.name) + "\"`: " + section.meaning + "\n\n";
    md += "| key | value | default | meaning | on Linux |\n|---|---|---|---|---|\n";
    for (const auto& f : section.fields) md += row(f);
  }
  md += "\n## `\"fileManagement\"` -> `\"files\"`: one entry per file\n\n"
        "Each file is listed once (the same `relativePath` twice, in any case or with either separator, is an "
        "error). The words of the choices are read ignoring case.\n\n"
        "| key | value | default | meaning |\n|---|---|---|---|\n";
  // These rows have four columns, without one for Linux. The value cell is not passed through
  // cell(), so a choice word must not contain "|".
  for (const auto& f : fileFields()) {
    std::string value;
    switch (f.form) {
    case FileField::Text: value = "a text"; break;
    case FileField::Flag: value = "`true`/`false` (without quotes)"; break;
    case FileField::Count: value = "a whole number"; break;
    case FileField::Choice:
      value = "one of";
      for (size_t i = 0; i < f.words.size(); ++i) value += std::string(i ? ", " : " ") + "`\"" + f.words[i] + "\"`";
      break;
    }
    md += "| `" + std::string(f.key) + "` | " + value + " | " + cell(f.defaultText) + " | " + cell(f.meaning) + " |\n";
  }
  return md;
}

} // namespace brn::settingsschema
