#include "window/AboutBox.h"

#include "bridge/UrlOpen.h"
#include "common/HostLog.h"
#include "common/PathParts.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "services/LanguageDialog.h"
#include "startup/RunningEngine.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>

namespace brn::host {

namespace {

// The packaging tool named in the credit line, with its web page and the
// host's own version.
constexpr char kToolName[] = "Brennimar";
constexpr char kToolWebPage[] = "https://brennimar.org/";
constexpr char kCoreVersion[] = "2026.04.01.1140";


// The file-name part of a setting that may hold a Windows or a POSIX path.
QString FileNamePart(const std::string& path) { return qs(std::string(pathparts::fileNamePartEitherSlash(path))); }

// A label that can be clicked.
class TClickLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> onClick;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (onClick) onClick();
  }
};

} // namespace

QString CompileTimeText(const QString& appCompileTime, const QString& exePath) {
  if (!appCompileTime.isEmpty()) return appCompileTime;
  const QDateTime stamp = QFileInfo(exePath).lastModified();
  if (!stamp.isValid()) return QString();
  return QLocale().toString(stamp.toLocalTime(), QLocale::ShortFormat);
}

TfrmAbout::TfrmAbout(TfrmMain& owner)
    : QDialog(&owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), W(owner) {
  const TProjectItem& s = W.Current();
  setObjectName(QStringLiteral("frmAbout"));
  setFixedSize(460, 320);

  BackImage = new QLabel(this);
  BackImage->setGeometry(rect());
  BackImage->setScaledContents(true);

  BrandImage = new QLabel(this);
  BrandImage->setGeometry(16, 16, 64, 64);
  BrandImage->setAlignment(Qt::AlignCenter);

  auto label = [this](int top, int height) {
    auto* l = new QLabel(this);
    l->setGeometry(96, top, width() - 112, height);
    return l;
  };
  lblTitle = label(16, 30);
  QFont titleFont = lblTitle->font();
  titleFont.setPointSize(16);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);
  lblVersion = label(50, 20);
  lblCompiled = label(72, 20);
  lblEngine = label(92, 20);
  lblCopyright = label(112, 20);

  auto* website = new TClickLabel(this);
  website->setGeometry(96, 134, width() - 112, 20);
  QFont linkFont = website->font();
  linkFont.setBold(true);
  website->setFont(linkFont);
  website->setCursor(Qt::PointingHandCursor);
  website->onClick = [site = qs(s.Website)] {
    if (!site.isEmpty()) ShellOpenUrl(site);
  };
  lblWebsite = website;

  ThanksImage = new QLabel(this);
  ThanksImage->setGeometry(96, 162, 200, 100);
  ThanksImage->setScaledContents(true);

  auto* credit = new TClickLabel(this);
  credit->setGeometry(16, height() - 38, width() - 140, 20);
  credit->setCursor(Qt::PointingHandCursor);
  credit->onClick = [] { ShellOpenUrl(QString::fromLatin1(kToolWebPage)); };
  lblCredit = credit;

  auto* button = new QPushButton(LanguageText(QStringLiteral("0433")), this);
  button->setObjectName(QStringLiteral("btnContinue"));
  button->setGeometry(width() - 112, height() - 44, 96, 30);
  button->setDefault(true);
  connect(button, &QPushButton::clicked, this, &QDialog::accept);

  // 2. Colours: the style's own, or the box's with a raised look.
  const bool styleColours = text::iequals(s.UseStyleFontColor, "True");
  for (QLabel* l : {lblTitle, lblVersion, lblCompiled, lblEngine, lblCredit, lblCopyright, lblWebsite}) {
    if (!styleColours)
      l->setStyleSheet(l == lblWebsite ? QStringLiteral("color: #0000ff; background: transparent;")
                                       : QStringLiteral("color: #202020; background: transparent;"));
    auto* raised = new QGraphicsDropShadowEffect(l);
    raised->setOffset(1, 1);
    raised->setBlurRadius(0);
    raised->setColor(QColor(255, 255, 255, 160));
    l->setGraphicsEffect(raised);
  }

  // 3. Pictures.
  LoadPicture(s.AboutBrandImage, "abtbrand-", BrandImage);
  if (text::iequals(s.NoThanks, "False")) LoadPicture(s.AboutThanksImage, "abtthanks-", ThanksImage);
  LoadPicture(s.AboutBackImg, "abtbackimg-", BackImage);
  // Without a logo of its own the box shows the program's icon.
  if (BrandImage->pixmap().isNull() && !QApplication::windowIcon().isNull())
    BrandImage->setPixmap(QApplication::windowIcon().pixmap(BrandImage->size()));
  for (QLabel* picture : {BrandImage, ThanksImage, BackImage}) picture->setVisible(!picture->pixmap().isNull());
  if (text::iequals(s.NoThanks, "True")) ThanksImage->hide();
  BackImage->lower();

  // 4. Caption and labels.
  setWindowTitle(qs(s.AppTitle) + QLatin1Char(' ') + qs(s.Version));
  lblTitle->setText(qs(s.AppTitle));
  lblVersion->setText(qs(s.Version));
  lblCompiled->setText(LanguageText(QStringLiteral("0459")) +
                       CompileTimeText(qs(s.AppCompileTime), Globals().ExePath));
  // What the pages can rely on follows from the engine (see the README).
  lblEngine->setText(QStringLiteral("Engine: ") + qs(platform::engineText(RunningEngine())));
  // The packer writes its own name into Builder; the tool's name is not repeated then.
  const QString tool = QString::fromLatin1(kToolName);
  const QString builder = qs(s.Builder).trimmed();
  const QString made = builder.startsWith(tool, Qt::CaseInsensitive) ? builder
                                                                     : (tool + QLatin1Char(' ') + builder).trimmed();
  lblCredit->setText(LanguageText(QStringLiteral("0460")) + made + QStringLiteral(" - Core: ") +
                     QString::fromLatin1(kCoreVersion) + QLatin1Char(' '));
  lblCredit->setVisible(!text::iequals(s.NoBranding, "True"));
  lblCopyright->setText(qs(s.Copyright));
  lblWebsite->setText(qs(s.Website));

  auto* copy = new QShortcut(QKeySequence::Copy, this);
  connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(Texts()); });
}

void TfrmAbout::LoadPicture(const std::string& setting, const char* prefix, QLabel* picture) {
  if (setting.empty()) return;
  const QString name = QString::fromLatin1(prefix) + FileNamePart(setting);
  if (LoadImageFromVFS(name, picture)) return;
  QMessageBox message(QMessageBox::Warning, QString::fromStdString(W.Current().AppTitle),
                      QStringLiteral("Failed to load image from VFS. Check if ") + name +
                          QStringLiteral(" exists in the zip archive."),
                      QMessageBox::Ok, this);
  // Ctrl+C copies the message, as on the desktop the program was made for.
  auto* copy = new QShortcut(QKeySequence::Copy, &message);
  connect(copy, &QShortcut::activated, &message, [&message] { QApplication::clipboard()->setText(message.text()); });
  message.exec();
}

bool TfrmAbout::LoadImageFromVFS(const QString& name, QLabel* picture) {
  std::optional<std::string> bytes;
  try {
    bytes = W.MemoryFiles().GetMemoryFileStream(name.toStdString());
  } catch (const std::exception& e) {
    DebugOutput(QStringLiteral("LoadImageFromVFS: Exception loading ") + name + QStringLiteral(": ") +
                QString::fromUtf8(e.what()));
    return false;
  }
  if (!bytes) {
    DebugOutput(QStringLiteral("LoadImageFromVFS: Failed to open stream for ") + name);
    return false;
  }
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), uint(bytes->size()))) {
    DebugOutput(QStringLiteral("LoadImageFromVFS: Exception loading ") + name +
                QStringLiteral(": the data is not a picture"));
    return false;
  }
  // The logo keeps its proportions inside its square.
  if (picture == BrandImage) pixmap = pixmap.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  picture->setPixmap(pixmap);
  DebugOutput(QStringLiteral("LoadImageFromVFS: Successfully loaded ") + name);
  return true;
}

QString TfrmAbout::Texts() const {
  QStringList lines{windowTitle()};
  for (const QLabel* l : {lblTitle, lblVersion, lblCompiled, lblEngine, lblCopyright, lblWebsite, lblCredit})
    if (!l->isHidden() && !l->text().isEmpty()) lines << l->text();
  return lines.join(QLatin1Char('\n'));
}

void ShowAboutBox(TfrmMain& window) {
  // A fresh box each time, freed when it closes.
  TfrmAbout box(window);
  // Centred on the main window.
  box.move(window.frameGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
  box.exec();
}

} // namespace brn::host
