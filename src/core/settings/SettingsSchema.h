#pragma once
// The one description of the project file: every key, the record property
// it carries, the form its value must have, its default and what it does.
// The settings reader and writer walk it in order; the packer's checks, the
// JSON Schema for editors and docs/settings.md are all made from it.
#include "settings/ProjectItem.h"

#include <string>
#include <vector>

namespace brn::settingsschema {

// The form a value must have. Every setting is stored as text; a JSON
// number or true/false is read as its text, and an empty text (or null)
// gives the default.
enum class Kind {
  Text,    // any text
  Flag,    // true/false, or the text "True"/"False" in any case
  Integer, // a whole number between min and max
  Number,  // a decimal number between min and max
  Choice,  // one of `words`, compared exactly
  Colour,  // "$" and eight hexadecimal digits (00, blue, green, red) or six
};

struct Field {
  const char* key;
  std::string TProjectItem::*property;
  Kind kind = Kind::Text;
  std::vector<const char*> words = {}; // Choice: the allowed texts
  double min = 0, max = 0;             // Integer and Number
  const char* meaning = "";
  const char* onLinux = nullptr; // what differs on Linux; nullptr: as the meaning says
  const char* defaultText = nullptr; // when the record's default is not a fixed text
  // The program has a rule for any text here (another value falls back to
  // a documented behaviour): a value outside is warned about, not refused.
  bool anyValueHasMeaning = false;
};

struct Section {
  const char* name; // "window", "ui", "browser", "advanced", "compiler"
  std::vector<Field> fields;
  const char* meaning = "";
};

// Keys directly in "project" ("homePage" included).
const std::vector<Field>& projectFields();
// The five section objects, in order.
const std::vector<Section>& sections();

// One member of an entry of "fileManagement" -> "files".
struct FileField {
  const char* key;
  enum Form { Text, Flag, Choice, Count } form;
  std::vector<const char*> words; // Choice: compared ignoring case
  const char* defaultText;
  const char* meaning;
};
const std::vector<FileField>& fileFields();

// The default of a setting as a new record has it.
std::string defaultOf(const Field& field);
// "true/false", "a whole number from 0 to 255", "one of \"0\", \"1\", \"2\"".
std::string allowedText(const Field& field);
// Whether `text` (a value's text, see Kind) is allowed for the field.
bool allows(const Field& field, const std::string& text);

// The key closest to `key` among `candidates` ("resizable" for
// "resizeable", "width" for "Width"); empty when none is close.
std::string closestKey(const std::string& key, const std::vector<std::string>& candidates);

} // namespace brn::settingsschema
