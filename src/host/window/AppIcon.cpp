#include "window/AppIcon.h"

#include "common/HostLog.h"
#include "common/PathParts.h"
#include "content/MemoryFileStore.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace brn::host {

namespace {

// Larger pictures are cut down: no desktop shows an icon bigger than this.
constexpr int kLargestIconSide = 256;
constexpr int kMostPictures = 16;

// Where the setting may point inside the store: the name as listed in the
// project, without a leading "/" or "./", and the file name alone (a
// setting that holds the author's full path).
std::vector<std::string> StoreNames(const std::string& setting) {
  std::vector<std::string> names{setting};
  std::string relative = setting;
  while (relative.rfind("./", 0) == 0 || relative.rfind(".\\", 0) == 0) relative.erase(0, 2);
  while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) relative.erase(0, 1);
  if (relative != setting) names.push_back(relative);
  const std::string_view name = pathparts::fileNamePartEitherSlash(setting);
  if (name.size() != setting.size()) names.emplace_back(name);
  return names;
}

} // namespace

QIcon LoadAppIcon(const MemoryFileStore& store, const std::string& appIconFile) {
  if (appIconFile.empty()) return {};
  for (const std::string& name : StoreNames(appIconFile)) {
    std::optional<std::string> bytes;
    try {
      bytes = store.GetMemoryFileStream(name);
    } catch (const std::exception&) {
      continue;
    }
    if (!bytes || bytes->empty()) continue;
    QByteArray data(bytes->data(), qsizetype(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon;
    for (int i = 0; i < kMostPictures; ++i) {
      QImage image = reader.read();
      if (image.isNull()) break;
      if (image.width() > kLargestIconSide || image.height() > kLargestIconSide)
        image = image.scaled(kLargestIconSide, kLargestIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      icon.addPixmap(QPixmap::fromImage(image));
      if (!reader.jumpToNextImage()) break;
    }
    if (!icon.isNull()) return icon;
    DebugOutput(QStringLiteral("App icon: ") + QString::fromStdString(name) + QStringLiteral(" is not a picture"));
    return {};
  }
  DebugOutput(QStringLiteral("App icon: ") + QString::fromStdString(appIconFile) +
              QStringLiteral(" is not among the packaged files"));
  return {};
}

void ApplyAppIcon(TfrmMain& window) {
  const QIcon icon = LoadAppIcon(window.MemoryFiles(), window.Current().AppIconFile);
  if (icon.isNull()) return;
  QApplication::setWindowIcon(icon);
  window.setWindowIcon(icon);
}

} // namespace brn::host
