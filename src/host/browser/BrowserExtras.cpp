#include "browser/BrowserExtras.h"

#include "browser/FileDrops.h"
#include "browser/PopupRouter.h"
#include "browser/SaveAsDownloads.h"
#include "common/QtText.h"
#include "settings/ProjectItem.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace brn::host {

void InstallPopupsDropsAndDownloads(QWidget* mainWindow, QWebEngineView* view, QWebEnginePage* page,
                                    const TProjectItem& s, std::function<void(const QString&)> runScript) {
  new TPopupRouter(mainWindow, page, {qs(s.PopupAction), qs(s.TitleType), qs(s.AppTitle), qs(s.WinTitle)});
  InstallFileDropHandling(view, qs(s.AllowExternalDrop), std::move(runScript));
  InstallDownloadHandling(page->profile(), page, qs(s.UseSaveAsDownloader));
}

} // namespace brn::host
