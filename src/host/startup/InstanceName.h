#pragma once
// Identity of this executable file for the single-instance rule, and the
// wire form of the argument hand-over between two instances.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace brn::host {

// h = 0; for each UTF-16 code unit c: h = rotl32(h, 5) XOR c. No case folding,
// so copies of the executable in different folders get different names.
uint32_t PathHash(const QString& fullPath);

// "{APP-" + file name (no folder) + "-" + 8 upper-case hex digits + "}".
QString InstanceNameForPath(const QString& exeFullPath);

// Path of the local socket that carries the messages between instances: the
// instance name inside `runtimeFolder`. A socket path is limited to 107
// bytes; when the full path would exceed that, the file-name part of the
// name is shortened (the hash stays), so both sides agree on the result.
QString InstanceSocketPath(const QString& runtimeFolder, const QString& instanceName);

// The argument block: each argument as UTF-16 followed by one NUL, then one
// more NUL. Returned as the raw UTF-16LE bytes (2 bytes per character).
QByteArray ArgumentBlock(const QStringList& arguments);
// Reads a block written by ArgumentBlock back into its arguments.
QStringList ParseArgumentBlock(const QByteArray& block);

// Messages of the instance protocol and the marker of the argument hand-over.
inline constexpr uint32_t kMsgCopyData = 0x004A;        // WM_COPYDATA
inline constexpr uint32_t kMsgActivateInstance = 0x0401; // WM_USER + 1
inline constexpr uint32_t kCopyDataMarker = 0xDE1F1DAB;

// One message on the wire: msg, dwData, byte count (each uint32 LE), bytes.
// The answer is one int32 LE.
QByteArray EncodeInstanceMessage(uint32_t msg, uint32_t dwData, const QByteArray& data);
struct InstanceMessage {
  uint32_t msg = 0;
  uint32_t dwData = 0;
  QByteArray data;
};
// Takes one complete message off the front of `buffer`; false while incomplete.
// A message announcing more than 16 MiB of data is refused (`bad` set).
bool DecodeInstanceMessage(QByteArray& buffer, InstanceMessage& out, bool& bad);

} // namespace brn::host
