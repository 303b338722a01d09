#include "styles/StyleSheets.h"

#include "common/DebugLog.h"
#include "content/BuiltInStyles.h"
#include "content/ExecutableImage.h"
#include "dev/DevelopmentMode.h"
#include "window/WindowRules.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QStyle>
#include <QTimer>

#include <optional>

namespace brn::host {

namespace {

// The name of the style applied by these functions, kept on the application.
constexpr const char* kActiveStyleProperty = "brennimarActiveStyle";

// Larger style files are not style sheets a person wrote.
constexpr qint64 kMaxStyleFileBytes = 4 << 20;

void applySheet(const QString& sheet, const QString& name) {
  qApp->setStyleSheet(sheet);
  qApp->setProperty(kActiveStyleProperty, name);
}

// The bare host (a development run) carries no styles of its own: it offers
// the ones the packer writes into every program, so a page sees the same.
bool offersPackerStyles() { return !CarriesPackedApplication(); }

std::optional<std::string> builtInSheet(const QString& name) {
  if (auto sheet = image::findOwnResource(styles::kStyleResourceType, name.toStdString())) return sheet;
  if (offersPackerStyles())
    for (const auto& style : styles::builtInStyles())
      if (QString::fromStdString(style.name).compare(name, Qt::CaseInsensitive) == 0) return style.sheet;
  return std::nullopt;
}

} // namespace

bool ApplyBuiltInStyleSheet(const QString& name) {
  if (name.isEmpty()) return false;
  try {
    const auto sheet = builtInSheet(name);
    if (!sheet) return false;
    applySheet(QString::fromUtf8(sheet->data(), qsizetype(sheet->size())), name.toUpper());
    return true;
  } catch (const std::exception& e) {
    debuglog::write(std::string("Built-in style could not be read: ") + e.what());
    return false;
  }
}

bool ApplyStyleSheetFile(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || file.size() > kMaxStyleFileBytes || !file.open(QIODevice::ReadOnly)) {
    debuglog::write("Style file could not be loaded: " + path.toStdString());
    return false;
  }
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // A style sheet is text: anything with a NUL byte or broken UTF-8 is not one.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString sheet = utf8(bytes);
  if (bytes.contains('\0') || utf8.hasError() || sheet.trimmed().isEmpty()) {
    debuglog::write("Style file holds no style sheet: " + path.toStdString());
    return false;
  }
  applySheet(sheet, QFileInfo(path).completeBaseName());
  return true;
}

void ApplyStartupStyle(const QStringList& args, const QString& configured) {
  const StyleChoice choice = StyleChoiceFor(args);
  switch (choice.kind) {
  case StyleChoice::File: ApplyStyleSheetFile(choice.value); break;
  case StyleChoice::BuiltIn: ApplyBuiltInStyleSheet(choice.value); break;
  case StyleChoice::Configured: ApplyBuiltInStyleSheet(configured); break;
  case StyleChoice::None: break;
  }
}

QString ActiveStyleName() {
  const QString name = qApp->property(kActiveStyleProperty).toString();
  if (!name.isEmpty() && !qApp->styleSheet().isEmpty()) return name;
  return qApp->style() ? qApp->style()->name() : QString();
}

QStringList BuiltInStyleNames() {
  QStringList names;
  try {
    for (const auto& r : image::listResources(image::ownPath()))
      if (QString::fromStdString(r.type).compare(QLatin1String(styles::kStyleResourceType), Qt::CaseInsensitive) == 0)
        names << QString::fromStdString(r.name);
  } catch (const std::exception& e) {
    debuglog::write(std::string("Built-in styles could not be listed: ") + e.what());
  }
  if (names.isEmpty() && offersPackerStyles())
    for (const auto& style : styles::builtInStyles()) names << QString::fromStdString(style.name);
  return names;
}

TStyleService::TStyleService(QString exePath, std::function<QString()> address)
    : FExePath(std::move(exePath)), FAddress(std::move(address)) {}

std::string TStyleService::activeStyle() const { return ActiveStyleName().toStdString(); }

std::vector<std::string> TStyleService::builtInStyles() const {
  std::vector<std::string> out;
  for (const QString& n : BuiltInStyleNames()) out.push_back(n.toStdString());
  return out;
}

bool TStyleService::applyBuiltIn(const std::string& name) { return ApplyBuiltInStyleSheet(QString::fromStdString(name)); }

bool TStyleService::applyFile(const std::string& path) { return ApplyStyleSheetFile(QString::fromStdString(path)); }

std::string TStyleService::currentAddress() const { return FAddress ? FAddress().toStdString() : std::string(); }

void TStyleService::restart(const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  // A development run cannot be started again without the packer: the style
  // stays applied in place and the page goes on.
  if (CurrentDevelopmentRun()) {
    DevelopmentNote(QStringLiteral("style switched in place; a packed program starts again with: ") +
                    args.join(QLatin1Char(' ')));
    return;
  }
  // The arguments go to the new process as they are, with no shell between.
  if (!QProcess::startDetached(FExePath, args)) {
    debuglog::write("The program could not be started again: " + FExePath.toStdString());
    return;
  }
  // The reply is on its way to the page; the event loop ends without the
  // window's close handling, as this instance is replaced.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace brn::host
