#include "browser/BrowserExtras.h"

#include "browser/AppScheme.h"

#include "browser/FileDrops.h"
#include "browser/PopupRouter.h"
#include "browser/SaveAsDownloads.h"
#include "common/QtText.h"
#include "settings/ProjectItem.h"
#include "window/MainWindow.h"

#include <QPointer>

#include <QWebEnginePage>
#include <QWebEngineView>

namespace brn::host {

void InstallPopupsDropsAndDownloads(QWidget* mainWindow, QWebEngineView* view, QWebEnginePage* page,
                                    const TProjectItem& s, std::function<void(const QString&)> runScript) {
  new TPopupRouter(mainWindow, page, {qs(s.PopupAction), qs(s.TitleType), qs(s.AppTitle), qs(s.WinTitle)});
  InstallFileDropHandling(view, qs(s.AllowExternalDrop), std::move(runScript));
  // The application's own origins, and its pop-ups' packaged pages (an
  // origin of their own that no other page can reach).
  QPointer<TfrmMain> main = qobject_cast<TfrmMain*>(mainWindow);
  InstallDownloadHandling(mainWindow, page->profile(), page, qs(s.UseSaveAsDownloader), [main] {
    QStringList origins = main ? main->TrustedOrigins() : QStringList{QStringLiteral("app://content")};
    origins << QStringLiteral("app://") + QLatin1String(kPopupHost);
    return origins;
  });
}

} // namespace brn::host
