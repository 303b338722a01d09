#include "bridge/UrlOpen.h"

#include "browser/FailureNotices.h"
#include "browser/PageDialogs.h"
#include "common/HostLog.h"
#include "platform/DesktopEntry.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace brn::host {

namespace {

constexpr int kOpened = 42; // any result above 32 means success
// xdg-open hands the address over and returns; a handler that keeps it
// waiting longer is left running and counted as success.
constexpr int kHandlerWaitMs = 3000;
// Desktop entries are a few kilobytes; a larger file is not one.
constexpr qint64 kLargestEntry = 1 << 20;

int resultForXdgExit(int exitCode) {
  switch (exitCode) {
  case 0: return kOpened;
  case 2: return 2;  // the file does not exist
  case 3: return 31; // no tool for the action
  case 4: return 31; // the action failed
  default: return 31;
  }
}

} // namespace

int ShellOpenUrl(const QString& target) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty())
    return QDesktopServices::openUrl(QUrl(target, QUrl::TolerantMode)) ? kOpened : 31;
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->start(xdgOpen, {target});
  if (!process->waitForStarted(kHandlerWaitMs)) {
    delete process;
    return 31;
  }
  if (process->waitForFinished(kHandlerWaitMs)) {
    const int code = process->exitStatus() == QProcess::NormalExit ? resultForXdgExit(process->exitCode()) : 31;
    process->deleteLater();
    return code;
  }
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  return kOpened;
}

void OpenUrlInDefaultBrowser(const QString& url, const QObject* asker) {
  const int result = ShellOpenUrl(url);
  if (result > 32) return;
  const QString text = QStringLiteral("Error opening URL. Error code: ") + QString::number(result);
  static browser::FailureNotices notices;
  // The page by its object's address, for as long as the program runs.
  const std::string page = asker ? std::to_string(reinterpret_cast<quintptr>(asker)) : std::string();
  if (asker && !notices.show(page)) {
    DebugOutput(text + QStringLiteral(" (not shown: the page has been told)"));
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Debug"), text, QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose, true);
  if (asker) QObject::connect(box, &QDialog::finished, [page] { notices.closed(page); });
  TPageDialogs::Track(box);
  box->show();
}

QString DefaultBrowserEntry() {
  const QString xdgSettings = QStandardPaths::findExecutable(QStringLiteral("xdg-settings"));
  if (xdgSettings.isEmpty()) return {};
  QProcess query;
  query.start(xdgSettings, {QStringLiteral("get"), QStringLiteral("default-web-browser")});
  if (!query.waitForFinished(2000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    query.kill();
    return {};
  }
  const QString desktopName = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
  if (desktopName.isEmpty() || desktopName.contains(QLatin1Char('/'))) return {};
  return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopName);
}

void OpenUrlInNewBrowserWindow(const QString& url) {
  // The browser is started as its desktop entry says (a Flatpak or Snap
  // browser through its wrapper), with the address as one argument and no
  // shell in between; anything that fails goes to the desktop's handler.
  const QString desktopFile = DefaultBrowserEntry();
  QFile file(desktopFile);
  if (!desktopFile.isEmpty() && file.size() <= kLargestEntry && file.open(QIODevice::ReadOnly)) {
    const QByteArray text = file.readAll();
    const auto command = platform::newWindowCommand(std::string_view(text.constData(), std::size_t(text.size())),
                                                    url.toStdString());
    if (command) {
      QStringList arguments;
      for (std::size_t i = 1; i < command->size(); ++i) arguments << QString::fromStdString((*command)[i]);
      if (QProcess::startDetached(QString::fromStdString(command->front()), arguments)) return;
    }
  }
  ShellOpenUrl(url);
}

} // namespace brn::host
