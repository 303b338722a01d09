// Desktop entries of web browsers turned into the argument list that opens an
// address in a new window: quoting, field codes, wrappers (env, flatpak,
// snap), the new-window action, and addresses that must stay one argument.
#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

namespace {

using brn::platform::desktopEntryValue;
using brn::platform::execArguments;
using brn::platform::newWindowCommand;
using brn::platform::splitExecLine;
using Args = std::vector<std::string>;

std::string entry(const std::string& exec, const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + exec + "\n" + extra;
}

TEST(DesktopEntryTest, ValuesComeFromTheirGroupWithEscapesResolved) {
  const std::string text = "# Exec=comment\n[Other]\nExec=wrong\n[Desktop Entry]\nName=B\n"
                           "Exec[de]=localized\n Exec = a\\sb\\\\c \\\"d\\\" \n[Desktop Action x]\nExec=action\n";
  EXPECT_EQ(desktopEntryValue(text, "Desktop Entry", "Exec"), "a b\\c \\\"d\\\"");
  EXPECT_EQ(desktopEntryValue(text, "Desktop Action x", "Exec"), "action");
  EXPECT_EQ(desktopEntryValue(text, "Desktop Entry", "Icon"), std::nullopt);
  EXPECT_EQ(desktopEntryValue(text, "Desktop", "Exec"), std::nullopt);
}

TEST(DesktopEntryTest, SplitsByTheQuotingRules) {
  const struct {
    const char* exec;
    std::optional<Args> args;
  } cases[] = {
      {"firefox %u", Args{"firefox", "%u"}},
      {"  a   b\tc ", Args{"a", "b", "c"}},
      {R"("/opt/My Browser/run" --x "")", Args{"/opt/My Browser/run", "--x", ""}},
      {R"("a \"q\" \` \$ \\ \n" b)", Args{"a \"q\" ` $ \\ \\n", "b"}},
      {R"(pre"fix a"post)", Args{"prefix apost"}},
      {R"("unterminated)", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(splitExecLine(c.exec), c.args) << c.exec;
}

TEST(DesktopEntryTest, FieldCodesExpand) {
  const std::string url = "https://example.org/a b";
  const struct {
    const char* exec;
    std::optional<Args> args;
  } cases[] = {
      {"browser %U", Args{"browser", url}},
      {"browser %f --x", Args{"browser", url, "--x"}},
      {"browser", Args{"browser", url}},
      {"browser --url=%u", Args{"browser", "--url=" + url}},
      {"browser %i %c %k %u", Args{"browser", url}},
      {"browser 100%% %u %U", Args{"browser", "100%", url}},
      {"browser %d %D %n %N %v %m %u", Args{"browser", url}},
      {"browser %x %u", std::nullopt},
      {"browser %", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(execArguments(c.exec, url), c.args) << c.exec;
}

TEST(DesktopEntryTest, NewWindowFlagOnlyForKnownBrowsers) {
  const std::string url = "https://example.org/";
  const struct {
    std::string entry;
    std::optional<Args> args;
  } cases[] = {
      // Plain programs: the flag goes before the address.
      {entry("firefox %u"), Args{"firefox", "--new-window", url}},
      {entry("/usr/bin/chromium --incognito %U"), Args{"/usr/bin/chromium", "--incognito", "--new-window", url}},
      {entry("\"/opt/google/chrome/google-chrome\" %U"),
       Args{"/opt/google/chrome/google-chrome", "--new-window", url}},
      {entry("some-viewer %u"), Args{"some-viewer", url}},
      {entry("firefox --new-window %u"), Args{"firefox", "--new-window", url}},
      // Wrappers looked through.
      {entry("env MOZ_ENABLE_WAYLAND=1 firefox %u"), Args{"env", "MOZ_ENABLE_WAYLAND=1", "firefox", "--new-window", url}},
      {entry("env -u X BAMF=/a.desktop /snap/bin/firefox %u"),
       Args{"env", "-u", "X", "BAMF=/a.desktop", "/snap/bin/firefox", "--new-window", url}},
      {entry("env -S 'firefox' %u"), Args{"env", "-S", "'firefox'", url}},
      {entry("env A=1 unknown-app %u"), Args{"env", "A=1", "unknown-app", url}},
      {entry("/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=firefox --file-forwarding "
             "org.mozilla.firefox @@u %u @@"),
       Args{"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=firefox", "--file-forwarding",
            "org.mozilla.firefox", "--new-window", "@@u", url, "@@"}},
      {entry("/usr/bin/flatpak run org.example.Viewer %u"), Args{"/usr/bin/flatpak", "run", "org.example.Viewer", url}},
      {entry("snap run chromium %U"), Args{"snap", "run", "chromium", "--new-window", url}},
      // The entry's own new-window action wins.
      {entry("firefox %u", "[Desktop Action new-window]\nName=New Window\nExec=firefox --new-window %u\n"),
       Args{"firefox", "--new-window", url}},
      {entry("viewer %u", "[Desktop Action new-window]\nExec=viewer --fresh\n"), Args{"viewer", "--fresh", url}},
      // Nothing usable.
      {"[Desktop Entry]\nName=No exec\n", std::nullopt},
      {entry("\"broken %u"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(newWindowCommand(c.entry, url), c.args) << c.entry;
}

TEST(DesktopEntryTest, HostileAddressesStayOneArgument) {
  // What a page or server could put in an address: shell syntax, quotes,
  // field codes and spaces are never split, expanded or interpreted.
  for (const std::string url : {"https://x.test/a b\"c'd;rm -rf ~;`id`$(id)|&>",
                                "https://x.test/%u%U%f%%\\\"", "https://x.test/\n--new-tab"}) {
    const auto args = newWindowCommand(entry("firefox %u --x"), url);
    ASSERT_TRUE(args) << url;
    EXPECT_EQ(*args, (Args{"firefox", "--new-window", url, "--x"}));
  }
  // An address that starts like an option is not handed to the browser.
  EXPECT_EQ(newWindowCommand(entry("firefox %u"), "--remote-debugging-port=9222"), std::nullopt);
  EXPECT_EQ(newWindowCommand(entry("firefox %u"), ""), std::nullopt);
}

} // namespace
