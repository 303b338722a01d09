// The built-in English table of the host's own texts: the resource
// "Language_English", available even when the executable carries no
// language resources of its own.
#include "common/Text.h"
#include "platform/LanguageTables.h"

namespace brn::platform {

namespace {

// The raw string keeps backslashes as they are, so the \" in entry 0660 reaches the JSON reader as
// an escape rather than being resolved by the compiler. A text containing )json" would end the
// literal early. The arrows are stored in the source file's own encoding.
constexpr std::string_view kEnglish = R"json({
  "0001": "About",
  "0433": "Continue",
  "0459": "Compiled ",
  "0460": "Created with ",
  "0463": "Help",
  "0464": "Cu&t",
  "0465": "&Copy",
  "0466": "&Paste",
  "0467": "&Undo",
  "0468": "&Redo",
  "0469": "&Home (Alt + Home)",
  "0470": "Back (Alt + ←)",
  "0471": "&Forward (Alt + →)",
  "0472": "Take Screenshot",
  "0473": "Print",
  "0474": "Minimize to Tray",
  "0475": "Exit Application",
  "0476": "Home",
  "0477": "Show Window",
  "0478": "Enable Popout",
  "0479": "Position Popout",
  "0480": "Left",
  "0481": "Top",
  "0482": "Right",
  "0483": "Bottom",
  "0484": "Minimize to System Tray",
  "0485": "Run at Window Startup",
  "0486": "Start Minimized",
  "0487": "Start Maximized",
  "0488": "Developer Console",
  "0543": "Enter Website Address",
  "0544": "Please enter a URL:",
  "0658": "WebView2 Runtime is required but not installed.",
  "0659": "This application requires the Microsoft Edge WebView2 Runtime to function.",
  "0660": "Click \"Download && Install\" to open the download page, or click \"Cancel\" to exit.",
  "0807": "Language..."
}
)json";

} // namespace

// Each call builds a new string, so the caller may change its copy without touching the table. Any
// other name gives nullopt, which differs from a resource that is present but empty.
std::optional<std::string> builtInLanguageResource(std::string_view name) {
  if (text::iequals(name, "Language_English")) return std::string(kEnglish);
  return std::nullopt;
}

} // namespace brn::platform
