#pragma once
// What the browsers of the program do when a page asks for a permission
// (notifications, location, camera and microphone, the screen, the mouse
// pointer, full screen, the clipboard, the computer's fonts). The person is asked; their answer to the
// application's own pages is kept per application and kind, so they are
// asked once; a page of any other origin (a remote site the window was led
// to, a pop-up's page) is asked every time and never gets or leaves the
// application's answer. An origin that names no site (opaque: "null",
// data:, blob:, file:) is refused without a question: there is nothing to
// name in it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brn::browser {

enum class PermissionKind {
  Notifications,
  Geolocation,
  Microphone,
  Camera,
  CameraAndMicrophone,
  MouseLock,
  ScreenCapture,
  ScreenAndAudioCapture,
  FullScreen,
  // navigator.clipboard's reading and writing (engines from Qt 6.8 ask).
  Clipboard,
  // window.queryLocalFonts() (engines from Qt 6.8 ask).
  LocalFonts,
};

struct PermissionDecision {
  enum class Action {
    Deny,  // refused at once, nothing asked, nothing kept
    Grant, // the application's remembered Allow
    Ask,   // shown to the person
  };
  Action action = Action::Deny;
  // Ask: the person's Allow or Block is kept under PermissionRules::kKeyName
  // and valueName(kind) of the application's settings key.
  bool remember = false;
  // Ask: the dialog's text and title.
  std::string question;
  std::string title;
};

class PermissionRules {
public:
  // `appName` names the application in the questions; `appOrigins` are the
  // origins ("scheme://host[:port]") of its own pages, whose answers are kept.
  PermissionRules(std::string appName, std::vector<std::string> appOrigins);

  // The subkey of the application's settings key that holds the answers.
  static constexpr std::string_view kKeyName = "Permissions";
  // The value of one kind in that key: 1 for Allow, 0 for Block, absent
  // (or anything else) while the person has not answered.
  static std::string_view valueName(PermissionKind kind);

  // `origin` as the engine names the requesting page's (a trailing "/" is
  // allowed); `remembered` the kept answer of the kind, if any. Without
  // `available` (the computer has no source of what is asked for, say no
  // location source) the request is refused without a question: an Allow
  // would leave the page waiting for an answer that never comes.
  PermissionDecision decide(std::string_view origin, PermissionKind kind, std::optional<bool> remembered,
                            bool available = true) const;

  // True for one of the application's origins (compared as origins are:
  // scheme and host without regard to case).
  bool isApplicationOrigin(std::string_view origin) const;

private:
  std::string appName_;
  std::vector<std::string> appOrigins_;
};

// "scheme://host[:port]" in lower case for an origin that names a site;
// none for an opaque origin or text that is not an origin at all.
std::optional<std::string> normalizedOrigin(std::string_view origin);

// The kept value (an integer) as an answer: 1 Allow, 0 Block, else none.
std::optional<bool> rememberedAnswer(std::optional<int> stored);

} // namespace brn::browser
