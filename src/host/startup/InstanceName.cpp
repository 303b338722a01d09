#include "startup/InstanceName.h"

#include <QFileInfo>
#include <QtEndian>

namespace brn::host {

uint32_t PathHash(const QString& fullPath) {
  uint32_t h = 0;
  for (QChar c : fullPath) h = ((h << 5) | (h >> 27)) ^ uint32_t(c.unicode());
  return h;
}

QString InstanceNameForPath(const QString& exeFullPath) {
  const QString hash = QStringLiteral("%1").arg(PathHash(exeFullPath), 8, 16, QLatin1Char('0')).toUpper();
  return QStringLiteral("{APP-") + QFileInfo(exeFullPath).fileName() + QLatin1Char('-') + hash +
         QLatin1Char('}');
}

QString InstanceSocketPath(const QString& runtimeFolder, const QString& instanceName) {
  constexpr int kMaxBytes = 107; // sun_path holds 108 bytes with the final NUL
  QString folder = runtimeFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QString name = instanceName;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  if ((folder + name).toUtf8().size() <= kMaxBytes) return folder + name;

  // "{APP-" + <file name> + "-XXXXXXXX}": keep prefix and hash, cut the file name.
  const QString head = QStringLiteral("{APP-");
  const QString tail = name.right(10); // "-XXXXXXXX}"
  QString middle = name.mid(head.size(), name.size() - head.size() - tail.size());
  while (!middle.isEmpty() && (folder + head + middle + tail).toUtf8().size() > kMaxBytes)
    middle.chop(1);
  if (!middle.isEmpty() && middle.back().isHighSurrogate()) middle.chop(1);
  return folder + head + middle + tail;
}

QByteArray ArgumentBlock(const QStringList& arguments) {
  QByteArray block;
  auto put = [&block](char16_t c) {
    char bytes[2];
    qToLittleEndian<quint16>(c, bytes);
    block.append(bytes, 2);
  };
  for (const QString& a : arguments) {
    for (QChar c : a) put(c.unicode());
    put(0);
  }
  put(0);
  return block;
}

QStringList ParseArgumentBlock(const QByteArray& block) {
  // Every argument is followed by a NUL and the block by one more, so after
  // dropping that last NUL the text splits into the arguments exactly.
  QString text;
  const int count = block.size() / 2;
  for (int i = 0; i < count; ++i) text += QChar(char16_t(qFromLittleEndian<quint16>(block.constData() + 2 * i)));
  if (!text.endsWith(QChar(0))) return {};
  text.chop(1);
  if (text.isEmpty()) return {};
  if (!text.endsWith(QChar(0))) return {};
  text.chop(1);
  return text.split(QChar(0));
}

QByteArray EncodeInstanceMessage(uint32_t msg, uint32_t dwData, const QByteArray& data) {
  QByteArray out(12, '\0');
  qToLittleEndian<quint32>(msg, out.data());
  qToLittleEndian<quint32>(dwData, out.data() + 4);
  qToLittleEndian<quint32>(quint32(data.size()), out.data() + 8);
  return out + data;
}

bool DecodeInstanceMessage(QByteArray& buffer, InstanceMessage& out, bool& bad) {
  bad = false;
  if (buffer.size() < 12) return false;
  const quint32 size = qFromLittleEndian<quint32>(buffer.constData() + 8);
  if (size > 16u * 1024 * 1024) {
    bad = true;
    return false;
  }
  if (quint32(buffer.size()) < 12 + size) return false;
  out.msg = qFromLittleEndian<quint32>(buffer.constData());
  out.dwData = qFromLittleEndian<quint32>(buffer.constData() + 4);
  out.data = buffer.mid(12, int(size));
  buffer.remove(0, 12 + int(size));
  return true;
}

} // namespace brn::host
