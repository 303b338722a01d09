#pragma once
// The single-instance rule. Two instances of one executable file meet on a
// local socket named after `InstanceName` in a folder only their user can
// write (see platform/InstanceFolder.h); the new instance sends the argument
// hand-over or the activation message and waits for the answer, as two
// windows would exchange window messages. Both ends talk only to a peer of
// the same user; without a private folder, or when someone else holds the
// name, each start runs on its own.
#include "startup/InstanceName.h"

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalSocket;

namespace brn::host {

// The executable's full path (symbolic links resolved), as the system reports it.
QString ExecutablePath();
// The name computed at program start; recomputed if found empty.
QString InstanceName();
// Names the instance after another file than the executable (a development
// run is one instance per project file). Called before InstanceName().
void SetInstanceIdentity(const QString& fullPath);
// The socket path for InstanceName() in the private folder; empty when
// there is no such folder.
QString InstanceSocketPath();

// A connection to the running instance of this executable, or none (also
// when the socket or the server there belongs to another user).
std::unique_ptr<QLocalSocket> FindRunningInstance();
// Sends one message and waits for its answer; false when no answer came.
bool SendInstanceMessage(QLocalSocket& h, uint32_t msg, uint32_t dwData, const QByteArray& data, qint32& answer);
// True when the running instance took over.
bool ActivateRunningInstance(QLocalSocket& h, const QStringList& args);
// True when the argument hand-over was answered with 1.
bool SendArgumentsToInstance(QLocalSocket& h, const QStringList& args);
// True when this process may go on (`args` without the program path).
bool CanRunThisInstance(const QStringList& args);

// The running instance's side: listens under the instance name and hands
// each message to the window, which answers it.
class TInstanceServer : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<qint32(const InstanceMessage&)>;
  explicit TInstanceServer(Handler handler, QObject* parent = nullptr);
  // Starts listening; a socket of ours left behind by a process that is gone
  // is removed, anything else there is left alone (false). Connections from
  // other users are closed unanswered.
  bool listen(const QString& socketPath);
  QString socketPath() const { return server_.fullServerName(); }

private:
  void onNewConnection();
  QLocalServer server_;
  Handler handler_;
};

} // namespace brn::host
