#include "window/WindowRules.h"

#include "settings/ProjectItem.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace brn::host {

bool IsUrl(const QString& text) { return IsWebAddress(text.toStdString()); }

QString StartUrlFor(const QStringList& args, const QString& homePage) {
  if (args.size() >= 3 && (args[0] == QLatin1String("--STYLE-FILE") || args[0] == QLatin1String("--STYLE")) &&
      args[2] == QLatin1String("--URL") && args.size() >= 4 && !args[3].isEmpty())
    return args[3];
  if (IsUrl(homePage)) return homePage;
  // A page below the project's folder keeps its folders; a rooted path or
  // one that climbs (older projects) opens by its file-name part.
  QString name = homePage;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const bool rooted = name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name[1] == QLatin1Char(':'));
  if (rooted || name == QLatin1String("..") || name.startsWith(QLatin1String("../")) ||
      name.contains(QLatin1String("/../")))
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  while (name.startsWith(QLatin1String("./"))) name.remove(0, 2);
  return QStringLiteral("file:///") + name;
}

StyleChoice StyleChoiceFor(const QStringList& args) {
  if (args.size() >= 2 && args[0] == QLatin1String("--STYLE-FILE"))
    return args[1].isEmpty() ? StyleChoice{StyleChoice::None, {}} : StyleChoice{StyleChoice::File, args[1]};
  if (args.size() < 2 || args[0] != QLatin1String("--STYLE")) return {StyleChoice::Configured, {}};
  return args[1].isEmpty() ? StyleChoice{StyleChoice::None, {}} : StyleChoice{StyleChoice::BuiltIn, args[1]};
}

static QString withSlash(QString s) {
  if (!s.endsWith(QLatin1Char('/'))) s += QLatin1Char('/');
  return s;
}

AppFolders AppFoldersFor(const QString& exePath, const QString& tempPath, const QString& xdgDataHome,
                         const QString& home, const QString& appId) {
  AppFolders f;
  f.AppFolder = withSlash(QFileInfo(exePath).absolutePath());
  f.TempFolder = withSlash(tempPath);
  const QString dataHome = xdgDataHome.isEmpty() ? withSlash(home) + QStringLiteral(".local/share") : xdgDataHome;
  f.AppDataFolder = withSlash(withSlash(dataHome) + QStringLiteral("Quillacre/MordavineBuilder/") + appId);
  f.BrowserDataFolder = f.AppDataFolder + QStringLiteral("EdgeCache/");
  f.UserSettingsKey = QStringLiteral("Software\\Quillacre\\MordavineBuilder\\") + appId;
  return f;
}

bool IsPlainFolderName(const QString& name) {
  const QString t = name.trimmed();
  return !t.isEmpty() && t == name && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

namespace {

struct NamedColor {
  const char* name;
  uint32_t value;
};
// The colour names the settings may use (0x00BBGGRR).
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},  {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},  {"clDkGray", 0x808080},
};

// An integer as the settings' number syntax allows: optional sign, decimal,
// or hexadecimal after "$", "0x" or "x".
std::optional<int64_t> readInteger(const QString& text) {
  QString s = text;
  if (s.isEmpty()) return std::nullopt;
  bool negative = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    negative = s.startsWith(QLatin1Char('-'));
    s = s.mid(1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s = s.mid(1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s = s.mid(2);
  } else if (s.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
    base = 16;
    s = s.mid(1);
  }
  if (s.isEmpty()) return std::nullopt;
  for (QChar c : s)
    if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))) return std::nullopt;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok, base);
  if (!ok || v > 0xFFFFFFFFLL) return std::nullopt;
  return negative ? -v : v;
}

} // namespace

std::optional<uint32_t> ReadColor(const QString& text) {
  for (const auto& c : kColorNames)
    if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c.value;
  if (auto v = readInteger(text)) return uint32_t(*v) & 0x00FFFFFF;
  if (auto v = readInteger(text.trimmed())) return uint32_t(*v) & 0x00FFFFFF;
  if (auto v = readInteger(QLatin1Char('$') + text)) return uint32_t(*v) & 0x00FFFFFF;
  return std::nullopt;
}

QRect ShadowBounds(const QRect& target, int offsetX, int offsetY, int blur) {
  const int a = 2 * blur + 4;
  return QRect(target.left() + offsetX - a, target.top() + offsetY - a, target.width() + 2 * a,
               target.height() + 2 * a);
}

int FadeInOpacity(qint64 t) {
  if (t >= 500) return 255;
  if (t < 0) return 0;
  const double x = double(t) / 500.0;
  return int(std::trunc(x * x * x * 255.0));
}

double ZoomFactorFrom(const QString& text, const QLocale& locale) {
  bool ok = false;
  double v = locale.toDouble(text.trimmed(), &ok);
  if (!ok) v = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return 1.0;
  if (v < 0.1) return 0.1;
  if (v > 5.0) return 5.0;
  return v;
}

QString CaptionForTitle(const QString& titleType, const QString& winTitle, const QString& docTitle,
                        const QString& currentCaption) {
  if (titleType == QLatin1String("1")) return docTitle;
  if (titleType == QLatin1String("2")) return winTitle + QStringLiteral(" : ") + docTitle;
  return currentCaption;
}

QString BrowserArgumentsFor(const QString& autoPlay, const QString& disableWebSecurity,
                            const QString& browserArgs) {
  QStringList parts;
  if (autoPlay.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    parts << QStringLiteral("--autoplay-policy=no-user-gesture-required");
  if (disableWebSecurity.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    parts << QStringLiteral("--disable-web-security");
  if (!browserArgs.isEmpty()) parts << browserArgs;
  return parts.join(QLatin1Char(' '));
}

QStringList ColorSchemeSwitches(const QString& scheme) {
  // Chromium 102 reads the preferred scheme from the native theme: forcing
  // dark mode gives "dark"; the Blink setting pins "light" (0 = dark, 1 = light).
  if (scheme == QLatin1String("Dark")) return {QStringLiteral("--force-dark-mode")};
  if (scheme == QLatin1String("Light")) return {QStringLiteral("--blink-settings=preferredColorScheme=1")};
  return {};
}

} // namespace brn::host
