#include "browser/FileDrops.h"

#include "bridge/FileDropEvent.h"
#include "browser/MainPageGuard.h"
#include "common/HostLog.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace brn::host {

// Only local files count: a dragged web link yields an empty list, as does missing data.
QStringList DroppedFilePaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  return paths;
}

// The view is the filter's parent and so deletes it.
TFileDropFilter::TFileDropFilter(QWidget* view, std::function<void(const QString&)> runScript)
    : QObject(view), FRunScript(std::move(runScript)) {
  // The browser's drawing area is a child widget that takes drags itself;
  // the filter sits on the view and on every widget inside it, also on
  // those the browser creates later.
  view->setAcceptDrops(true);
  view->installEventFilter(this);
  for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Returning true keeps an event from the browser's widgets; child additions are only observed and
// go on as usual.
bool TFileDropFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::ChildAdded: {
    auto* child = static_cast<QChildEvent*>(event)->child();
    if (child && child->isWidgetType()) {
      child->installEventFilter(this);
      // The new child may already have widgets inside it. Reaching one twice does no harm, as Qt
      // keeps a filter only once per object.
      for (QWidget* inner : child->findChildren<QWidget*>()) inner->installEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
  }
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
    auto* e = static_cast<QDragMoveEvent*>(event);
    // The paths are read while the drag comes in: some sources no longer
    // hand out their data once they have sent the drop.
    if (event->type() == QEvent::DragEnter) {
      FEnteredPaths = DroppedFilePaths(e->mimeData());
      DebugOutput(QStringLiteral("Drag entered with %1 files").arg(FEnteredPaths.size()));
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    return true;
  }
  case QEvent::DragLeave:
    // Forgotten here so that a later drop cannot report the files of a drag that went away.
    FEnteredPaths.clear();
    event->accept();
    return true;
  case QEvent::Drop: {
    auto* e = static_cast<QDropEvent*>(event);
    e->setDropAction(Qt::CopyAction);
    e->accept();
    QStringList paths = DroppedFilePaths(e->mimeData());
    // If two files were seen on entering and the drop itself lists none, those two are reported.
    if (paths.isEmpty()) paths = FEnteredPaths;
    FEnteredPaths.clear();
    if (paths.isEmpty()) {
      DebugOutput(QStringLiteral("Drop without files"));
      // Still consumed, so a drop of plain text, for example, does not reach the browser either.
      return true;
    }
    std::vector<std::string> list;
    list.reserve(size_t(paths.size()));
    for (const QString& p : paths) list.push_back(p.toStdString());
    DebugOutput(QStringLiteral("Files dropped: ") + paths.join(QStringLiteral(", ")));
    if (FRunScript) FRunScript(QString::fromStdString(bridge::FileDropEventScript(list)));
    return true;
  }
  default:
    return QObject::eventFilter(watched, event);
  }
}

namespace {

// With drops left to the page, the browser opens an address dropped where
// the page does not take it. The watch tells the page's guard what was
// dropped, so a dropped disk page is not taken for one of the application's.
class TDropWatch : public QObject {
public:
  explicit TDropWatch(QWebEngineView* view) : QObject(view), FView(view) {
    view->installEventFilter(this);
    for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (child && child->isWidgetType()) {
        child->installEventFilter(this);
        for (QWidget* inner : child->findChildren<QWidget*>()) inner->installEventFilter(this);
      }
    } else if (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop) {
      // Read at the drag's entry too: some sources hand out nothing at the drop.
      const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
      if (FView && data && data->hasUrls())
        if (TMainPageGuard* guard = TMainPageGuard::of(FView->page())) guard->noteDropped(data->urls());
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPointer<QWebEngineView> FView;
};

} // namespace

void InstallFileDropHandling(QWidget* view, const QString& allowExternalDrop,
                             std::function<void(const QString&)> runScript) {
  if (allowExternalDrop.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    view->setAcceptDrops(true);
    if (auto* browser = qobject_cast<QWebEngineView*>(view)) new TDropWatch(browser);
    return;
  }
  new TFileDropFilter(view, std::move(runScript));
}

} // namespace brn::host
