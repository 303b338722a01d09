// The settings record: constructor defaults and the read rules.
#include "settings/ProjectItem.h"
#include "settings/ProjectManager.h"
#include "TestSupport.h"

#include <regex>
#include <sstream>

using brn::TProjectItem;

namespace {

// Pins down what a freshly built TProjectItem holds and how stored text is read as switches and
// numbers. The record keeps its settings as strings, so the tests reach them through pointers to
// members, either listed by hand with the expected text or taken from Properties(). The builder
// version belongs to the process, not to one record, so the test that sets it also puts it back.
// isGuidText accepts only the braced form with upper-case hex digits.
bool isGuidText(const std::string& s) {
  // Static, so the pattern is compiled on the first call and reused.
  static const std::regex re("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  return std::regex_match(s, re);
}

} // namespace

TEST(SettingsRecord, ConstructorSetsIdentityAndDefaults) {
  TProjectItem item("My App", "2.3.4.5", "{GUID}");
  EXPECT_EQ(item.AppTitle, "My App");
  EXPECT_EQ(item.WinTitle, "My App");
  EXPECT_EQ(item.Name, "My App");
  EXPECT_EQ(item.Version, "2.3.4.5");
  EXPECT_EQ(item.GUID, "{GUID}");
  // The identifier passed in is kept as given, even the plain "{GUID}", while the content hash
  // must have the full form of 8-4-4-4-12 digits in braces.
  EXPECT_TRUE(isGuidText(item.ContentHash)) << item.ContentHash;
  EXPECT_NE(item.ContentHash, TProjectItem("x", "y", "z").ContentHash);

  // Expected text by field, so that one loop can compare them. A default changed in the
  // constructor has to be changed here too.
  const std::vector<std::pair<std::string TProjectItem::*, const char*>> defaults = {
      {&TProjectItem::TitleType, "0"},          {&TProjectItem::Builder, ""},
      {&TProjectItem::AppCompileTime, ""},      {&TProjectItem::Company, "Your Company Name"},
      {&TProjectItem::Copyright, "\u00A9 Your Company Name"},
      {&TProjectItem::Description, ""},         {&TProjectItem::HomePage, ""},
      {&TProjectItem::AppIconFile, ""},         {&TProjectItem::ProjectFilePath, ""},
      {&TProjectItem::WinWidth, "900"},         {&TProjectItem::WinHeight, "500"},
      {&TProjectItem::WinStayOnTop, "False"},   {&TProjectItem::WinShowMinBtn, "True"},
      {&TProjectItem::WinShowMaxBtn, "True"},   {&TProjectItem::WinResizable, "True"},
      {&TProjectItem::WinFullScreen, "False"},  {&TProjectItem::WinFrameless, "False"},
      {&TProjectItem::UseTrayIcon, "False"},    {&TProjectItem::Style, "Charcoal Dark Slate"},
      {&TProjectItem::BackgroundImg, ""},       {&TProjectItem::AppMargin, "30"},
      {&TProjectItem::AboutBackImg, ""},        {&TProjectItem::AboutBrandImage, ""},
      {&TProjectItem::AboutThanksImage, ""},    {&TProjectItem::AutoPlay, "False"},
      {&TProjectItem::DisableWebSecurity, "False"}, {&TProjectItem::BrowserArgs, ""},
      {&TProjectItem::ClearCache, "False"},     {&TProjectItem::DelUserDataFolder, "False"},
      {&TProjectItem::UserAgent, ""},           {&TProjectItem::BrowserColorScheme, "Auto"},
      {&TProjectItem::ContextMenu, "1"},        {&TProjectItem::UseStatusBar, "False"},
      {&TProjectItem::UseSaveAsDownloader, "False"}, {&TProjectItem::ZoomFactor, "1.0"},
      {&TProjectItem::UseUrlInput, "False"},    {&TProjectItem::AllowExternalDrop, "True"},
      {&TProjectItem::SaveUserWinPos, "True"},  {&TProjectItem::CenterWin, "False"},
      {&TProjectItem::Developer, "False"},      {&TProjectItem::DisableAboutFrm, "False"},
      {&TProjectItem::AllStyles, "False"},      {&TProjectItem::AllLanguages, "False"},
      {&TProjectItem::EscExit, "False"},        {&TProjectItem::MinToTrayOnClose, "False"},
      {&TProjectItem::StartupBehavior, "0"},    {&TProjectItem::UseStyleFontColor, "False"},
      {&TProjectItem::UseShadow, "False"},      {&TProjectItem::ShadowColor, "$000C0C0C"},
      {&TProjectItem::ShadowAlpha, "200"},      {&TProjectItem::ShadowOffsetX, "10"},
      {&TProjectItem::ShadowOffsetY, "10"},     {&TProjectItem::ShadowBlur, "5"},
      {&TProjectItem::PopupAction, "4"},        {&TProjectItem::TargetLanguage, "English"},
      {&TProjectItem::NoBranding, "False"},     {&TProjectItem::NoThanks, "False"},
      {&TProjectItem::OneInstance, "False"},    {&TProjectItem::Win32, "True"},
      {&TProjectItem::Win64, "True"},
  };
  for (const auto& [member, expected] : defaults) {
    const auto& props = TProjectItem::Properties();
    // The table is searched only to name the field in a failure message. A member without a row
    // prints "?", which avoids reading through end().
    const auto it = std::find_if(props.begin(), props.end(), [&](const auto& p) { return p.member == member; });
    EXPECT_EQ(item.*member, expected) << (it != props.end() ? it->name : "?");
  }
  // These three are checked for shape only, so their exact text may change without touching the
  // test.
  EXPECT_FALSE(item.Author.empty());
  EXPECT_FALSE(item.Website.empty());
  EXPECT_NE(item.Email.find('@'), std::string::npos);
}

TEST(SettingsRecord, DefaultScriptsAreCommentsEndingWithFullScreenHint) {
  TProjectItem item("a", "b", "c");
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {item.JavaScript, "// Before <!DOCTYPE>,<html> and <head> tags:"},
      {item.JavaScript2, "// DOM Loaded: Inside <head> code:"},
      {item.JavaScript3, "// End of <body> code:"},
  };
  for (const auto& [script, firstLine] : scripts) {
    // With position 0, rfind can match only at the very start, which makes this a starts-with
    // test.
    EXPECT_EQ(script.rfind(firstLine, 0), 0u) << script;
    const std::string last = "// Press F11 for full screen.";
    // The next line starts at size() minus last.size(). For a shorter script that unsigned
    // difference would wrap round and substr would throw, so the test stops here instead.
    ASSERT_GE(script.size(), last.size());
    EXPECT_EQ(script.substr(script.size() - last.size()), last);
    std::istringstream lines(script);
    // An empty line inside a script fails as well, because rfind then returns npos rather than 0.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("//", 0), 0u) << line;
  }
}

TEST(SettingsRecord, BuilderVersionComesFromTheProcessSetting) {
  // Holds only while nothing earlier in the process has left a builder version set.
  EXPECT_EQ(TProjectItem("a", "b", "c").Builder, "");
  brn::setBuilderVersion(brn::kBuilderVersion);
  EXPECT_EQ(TProjectItem("a", "b", "c").Builder, brn::kBuilderVersion);
  // The setting outlives this test, and the constructor test expects an empty Builder. A failed
  // EXPECT does not return, so this line is still reached.
  brn::setBuilderVersion("");
}

TEST(SettingsRecord, PropertyTableCoversEveryMemberOnce) {
  const auto& props = TProjectItem::Properties();
  EXPECT_EQ(props.size(), 71u);
  TProjectItem item("a", "b", "c");
  // All rows are written before any is read back, which is what exposes a repeated member: if rows
  // 3 and 9 shared a field, row 3 would read "v9". Checking inside this loop would miss that.
  for (size_t i = 0; i < props.size(); ++i) item.*props[i].member = "v" + std::to_string(i);
  for (size_t i = 0; i < props.size(); ++i) EXPECT_EQ(item.*props[i].member, "v" + std::to_string(i)) << props[i].name;
}

TEST(SettingsRecord, ReadRules) {
  namespace rr = brn::readrule;
  // The two switch rules differ only for text that is neither true nor false. onIfTrue needs the
  // word "true" in any case, offIfFalse gives way only to "false", so "" reads as off by the first
  // and on by the second. Blanks are not trimmed: " true" counts as neither word.
  struct Case {
    const char* text;
    bool onIfTrue, offIfFalse;
  };
  for (const Case& c : std::vector<Case>{{"true", true, true},
                                          {"True", true, true},
                                          {"TRUE", true, true},
                                          {"false", false, false},
                                          {"False", false, false},
                                          {"fAlSe", false, false},
                                          {"", false, true},
                                          {"1", false, true},
                                          {"yes", false, true},
                                          {" true", false, true},
                                          {"false ", false, true}}) {
    EXPECT_EQ(rr::onIfTrue(c.text), c.onIfTrue) << '"' << c.text << '"';
    EXPECT_EQ(rr::offIfFalse(c.text), c.offIfFalse) << '"' << c.text << '"';
  }
  EXPECT_EQ(rr::integer("1024", 900), 1024);
  EXPECT_EQ(rr::integer("-5", 900), -5);
  // The second argument is the fallback. It is returned unless the whole text is an integer, so
  // "12px" gives 900 and not 12, and "1.5" gives 30 and not 1.
  EXPECT_EQ(rr::integer("", 900), 900);
  EXPECT_EQ(rr::integer("12px", 900), 900);
  EXPECT_EQ(rr::integer("1.5", 30), 30);
  // Eleven digits do not fit a 32-bit int, and the result is the fallback, not a wrapped or
  // clamped number.
  EXPECT_EQ(rr::integer("99999999999", 7), 7);
}
