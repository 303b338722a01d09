// The dialog shown when the browser runtime is missing, on Qt's offscreen
// platform: the language table's texts as they are shown, a layout that
// holds them whole, and what its buttons do.
#include "bridge/UrlOpen.h"
#include "browser/RuntimeCheck.h"
#include "browser/RuntimeMissingDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <ostream>

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace brn::host {

// Stands in for the desktop's handler and records what the dialog opens.
QStringList opened;
int ShellOpenUrl(const QString& target) {
  opened << target;
  return 42;
}

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "host_dialog_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The texts as the host fills them in, from the English language table.
const QString kMessage = QStringLiteral("WebView2 Runtime is required but not installed.");
const QString kNeed = QStringLiteral("This application requires the Microsoft Edge WebView2 Runtime to function.");
const QString kClick =
    QStringLiteral("Click \"Download && Install\" to open the download page, or click \"Cancel\" to exit.");
const QString kPackages = QStringLiteral("Debian packages: ") + QString::fromLatin1(kRuntimePackages);

void ExpectWholeAndInside(const TWebView2InstallForm& dialog, const QLabel* label) {
  const QRect place = label->geometry();
  EXPECT_TRUE(dialog.rect().contains(place)) << label->text().toStdString();
  EXPECT_GE(place.height(), label->heightForWidth(place.width())) << "cut: " << label->text().toStdString();
}

TEST(RuntimeMissingDialog, LanguageTextsAreShownPlainWrappedAndWhole) {
  App();
  struct Case {
    const char* name;
    QString info;
    QString shown;
  };
  const QString longer = QString(kNeed + QLatin1Char(' ')).repeated(8);
  const Case cases[] = {
      {"english table", kNeed + "\r\n\r\n" + kClick + "\r\n\r\n" + kPackages,
       kNeed + "\n\n" + QString(kClick).replace("&&", "&") + "\n\n" + kPackages},
      // A language with longer texts makes the dialog taller, not cut.
      {"long texts", longer + "\r\n" + kPackages, longer + "\n" + kPackages},
      // Markup is shown as the characters it is made of.
      {"markup", QStringLiteral("<b>x</b> & y"), QStringLiteral("<b>x</b> & y")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWebView2InstallForm dialog;
    dialog.lblMessage->setText(kMessage);
    dialog.lblDownloadInfo->setText(c.info);
    dialog.show();
    App().processEvents();

    EXPECT_EQ(dialog.lblMessage->text(), kMessage);
    EXPECT_EQ(dialog.lblDownloadInfo->text(), c.shown);
    EXPECT_EQ(dialog.lblDownloadInfo->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.btnDownload->text(), QStringLiteral("Download && Install")); // a button shows "&&" as "&"
    ExpectWholeAndInside(dialog, dialog.lblMessage);
    ExpectWholeAndInside(dialog, dialog.lblDownloadInfo);
    EXPECT_LT(dialog.lblDownloadInfo->geometry().bottom(), dialog.btnDownload->geometry().top());
    EXPECT_TRUE(dialog.rect().contains(dialog.btnCancel->geometry()));
    EXPECT_EQ(dialog.width(), 450);

    // Shown again, the texts stay as they are.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.lblDownloadInfo->text(), c.shown);
  }
}

TEST(RuntimeMissingDialog, ButtonsOpenThePackagePageOrJustClose) {
  App();
  struct Case {
    bool download;
    int result;
    QStringList opened;
  };
  const Case cases[] = {
      {true, QDialog::Accepted, {QString::fromLatin1(kRuntimePackagePage)}},
      {false, QDialog::Rejected, {}},
  };
  for (const auto& c : cases) {
    opened.clear();
    TWebView2InstallForm dialog;
    QTimer::singleShot(0, &dialog, [&] { (c.download ? dialog.btnDownload : dialog.btnCancel)->click(); });
    EXPECT_EQ(dialog.exec(), c.result);
    EXPECT_EQ(opened, c.opened);
  }
}

} // namespace
} // namespace brn::host
