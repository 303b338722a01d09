#include "startup/StartUp.h"

#include "common/HostLog.h"
#include "platform/InstanceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace brn::host {

namespace {

constexpr int kConnectTimeoutMs = 1000;
// A sent window message waits for the answer; a hung instance must still not
// hold the new one forever.
constexpr int kAnswerTimeoutMs = 10000;

QString& instanceNameStore() {
  static QString name;
  return name;
}

// Chosen once per process, so the client and the server side agree and the
// reason is logged once. Empty when no folder is safe from other users.
const QString& instanceFolder() {
  static const QString folder = [] {
    const auto choice = platform::ChooseInstanceFolder(qgetenv("XDG_RUNTIME_DIR").toStdString(),
                                                       QFile::encodeName(QDir::tempPath()).toStdString(), geteuid());
    if (!choice.note.empty())
      DebugOutput(QStringLiteral("Instance socket: ") + QFile::decodeName(QByteArray::fromStdString(choice.note)));
    if (choice.folder.empty())
      DebugOutput(QStringLiteral("Instance socket: no private folder, this start runs on its own"));
    return QFile::decodeName(QByteArray::fromStdString(choice.folder));
  }();
  return folder;
}

std::optional<uint32_t> peerUid(const QLocalSocket& socket) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
      size != sizeof cred)
    return std::nullopt;
  return uint32_t(cred.uid);
}

platform::SocketVerdict socketVerdict(const QString& socketPath) {
  return platform::CheckInstanceSocket(platform::StatusOf(QFile::encodeName(socketPath).toStdString()), geteuid());
}

} // namespace

QString ExecutablePath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return QString::fromStdString(p.string());
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString InstanceName() {
  QString& name = instanceNameStore();
  if (name.isEmpty()) name = InstanceNameForPath(ExecutablePath());
  return name;
}

void SetInstanceIdentity(const QString& fullPath) { instanceNameStore() = InstanceNameForPath(fullPath); }

QString InstanceSocketPath() {
  const QString& folder = instanceFolder();
  return folder.isEmpty() ? QString() : InstanceSocketPath(folder, InstanceName());
}

std::unique_ptr<QLocalSocket> FindRunningInstance() {
  const QString path = InstanceSocketPath();
  if (path.isEmpty()) return nullptr;
  switch (socketVerdict(path)) {
  case platform::SocketVerdict::Free:
    return nullptr;
  case platform::SocketVerdict::TakenByOther:
    DebugOutput(QStringLiteral("Instance socket taken by someone else, this start runs on its own: ") + path);
    return nullptr;
  case platform::SocketVerdict::Ours:
    break;
  }
  auto socket = std::make_unique<QLocalSocket>();
  socket->connectToServer(path);
  if (!socket->waitForConnected(kConnectTimeoutMs)) return nullptr;
  // The arguments go only to a server of our own user, whoever made the file.
  if (!platform::PeerMayTalk(peerUid(*socket), geteuid())) {
    DebugOutput(QStringLiteral("Instance socket answered by another user, this start runs on its own: ") + path);
    return nullptr;
  }
  return socket;
}

bool SendInstanceMessage(QLocalSocket& h, uint32_t msg, uint32_t dwData, const QByteArray& data, qint32& answer) {
  h.write(EncodeInstanceMessage(msg, dwData, data));
  if (!h.waitForBytesWritten(kAnswerTimeoutMs) && h.bytesToWrite() > 0) return false;
  QByteArray got;
  while (got.size() < 4) {
    if (h.bytesAvailable() == 0 && !h.waitForReadyRead(kAnswerTimeoutMs)) return false;
    got += h.read(4 - got.size());
  }
  answer = qFromLittleEndian<qint32>(got.constData());
  return true;
}

bool SendArgumentsToInstance(QLocalSocket& h, const QStringList& args) {
  qint32 answer = 0;
  if (!SendInstanceMessage(h, kMsgCopyData, kCopyDataMarker, ArgumentBlock(args), answer)) return false;
  return answer == 1;
}

bool ActivateRunningInstance(QLocalSocket& h, const QStringList& args) {
  // Restoring and raising the window is done by the running instance itself
  // when either message arrives: one process cannot raise another's window here.
  const bool r = args.isEmpty() ? true : SendArgumentsToInstance(h, args);
  if (r) {
    qint32 answer = 0;
    SendInstanceMessage(h, kMsgActivateInstance, 0, {}, answer);
  }
  return r;
}

bool CanRunThisInstance(const QStringList& args) {
  auto h = FindRunningInstance();
  if (!h) return true;
  return !ActivateRunningInstance(*h, args);
}

TInstanceServer::TInstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TInstanceServer::onNewConnection);
}

bool TInstanceServer::listen(const QString& socketPath) {
  if (socketPath.isEmpty()) return false;
  // Qt binds beside the name and renames over it, which would replace any
  // file there: look first.
  switch (socketVerdict(socketPath)) {
  case platform::SocketVerdict::TakenByOther:
    return false; // not ours to remove
  case platform::SocketVerdict::Ours: {
    // Someone answers there: another instance runs (possible when the rule is off).
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(kConnectTimeoutMs)) return false;
    // Nobody does: a socket file left behind by a crash.
    QLocalServer::removeServer(socketPath);
    break;
  }
  case platform::SocketVerdict::Free:
    break;
  }
  return server_.listen(socketPath);
}

void TInstanceServer::onNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!platform::PeerMayTalk(peerUid(*socket), geteuid())) {
      DebugOutput(QStringLiteral("Instance socket: refused a connection from another user"));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      *buffer += socket->readAll();
      InstanceMessage m;
      bool bad = false;
      while (DecodeInstanceMessage(*buffer, m, bad)) {
        QPointer<QLocalSocket> alive(socket);
        const qint32 answer = handler_ ? handler_(m) : 0;
        // The count only: the arguments may carry paths and tokens.
        const QString what = m.msg == kMsgCopyData && m.dwData == kCopyDataMarker
                                 ? QStringLiteral("%1 arguments").arg(ParseArgumentBlock(m.data).size())
                                 : QStringLiteral("message 0x%1").arg(m.msg, 0, 16);
        DebugOutput(QStringLiteral("Instance socket: %1 from another instance, answered %2").arg(what).arg(answer));
        if (!alive) return;
        char bytes[4];
        qToLittleEndian<qint32>(answer, bytes);
        socket->write(bytes, 4);
        socket->flush();
      }
      if (bad) socket->abort();
    });
  }
}

} // namespace brn::host
