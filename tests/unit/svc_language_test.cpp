// Language tables: loading by name, the combined resource, text look-up,
// the index, and the choice at start and from the menu.
#include "TestSupport.h"
#include "common/Text.h"
#include "platform/LanguageChoice.h"
#include "platform/LanguageTables.h"

#include <map>

namespace brn::test {
namespace {

using namespace brn::platform;

// Resources served from a map (names ignoring case), with the built-in
// English table behind them like the real reader.
class LanguageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetLanguage();
    setLanguageResourceReader([this](std::string_view name) -> std::optional<std::string> {
      for (const auto& [n, content] : resources)
        if (brn::text::iequals(n, name)) return content;
      return builtInLanguageResource(name);
    });
  }
  void TearDown() override {
    setLanguageResourceReader(nullptr);
    ResetLanguage();
  }
  std::map<std::string, std::string> resources;
};

TEST_F(LanguageTest, LoadingAndLookUp) {
  EXPECT_EQ(GetLanguageText("0001"), ""); // no table yet
  for (const char* name : {"English", "ENGLISH", "eNgLiSh"}) {
    ResetLanguage();
    EXPECT_TRUE(LoadLanguage(name)) << name;
    EXPECT_EQ(GetLanguageText("0001"), "About");
  }
  EXPECT_EQ(GetLanguageText("0470"), "Back (Alt + \xE2\x86\x90)");
  EXPECT_EQ(GetLanguageText("0660"),
            "Click \"Download && Install\" to open the download page, or click \"Cancel\" to exit.");
  EXPECT_EQ(GetLanguageText("9999"), "");

  // A language without a resource fails and keeps the current table.
  EXPECT_FALSE(LoadLanguage("Klingon"));
  EXPECT_EQ(GetLanguageText("0001"), "About");

  resources["Language_test"] = R"({"0001":"a\\n\\nb","0002":"real\nbreak","0003":7})";
  ASSERT_TRUE(LoadLanguage("Test"));
  EXPECT_EQ(GetLanguageText("0001"), "a\r\n\r\nb");
  EXPECT_EQ(GetLanguageText("0002"), "real\nbreak");
  EXPECT_EQ(GetLanguageText("0003"), "7");

  // Text that does not parse empties the table; a non-object keeps it.
  resources["Language_array"] = "[1]";
  EXPECT_FALSE(LoadLanguage("array"));
  EXPECT_EQ(GetLanguageText("0002"), "real\nbreak");
  resources["Language_broken"] = "{nope";
  EXPECT_FALSE(LoadLanguage("broken"));
  EXPECT_EQ(GetLanguageText("0002"), "");
}

TEST_F(LanguageTest, CombinedResourceOnlyWithoutOwnResource) {
  resources["Language"] = R"({"Deutsch":{"0001":"Info"},"Bad":"x"})";
  EXPECT_TRUE(LoadLanguage("Deutsch"));
  EXPECT_EQ(GetLanguageText("0001"), "Info");
  EXPECT_FALSE(LoadLanguage("deutsch")); // names in the combined resource match exactly
  EXPECT_FALSE(LoadLanguage("Bad"));
  EXPECT_TRUE(LoadLanguage("English")); // its own resource comes first
  EXPECT_EQ(GetLanguageText("0001"), "About");
}

TEST_F(LanguageTest, Index) {
  EXPECT_EQ(GetLanguageIndex(), "");
  EXPECT_TRUE(LanguageIndexNames().empty());
  resources["Language_index"] = " English, Deutsch ,,Espa\xC3\xB1ol,";
  EXPECT_EQ(LanguageIndexNames(), (std::vector<std::string>{"English", "Deutsch", "Espa\xC3\xB1ol"}));
}

class LanguageChoiceTest : public LanguageTest {
protected:
  TempDir dir;
  RegistryStore hive{dir.file("reg.sqlite3")};
  PerUserSettings user{hive, "{A}", "/bin/app", dir.file("autostart"), "App"};
  std::vector<std::string> asked; // the preselection of each dialog shown
  SelectLanguageFn answer(std::string chosen) {
    return [this, chosen](const std::string& current) {
      asked.push_back(current);
      return chosen;
    };
  }
};

TEST_F(LanguageChoiceTest, AtStart) {
  resources["Language_deutsch"] = R"({"0001":"Info"})";
  bool styled = false;
  // First start with every language: the user is asked and the answer kept.
  EXPECT_TRUE(LoadStartupLanguage(user, "true", "English", [&] { styled = true; }, answer("Deutsch")));
  EXPECT_TRUE(styled);
  EXPECT_EQ(asked, std::vector<std::string>{"English"});
  EXPECT_EQ(user.UserLanguage(), "Deutsch");
  EXPECT_EQ(GetLanguageText("0001"), "Info");
  // Next start: no dialog.
  EXPECT_TRUE(LoadStartupLanguage(user, "True", "English", nullptr, answer("x")));
  EXPECT_EQ(asked.size(), 1u);
  // A stored language without a table falls back to the target, then English.
  user.SetUserLanguage("Klingon");
  EXPECT_TRUE(LoadStartupLanguage(user, "True", "Vulcan", nullptr, nullptr));
  EXPECT_EQ(GetLanguageText("0001"), "About");
  // Without AllLanguages the stored choice is not used.
  EXPECT_TRUE(LoadStartupLanguage(user, "False", "Deutsch", nullptr, nullptr));
  EXPECT_EQ(GetLanguageText("0001"), "Info");
  setLanguageResourceReader([](std::string_view) { return std::nullopt; });
  EXPECT_FALSE(LoadStartupLanguage(user, "False", "Deutsch", nullptr, nullptr));
}

TEST_F(LanguageChoiceTest, FromTheMenu) {
  resources["Language_deutsch"] = R"({"0001":"Info"})";
  ASSERT_TRUE(LoadLanguage("English"));
  // The same language in other letters changes nothing.
  EXPECT_FALSE(ChangeLanguage(user, "English", answer("ENGLISH")));
  EXPECT_EQ(asked, std::vector<std::string>{"English"}); // TargetLanguage while nothing is stored
  EXPECT_FALSE(hive.valueExists(user.SettingsKey(), "UserLanguage"));

  EXPECT_TRUE(ChangeLanguage(user, "English", answer("Deutsch")));
  EXPECT_EQ(GetLanguageText("0001"), "Info");
  // An empty choice (no index) is stored, no table loads, the texts stay.
  EXPECT_FALSE(ChangeLanguage(user, "English", answer("")));
  EXPECT_EQ(asked.back(), "Deutsch");
  EXPECT_TRUE(hive.valueExists(user.SettingsKey(), "UserLanguage"));
  EXPECT_EQ(user.UserLanguage(), "");
  EXPECT_EQ(GetLanguageText("0001"), "Info");
}

} // namespace
} // namespace brn::test
