#include "browser/DocumentTrust.h"

#include <gtest/gtest.h>

#include <string>

using namespace brn::browser;

namespace {

constexpr const char* kApp = "app://content";
constexpr const char* kSite = "http://site.test";

MainNavigation Nav(AddressKind target, bool stored, const char* initiator) {
  MainNavigation n;
  n.target = target;
  n.stored = stored;
  n.initiator = initiator;
  n.initiatorTrusted = std::string_view(initiator) == kApp;
  return n;
}

} // namespace

TEST(DocumentTrust, MainNavigations) {
  struct Case {
    const char* what;
    MainNavigation nav;
    Verdict verdict;
  };
  auto vouched = [](MainNavigation n) { n.vouched = true; return n; };
  auto dropped = [](MainNavigation n) { n.dropped = true; return n; };
  auto current = [](MainNavigation n) { n.initiatorIsCurrent = true; return n; };
  const Case cases[] = {
      {"the host's own load of a disk page", vouched(Nav(AddressKind::Packaged, false, "")), Verdict::Allow},
      {"the application's page going to a disk page", Nav(AddressKind::Packaged, false, kApp), Verdict::AllowAndTrust},
      {"the browser alone loading a disk page (a load done for a web frame)", Nav(AddressKind::Packaged, false, ""),
       Verdict::Refuse},
      {"a dropped disk page", dropped(Nav(AddressKind::Packaged, false, "")), Verdict::Refuse},
      {"a dropped disk page the host had vouched for", dropped(vouched(Nav(AddressKind::Packaged, false, ""))),
       Verdict::Refuse},
      {"a web frame steering the window to a disk page", Nav(AddressKind::Packaged, false, kSite), Verdict::Refuse},
      {"the current web page itself going to a disk page", current(Nav(AddressKind::Packaged, false, kSite)),
       Verdict::Refuse},
      {"a page beside the program going on by itself", current(Nav(AddressKind::AppFolder, false, "app://appdir")),
       Verdict::Allow},
      {"a packaged page whoever asked the browser", Nav(AddressKind::Packaged, true, ""), Verdict::Allow},
      {"a packaged page from the application", Nav(AddressKind::Packaged, true, kApp), Verdict::Allow},
      {"a packaged page from a web frame", Nav(AddressKind::Packaged, true, kSite), Verdict::Refuse},
      {"the application going to a web page", Nav(AddressKind::Web, false, kApp), Verdict::Allow},
      {"the host going to a web page", Nav(AddressKind::Web, false, ""), Verdict::Allow},
      {"a web page going on by itself", current(Nav(AddressKind::Web, false, kSite)), Verdict::Allow},
      {"a pop-up or frame of another origin steering the window", Nav(AddressKind::Web, false, kSite), Verdict::Refuse},
      {"an opaque initiator steering the window", Nav(AddressKind::Web, false, "null"), Verdict::Refuse},
      {"a pop-up blanking its opener", Nav(AddressKind::Blank, false, kSite), Verdict::Refuse},
  };
  for (const Case& c : cases) EXPECT_EQ(judgeMainNavigation(c.nav), c.verdict) << c.what;
}

TEST(DocumentTrust, NewWindowRequests) {
  struct Case {
    const char* what;
    NewWindowRequest request;
    bool mayOpen, mayVouch;
  };
  const Case cases[] = {
      {"the application's click", {AddressKind::Packaged, false, kApp, true, true}, true, true},
      {"the application without a click", {AddressKind::Packaged, false, kApp, true, false}, true, true},
      {"a web frame's click", {AddressKind::Packaged, false, kSite, false, true}, true, false},
      {"a web frame without a click", {AddressKind::Web, false, kSite, false, false}, false, false},
      {"an unknown frame's click", {AddressKind::Packaged, false, std::nullopt, false, true}, true, false},
      {"an unknown frame without a click", {AddressKind::Blank, false, std::nullopt, false, false}, false, false},
      {"the trusted home page's origin", {AddressKind::Packaged, false, "https://home.test", true, false}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayOpenWindow(c.request), c.mayOpen) << c.what;
    EXPECT_EQ(mayVouchForRequest(c.request), c.mayVouch) << c.what;
  }
}

TEST(DocumentTrust, TrustedAddressesAreBounded) {
  TrustedDiskAddresses addresses(2);
  addresses.add("app://content/a.html");
  addresses.add("app://content/b.html");
  addresses.add("app://content/a.html"); // again: no second entry
  addresses.add("app://content/c.html");
  EXPECT_FALSE(addresses.contains("app://content/a.html"));
  EXPECT_TRUE(addresses.contains("app://content/b.html"));
  EXPECT_TRUE(addresses.contains("app://content/c.html"));
  EXPECT_FALSE(addresses.contains("app://content/B.html"));
}
