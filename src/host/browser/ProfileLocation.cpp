#include "browser/ProfileLocation.h"

#include <QCoreApplication>
#include <QDir>

namespace brn::host {

TScopedDataLocation::TScopedDataLocation(const QString& dataHome, const QString& folder)
    : organization_(QCoreApplication::organizationName()), application_(QCoreApplication::applicationName()) {
  // The data location is <data home>/<organization>/<application>: the part
  // of `folder` below the data home becomes the organization and the
  // application name for as long as this object lives.
  const QString relative = QDir(QDir::cleanPath(dataHome)).relativeFilePath(QDir::cleanPath(folder));
  if (relative.isEmpty() || relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)) return;
  QCoreApplication::setOrganizationName(QString());
  QCoreApplication::setApplicationName(relative);
  changed_ = true;
}

TScopedDataLocation::~TScopedDataLocation() {
  if (!changed_) return;
  QCoreApplication::setOrganizationName(organization_);
  QCoreApplication::setApplicationName(application_);
}

} // namespace brn::host
