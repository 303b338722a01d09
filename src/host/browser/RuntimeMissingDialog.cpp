#include "browser/RuntimeMissingDialog.h"

#include "bridge/UrlOpen.h"
#include "browser/RuntimeCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace brn::host {

namespace {

constexpr int kWidth = 450;
constexpr int kLeastHeight = 200;

QLabel* WrappedLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  // Language tables and the page are not markup; "<" is a character.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

} // namespace

TWebView2InstallForm::TWebView2InstallForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("WebView2 Runtime Required"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(kWidth, kLeastHeight);

  auto* imgWarning = new QLabel(this);
  imgWarning->setFixedSize(32, 32);
  imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

  lblMessage = WrappedLabel(this);
  QFont bold(QStringLiteral("Tahoma"));
  bold.setPixelSize(13);
  bold.setBold(true);
  lblMessage->setFont(bold);
  lblMessage->setText(QStringLiteral("The browser runtime is required but not installed."));

  lblDownloadInfo = WrappedLabel(this);
  lblDownloadInfo->setText(QStringLiteral("This application needs the browser runtime to work."));

  btnDownload = new QPushButton(QStringLiteral("Download && Install"), this);
  btnDownload->setMinimumSize(120, 30);
  btnDownload->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setMinimumSize(100, 30);

  // Icon at the left, the texts beside it, the buttons at the bottom right.
  auto* texts = new QVBoxLayout;
  texts->setSpacing(14);
  texts->addWidget(lblMessage);
  texts->addWidget(lblDownloadInfo);
  auto* top = new QHBoxLayout;
  top->setSpacing(18);
  top->addWidget(imgWarning, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnDownload);
  buttons->addWidget(btnCancel);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 15);
  column->setSpacing(10);
  column->addLayout(top);
  column->addStretch(1);
  column->addLayout(buttons);

  connect(btnDownload, &QPushButton::clicked, this, &TWebView2InstallForm::btnDownloadClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TWebView2InstallForm::ShownText(const QString& labelText) {
  QString text = labelText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return text;
}

void TWebView2InstallForm::showEvent(QShowEvent* event) {
  // The caller fills the labels after construction, so their shown form
  // and the height that holds them are settled here, before the window
  // appears.
  // A label already in its shown form (a second show) is left alone.
  for (QLabel* label : {lblMessage, lblDownloadInfo}) {
    if (label->text() == label->property("shownText").toString()) continue;
    label->setText(ShownText(label->text()));
    label->setProperty("shownText", label->text());
  }
  layout()->activate();
  const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth)
                                                   : layout()->totalSizeHint().height();
  setFixedSize(kWidth, std::max(kLeastHeight, needed));
  QDialog::showEvent(event);
}

void TWebView2InstallForm::btnDownloadClick() {
  // No message of its own when the page cannot be opened.
  ShellOpenUrl(QString::fromLatin1(kRuntimePackagePage));
  accept();
}

} // namespace brn::host
