#pragma once
// Rules of the main window that need no window: the start address, folder
// names, shadow colour and bounds, the fade-in curve, zoom, caption and the
// browser switches derived from the settings.
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace brn::host {

// True when the text begins with "http://", "https://" or "ftp://" (any case).
bool IsUrl(const QString& text);

// The browser's start address. `args` are the command-line arguments without
// the program: "--STYLE-FILE"/"--STYLE" x "--URL" address wins; else an
// address-like home page unchanged; else "file:///" + the home page's path
// below the project's folder ("/"-separated), or its file name when it is
// rooted or climbs out with "..".
QString StartUrlFor(const QStringList& args, const QString& homePage);

// Which visual style the command line asks for.
struct StyleChoice {
  enum Kind { Configured, File, BuiltIn, None } kind = Configured;
  QString value; // file path or built-in name
};
StyleChoice StyleChoiceFor(const QStringList& args);

// Program-wide folders (each with a trailing "/"). The application's
// temporary folder is chosen apart, on the file system (platform/AppTempFolder.h).
struct AppFolders {
  QString AppFolder, TempFolder, AppDataFolder, BrowserDataFolder, UserSettingsKey;
};
// `xdgDataHome` may be empty: then `home` + "/.local/share" is used.
AppFolders AppFoldersFor(const QString& exePath, const QString& tempPath, const QString& xdgDataHome,
                         const QString& home, const QString& appId);
// Deleting a folder named after the application identity is only safe when
// the identity is one plain, non-empty path component.
bool IsPlainFolderName(const QString& name);

// Shadow colour: a colour name or number as the settings write it ("clBlack",
// "$000C0C0C", decimal), then a plain integer, then bare hexadecimal digits.
// Result in the 0x00BBGGRR form; nothing when no reading succeeds.
std::optional<uint32_t> ReadColor(const QString& text);

// TShadowBox bounds around a target with a = 2 x blur + 4.
QRect ShadowBounds(const QRect& target, int offsetX, int offsetY, int blur);

// Window opacity (0..255) t milliseconds into the fade-in.
int FadeInOpacity(qint64 t);

// ZoomFactor read as a decimal in the locale (the C locale also accepted),
// clamped to 0.1..5; 1 when unreadable.
double ZoomFactorFrom(const QString& text, const QLocale& locale = QLocale());

// Caption after the document title changed, by TitleType.
QString CaptionForTitle(const QString& titleType, const QString& winTitle, const QString& docTitle,
                        const QString& currentCaption);

// Additional browser arguments, joined with single blanks.
QString BrowserArgumentsFor(const QString& autoPlay, const QString& disableWebSecurity,
                            const QString& browserArgs);
// Chromium switches for the preferred colour scheme ("Auto", "Dark", "Light"; exact).
QStringList ColorSchemeSwitches(const QString& scheme);

} // namespace brn::host
