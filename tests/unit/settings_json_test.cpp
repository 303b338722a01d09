// The settings JSON form: writer order, reader rules, and the text loader
// that follows decryption of the SETTINGS resource.
#include "settings/JsonText.h"
#include "settings/ProjectItem.h"
#include "settings/ProjectManager.h"
#include "TestSupport.h"

using brn::TProjectItem;
using brn::TProjectManager;
using Json = nlohmann::ordered_json;

namespace {

// The order matters because the vector is compared whole with the keys the writer produced. The
// first fifteen names are plain texts and the last five are nested sections, a split that the loop
// bound of 15 in the writer test relies on. A new plain property therefore has to be added here
// before "window", and that bound raised with it.
const std::vector<std::string> kProjectKeys = {
    "appTitle", "titleType", "version", "guid", "contentHash", "builder", "appCompileTime", "author",
    "company", "copyright", "description", "website", "email", "homePage", "appIconFile",
    "window", "ui", "browser", "advanced", "compiler"};

// Pairs in a vector, not a map, so both the sections and the keys inside them keep a fixed order.
// Each name must match one of the last five entries of kProjectKeys, since the writer test looks
// the section up by it.
const std::vector<std::pair<std::string, std::vector<std::string>>> kSectionKeys = {
    {"window", {"width", "height", "title", "stayOnTop", "showMinBtn", "showMaxBtn", "resizable", "fullScreen",
                "frameless"}},
    {"ui", {"useTrayIcon", "style", "backgroundImg", "appMargin", "aboutBackImg", "aboutBrandImage",
            "aboutThanksImage"}},
    {"browser", {"autoPlay", "disableWebSecurity", "browserArgs", "clearCache", "delUserDataFolder", "userAgent",
                 "colorScheme", "javascript", "javascript2", "javascript3", "contextmenu", "useStatusBar",
                 "useSaveAsDownloader", "zoomFactor", "useUrlInput", "allowExternalDrop"}},
    {"advanced", {"saveUserWinPos", "centerWin", "developer", "disableAboutFrm", "allStyles", "allLanguages",
                  "escExit", "minToTrayOnClose", "startupBehavior", "useStyleFontColor", "useShadow", "shadowColor",
                  "shadowAlpha", "shadowOffsetX", "shadowOffsetY", "shadowBlur", "popupAction", "targetLanguage",
                  "noBranding", "noThanks"}},
    {"compiler", {"oneInstance", "win32", "win64"}},
};

// ordered_json iterates in insertion order, so the result shows the order in which the writer
// added the keys. With the plain json type the keys would come back sorted and the order checks
// would mean nothing.
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A record whose every property holds its own distinct text.
TProjectItem distinctRecord() {
  // The three constructor texts are placeholders; the loop overwrites them through the member
  // pointers of the property table.
  TProjectItem item("t", "v", "g");
  const auto& props = TProjectItem::Properties();
  // Each text is the property's name, then an accented letter, a quote, a backslash, a line break
  // and the table index. These need escaping or multi-byte handling in JSON, and the name shows at
  // once which property ended up in the wrong place. A property added to the table is covered
  // without touching this code.
  for (size_t i = 0; i < props.size(); ++i)
    item.*props[i].member = std::string(props[i].name) + " \u00E9\"\\\n" + std::to_string(i);
  // The round-trip test skips this property, so it stays empty instead of holding made-up text in
  // place of a path.
  item.ProjectFilePath.clear();
  return item;
}

// Loads settings text with a fresh manager, as the host does after decryption.
struct Loaded {
  // The return value of the load. The item can be inspected when this is false too, which the
  // failure tests use to see what a refused text left behind.
  bool ok;
  std::unique_ptr<TProjectManager> manager;
  // Returns a reference into the manager, so it is valid only while this Loaded lives. Tests that
  // keep the reference hold the Loaded in a named variable for that reason.
  const TProjectItem& item() const { return manager->Current(); }
};

// The manager is new on each call, so defaults seen in the item come from this load and not from
// an earlier one. "Settings" is the resource name that turns up in the success log line.
Loaded load(const std::string& text) {
  auto m = std::make_unique<TProjectManager>();
  const bool ok = m->LoadProjectFromText(text, "Settings");
  // Moving the unique_ptr hands over ownership without moving the manager itself, so nothing
  // inside it changes address.
  return {ok, std::move(m)};
}

// The line break after the first brace makes the first line exactly "{", one of the openings the
// loader takes for JSON. The body is pasted in unescaped, so callers must pass valid JSON members.
std::string doc(const std::string& projectBody) { return "{\n\"project\": {" + projectBody + "}\n}"; }

} // namespace

// Pins the written form key by key: names, order, and the rule that every value below a section is
// a string, numbers and flags included.
TEST(SettingsJson, WriterEmitsEveryKeyInTableOrderAsStrings) {
  TProjectManager manager;
  const Json root = manager.ProjectToJSON(TProjectItem("App", "1.0", "{G}"));
  // The extra parentheses keep the commas of the braced list from being read as macro arguments.
  EXPECT_EQ(keysOf(root), (std::vector<std::string>{"fileVersion", "project"}));
  EXPECT_EQ(root["fileVersion"], "2.0");
  const Json& project = root["project"];
  EXPECT_EQ(keysOf(project), kProjectKeys);
  for (const auto& [name, keys] : kSectionKeys) {
    // A fatal check, because walking the keys of something that is not an object would only add
    // misleading failures.
    ASSERT_TRUE(project[name].is_object()) << name;
    EXPECT_EQ(keysOf(project[name]), keys) << name;
    for (auto it = project[name].begin(); it != project[name].end(); ++it)
      EXPECT_TRUE(it.value().is_string()) << name << "." << it.key();
  }
  // Covers the fifteen plain keys before the sections; the sections were checked in the loop
  // above.
  for (size_t i = 0; i < 15; ++i) EXPECT_TRUE(project[kProjectKeys[i]].is_string()) << kProjectKeys[i];
  EXPECT_EQ(project["appTitle"], "App");
  // The record was given just a title, a version and a GUID, yet the window title carries the
  // application title as well.
  EXPECT_EQ(project["window"]["title"], "App");
  EXPECT_EQ(project["browser"]["colorScheme"], "Auto");
}

TEST(SettingsJson, RoundTripGivesEveryPropertyBack) {
  const TProjectItem original = distinctRecord();
  TProjectManager manager;
  // This manager has no project path, so the home page text is written as it stands. With a path
  // set it could be rewritten relative to the project folder and would no longer compare equal.
  const Json root = manager.ProjectToJSON(original);

  // Directly through the object, and through the serialised text as the host reads it.
  TProjectItem direct("x", "y", "z");
  // The target starts with other texts (x, y, z), so a property the reader forgot would show up as
  // a mismatch.
  ASSERT_TRUE(manager.JSONToProject(root, direct));
  // Indented output has "{" alone on its first line, while the compact output below starts with a
  // brace and a quote. The two calls thus go through both JSON openings that the loader
  // recognises.
  const Loaded viaText = load(root.dump(2));
  ASSERT_TRUE(viaText.ok);
  const Loaded viaCompact = load(root.dump());
  ASSERT_TRUE(viaCompact.ok);

  for (const auto& p : TProjectItem::Properties()) {
    if (p.member == &TProjectItem::ProjectFilePath) continue;
    EXPECT_EQ(direct.*p.member, original.*p.member) << p.name;
    EXPECT_EQ(viaText.item().*p.member, original.*p.member) << p.name;
    EXPECT_EQ(viaCompact.item().*p.member, original.*p.member) << p.name;
  }
  // The text loader sets these three itself: the name is taken from the title, the value becomes 1
  // and the content is empty.
  EXPECT_EQ(viaText.item().Name, original.AppTitle);
  EXPECT_EQ(viaText.item().Value, 1);
  EXPECT_EQ(viaText.item().Content, "");
}

// Both forms load successfully, so the return value cannot tell them apart. The test looks at the
// title and width instead: 640 shows that the JSON was read, 900 that the default stayed.
TEST(SettingsJson, FirstLineDecidesBetweenJsonAndTheOldForm) {
  const std::string body = "\"appTitle\": \"Json App\", \"window\": {\"width\": \"640\"}";
  struct Case {
    std::string text;
    bool ok;
    bool readAsJson;
  };
  // The first line counts as JSON when, without a byte-order mark and outer blanks, it is just "{"
  // or begins with a brace directly followed by a quote. A leading empty line is itself the first
  // line, so the last case falls to the old form although valid JSON follows.
  const std::vector<Case> cases = {
      {"{\n\"project\": {" + body + "}\n}", true, true},
      {"{\r\n\"project\": {" + body + "}\r\n}\r\n", true, true},
      {"  {  \n\"project\": {" + body + "}}", true, true},
      {"\xEF\xBB\xBF{\n\"project\": {" + body + "}}", true, true},
      {"{\"project\": {" + body + "}}", true, true},
      // A blank between "{" and the first key is not recognised as JSON.
      {"{ \"project\": {" + body + "}}", true, false},
      {"AppTitle=Old\nStyle=Glow", true, false},
      {"\n{\"project\": {" + body + "}}", true, false},
  };
  for (const auto& c : cases) {
    const Loaded l = load(c.text);
    EXPECT_EQ(l.ok, c.ok) << c.text;
    if (c.readAsJson) {
      EXPECT_EQ(l.item().AppTitle, "Json App") << c.text;
      EXPECT_EQ(l.item().WinWidth, "640") << c.text;
    } else {
      // The old form keeps the defaults and only gets an identity.
      EXPECT_EQ(l.item().AppTitle, "") << c.text;
      EXPECT_EQ(l.item().Version, "Version: 1.00") << c.text;
      EXPECT_EQ(l.item().WinWidth, "900") << c.text;
      EXPECT_EQ(l.item().Style, "Charcoal Dark Slate") << c.text;
      // 38 characters is a GUID in braces: 32 hex digits, 4 hyphens and 2 braces. It is generated,
      // so the length is all that can be compared.
      EXPECT_EQ(l.item().GUID.size(), 38u) << c.text;
      EXPECT_EQ(l.item().Value, 1) << c.text;
    }
  }
}

// Each way of failing leaves a different record, and callers can see it: defaults after unreadable
// text, a "New Project" record after a missing resource, and an unchanged item after a root of the
// wrong type.
TEST(SettingsJson, FailuresAndWhatTheRecordKeeps) {
  // Empty text: no lines.
  Loaded empty = load("");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.item().Version, "Version: 1.00");

  // Looks like JSON but does not parse: the fresh record's defaults stay.
  Loaded broken = load("{\n\"project\": {\"appTitle\": \"x\",");
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.item().AppTitle, "");
  EXPECT_EQ(broken.item().Version, "Version: 1.00");
  EXPECT_EQ(broken.item().WinWidth, "900");

  // No "project" object.
  Loaded noProject = load("{\n\"fileVersion\": \"2.0\"\n}");
  EXPECT_FALSE(noProject.ok);
  EXPECT_EQ(noProject.item().Version, "Version: 1.00");
  // Unlike the old form, a refused JSON text gets no generated GUID.
  EXPECT_EQ(noProject.item().GUID, "");

  // A missing resource gives the "New Project" record.
  TProjectManager manager;
  EXPECT_FALSE(manager.LoadProjectFromResource("Settings", "/nonexistent/image"));
  EXPECT_EQ(manager.Current().AppTitle, "New Project");
  // This version differs from the "Version: 1.00" of a fresh record, which shows that the missing
  // resource replaced the record and did not just leave it alone.
  EXPECT_EQ(manager.Current().Version, "1.0");
  EXPECT_EQ(manager.Current().GUID, "");

  // A root that is not an object.
  TProjectItem item("a", "b", "c");
  EXPECT_FALSE(manager.JSONToProject(Json::array({1, 2}), item));
  EXPECT_EQ(item.AppTitle, "a");
}

TEST(SettingsJson, NestingDeeperThanTheLimitIsRefused) {
  // Builds balanced brackets, for example "[[]]" for 2 levels, so depth is the one reason to
  // refuse the text.
  const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_NO_THROW(brn::jsontext::parseKeepingNumberText(nested(brn::jsontext::kMaxDepth)));
  // One level past the limit checks the boundary, and 60000 checks that the parser stops early
  // instead of recursing through all the levels.
  for (std::size_t levels : {brn::jsontext::kMaxDepth + 1, std::size_t(60000)}) {
    try {
      brn::jsontext::parseKeepingNumberText(nested(levels));
      ADD_FAILURE() << levels << " levels were accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "JSON nests deeper than 256 levels");
    }
  }
  // Settings text nested that deep fails to load like any other broken text
  // (a member after the deep one copied it, recursing once per level).
  std::string objects;
  // Gives {"a":{"a": ... 1 ... }}, which is well formed and nested 60000 deep. The version member
  // placed after it makes the parser go on past the deep value.
  for (int i = 0; i < 60000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(60000, '}');
  Loaded deep = load(doc("\"appTitle\": " + objects + ", \"version\": \"2\""));
  EXPECT_FALSE(deep.ok);
  // The refusal happens while parsing, before any property is assigned, so even the title is
  // untouched.
  EXPECT_EQ(deep.item().AppTitle, "");
}

// Reading is not all or nothing: properties are assigned as they are met, and an error leaves the
// earlier ones in place. A caller that gets false must expect a partly filled record.
TEST(SettingsJson, SectionThatIsNotAnObjectStopsReading) {
  // Three values that are not objects, and one proper section whose width is itself an object. A
  // null section counts as wrong, unlike a null value inside a section, which reads as empty text.
  for (const std::string bad : {"\"window\": \"wide\"", "\"window\": null", "\"window\": [1]",
                                "\"window\": {\"width\": {\"px\": 5}}"}) {
    // Must exist before the load, since it collects the lines logged while it is alive.
    brn::test::DebugCapture log;
    const Loaded l = load(doc("\"appTitle\": \"Kept\", " + bad + ", \"compiler\": {\"oneInstance\": \"True\"}"));
    EXPECT_FALSE(l.ok) << bad;
    EXPECT_EQ(l.item().AppTitle, "Kept") << bad;        // read before the error
    EXPECT_EQ(l.item().OneInstance, "False") << bad;    // after the error: untouched
    // Searching backwards from position 0 can match just at the start, so this tests for the
    // prefix and leaves the rest of the message free.
    const bool logged = std::any_of(log.lines.begin(), log.lines.end(),
                                    [](const std::string& s) { return s.rfind("JSONToProject Error: ", 0) == 0; });
    EXPECT_TRUE(logged) << bad;
  }
}

// An empty section is still read, and each missing key in it gives empty text, while an absent
// section is skipped and the defaults stay. So "window": {} gives a width of "" and no window key
// gives "900".
TEST(SettingsJson, EmptySectionEmptiesItsTextsAbsentSectionKeepsDefaults) {
  const Loaded emptyWindow = load(doc("\"window\": {}"));
  ASSERT_TRUE(emptyWindow.ok);
  const TProjectItem& e = emptyWindow.item();
  for (auto m : {&TProjectItem::WinWidth, &TProjectItem::WinHeight, &TProjectItem::WinTitle,
                 &TProjectItem::WinShowMinBtn, &TProjectItem::WinResizable})
    EXPECT_EQ(e.*m, "");
  // ...which the consumers read as their defaults.
  EXPECT_EQ(brn::readrule::integer(e.WinWidth, 900), 900);
  EXPECT_EQ(brn::readrule::integer(e.WinHeight, 500), 500);
  EXPECT_TRUE(brn::readrule::offIfFalse(e.WinShowMaxBtn));
  // Just a false value turns such a flag off, so empty text counts as on.
  EXPECT_TRUE(brn::readrule::offIfFalse(e.WinResizable));

  const Loaded noWindow = load(doc("\"appTitle\": \"T\""));
  ASSERT_TRUE(noWindow.ok);
  EXPECT_EQ(noWindow.item().WinWidth, "900");
  EXPECT_EQ(noWindow.item().WinHeight, "500");
  EXPECT_EQ(noWindow.item().WinShowMinBtn, "True");
  EXPECT_EQ(noWindow.item().WinResizable, "True");
  // Keys directly in "project" that are missing read as empty text.
  EXPECT_EQ(noWindow.item().Company, "");
  // The default "Version: 1.00" is gone: outside the sections a missing key overwrites the default
  // with empty text.
  EXPECT_EQ(noWindow.item().Version, "");
}

TEST(SettingsJson, ScalarsReadAsTheirText) {
  // Numbers keep the spelling they have in the file. Going through a double would turn 1.50 into
  // 1.5 and lose digits of the 30-digit number, which does not fit in 64 bits either.
  const Loaded l = load(doc(
      "\"window\": {\"width\": 1024, \"height\": -20, \"stayOnTop\": true, \"frameless\": false, \"title\": null},"
      "\"browser\": {\"zoomFactor\": 1.50, \"userAgent\": 1e3, \"browserArgs\": 123456789012345678901234567890},"
      "\"compiler\": {\"oneInstance\": true}"));
  ASSERT_TRUE(l.ok);
  const TProjectItem& i = l.item();
  EXPECT_EQ(i.WinWidth, "1024");
  EXPECT_EQ(i.WinHeight, "-20");
  EXPECT_EQ(i.WinStayOnTop, "true");
  EXPECT_EQ(i.WinFrameless, "false");
  EXPECT_EQ(i.WinTitle, "");
  EXPECT_EQ(i.ZoomFactor, "1.50");
  EXPECT_EQ(i.UserAgent, "1e3");
  EXPECT_EQ(i.BrowserArgs, "123456789012345678901234567890");
  // A JSON true is "true", and single-instance mode wants exactly "True".
  EXPECT_EQ(i.OneInstance, "true");
  EXPECT_NE(i.OneInstance, "True");
}

// These two properties are exceptions to the rule that a missing or null key in a present section
// reads as empty; the user agent, checked beside them, follows the rule.
TEST(SettingsJson, EmptyDropAndStartupValuesReadAsTheirDefaults) {
  for (const std::string browser : {"{}", "{\"allowExternalDrop\": \"\"}", "{\"allowExternalDrop\": null}"}) {
    const Loaded l = load(doc("\"browser\": " + browser + ", \"advanced\": {\"startupBehavior\": null}"));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.item().AllowExternalDrop, "True") << browser;
    EXPECT_EQ(l.item().StartupBehavior, "0") << browser;
    EXPECT_EQ(l.item().UserAgent, "") << browser;
  }
  const Loaded set = load(doc("\"browser\": {\"allowExternalDrop\": \"false\"}, \"advanced\": {\"startupBehavior\": \"2\"}"));
  // A given value is taken over as written, with no change to the case of "false".
  EXPECT_EQ(set.item().AllowExternalDrop, "false");
  EXPECT_EQ(set.item().StartupBehavior, "2");
}

TEST(SettingsJson, SuccessfulLoadIsLoggedAndUnknownKeysAreSkipped) {
  brn::test::DebugCapture log;
  // Unknown keys are placed at both levels, and one holds a nested array, so skipping has to work
  // whatever the value is.
  const Loaded l = load(doc("\"appTitle\": \"A\", \"extra\": {\"x\": [1]}, \"window\": {\"unknown\": 5}"));
  ASSERT_TRUE(l.ok);
  EXPECT_TRUE(log.has("LoadProjectFromResource: Loaded JSON resource: Settings"));
  EXPECT_EQ(l.item().Name, "A");
}

// Without a project path there is no folder to resolve against, so reading and writing both leave
// the text alone, backslashes and capitals included.
TEST(SettingsJson, HomePageOnTheHostStaysAsRead) {
  for (const std::string home : {"index.html", "web\\index.html", "/abs/index.html", "HTTPS://Example.com/"}) {
    // Going through Json adds the quotes and doubles the backslash, so web\index.html arrives in
    // the text as a valid JSON string.
    const Loaded l = load(doc("\"homePage\": " + Json(home).dump()));
    EXPECT_EQ(l.item().HomePage, home);
    TProjectManager m;
    TProjectItem item("a", "b", "c");
    item.HomePage = home;
    EXPECT_EQ(m.ProjectToJSON(item)["project"]["homePage"], home);
  }
}

TEST(SettingsJson, HomePageIsRelativeToTheProjectFileOnThePackagingSide) {
  TProjectManager m;
  m.SetCurrentProjectPath("/work/proj/app.web");
  struct ReadCase {
    const char* stored;
    const char* read;
  };
  // The stored path is joined to the folder of the project file and then tidied:
  // "..\site\index.html" goes from /work/proj up to /work and ends as /work/site/index.html.
  // Rooted paths, drive letters included, pass through, and an empty text stays empty instead of
  // becoming the project folder.
  for (const ReadCase& c : std::vector<ReadCase>{{"index.html", "/work/proj/index.html"},
                                                 {"web\\index.html", "/work/proj/web/index.html"},
                                                 {"..\\site\\index.html", "/work/site/index.html"},
                                                 {"/abs/index.html", "/abs/index.html"},
                                                 {"C:\\site\\index.html", "C:\\site\\index.html"},
                                                 {"", ""}}) {
    TProjectItem item("a", "b", "c");
    ASSERT_TRUE(m.JSONToProject(Json::parse(doc("\"homePage\": " + Json(c.stored).dump())), item));
    EXPECT_EQ(item.HomePage, c.read) << c.stored;
  }

  struct WriteCase {
    const char* projectPath;
    const char* home;
    const char* written;
  };
  // Writing reverses this, with backslashes as separators. From /work/proj to /other takes two
  // steps up, hence "..\..\other\index.html". Slash paths compare by exact case, so Proj and proj
  // are different folders, while drive paths ignore case. Another drive cannot be reached
  // relatively, so that path stays absolute.
  for (const WriteCase& c : std::vector<WriteCase>{
           {"/work/proj/app.web", "/work/proj/index.html", "index.html"},
           {"/work/proj/app.web", "/work/proj/web/sub/index.html", "web\\sub\\index.html"},
           {"/work/proj/app.web", "/work/site/index.html", "..\\site\\index.html"},
           {"/work/proj/app.web", "/other/index.html", "..\\..\\other\\index.html"},
           {"/work/proj/app.web", "/work/Proj/index.html", "..\\Proj\\index.html"},
           {"/work/proj/app.web", "relative\\index.html", "relative\\index.html"},
           {"/work/proj/app.web", "C:\\site\\index.html", "C:\\site\\index.html"},
           {"C:\\Work\\Proj\\app.web", "c:\\work\\proj\\web\\index.html", "web\\index.html"},
           {"C:\\Work\\Proj\\app.web", "C:\\Work\\Site\\index.html", "..\\Site\\index.html"},
           {"C:\\Work\\Proj\\app.web", "D:\\Work\\index.html", "D:\\Work\\index.html"},
       }) {
    // A new manager for each case, because the project path under test changes from row to row.
    TProjectManager w;
    w.SetCurrentProjectPath(c.projectPath);
    TProjectItem item("a", "b", "c");
    item.HomePage = c.home;
    EXPECT_EQ(w.ProjectToJSON(item)["project"]["homePage"], c.written) << c.projectPath << " " << c.home;
  }
}
