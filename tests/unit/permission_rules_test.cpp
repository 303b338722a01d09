#include "browser/PermissionRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace brn::browser;
using Action = PermissionDecision::Action;

namespace {

const PermissionRules kRules("Perm App", {"app://content", "https://home.example.org"});

} // namespace

TEST(PermissionRules, WhoIsAskedAndWhoseAnswerIsKept) {
  struct Case {
    const char* origin;
    std::optional<bool> remembered;
    Action action;
    bool remember;
  };
  const Case cases[] = {
      // The application's own pages: asked until answered, then the answer.
      {"app://content", std::nullopt, Action::Ask, true},
      {"app://content/", std::nullopt, Action::Ask, true},
      {"APP://Content", std::nullopt, Action::Ask, true},
      {"app://content", true, Action::Grant, false},
      {"app://content/", false, Action::Deny, false},
      {"https://home.example.org", true, Action::Grant, false},
      {"https://home.example.org:443/", std::nullopt, Action::Ask, true},
      // Every other site is asked each time, whatever the application's answer.
      {"http://127.0.0.1:8000", true, Action::Ask, false},
      {"http://127.0.0.1:8000/", false, Action::Ask, false},
      {"app://content.evil.com", true, Action::Ask, false},
      {"app://content:8080", true, Action::Ask, false},
      {"http://app", true, Action::Ask, false},
      {"http://content", true, Action::Ask, false},
      {"https://app.content", true, Action::Ask, false},
      {"http://home.example.org", true, Action::Ask, false},
      {"https://home.example.org:8443", true, Action::Ask, false},
      {"app://popup", true, Action::Ask, false},
      {"app://appdir", true, Action::Ask, false},
      {"http://[::1]:8000", true, Action::Ask, false},
      // Opaque origins and text that is no origin: refused, nothing asked.
      {"null", true, Action::Deny, false},
      {"", true, Action::Deny, false},
      {"data:text/html,<script>Notification.requestPermission()</script>", true, Action::Deny, false},
      {"data://content", true, Action::Deny, false},
      {"blob:app://content/0b6c1bd2-7d9c-4c83-9a5e-3f64a7b2a0c1", true, Action::Deny, false},
      {"blob://content", true, Action::Deny, false},
      {"file://", true, Action::Deny, false},
      {"file:///home/user/page.html", true, Action::Deny, false},
      {"about:blank", true, Action::Deny, false},
      {"app://content/index.html", true, Action::Deny, false},
      {"app://user@content", true, Action::Deny, false},
      {"app://content?x", true, Action::Deny, false},
      {"app://content#x", true, Action::Deny, false},
      {"app://cont%65nt", true, Action::Deny, false},
      {"app://content\\evil", true, Action::Deny, false},
      {"app://content:", true, Action::Deny, false},
      {"app://content:80x", true, Action::Deny, false},
      {"app://content evil", true, Action::Deny, false},
      {"://content", true, Action::Deny, false},
      {"1app://content", true, Action::Deny, false},
  };
  for (const Case& c : cases) {
    const PermissionDecision d = kRules.decide(c.origin, PermissionKind::Notifications, c.remembered);
    EXPECT_EQ(d.action, c.action) << c.origin;
    EXPECT_EQ(d.remember, c.remember) << c.origin;
    EXPECT_EQ(d.question.empty(), d.action != Action::Ask) << c.origin;
  }
}

TEST(PermissionRules, NothingToGiveIsRefusedWithoutAQuestion) {
  for (const std::optional<bool> remembered : {std::optional<bool>(), std::optional<bool>(true)})
    for (const char* origin : {"app://content", "http://127.0.0.1:8000"}) {
      const PermissionDecision d = kRules.decide(origin, PermissionKind::Geolocation, remembered, false);
      EXPECT_EQ(d.action, Action::Deny) << origin;
      EXPECT_FALSE(d.remember) << origin;
      EXPECT_TRUE(d.question.empty()) << origin;
    }
}

TEST(PermissionRules, QuestionsNameTheApplicationAndTheAskingSite) {
  const PermissionDecision own = kRules.decide("app://content/", PermissionKind::Notifications, std::nullopt);
  EXPECT_EQ(own.question, "Perm App wants to show notifications.");
  EXPECT_EQ(own.title, "Perm App - Permission");

  const PermissionDecision remote = kRules.decide("http://127.0.0.1:8000/", PermissionKind::Geolocation, true);
  EXPECT_EQ(remote.question.rfind("The page at http://127.0.0.1:8000 wants to know your location.", 0), 0u)
      << remote.question;
  EXPECT_NE(remote.question.find("not part of Perm App"), std::string::npos) << remote.question;

  const PermissionDecision popup = kRules.decide("app://popup", PermissionKind::Camera, std::nullopt);
  EXPECT_EQ(popup.question.rfind("A pop-up window of Perm App wants to use your camera.", 0), 0u) << popup.question;

  // Every kind has words of its own and a value name of its own.
  const PermissionKind kinds[] = {
      PermissionKind::Notifications, PermissionKind::Geolocation,   PermissionKind::Microphone,
      PermissionKind::Camera,        PermissionKind::CameraAndMicrophone, PermissionKind::MouseLock,
      PermissionKind::ScreenCapture, PermissionKind::ScreenAndAudioCapture, PermissionKind::FullScreen,
      PermissionKind::Clipboard,     PermissionKind::LocalFonts};
  std::vector<std::string> questions, names;
  for (PermissionKind k : kinds) {
    const std::string q = kRules.decide("app://content", k, std::nullopt).question;
    const std::string n(PermissionRules::valueName(k));
    EXPECT_EQ(std::count(questions.begin(), questions.end(), q), 0) << q;
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 0) << n;
    questions.push_back(q);
    names.push_back(n);
  }
  EXPECT_EQ(PermissionRules::valueName(PermissionKind::Notifications), "Notifications");
  EXPECT_EQ(PermissionRules::kKeyName, "Permissions");

  // Without a name the questions still read.
  const PermissionRules unnamed("", {"app://content"});
  EXPECT_EQ(unnamed.decide("app://content", PermissionKind::MouseLock, std::nullopt).question,
            "This application wants to hide and take over the mouse pointer.");
}

TEST(PermissionRules, KeptValuesAndOrigins) {
  EXPECT_EQ(rememberedAnswer(1), true);
  EXPECT_EQ(rememberedAnswer(0), false);
  EXPECT_EQ(rememberedAnswer(2), std::nullopt);
  EXPECT_EQ(rememberedAnswer(-1), std::nullopt);
  EXPECT_EQ(rememberedAnswer(std::nullopt), std::nullopt);

  EXPECT_EQ(normalizedOrigin("HTTP://Example.ORG:80/"), "http://example.org");
  EXPECT_EQ(normalizedOrigin("https://example.org:8443"), "https://example.org:8443");
  EXPECT_EQ(normalizedOrigin("http://[::1]:8000"), "http://[::1]:8000");
  EXPECT_EQ(normalizedOrigin("null"), std::nullopt);

  // An application origin that is no origin never matches anything.
  const PermissionRules odd("X", {"null", "data:,x", "app://content"});
  EXPECT_FALSE(odd.isApplicationOrigin("null"));
  EXPECT_TRUE(odd.isApplicationOrigin("app://content/"));
  EXPECT_FALSE(odd.isApplicationOrigin("app://content.evil.com"));
}
