// The registry hive: case rules, types, empty keys, deletion, two processes
// writing at once; the page's registry commands; the per-user settings.
#include "SvcCommandHarness.h"
#include "bridge/commands/RegistryCommands.h"
#include "platform/PerUserSettings.h"
#include "platform/RegistryStore.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace brn::test {
namespace {

using Json = nlohmann::ordered_json;
using platform::RegistryStore;
using platform::RegType;

// Gives each test a directory and a hive of its own, so nothing stored by one test reaches
// another. The command and per-user fixtures derive from it, which lets their tests put values
// straight into the store and then look at them through the upper layer, or the other way round.
// The hive takes its path from the directory object, so the directory has to be declared first; it
// is then also destroyed last.
class HiveTest : public ::testing::Test {
protected:
  TempDir dir;
  // The two folders in this path are not created by the fixture. The first write has to bring them
  // into being, which the exists check after the first writeString shows.
  RegistryStore hive{dir.file("cfg/Quillacre/registry.sqlite3")};
};

// One long sequence in which the steps depend on each other: the key written first is read,
// overwritten, listed and finally deleted, so a step moved elsewhere changes what later lines
// find.
TEST_F(HiveTest, CaseTypesAndEmptyKeys) {
  // The empty path stands for the root, which is there before anything has been written.
  EXPECT_TRUE(hive.keyExists(""));
  EXPECT_FALSE(hive.keyExists("Software"));

  // A leading backslash here and a trailing one in the read below are both ignored, so all these
  // spellings reach the same key.
  hive.writeString("\\Software\\Acme\\App", "Greeting", "hi");
  EXPECT_TRUE(std::filesystem::exists(dir.file("cfg/Quillacre/registry.sqlite3")));
  EXPECT_TRUE(hive.keyExists("SOFTWARE\\acme"));             // parents were created, case ignored
  EXPECT_EQ(hive.readString("software\\ACME\\app\\", "greeting"), "hi");
  // Writing under another spelling replaces the content but keeps the name as first written: the
  // list still holds one entry, Greeting, now with hello.
  hive.writeString("Software\\Acme\\App", "GREETING", "hello"); // same value, other case
  EXPECT_EQ(hive.valueNames("Software\\Acme\\App"), std::vector<std::string>{"Greeting"});
  EXPECT_EQ(hive.readString("Software\\Acme\\App", "Greeting"), "hello");

  hive.writeInteger("Software\\Acme\\App", "Count", -7);
  const auto count = hive.readValue("Software\\Acme\\App", "count");
  ASSERT_TRUE(count);
  EXPECT_EQ(count->type, RegType::Integer);
  EXPECT_EQ(count->integer, -7);
  // Reading an integer as text throws instead of converting. The per-user settings further down
  // show the other policy, where a wrong type counts as absent.
  EXPECT_THROW(hive.readString("Software\\Acme\\App", "Count"), platform::RegistryTypeError);
  hive.writeValue("Software\\Acme\\App", "Path", {RegType::ExpandString, "%HOME%\\x", 0});
  EXPECT_EQ(hive.readString("Software\\Acme\\App", "Path"), "%HOME%\\x"); // unexpanded

  hive.createKey("Software\\Empty");
  EXPECT_TRUE(hive.keyExists("software\\empty"));
  // An absent value in an existing key gives nullopt, and so does a value in a deleted key below;
  // a caller that must tell the two apart needs keyExists.
  EXPECT_EQ(hive.readValue("Software\\Empty", "x"), std::nullopt);
  // Only direct children are listed, so App, which lies below Acme, does not appear.
  EXPECT_EQ(hive.subKeyNames("Software"), (std::vector<std::string>{"Acme", "Empty"}));

  // The result says whether something was removed, which is why the same call gives true and then
  // false.
  EXPECT_TRUE(hive.deleteValue("Software\\Acme\\App", "greeting"));
  EXPECT_FALSE(hive.deleteValue("Software\\Acme\\App", "greeting"));
  // Deleting a key takes its whole subtree along: App and its Count value are gone although only
  // Acme was named.
  EXPECT_TRUE(hive.deleteKey("SOFTWARE\\Acme"));
  EXPECT_FALSE(hive.keyExists("Software\\Acme\\App"));
  EXPECT_EQ(hive.readValue("Software\\Acme\\App", "Count"), std::nullopt);
  EXPECT_FALSE(hive.deleteKey("Software\\Acme"));
  EXPECT_FALSE(hive.deleteKey("\\"));                         // the root stays
  EXPECT_TRUE(hive.keyExists("Software\\Empty"));

  // Another connection (another program) sees everything committed.
  RegistryStore other(hive.path());
  EXPECT_TRUE(other.keyExists("Software\\Empty"));
}

// Forks two writers that each make 300 rounds of two writes, then counts what arrived. With 1200
// writes competing for one database, a write dropped because the other process held the lock would
// leave a name or a last number missing.
TEST_F(HiveTest, TwoProcessesWritingAtOnceLoseNothing) {
  hive.createKey("Shared"); // the database exists before the writers start
  constexpr int kPerWriter = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < 2; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child reports through its exit code, because a failed expectation would be recorded
      // only in its own copy of the test program. Leaving with _exit also skips the destructors of
      // the inherited hive and directory objects, which still belong to the parent.
      int status = 0;
      try {
        // SQLite does not allow a connection opened before a fork to be used in the child, so the
        // inherited hive must stay untouched here.
        RegistryStore mine(hive.path()); // a connection of the child's own
        for (int i = 0; i < kPerWriter; ++i) {
          mine.writeInteger("Shared\\Writer" + std::to_string(w), "v" + std::to_string(i), i);
          // The writers share the key but not the value name (last0 and last1), so each final
          // number can be checked on its own.
          mine.writeInteger("Shared", "last" + std::to_string(w), i); // both touch one key
        }
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  // Both children must have ended before the counting starts, otherwise the numbers below would
  // depend on timing. A child killed by a signal fails the WIFEXITED part.
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryStore reader(hive.path());
  for (int w = 0; w < 2; ++w) {
    EXPECT_EQ(reader.valueNames("Shared\\Writer" + std::to_string(w)).size(), size_t(kPerWriter));
    // The counter runs from 0 to 299, so 299 is the last number each writer stored.
    EXPECT_EQ(reader.readValue("Shared", "last" + std::to_string(w))->integer, kPerWriter - 1);
  }
  // Writer0 and Writer1 are keys; last0 and last1 are values of Shared and do not count here.
  EXPECT_EQ(reader.subKeyNames("Shared").size(), 2u);
}

TEST_F(HiveTest, UnusableDatabaseIsAnError) {
  std::filesystem::create_directories(dir.file("dbdir"));
  // The constructor stands outside the expectation, so it must not throw for an unusable path; the
  // error comes with the first access.
  RegistryStore broken(dir.file("dbdir")); // a folder, not a database
  EXPECT_THROW(broken.keyExists("x"), platform::RegistryError);
}

// Registers the commands on the same hive the base fixture owns, so a test can prepare a value in
// the store and ask for it as the page would.
class RegistryCommandsTest : public HiveTest {
protected:
  void SetUp() override { bridge::registerRegistryCommands(h.dispatcher, h.env, hive); }
  // Takes the parameters by value: the type is added to a copy and the table of cases stays as
  // written for the failure message.
  std::string call(const std::string& type, Json params) {
    params["type"] = type;
    return h.send(std::move(params));
  }
  CommandHarness h{"/app/"};
};

// The rows run in order against one hive. The writeValue row creates the key and its parents, the
// following rows read and delete them, so rows cannot be moved freely.
TEST_F(RegistryCommandsTest, Replies) {
  struct Case {
    const char* type;
    Json params;
    const char* reply;
  };
  // Reading something absent succeeds with an empty text; only valueExists tells absent from
  // empty. The key written with a rootKey is found by later rows that give none. The text written
  // with CR LF comes back with a plain line feed, its backslash and quote escaped for the script.
  const Case cases[] = {
      {"web.registry.keyExists", {{"key", ""}}, R"(window.cb(false, "Registry key path is required");)"},
      {"web.registry.readValue", {{"name", "x"}}, R"(window.cb(false, "Registry key path is required");)"},
      {"web.registry.readValue", {{"key", "K"}}, R"(window.cb(false, "Registry value name is required");)"},
      // The key is checked before the name is read, whatever the name holds.
      {"web.registry.readValue", {{"name", {{"a", 1}}}}, R"(window.cb(false, "Registry key path is required");)"},
      {"web.registry.writeValue", {{"key", ""}, {"name", {1}}}, R"(window.cb(false, "Registry key path is required");)"},
      {"web.registry.readValue", {{"key", "K"}, {"name", {1}}}, R"(window.cb(false, "Member name is not a text");)"},
      {"web.registry.deleteKey", {{"key", nullptr}}, R"(window.cb(false, "Registry key path is required");)"},
      {"web.registry.readValue", {{"key", "No\\Such"}, {"name", "v"}}, R"(window.cb(true, "");)"},
      {"web.registry.writeValue",
       {{"rootKey", "HKEY_LOCAL_MACHINE"}, {"key", "Software\\A\\B\\C"}, {"name", "v"}, {"value", "l1\r\nl2\\\""}},
       "window.cb(true, true);"},
      {"web.registry.keyExists", {{"key", "\\software\\a\\b"}}, "window.cb(true, true);"},
      {"web.registry.readValue", {{"key", "Software\\A\\B\\C"}, {"name", "V"}}, R"(window.cb(true, "l1\nl2\\\"");)"},
      {"web.registry.valueExists", {{"key", "Software\\A\\B\\C"}, {"name", "v"}}, "window.cb(true, true);"},
      {"web.registry.valueExists", {{"key", "Software\\A\\B\\C"}, {"name", "w"}}, "window.cb(true, false);"},
      {"web.registry.deleteValue", {{"key", "Software\\A\\B\\C"}, {"name", "w"}}, "window.cb(true, false);"},
      {"web.registry.deleteValue", {{"key", "Software\\A\\B\\C"}, {"name", "v"}}, "window.cb(true, true);"},
      {"web.registry.deleteKey", {{"key", "Software\\A"}}, "window.cb(true, true);"},
      {"web.registry.keyExists", {{"key", "Software\\A\\B"}}, "window.cb(true, false);"},
      {"web.registry.deleteKey", {{"key", "Software\\A"}}, "window.cb(true, false);"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.type, c.params), c.reply) << c.type << " " << c.params.dump();

  // The integer goes in through the store, and the read command then turns the type mismatch into
  // a failure reply that names the value.
  hive.writeInteger("Nums", "n", 5);
  EXPECT_EQ(call("web.registry.readValue", {{"key", "Nums"}, {"name", "n"}}),
            R"(window.cb(false, "Failed to read registry value: Invalid data type for 'n'");)");
  // No callback, no reply.
  EXPECT_TRUE(h.sendAll(R"({"type":"web.registry.keyExists","key":"Nums"})").empty());
}

// Names match in any case and an unknown name becomes the left edge. The other way round 3 is the
// last valid number, so 4 and -1 also give the left edge.
TEST(PerUserSettings, EdgeNames) {
  using platform::TEdgePosition;
  EXPECT_EQ(platform::NameToEdge("EPRIGHT"), TEdgePosition::epRight);
  EXPECT_EQ(platform::NameToEdge("middle"), TEdgePosition::epLeft);
  EXPECT_EQ(platform::EdgeToName(3), "epBottom");
  EXPECT_EQ(platform::EdgeToName(4), "epLeft");
  EXPECT_EQ(platform::EdgeToName(-1), "epLeft");
}

class PerUserTest : public HiveTest {
protected:
  // Each call builds a new object over the same hive and autostart folder, so what one object
  // saved is visible to the next. The space and the dollar sign in the program path are there to
  // exercise the quoting in the autostart file.
  platform::PerUserSettings user(const std::string& appId = "{APP-1}") {
    return platform::PerUserSettings(hive, appId, "/opt/my app/run$me", dir.file("autostart"), "My App");
  }
  std::string desktopFile(const std::string& appId = "{APP-1}") { return dir.file("autostart/" + appId + ".desktop"); }
};

TEST_F(PerUserTest, FirstStartAndClose) {
  auto u = user();
  const auto c = u.LoadChoices("", true);
  EXPECT_FALSE(c.UsePopOutFlag);
  EXPECT_EQ(c.EdgePosition, platform::TEdgePosition::epTop); // only an absent value gives the top edge
  EXPECT_EQ(c.RunAtStartupMenu, platform::RunAtStartupEntry::Hidden);
  u.SaveChoices(c);
  u.SaveFormPosition({10, 20, 800, 600});
  // The saved window position is not among these names, so it is kept outside the Settings key.
  // The expected order ignores case, with popPos between MinToTray and StartMax.
  EXPECT_EQ(hive.valueNames("Software\\Quillacre\\MordavineBuilder\\{APP-1}\\Settings"),
            (std::vector<std::string>{"AutoRunAtStartup", "MinToTray", "popPos", "StartMax", "StartMin", "UsePopOut"}));
  EXPECT_EQ(hive.readString(u.SettingsKey(), "popPos"), "epTop");
  EXPECT_EQ(hive.readValue(u.SettingsKey(), "StartMax")->type, RegType::Integer);
  // With false as second argument the default passed in comes back although a position is stored.
  EXPECT_EQ(u.ReadFormPosition({0, 0, 1, 1}, false).Width, 1);
  const auto r = u.ReadFormPosition({0, 0, 1, 1}, true);
  EXPECT_EQ(std::vector<int>({r.Left, r.Top, r.Width, r.Height}), std::vector<int>({10, 20, 800, 600}));

  // Another application keeps its own values.
  EXPECT_EQ(user("{APP-2}").ReadFormPosition({1, 2, 3, 4}, true).Left, 1);
}

TEST_F(PerUserTest, StoredValuesAndWrongTypes) {
  auto u = user();
  // The values are written past the settings class, so the reader meets spellings and types that
  // SaveChoices would not produce.
  hive.writeString(u.SettingsKey(), "popPos", "EPBOTTOM");
  hive.writeInteger(u.SettingsKey(), "UsePopOut", 5);  // any non-zero integer is on
  hive.writeString(u.SettingsKey(), "StartMax", "1");  // wrong type reads as absent
  hive.writeInteger(u.SettingsKey(), "MinToTray", 1);
  auto c = u.LoadChoices("0", false);
  EXPECT_EQ(c.EdgePosition, platform::TEdgePosition::epBottom);
  EXPECT_TRUE(c.UsePopOutFlag);
  EXPECT_FALSE(c.StartMaxFlag);
  EXPECT_FALSE(c.MinToTrayFlag); // tray values are read only with the tray icon
  EXPECT_TRUE(u.LoadChoices("0", true).MinToTrayFlag);
  // Each LoadChoices reads the store afresh. A name that is present but unknown gives the left
  // edge, unlike an absent one, which gives the top.
  hive.writeString(u.SettingsKey(), "popPos", "sideways");
  EXPECT_EQ(u.LoadChoices("0", false).EdgePosition, platform::TEdgePosition::epLeft);
}

// The rows share one entry: the first adds it, so the second can show that 0 removes it, and the
// third adds it again for the fourth to remove.
TEST_F(PerUserTest, StartWithSession) {
  auto u = user();
  const std::string run(platform::PerUserSettings::kRunKey);
  struct Case {
    const char* behavior;
    bool stored;    // write AutoRunAtStartup = 0 first
    bool autoRun;
    bool entry;     // Run value and autostart file present afterwards
    platform::RunAtStartupEntry menu;
  };
  const Case cases[] = {
      {"2", false, true, true, platform::RunAtStartupEntry::Shown},  // default on
      {"0", false, false, false, platform::RunAtStartupEntry::Hidden}, // removes an earlier entry
      {"3", false, true, true, platform::RunAtStartupEntry::Hidden},
      {"1", false, false, false, platform::RunAtStartupEntry::Shown},  // default off
      {"2", true, false, false, platform::RunAtStartupEntry::Shown},   // the user's choice wins
      {"7", false, false, false, platform::RunAtStartupEntry::AsDesigned},
  };
  for (const Case& c : cases) {
    // Clearing the value keeps a choice from an earlier row from deciding this one. The result is
    // ignored because there may be nothing to delete.
    if (c.stored) hive.writeInteger(u.SettingsKey(), "AutoRunAtStartup", 0);
    else hive.deleteValue(u.SettingsKey(), "AutoRunAtStartup");
    if (std::string(c.behavior) == "7") u.AddToStartup(); // "other" leaves the entry alone
    const auto ch = u.LoadChoices(c.behavior, false);
    EXPECT_EQ(ch.AutoRunFlag, c.autoRun) << c.behavior;
    EXPECT_EQ(ch.RunAtStartupMenu, c.menu) << c.behavior;
    // In the row with 7 the entry was just added by hand and has to survive the load, so it is
    // expected although the table says false.
    const bool expectEntry = c.entry || std::string(c.behavior) == "7";
    EXPECT_EQ(hive.valueExists(run, "{APP-1}"), expectEntry) << c.behavior;
    EXPECT_EQ(std::filesystem::exists(desktopFile()), expectEntry) << c.behavior;
  }
  u.AddToStartup();
  // The Run value holds the bare path. In the desktop file the path is quoted and the dollar sign
  // gets two backslashes: one escapes it inside the quotes, the other escapes that backslash, as
  // the Desktop Entry format asks.
  EXPECT_EQ(hive.readString(run, "{app-1}"), "/opt/my app/run$me");
  EXPECT_EQ(readFile(desktopFile()),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=My App\n"
            "Exec=\"/opt/my app/run\\\\$me\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  u.RemoveFromStartup();
  EXPECT_FALSE(std::filesystem::exists(desktopFile()));
  // An identity that cannot be a file name gets no autostart file.
  user("../x").AddToStartup();
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.desktop")));
}

} // namespace
} // namespace brn::test
