// docs/settings.md is written from the settings description; a change to
// the description without writing the file again fails here.
#include "settings/SettingsDocuments.h"
#include "settings/SettingsSchema.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

using namespace brn;

// Holds the settings description against the three things that depend on it: the committed
// reference, the record's own fields and defaults, and the JSON schema. Field rows tie a key to a
// TProjectItem member, so one visitor can walk the top-level fields and the sections alike. The
// last test leaves the real description aside and tries the value check and the key suggestions on
// small rows of its own.
TEST(SettingsReference, TheCommittedReferenceIsUpToDate) {
  // Three steps up from this source file: tests/unit, tests, then the root. Moving the file to
  // another depth breaks the path.
  const auto sourceRoot = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const std::string committed = test::readFile((sourceRoot / "docs" / "settings.md").string());
  // Compared as a plain condition, so a mismatch prints the instruction below and not both
  // documents.
  EXPECT_TRUE(committed == settingsschema::settingsReference())
      << "docs/settings.md is out of date: run `build/src/pack/brennimar-pack --settings-doc docs`";
}

TEST(SettingsReference, EveryRecordSettingIsDescribedOnceAndTheDefaultsAreAllowed) {
  std::vector<std::string> seen;
  // Section keys arrive as "section.key", so the same short key may occur in two sections without
  // counting as a duplicate.
  const auto visit = [&](const std::string& key, const settingsschema::Field& f) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << key;
    seen.push_back(key);
    EXPECT_STRNE(f.meaning, "") << key;
    // What a new record holds must pass the packer's own check.
    static const TProjectItem fresh("Title", "1.0", "{G}");
    EXPECT_TRUE(settingsschema::allows(f, fresh.*f.property)) << key << ": " << fresh.*f.property;
  };
  for (const auto& f : settingsschema::projectFields()) visit(f.key, f);
  for (const auto& s : settingsschema::sections())
    for (const auto& f : s.fields) visit(std::string(s.name) + "." + f.key, f);
  // Every text property but the packaging side's path has its key.
  EXPECT_EQ(seen.size() + 1, TProjectItem::Properties().size());
  const auto schema = nlohmann::json::parse(settingsschema::projectJsonSchema());
  // The 5 and the 3 are fixed, so adding a section or dropping an old key means changing them
  // here.
  EXPECT_EQ(schema["properties"]["project"]["properties"].size(), settingsschema::projectFields().size() + 5 + 3)
      << "the keys, the five sections and the three keys older versions wrote";
}

TEST(SettingsReference, ValuesAndKeys) {
  using settingsschema::Field;
  using settingsschema::Kind;
  const Field flag{"f", &TProjectItem::WinResizable, Kind::Flag};
  // The empty braces fill the place of the choices, and the two numbers are the inclusive limits:
  // 100 passes while 101 and 0 do not.
  const Field number{"n", &TProjectItem::WinWidth, Kind::Integer, {}, 1, 100};
  const Field zoom{"z", &TProjectItem::ZoomFactor, Kind::Number, {}, 0.1, 5};
  const Field choice{"c", &TProjectItem::TitleType, Kind::Choice, {"0", "1"}};
  const Field colour{"k", &TProjectItem::ShadowColor, Kind::Colour};
  struct Case {
    const Field* field;
    const char* value;
    bool allowed;
  };
  // Choices are compared as text, so "01" is not "1". A colour is either "$" with eight hex digits
  // or six digits without it; mixing the two forms is refused.
  const Case cases[] = {
      {&flag, "True", true},    {&flag, "FALSE", true},   {&flag, "yes", false},  {&flag, "", true},
      {&number, "100", true},   {&number, "101", false},  {&number, "0", false},  {&number, "1.5", false},
      {&number, "12px", false}, {&zoom, "1.25", true},    {&zoom, "6", false},    {&zoom, "nan", false},
      {&choice, "1", true},     {&choice, "01", false},   {&colour, "$00AABBCC", true},
      {&colour, "AABBCC", true}, {&colour, "$AABBCC", false}, {&colour, "red", false},
  };
  for (const Case& c : cases) EXPECT_EQ(settingsschema::allows(*c.field, c.value), c.allowed) << c.value;

  const std::vector<std::string> keys = {"resizable", "width", "height", "showMinBtn", "encrypted"};
  // Suggestions ignore case and bear a few wrong letters: "showminbutton" is three letters longer
  // than "showminbtn". When nothing is near enough the result is empty.
  EXPECT_EQ(settingsschema::closestKey("resizeable", keys), "resizable");
  EXPECT_EQ(settingsschema::closestKey("Width", keys), "width");
  EXPECT_EQ(settingsschema::closestKey("showminbutton", keys), "showMinBtn");
  EXPECT_EQ(settingsschema::closestKey("colour", keys), "");
}
