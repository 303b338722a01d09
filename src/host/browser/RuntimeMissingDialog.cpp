#include "browser/RuntimeMissingDialog.h"

#include "bridge/UrlOpen.h"
#include "browser/RuntimeCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace brn::host {

TWebView2InstallForm::TWebView2InstallForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("WebView2 Runtime Required"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(450, 200);

  auto* pnlMain = new QWidget(this);
  pnlMain->setGeometry(rect());

  auto* imgWarning = new QLabel(pnlMain);
  imgWarning->setGeometry(20, 20, 32, 32);
  imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

  lblMessage = new QLabel(pnlMain);
  lblMessage->setGeometry(70, 20, 370, 16);
  QFont bold(QStringLiteral("Tahoma"));
  bold.setPixelSize(13);
  bold.setBold(true);
  lblMessage->setFont(bold);
  lblMessage->setText(QStringLiteral("The browser runtime is required but not installed."));

  lblDownloadInfo = new QLabel(pnlMain);
  lblDownloadInfo->setGeometry(70, 50, 360, 95);
  lblDownloadInfo->setWordWrap(true);
  lblDownloadInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblDownloadInfo->setText(QStringLiteral("This application needs the browser runtime to work."));

  btnDownload = new QPushButton(QStringLiteral("Download && Install"), pnlMain);
  btnDownload->setGeometry(200, 155, 120, 30);
  btnDownload->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlMain);
  btnCancel->setGeometry(330, 155, 100, 30);

  connect(btnDownload, &QPushButton::clicked, this, &TWebView2InstallForm::btnDownloadClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TWebView2InstallForm::btnDownloadClick() {
  // No message of its own when the page cannot be opened.
  ShellOpenUrl(QString::fromLatin1(kRuntimePackagePage));
  accept();
}

} // namespace brn::host
