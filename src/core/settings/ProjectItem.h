#pragma once
// The settings record of a packaged application. Every setting is held as
// text, flags and numbers included; each consumer reads it with one of the
// read rules below.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brn {

// The packaging tool's own version text.
extern const char* const kBuilderVersion;
// The Builder text that new records get: empty unless the process sets it.
// The packaging tool calls setBuilderVersion(kBuilderVersion) at start; the
// host leaves it empty and reads Builder from its settings.
const std::string& builderVersion();
void setBuilderVersion(std::string version);

// Base of the record: a name, a number and a content text.
class TMyObject {
public:
  TMyObject(std::string AName = {}, int AValue = 0, std::string AContent = {})
      : Name(std::move(AName)), Value(AValue), Content(std::move(AContent)) {}
  virtual ~TMyObject() = default;

  std::string Name;
  int Value = 0;
  std::string Content;
};

class TProjectItem : public TMyObject {
public:
  // Title (AppTitle and WinTitle), version and GUID; a new ContentHash;
  // every other property at its default.
  TProjectItem(const std::string& AAppProject, const std::string& AVersion, const std::string& AGUID);

  std::string AppTitle, ProjectFilePath, Version, GUID, Builder, Company, Author, Copyright,
      Description, Website, Email, HomePage, AppIconFile, WinWidth, WinHeight, WinTitle,
      WinStayOnTop, WinShowMinBtn, WinShowMaxBtn, WinResizable, WinFullScreen, WinFrameless,
      UseTrayIcon, Style, BackgroundImg, AppMargin, AboutBackImg, AboutBrandImage,
      AboutThanksImage, AutoPlay, DisableWebSecurity, SaveUserWinPos, CenterWin, BrowserArgs,
      ClearCache, DelUserDataFolder, Developer, DisableAboutFrm, AllStyles, AllLanguages,
      EscExit, MinToTrayOnClose, StartupBehavior, UseStyleFontColor, UseShadow, ShadowColor,
      ShadowAlpha, ShadowOffsetY, ShadowOffsetX, ShadowBlur, PopupAction, UserAgent,
      TargetLanguage, BrowserColorScheme, NoBranding, NoThanks, JavaScript, JavaScript2,
      JavaScript3, ContextMenu, TitleType, OneInstance, Win32, Win64, UseStatusBar,
      UseSaveAsDownloader, ZoomFactor, UseUrlInput, ContentHash, AppCompileTime,
      AllowExternalDrop;

  // Folder and output paths on the packaging side, derived from HomePage
  // and ProjectFilePath. Empty when HomePage (and for the executable also
  // ProjectFilePath) is empty. The two output helpers throw
  // std::runtime_error when the folder does not exist.
  std::string GetProjectRoot() const;
  std::string GetSourceZipFile() const;
  std::string GetOutputExeFile() const;

  // Every text property with its name, in declaration order (ProjectFilePath
  // included). Used by the line-form reader and for whole-record copies.
  struct Property {
    const char* name;
    std::string TProjectItem::*member;
  };
  static const std::vector<Property>& Properties();
};

// A text every program built with this settings code carries in its image
// (the host, and the packer that shares the code): the packer takes a host
// only when its bytes hold it, so an unrelated program is never packed.
extern const char kProgramMarker[];

// True for a home page that is a web address ("http://", "https://" or
// "ftp://", ignoring case): it is navigated to as it is, never taken as a file.
bool IsWebAddress(std::string_view text);

// Read rules. All tests are on the whole text.
namespace readrule {
// On when the text equals "true" ignoring case; anything else is off.
bool onIfTrue(std::string_view s);
// Off only when the text equals "false" ignoring case; anything else is on.
bool offIfFalse(std::string_view s);
// Decimal integer; the default when empty or not a number.
int integer(std::string_view s, int def);
} // namespace readrule

} // namespace brn
