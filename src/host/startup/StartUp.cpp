#include "startup/StartUp.h"

#include "common/HostLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

#include <filesystem>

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

QString runtimeFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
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

QString InstanceSocketPath() { return InstanceSocketPath(runtimeFolder(), InstanceName()); }

std::unique_ptr<QLocalSocket> FindRunningInstance() {
  auto socket = std::make_unique<QLocalSocket>();
  socket->connectToServer(InstanceSocketPath());
  if (!socket->waitForConnected(kConnectTimeoutMs)) return nullptr;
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
  QDir().mkpath(QFileInfo(socketPath).absolutePath());
  if (server_.listen(socketPath)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  // Someone answers there: another instance runs (possible when the rule is off).
  QLocalSocket probe;
  probe.connectToServer(socketPath);
  if (probe.waitForConnected(kConnectTimeoutMs)) return false;
  // Nobody does: a socket file left behind by a crash.
  QLocalServer::removeServer(socketPath);
  return server_.listen(socketPath);
}

void TInstanceServer::onNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      *buffer += socket->readAll();
      InstanceMessage m;
      bool bad = false;
      while (DecodeInstanceMessage(*buffer, m, bad)) {
        QPointer<QLocalSocket> alive(socket);
        const qint32 answer = handler_ ? handler_(m) : 0;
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
