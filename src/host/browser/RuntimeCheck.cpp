#include "browser/RuntimeCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace brn::host {

namespace {

// Where Qt WebEngine looks for its helper process: the environment's
// override, else the library executables folder, else beside the program.
QStringList processCandidates() {
  const QString overridePath = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
  if (!overridePath.isEmpty()) return {overridePath};
  return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess"),
          QCoreApplication::applicationDirPath() + QStringLiteral("/QtWebEngineProcess")};
}

QStringList resourceCandidates() {
  const QString name = QStringLiteral("/qtwebengine_resources.pak");
  const QString overridePath = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
  if (!overridePath.isEmpty()) return {overridePath + name};
  return {QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources") + name,
          QCoreApplication::applicationDirPath() + name};
}

bool anyExecutable(const QStringList& paths) {
  for (const QString& p : paths) {
    const QFileInfo info(p);
    if (info.isFile() && info.isExecutable()) return true;
  }
  return false;
}

bool anyFile(const QStringList& paths) {
  for (const QString& p : paths)
    if (QFileInfo(p).isFile()) return true;
  return false;
}

} // namespace

QStringList MissingRuntimeFiles() {
  QStringList missing;
  if (!anyExecutable(processCandidates())) missing << processCandidates();
  if (!anyFile(resourceCandidates())) missing << resourceCandidates();
  return missing;
}

QString InstalledRuntimeVersion() {
  if (!MissingRuntimeFiles().isEmpty()) return {};
  return QString::fromLatin1(qWebEngineChromiumVersion());
}

} // namespace brn::host
