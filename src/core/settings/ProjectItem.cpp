/*
 * Holds the settings of one project as text members, gives them their starting values and works
 * out paths from them. The constructor fills in the defaults, and a static table pairs setting
 * names with members so that loaders can assign by name. The root, zip and output paths are not
 * stored but computed on each call from HomePage, ProjectFilePath and AppTitle, so they follow any
 * change to those. The small functions at the end turn the text of a setting into a flag or a
 * number.
 */
#include "settings/ProjectItem.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "settings/PathUtils.h"

namespace brn {

const char* const kBuilderVersion = "Brennimar Pack 0.1";

// Kept even where nothing reads it, by the compiler and by the linker's
// dropping of unused sections: the packer looks for these bytes.
[[gnu::used, gnu::retain]] const char kProgramMarker[] = "brennimar-program-image:settings-v2";

namespace {
// The string is created on first use, so it is ready even for a call made while other static
// objects are being set up. It stays empty until setBuilderVersion is called.
std::string& builderVersionStore() {
  static std::string version;
  return version;
}
} // namespace

const std::string& builderVersion() { return builderVersionStore(); }
// Has to run before items are created: each constructor copies the text into Builder, and existing
// items keep their old copy.
void setBuilderVersion(std::string version) { builderVersionStore() = std::move(version); }

// Every setting is held as text, flags as "True" or "False" and numbers as digits, so one table of
// string members can serve them all. A loader then overwrites only what its file contains, and the
// rest keeps these defaults.
TProjectItem::TProjectItem(const std::string& AAppProject, const std::string& AVersion, const std::string& AGUID)
    : TMyObject(AAppProject, 0, {}) {
  AppTitle = AAppProject;
  WinTitle = AAppProject;
  Version = AVersion;
  // May be empty; SaveCurrentProjectJSON and LoadProject then generate one.
  GUID = AGUID;
  ContentHash = text::newGuid();
  Builder = builderVersion();

  // Identity
  TitleType = "0";
  AppCompileTime = "";
  Author = "Your Name";
  Company = "Your Company Name";
  Copyright = "\u00A9 Your Company Name";
  Description = "";
  Website = "https://www.example.com";
  Email = "support@example.com";
  HomePage = "";
  AppIconFile = "";

  // Window
  WinWidth = "900";
  WinHeight = "500";
  WinStayOnTop = "False";
  WinShowMinBtn = "True";
  WinShowMaxBtn = "True";
  WinResizable = "True";
  WinFullScreen = "False";
  WinFrameless = "False";

  // User interface
  UseTrayIcon = "False";
  Style = "Charcoal Dark Slate";
  BackgroundImg = "";
  AppMargin = "30";
  AboutBackImg = "";
  AboutBrandImage = "";
  AboutThanksImage = "";

  // Browser
  AutoPlay = "False";
  DisableWebSecurity = "False";
  BrowserArgs = "";
  ClearCache = "False";
  DelUserDataFolder = "False";
  UserAgent = "";
  BrowserColorScheme = "Auto";
  JavaScript =
      "// Before <!DOCTYPE>,<html> and <head> tags:\n"
      "// This script runs before any script of the page.\n"
      "// Press F11 for full screen.";
  JavaScript2 =
      "// DOM Loaded: Inside <head> code:\n"
      "// This script runs when the document's content has loaded.\n"
      "// Press F11 for full screen.";
  JavaScript3 =
      "// End of <body> code:\n"
      "// This script runs when the page has finished loading.\n"
      "// Press F11 for full screen.";
  ContextMenu = "1";
  UseStatusBar = "False";
  UseSaveAsDownloader = "False";
  ZoomFactor = "1.0";
  UseUrlInput = "False";
  AllowExternalDrop = "True";

  // Advanced
  SaveUserWinPos = "True";
  CenterWin = "False";
  Developer = "False";
  DisableAboutFrm = "False";
  AllStyles = "False";
  AllLanguages = "False";
  EscExit = "False";
  MinToTrayOnClose = "False";
  StartupBehavior = "0";
  UseStyleFontColor = "False";
  UseShadow = "False";
  ShadowColor = "$000C0C0C";
  ShadowAlpha = "200";
  ShadowOffsetX = "10";
  ShadowOffsetY = "10";
  ShadowBlur = "5";
  PopupAction = "4";
  TargetLanguage = "English";
  NoBranding = "False";
  NoThanks = "False";

  // Compiler
  OneInstance = "False";
  Win32 = "True";
  Win64 = "True";
}

const std::vector<TProjectItem::Property>& TProjectItem::Properties() {
// Makes the name from the member's own identifier, so renaming a member also changes the key that
// LoadProject recognises. A new setting must be added to this list to be found by name.
#define P(n) Property{#n, &TProjectItem::n}
  static const std::vector<Property> props = {
      P(AppTitle), P(ProjectFilePath), P(Version), P(GUID), P(Builder), P(Company), P(Author),
      P(Copyright), P(Description), P(Website), P(Email), P(HomePage), P(AppIconFile),
      P(WinWidth), P(WinHeight), P(WinTitle), P(WinStayOnTop), P(WinShowMinBtn),
      P(WinShowMaxBtn), P(WinResizable), P(WinFullScreen), P(WinFrameless), P(UseTrayIcon),
      P(Style), P(BackgroundImg), P(AppMargin), P(AboutBackImg), P(AboutBrandImage),
      P(AboutThanksImage), P(AutoPlay), P(DisableWebSecurity), P(SaveUserWinPos), P(CenterWin),
      P(BrowserArgs), P(ClearCache), P(DelUserDataFolder), P(Developer), P(DisableAboutFrm),
      P(AllStyles), P(AllLanguages), P(EscExit), P(MinToTrayOnClose), P(StartupBehavior),
      P(UseStyleFontColor), P(UseShadow), P(ShadowColor), P(ShadowAlpha), P(ShadowOffsetY),
      P(ShadowOffsetX), P(ShadowBlur), P(PopupAction), P(UserAgent), P(TargetLanguage),
      P(BrowserColorScheme), P(NoBranding), P(NoThanks), P(JavaScript), P(JavaScript2),
      P(JavaScript3), P(ContextMenu), P(TitleType), P(OneInstance), P(Win32), P(Win64),
      P(UseStatusBar), P(UseSaveAsDownloader), P(ZoomFactor), P(UseUrlInput), P(ContentHash),
      P(AppCompileTime), P(AllowExternalDrop)};
#undef P
  return props;
}

// Looks at the start of the text only and does not check that the rest is a usable address.
bool IsWebAddress(std::string_view text) {
  return text::istartsWith(text, "http://") || text::istartsWith(text, "https://") ||
         text::istartsWith(text, "ftp://");
}

// Returns an empty string without a home page. Otherwise a rooted home page decides alone, a
// relative one is resolved against the project file's folder, and without a project file its own
// folder part is returned as it is.
std::string TProjectItem::GetProjectRoot() const {
  if (HomePage.empty()) return {};
  // A web home page has no folder: the project's files sit beside the project file.
  if (IsWebAddress(HomePage)) return ProjectFilePath.empty() ? std::string() : TPathUtils::ExtractFileDir(ProjectFilePath);
  const std::string homeDir = TPathUtils::ToFileSystemPath(TPathUtils::ExtractFileDir(HomePage));
  std::string root;
  if (TPathUtils::IsRootedPath(HomePage)) {
    root = homeDir;
    debuglog::write("GetProjectRoot: Absolute homePage " + HomePage + " -> " + root);
  } else if (!ProjectFilePath.empty()) {
    const std::string projectDir = TPathUtils::ExtractFileDir(ProjectFilePath);
    // A project file named without a folder counts as lying in the current one, hence the ".";
    // otherwise the path would begin with "/" and point at the file system's root. With
    // "/work/demo/site.web" and "html/index.html" the result is "/work/demo/html".
    root = TPathUtils::ExpandPath((projectDir.empty() ? std::string(".") : projectDir) + "/" + homeDir);
    debuglog::write("GetProjectRoot: Relative homePage " + HomePage + " resolved against " + projectDir +
                    " -> " + root);
  } else {
    root = homeDir;
    debuglog::write("GetProjectRoot: No ProjectFilePath, using homePage dir " + root);
  }
  return root;
}

std::string TProjectItem::GetSourceZipFile() const {
  if (HomePage.empty()) return {};
  // The project file's name takes precedence over the title, so changing the title of a saved
  // project does not rename its zip file.
  const std::string name = ProjectFilePath.empty() ? AppTitle : TPathUtils::ExtractBaseName(ProjectFilePath);
  return TPathUtils::DeriveZipPath(GetProjectRoot(), name);
}

// Unlike the zip path, this needs no home page once there is a project file: the output goes
// beside that file. The home page's folder and the title serve only a project without a file, and
// with neither the result is empty.
std::string TProjectItem::GetOutputExeFile() const {
  if (!ProjectFilePath.empty())
    return TPathUtils::DeriveExePath(TPathUtils::ExtractFileDir(TPathUtils::ExpandPath(ProjectFilePath)),
                                     TPathUtils::ExtractBaseName(ProjectFilePath));
  if (!HomePage.empty())
    return TPathUtils::DeriveExePath(TPathUtils::ExpandPath(GetProjectRoot()), AppTitle);
  return {};
}

namespace readrule {

// For settings that are off unless switched on: an empty value, "1" or "yes" all read as off.
bool onIfTrue(std::string_view s) { return text::iequals(s, "true"); }

// The mirror image, for settings that are on by default: only the word "false" turns them off, so
// an empty or unknown value reads as on.
bool offIfFalse(std::string_view s) { return !text::iequals(s, "false"); }

int integer(std::string_view s, int def) { return text::toIntDef(s, def); }

} // namespace readrule

} // namespace brn
