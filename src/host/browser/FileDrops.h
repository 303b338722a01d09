#pragma once
// Files dragged from other programs onto the main browser. When the host
// takes drops (AllowExternalDrop not "True"), every drag is accepted with
// the copy action and never reaches the page; a drop of files raises the
// page event onFileDrop with their full paths, a drop without files
// delivers nothing. Otherwise the view is left alone and the page gets the
// ordinary drag-and-drop events.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace brn::host {

// The local files of a drop, in the order the source gave them.
QStringList DroppedFilePaths(const QMimeData* data);

class TFileDropFilter : public QObject {
  Q_OBJECT
public:
  // Installs itself on `view` (and is owned by it); `runScript` runs the
  // event script in the main browser.
  TFileDropFilter(QWidget* view, std::function<void(const QString&)> runScript);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<void(const QString&)> FRunScript;
  QStringList FEnteredPaths;
};

// Applies the setting to the main browser's view: "True" (any case) lets
// the page have drops; anything else installs the host's filter.
void InstallFileDropHandling(QWidget* view, const QString& allowExternalDrop,
                             std::function<void(const QString&)> runScript);

} // namespace brn::host
