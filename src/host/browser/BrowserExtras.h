#pragma once
// What the main browser does with pages' requests for new windows, with
// files dropped on it and with downloads (its own and its pop-ups', which
// share its profile), set up once when the browser has been created (see
// PopupRouter.h, FileDrops.h, SaveAsDownloads.h).
#include <QString>

#include <functional>

class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace brn {
class TProjectItem;
}

namespace brn::host {

void InstallPopupsDropsAndDownloads(QWidget* mainWindow, QWebEngineView* view, QWebEnginePage* page,
                                    const TProjectItem& settings, std::function<void(const QString&)> runScript);

} // namespace brn::host
