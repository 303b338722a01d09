#include "browser/NavigationRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace brn::browser;

TEST(NavigationRules, ClassifiesAddresses) {
  struct Case {
    const char* scheme;
    const char* host;
    AddressKind kind;
  };
  const Case cases[] = {
      {"app", "content", AddressKind::Packaged},     {"APP", "Content", AddressKind::Packaged},
      {"file", "", AddressKind::Packaged},           {"app", "appdir", AddressKind::AppFolder},
      {"app", "popup", AddressKind::PopupContent},   {"app", "elsewhere", AddressKind::OtherApp},
      {"http", "example.org", AddressKind::Web},     {"HTTPS", "example.org", AddressKind::Web},
      {"javascript", "", AddressKind::Script},       {"data", "", AddressKind::Script},
      {"about", "", AddressKind::Blank},             {"", "", AddressKind::Blank},
      {"chrome", "gpucrash", AddressKind::EngineInternal},
      {"Chrome", "crash", AddressKind::EngineInternal},
      {"view-source", "", AddressKind::EngineInternal},
      {"devtools", "devtools", AddressKind::EngineInternal},
      {"mailto", "", AddressKind::Other},            {"smb", "server", AddressKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyAddress(c.scheme, c.host), c.kind) << c.scheme << "://" << c.host;
}

TEST(NavigationRules, NewWindowRequestsByRequester) {
  struct Case {
    const char* requester;
    AddressKind target;
    bool sameBrowser;
    bool allowed;
  };
  const Case cases[] = {
      // The application's own page opens its pages and disk pages.
      {"app://content", AddressKind::Packaged, true, true},
      {"app://content", AddressKind::AppFolder, false, true},
      {"app://content", AddressKind::Web, true, true},
      // A web page the window was led to, a page beside the program and a
      // pop-up's page never get disk addresses opened for them.
      {"http://127.0.0.1:8000", AddressKind::Packaged, true, false},
      {"http://127.0.0.1:8000", AddressKind::Packaged, false, false},
      {"http://127.0.0.1:8000", AddressKind::AppFolder, true, false},
      {"http://127.0.0.1:8000", AddressKind::AppFolder, false, false},
      {"app://appdir", AddressKind::Packaged, true, false},
      {"app://popup", AddressKind::Packaged, false, false},
      {"null", AddressKind::Packaged, true, false},
      {"", AddressKind::Packaged, true, false},
      {"http://127.0.0.1:8000", AddressKind::Web, true, true},
      {"http://127.0.0.1:8000", AddressKind::PopupContent, false, true},
      // Engine pages and unknown app hosts: never, for anyone.
      {"app://content", AddressKind::EngineInternal, true, false},
      {"app://content", AddressKind::OtherApp, false, false},
      // A script address would run in the main page (in a frame's name).
      {"app://content", AddressKind::Script, true, false},
      {"http://127.0.0.1:8000", AddressKind::Script, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mayOpenForPage(c.requester, c.target, c.sameBrowser), c.allowed)
        << c.requester << " kind " << int(c.target) << (c.sameBrowser ? " same browser" : " pop-up");
}

TEST(NavigationRules, RedirectsDesktopAndPageNavigation) {
  for (AddressKind k : {AddressKind::Packaged, AddressKind::AppFolder, AddressKind::EngineInternal, AddressKind::OtherApp})
    EXPECT_FALSE(mayRedirectTo(k)) << int(k);
  for (AddressKind k : {AddressKind::Web, AddressKind::PopupContent, AddressKind::Blank})
    EXPECT_TRUE(mayRedirectTo(k)) << int(k);

  for (const char* s : {"http", "https", "HTTPS", "mailto"}) EXPECT_TRUE(mayHandToDesktop(s)) << s;
  for (const char* s : {"file", "smb", "app", "javascript", "data", "sftp", "x-scheme-handler", ""})
    EXPECT_FALSE(mayHandToDesktop(s)) << s;

  EXPECT_FALSE(mayNavigateOnPageRequest(classifyAddress("chrome", "gpucrash")));
  EXPECT_TRUE(mayNavigateOnPageRequest(classifyAddress("file", "")));
  EXPECT_TRUE(mayNavigateOnPageRequest(classifyAddress("https", "example.org")));
}

#include "browser/CrashRecovery.h"

TEST(CrashRecovery, ReloadsOnceThenAsksWhenThePageDiesAgainSoon) {
  using namespace std::chrono_literals;
  CrashRecovery r;
  const auto t0 = CrashRecovery::Clock::time_point{} + 1000s;
  EXPECT_EQ(r.pageProcessEnded(t0), CrashRecovery::Decision::Reload);
  EXPECT_EQ(r.pageProcessEnded(t0 + 2s), CrashRecovery::Decision::Ask) << "dead again soon after the reload";
  // After asking, a later end starts over with one automatic reload.
  EXPECT_EQ(r.pageProcessEnded(t0 + 5s), CrashRecovery::Decision::Reload);
  // An end long after the last reload is a new, single failure.
  EXPECT_EQ(r.pageProcessEnded(t0 + 5s + CrashRecovery::kSoon + 1s), CrashRecovery::Decision::Reload);
  // The person chose Reload: the next end reloads without asking.
  r.reloadChosen();
  EXPECT_EQ(r.pageProcessEnded(t0 + 40s), CrashRecovery::Decision::Reload);
}
