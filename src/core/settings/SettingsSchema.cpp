#include "settings/SettingsSchema.h"

#include "common/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brn::settingsschema {
namespace {

using K = Kind;
using P = TProjectItem;

const char* const kAboutOnly = "shown in the About box";
const char* const kPackingOnly = "kept for the packaging side; the program does not read it";

} // namespace

// The table is a function-local static: it is built at the first call, which the language makes
// safe between threads, and the reference stays valid until the program ends. Rows are filled by
// position in the order of Field's members: key, property, kind, words, min, max, meaning,
// onLinux, defaultText, anyValueHasMeaning. Members left out at the end keep their initial values,
// so a row that sets defaultText without a Linux note has to pass nullptr first, as "contentHash"
// does. The "{}, 0, 0" in Text rows only fills places that this kind does not use.
const std::vector<Field>& projectFields() {
  static const std::vector<Field> fields = {
      {"appTitle", &P::AppTitle, K::Text, {}, 0, 0, "the application's name: About box, pop-up captions, the tray hint",
       "with --deb also the package's name in lower case (\"Quill Notes\" -> quill-notes; the project file's name "
       "when no letter or digit is left), its command /usr/bin/NAME and the menu entry's name",
       "the folder's name"},
      {"titleType", &P::TitleType, K::Choice, {"0", "1", "2"}, 0, 0,
       "the window caption: \"0\" keeps the window title, \"1\" follows the page's title, \"2\" shows the window "
       "title, \" : \" and the page's title"},
      {"version", &P::Version, K::Text, {}, 0, 0, "the version text shown in the About box",
       "with --deb also the package's version: a digit first, then letters, digits and . + ~ - (a \"v\" before "
       "the first digit is dropped); --deb refuses any other",
       "\"1.0.0.0\""},
      {"guid", &P::GUID, K::Text, {}, 0, 0,
       "the application's identity: its saved data, window placement and single-instance lock are kept under it; "
       "also the content password when \"contentHash\" is blank",
       "names the per-user folders below ~/.local/share and ~/.config", "a new GUID"},
      {"contentHash", &P::ContentHash, K::Text, {}, 0, 0,
       "the content password of encrypted files and external files", nullptr, "a new GUID"},
      {"builder", &P::Builder, K::Text, {}, 0, 0, "the packer's version, set by the packer when it packs", nullptr,
       "the packer's version"},
      {"appCompileTime", &P::AppCompileTime, K::Text, {}, 0, 0,
       "the build time shown in the About box; empty shows the executable's time"},
      {"author", &P::Author, K::Text, {}, 0, 0, kPackingOnly,
       "with --deb the package's Maintainer, with \"email\" (\"company\" when empty)"},
      {"company", &P::Company, K::Text, {}, 0, 0, kPackingOnly,
       "with --deb the developer named in the AppStream metadata (\"author\" when empty)"},
      {"copyright", &P::Copyright, K::Text, {}, 0, 0, kAboutOnly},
      {"description", &P::Description, K::Text, {}, 0, 0, kPackingOnly,
       "with --deb the package's description: its first line the summary (also the menu entry's comment), "
       "the lines after it the long text; empty lines part paragraphs"},
      {"website", &P::Website, K::Text, {}, 0, 0, "the About box's link and the Help command's page (see \"popupAction\")",
       "with --deb also the package's Homepage (an http or https address), and its host reversed starts the "
       "desktop id (\"https://www.example.com\" -> com.example.NAME)"},
      {"email", &P::Email, K::Text, {}, 0, 0, kPackingOnly, "with --deb the address in the package's Maintainer"},
      {"homePage", &P::HomePage, K::Text, {}, 0, 0,
       "the start page: a file below the project's folder (the folder of the project file), e.g. \"index.html\" or "
       "\"web\\\\viewer.html\", or a web address (http://, https://, ftp://) opened as it is"},
      {"appIconFile", &P::AppIconFile, K::Text, {}, 0, 0,
       "the program's icon: a packed picture (PNG, ICO, JPEG, GIF or BMP) named as listed, or by its file name",
       "shown on the window, the taskbar, the tray icon and the About box; the packer refuses a missing or "
       "unreadable one; --deb installs a PNG (or the largest PNG in an ICO) as the menu entry's icon, in the "
       "icon theme when it is a square of a theme size (48, 64, 128, 256, ...), else in /usr/share/pixmaps"},
  };
  return fields;
}

const std::vector<Section>& sections() {
  static const std::vector<Section> all = {
      {"window",
       {
           {"width", &P::WinWidth, K::Integer, {}, 1, 100000, "the width of the page area in pixels"},
           {"height", &P::WinHeight, K::Integer, {}, 1, 100000, "the height of the page area in pixels"},
           {"title", &P::WinTitle, K::Text, {}, 0, 0, "the window caption (see \"titleType\") and the tray hint",
            nullptr, "the folder's name"},
           {"stayOnTop", &P::WinStayOnTop, K::Flag, {}, 0, 0, "the window stays above the others",
            "a hint to the window manager, which may ignore it"},
           {"showMinBtn", &P::WinShowMinBtn, K::Flag, {}, 0, 0, "the caption's minimize button",
            "a hint to the window manager, which may ignore it"},
           {"showMaxBtn", &P::WinShowMaxBtn, K::Flag, {}, 0, 0, "the caption's maximize button",
            "a hint to the window manager, which may ignore it"},
           {"resizable", &P::WinResizable, K::Flag, {}, 0, 0, "the window's size can be changed"},
           {"fullScreen", &P::WinFullScreen, K::Flag, {}, 0, 0, "the window starts maximized"},
           {"frameless", &P::WinFrameless, K::Flag, {}, 0, 0,
            "the window has no frame; the page moves it (web.window.startDrag)"},
       },
       "the main window"},
      {"ui",
       {
           {"useTrayIcon", &P::UseTrayIcon, K::Flag, {}, 0, 0, "an icon with a menu in the system tray",
            "needs a desktop with a tray (StatusNotifierItem); without one there is no icon"},
           {"style", &P::Style, K::Text, {}, 0, 0,
            "the visual style (a Qt style sheet) by name; the built-in style is \"GLOW\""},
           {"backgroundImg", &P::BackgroundImg, K::Text, {}, 0, 0,
            "a picture behind the page area, a packed file named \"appback-\" and this file name"},
           {"appMargin", &P::AppMargin, K::Integer, {}, 0, 10000,
            "the margin in pixels around the page area on each side"},
           {"aboutBackImg", &P::AboutBackImg, K::Text, {}, 0, 0,
            "the About box's background, a packed file named \"abtbackimg-\" and this file name"},
           {"aboutBrandImage", &P::AboutBrandImage, K::Text, {}, 0, 0,
            "the About box's logo, a packed file named \"abtbrand-\" and this file name"},
           {"aboutThanksImage", &P::AboutThanksImage, K::Text, {}, 0, 0,
            "the About box's picture, a packed file named \"abtthanks-\" and this file name"},
       },
       "the program's own look"},
      {"browser",
       {
           {"autoPlay", &P::AutoPlay, K::Flag, {}, 0, 0, "media may play without a click first"},
           {"disableWebSecurity", &P::DisableWebSecurity, K::Flag, {}, 0, 0,
            "turns off the browser's same-origin rules (dangerous: any page the program shows may then read others)"},
           {"browserArgs", &P::BrowserArgs, K::Text, {}, 0, 0, "further browser (Chromium) arguments, separated by blanks",
            "passed to Qt WebEngine"},
           {"clearCache", &P::ClearCache, K::Flag, {}, 0, 0, "the browser cache is cleared on exit"},
           {"delUserDataFolder", &P::DelUserDataFolder, K::Flag, {}, 0, 0,
            "the browser's data folder (cookies, storage) is deleted on exit"},
           {"userAgent", &P::UserAgent, K::Text, {}, 0, 0, "the browser's user agent; empty keeps the browser's own"},
           {"colorScheme", &P::BrowserColorScheme, K::Choice, {"Auto", "Dark", "Light"}, 0, 0,
            "the colour scheme pages see (prefers-color-scheme)"},
           {"javascript", &P::JavaScript, K::Text, {}, 0, 0, "a script run before any script of each page", nullptr,
            "comment lines"},
           {"javascript2", &P::JavaScript2, K::Text, {}, 0, 0, "a script run when a page's content has loaded", nullptr,
            "comment lines"},
           {"javascript3", &P::JavaScript3, K::Text, {}, 0, 0, "a script run when a page has finished loading", nullptr,
            "comment lines"},
           {"contextmenu", &P::ContextMenu, K::Choice, {"0", "1", "2"}, 0, 0,
            "the right-click menu: \"0\" none, \"1\" the browser's own, \"2\" the program's menu (About, Language, "
            "Help, editing, Home, Back, Forward, ...)"},
           {"useStatusBar", &P::UseStatusBar, K::Flag, {}, 0, 0, "a status bar below the page"},
           {"useSaveAsDownloader", &P::UseSaveAsDownloader, K::Flag, {}, 0, 0,
            "each download asks where to save it"},
           {"zoomFactor", &P::ZoomFactor, K::Number, {}, 0.1, 5,
            "the page's zoom, 1.0 for none (a value outside is brought into the engine's range)", nullptr, nullptr,
            true},
           {"useUrlInput", &P::UseUrlInput, K::Flag, {}, 0, 0, "Alt+W asks for an address to open"},
           {"allowExternalDrop", &P::AllowExternalDrop, K::Flag, {}, 0, 0,
            "files dropped on the window go to the page (as in a browser); false gives them to the program's own drop "
            "handling"},
       },
       "the embedded browser"},
      {"advanced",
       {
           {"saveUserWinPos", &P::SaveUserWinPos, K::Flag, {}, 0, 0,
            "the window's place and size are saved on close and restored at the next start"},
           {"centerWin", &P::CenterWin, K::Flag, {}, 0, 0, "the window opens centred on the screen"},
           {"developer", &P::Developer, K::Flag, {}, 0, 0,
            "the browser's developer tools (F12) are available, the context menu has View page source and Save "
            "page, and debuggers may attach to the program (otherwise its memory is closed to other processes "
            "and it writes no core file)"},
           {"disableAboutFrm", &P::DisableAboutFrm, K::Flag, {}, 0, 0, "the menus have no About entry"},
           {"allStyles", &P::AllStyles, K::Flag, {}, 0, 0, kPackingOnly},
           {"allLanguages", &P::AllLanguages, K::Flag, {}, 0, 0,
            "the user chooses the language of the program's own texts (asked at the first start)"},
           {"escExit", &P::EscExit, K::Flag, {}, 0, 0, "Esc closes the window"},
           {"minToTrayOnClose", &P::MinToTrayOnClose, K::Flag, {}, 0, 0,
            "closing the window hides it in the tray (with \"useTrayIcon\")",
            "on a desktop without a tray the window is minimized instead"},
           {"startupBehavior", &P::StartupBehavior, K::Choice, {"0", "1", "2", "3"}, 0, 0,
            "running at login: \"0\" never (the menu entry hidden), \"1\" the user's choice in the tray menu, off at "
            "first, \"2\" the same, on at first, \"3\" always (the entry hidden); any other number leaves the entry "
            "as the menu has it, off, and the login entry as it is",
            "run at login is an autostart entry in ~/.config/autostart", nullptr, true},
           {"useStyleFontColor", &P::UseStyleFontColor, K::Flag, {}, 0, 0,
            "the About box's texts take the style's font colours"},
           {"useShadow", &P::UseShadow, K::Flag, {}, 0, 0, "a shadow around the page area"},
           {"shadowColor", &P::ShadowColor, K::Colour, {}, 0, 0, "the shadow's colour"},
           {"shadowAlpha", &P::ShadowAlpha, K::Integer, {}, 0, 255, "the shadow's opacity"},
           {"shadowOffsetX", &P::ShadowOffsetX, K::Integer, {}, -1000, 1000, "the shadow's offset in pixels"},
           {"shadowOffsetY", &P::ShadowOffsetY, K::Integer, {}, -1000, 1000, "the shadow's offset in pixels"},
           {"shadowBlur", &P::ShadowBlur, K::Integer, {}, 0, 1000, "the shadow's blur radius in pixels"},
           {"popupAction", &P::PopupAction, K::Choice, {"1", "2", "3", "4", "5"}, 0, 0,
            "links that open a new window: \"1\" nothing, \"2\" opened in the main window, \"3\" a new window of the "
            "default browser, \"4\" the default browser, \"5\" a pop-up window of the program; any other value the "
            "default browser",
            nullptr, nullptr, true},
           {"targetLanguage", &P::TargetLanguage, K::Text, {}, 0, 0, "the language of the program's own texts"},
           {"noBranding", &P::NoBranding, K::Flag, {}, 0, 0, "the About box has no credit line for the packer"},
           {"noThanks", &P::NoThanks, K::Flag, {}, 0, 0, "the About box has no picture"},
       },
       "behaviour"},
      {"compiler",
       {
           {"oneInstance", &P::OneInstance, K::Choice, {"True", "False"}, 0, 0,
            "\"True\": only one instance runs, and a second start hands its arguments to the first (compared "
            "exactly: a JSON true reads as \"true\", which is off)",
            nullptr, nullptr, true},
           {"win32", &P::Win32, K::Flag, {}, 0, 0, kPackingOnly, "not used: the packer writes one Linux executable"},
           {"win64", &P::Win64, K::Flag, {}, 0, 0, kPackingOnly, "not used: the packer writes one Linux executable"},
       },
       "packing"},
  };
  return all;
}

const std::vector<FileField>& fileFields() {
  // These rows have no record property, so their default must be given here as text. It must not
  // be nullptr, because the schema and the reference append it to strings directly; "" stands for
  // no default. Choice words are kept in lower case, which the schema's case-ignoring pattern
  // relies on.
  static const std::vector<FileField> fields = {
      {"relativePath", FileField::Text, {}, "",
       "the file's path below the project's folder, \"\\\\\"- or \"/\"-separated"},
      {"virtualPath", FileField::Text, {}, "", "the name the page knows the file by, instead of \"relativePath\""},
      {"isVirtualFolder", FileField::Flag, {}, "false", "the entry names a folder of the page's names, not a file"},
      {"inclusionType", FileField::Choice, {"included", "excluded", "conditional"}, "included",
       "whether the file is packed; \"excluded\" leaves it out"},
      {"storageType", FileField::Choice, {"internal", "external"}, "internal",
       "\"internal\": inside the program; \"external\": beside it as NAME.mdvn, always encrypted"},
      {"compressionType", FileField::Choice, {"none", "fast", "normal", "maximum"}, "normal",
       "how hard the file is compressed in the archive"},
      {"fileSize", FileField::Count, {}, "0", "the size when last listed (information only)"},
      {"modified", FileField::Text, {}, "", "the time it was last changed when listed (information only)"},
      {"checksum", FileField::Text, {}, "", "information only"},
      {"enabled", FileField::Flag, {}, "true", "false leaves the entry out as if it were not listed"},
      {"encrypted", FileField::Flag, {}, "false", "the file is stored encrypted with the content password"},
  };
  return fields;
}

// The result is meant for display, not for storing: it may be a phrase such as "a new GUID", and a
// value from the record comes back inside quotes.
std::string defaultOf(const Field& field) {
  // A given defaultText wins over the record, for values that differ from one project to the next.
  // It is returned as it stands, so "version" carries its own quotes in the table.
  if (field.defaultText) return field.defaultText;
  // One untouched record serves all calls. Reading the default from it through the member pointer
  // means a default changed in TProjectItem shows up here without a second edit.
  static const TProjectItem fresh("", "", "");
  std::string value = fresh.*field.property;
  // A text with line breaks would not fit the one-line descriptions and table cells this goes
  // into.
  if (field.kind == Kind::Text && value.find('\n') != std::string::npos) return "several lines";
  return "\"" + value + "\"";
}

namespace {

// "%g" drops needless zeros, so 5 prints as "5" and 0.1 as "0.1". It keeps six significant digits:
// 100000 still prints in full, but a bound of 1000000 would appear as "1e+06".
std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// True for an empty string, so callers check the length as well. The unsigned char parameter
// matters: passing a negative char to std::isxdigit is undefined.
bool isHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// A whole decimal text: optional sign, digits only.
bool readInteger(const std::string& s, double& out) {
  // A sign is skipped only when something follows it. For "-" alone the index stays 0 and the
  // digit check below refuses it; "+5" starts at the 5.
  size_t i = s.size() > 1 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  // Only the empty text gets here with the index at the end; without this test it would pass the
  // loop unchecked.
  if (i == s.size()) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  // At most twelve characters, sign and leading zeros included, which keeps the value far inside
  // the range where a double holds whole numbers exactly.
  if (s.size() > 12) return false;
  out = std::strtod(s.c_str(), nullptr);
  return true;
}

// Takes forms such as "1.5", ".5" and "1e-1". The value in `out` counts only when the result is
// true, since it is written before the last checks.
bool readDecimal(const std::string& s, double& out) {
  if (s.empty() || s.size() > 32) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // strtod alone is too generous. The end pointer refuses trailing text ("1.5px" stops at the p),
  // isfinite refuses an overflow such as "1e999", and the character list refuses leading blanks,
  // "nan" and hexadecimal forms such as "0x10", which strtod would read.
  return end == s.c_str() + s.size() && std::isfinite(out) &&
         s.find_first_not_of("0123456789.-+eE") == std::string::npos;
}

} // namespace

// For Integer, Number and Choice the sentence is made from the row itself, so changing a bound or
// a word in the table changes the message too.
std::string allowedText(const Field& field) {
  switch (field.kind) {
  case Kind::Text: return "a text";
  case Kind::Flag: return "true or false";
  case Kind::Integer: return "a whole number from " + numberText(field.min) + " to " + numberText(field.max);
  case Kind::Number: return "a number from " + numberText(field.min) + " to " + numberText(field.max);
  case Kind::Choice: {
    std::string s = "one of";
    for (size_t i = 0; i < field.words.size(); ++i) s += std::string(i ? ", " : " ") + "\"" + field.words[i] + "\"";
    return s;
  }
  case Kind::Colour: return "a colour: \"$\" and eight hexadecimal digits (00, blue, green, red), e.g. \"$00202020\"";
  }
  // Reached only by a value outside the enum, as every Kind returns from its own case.
  return {};
}

// Only says whether the text fits the row; it does not look at anyValueHasMeaning, so a caller
// must weigh a false result against that member itself.
bool allows(const Field& field, const std::string& text) {
  // Has to come before the switch, because an empty text would fail the number, choice and colour
  // checks.
  if (text.empty()) return true; // the default
  double v = 0;
  switch (field.kind) {
  case Kind::Text: return true;
  case Kind::Flag: return text::iequals(text, "true") || text::iequals(text, "false");
  // The order of the tests matters: v is compared only after the text was read as a number. For
  // "shadowAlpha" (0 to 255) "255" passes, "300" is read but lies above max, and "12.5" is not
  // read at all.
  case Kind::Integer: return readInteger(text, v) && v >= field.min && v <= field.max;
  case Kind::Number: return readDecimal(text, v) && v >= field.min && v <= field.max;
  case Kind::Choice:
    // Since `text` is a std::string, this compares characters and not pointers. Case counts:
    // "dark" does not match "Dark".
    return std::any_of(field.words.begin(), field.words.end(), [&](const char* w) { return text == w; });
  case Kind::Colour:
    // The length is tested first, so text[0] exists and isHex() never sees an empty string.
    // "$00202020" and "202020" pass; "$202020" has seven characters and fails.
    return (text.size() == 9 && text[0] == '$' && isHex(text.substr(1))) || (text.size() == 6 && isHex(text));
  }
  return false;
}

// Computes the edit distance from the key to every candidate, both in lower case, and returns the
// nearest in the candidate's own spelling. An insertion, a removal and a replacement cost one
// each, so two swapped letters, as in "widht" for "width", cost two.
std::string closestKey(const std::string& key, const std::vector<std::string>& candidates) {
  const std::string k = text::toLower(key);
  std::string best;
  // This is the first distance that is too far, so longer keys may differ more. "resizeable" has
  // 10 letters: max(2, 3) + 1 = 4, so up to three edits are accepted, and "resizable" is one away.
  // A five-letter key gets 3, allowing two edits.
  size_t bestDistance = std::max<size_t>(2, k.size() / 3) + 1;
  for (const auto& candidate : candidates) {
    const std::string c = text::toLower(candidate);
    // Edit distance, ignoring case.
    std::vector<size_t> row(c.size() + 1);
    // A single row is kept instead of the whole table. After round i, row[j] is the distance
    // between the first i letters of the key and the first j of the candidate; at the start, with
    // no key letters, that is j insertions.
    for (size_t j = 0; j <= c.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= k.size(); ++i) {
      // Keeps the previous round's value one place to the left, which the assignment to row[0] is
      // about to overwrite.
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= c.size(); ++j) {
        const size_t up = row[j];
        // The three ways to get here are dropping a letter of the key, adding one of the
        // candidate, or keeping or replacing the current letter. At this point row[j] is still
        // from the previous round and row[j - 1] already from this one, so the inner loop must run
        // upwards.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (k[i - 1] == c[j - 1] ? 0 : 1)});
        // The old value saved in `up` becomes the diagonal for the next column; row[j] itself has
        // already been replaced.
        diagonal = up;
      }
    }
    // The strict comparison lets the earlier candidate win a tie, so the order of the list
    // matters. If none gets below the starting limit, `best` stays empty.
    if (row[c.size()] < bestDistance) {
      bestDistance = row[c.size()];
      best = candidate;
    }
  }
  return best;
}

} // namespace brn::settingsschema
