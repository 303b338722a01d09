/*
 * Opens addresses and files with the desktop's handler, starts programs and shows paths in a file
 * manager, reporting each outcome as a result code. Targets to open or show are made absolute
 * unless they look like addresses. Showing a path tries the session bus first and falls back to
 * opening a folder.
 */
#include "services/DesktopShellQt.h"

#include "bridge/UrlOpen.h"
#include "platform/ProcessSpawn.h"
#include "platform/ShellOpen.h"
#include "platform/ShellResultCodes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace brn::host {

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
constexpr int kFileManagerTimeoutMs = 10000; // a file manager may have to start first

// Local paths go to the handler absolute, so none can be read as an option.
QString HandlerTarget(const std::string& target) {
  const QString t = QString::fromStdString(target);
  if (platform::looksLikeAddress(target)) return t;
  return QFileInfo(t).absoluteFilePath();
}

// A registered name belongs to a running service; an activatable one can be started by the bus on
// demand, so a file manager that is not running yet counts too.
bool FileManagerAvailable(QDBusConnection& bus) {
  QDBusConnectionInterface* dbus = bus.interface();
  if (!dbus) return false;
  if (dbus->isServiceRegistered(kFileManager)) return true;
  const QDBusReply<QStringList> activatable = dbus->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(kFileManager);
}

// ShowItems selects a file in its folder; ShowFolders opens a folder.
bool ShowOverDBus(const QString& absolutePath, bool isFolder) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !FileManagerAvailable(bus)) return false;
  QDBusInterface fm(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager, bus);
  if (!fm.isValid()) return false;
  fm.setTimeout(kFileManagerTimeoutMs);
  const QStringList uris{QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded)};
  const QDBusMessage answer =
      fm.call(isFolder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"), uris, QString());
  // An error or a timeout arrives as another message type and gives false, which sends the caller
  // to its fallback.
  return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace

int TDesktopShell::openWithHandler(const std::string& target) {
  const QString t = HandlerTarget(target);
  // Without xdg-open Qt opens the target. It tells only success or failure, so every failure here
  // becomes kShellNoAssociation.
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
    const QUrl url = platform::looksLikeAddress(target) ? QUrl(t) : QUrl::fromLocalFile(t);
    return QDesktopServices::openUrl(url) ? platform::kShellOk : platform::kShellNoAssociation;
  }
  return ShellOpenUrl(t);
}

int TDesktopShell::startProgram(const std::string& program, const std::vector<std::string>& args) {
  try {
    platform::spawnDetached(program, args);
    return platform::kShellOk;
  } catch (const platform::SpawnError& e) {
    return platform::shellResultForErrno(e.error());
  }
}

// The fallback cannot select a file: for "/tmp/x/a.txt" it opens "/tmp/x", while a folder is
// opened itself.
int TDesktopShell::showInFileManager(const std::string& path, bool isFolder) {
  const QFileInfo info(QString::fromStdString(path));
  const QString absolute = info.absoluteFilePath();
  if (ShowOverDBus(absolute, isFolder)) return platform::kShellOk;
  // Without a file manager service: open the folder (the file's folder).
  return ShellOpenUrl(isFolder ? absolute : info.absolutePath());
}

} // namespace brn::host
