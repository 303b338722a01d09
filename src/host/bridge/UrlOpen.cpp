#include "bridge/UrlOpen.h"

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

void OpenUrlInDefaultBrowser(const QString& url) {
  const int result = ShellOpenUrl(url);
  if (result <= 32) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Debug"),
                    QStringLiteral("Error opening URL. Error code: ") + QString::number(result), QMessageBox::Ok);
    box.exec();
  }
}

QString DefaultBrowserProgram() {
  const QString xdgSettings = QStandardPaths::findExecutable(QStringLiteral("xdg-settings"));
  if (xdgSettings.isEmpty()) return {};
  QProcess query;
  query.start(xdgSettings, {QStringLiteral("get"), QStringLiteral("default-web-browser")});
  if (!query.waitForFinished(2000) || query.exitCode() != 0) {
    query.kill();
    return {};
  }
  const QString desktopName = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
  if (desktopName.isEmpty()) return {};
  const QString desktopFile = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopName);
  if (desktopFile.isEmpty()) return {};
  QFile file(desktopFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry || !line.startsWith(QLatin1String("Exec="))) continue;
    const QString exec = line.mid(5).trimmed();
    if (exec.startsWith(QLatin1Char('"'))) {
      const int end = exec.indexOf(QLatin1Char('"'), 1);
      return end > 0 ? exec.mid(1, end - 1) : QString();
    }
    return exec.section(QLatin1Char(' '), 0, 0);
  }
  return {};
}

void OpenUrlInNewBrowserWindow(const QString& url) {
  const QString program = DefaultBrowserProgram();
  if (!program.isEmpty() && QProcess::startDetached(program, {QStringLiteral("--new-window"), url})) return;
  ShellOpenUrl(url);
}

} // namespace brn::host
