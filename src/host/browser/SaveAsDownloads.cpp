#include "browser/SaveAsDownloads.h"

#include "common/HostLog.h"
#include "platform/SiblingTemp.h"
#include "services/DialogServiceQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace brn::host {

// One save-as download: the temporary file beside the target, locked for
// as long as the download runs, and what becomes of it at the end.
class TPendingDownload : public QObject {
public:
  TPendingDownload(QObject* owner, QString target, QString temp, int fd)
      : QObject(owner), FTarget(std::move(target)), FTemp(std::move(temp)), FFd(fd) {}
  ~TPendingDownload() override {
    // Gone before the end (the window closed): nothing half-written stays.
    if (!FDone) discard();
  }

  // Points `download` (the first request or a resumed one) at the
  // temporary file and follows it to its end.
  void watch(QWebEngineDownloadRequest* download) {
    const QFileInfo temp(FTemp);
    download->setDownloadDirectory(temp.absolutePath());
    download->setDownloadFileName(temp.fileName());
    // Only the newest request speaks for the download.
    disconnect(FWatched);
    FWatched = connect(download, &QWebEngineDownloadRequest::stateChanged, this,
                       [this, download](QWebEngineDownloadRequest::DownloadState state) { finished(download, state); });
  }

private:
  void finished(QWebEngineDownloadRequest* download, QWebEngineDownloadRequest::DownloadState state) {
    if (FDone) return;
    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
      FDone = true;
      const QString written = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
      if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(FTarget).constData()) == 0) {
        DebugOutput(QStringLiteral("Download saved: ") + FTarget);
        if (written != FTemp) std::remove(QFile::encodeName(FTemp).constData());
        release();
        return;
      }
      DebugOutput(QStringLiteral("Download could not be moved to ") + FTarget + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
      std::remove(QFile::encodeName(written).constData());
      discard();
      return;
    }
    if (state == QWebEngineDownloadRequest::DownloadCancelled ||
        state == QWebEngineDownloadRequest::DownloadInterrupted) {
      FDone = true;
      DebugOutput(QStringLiteral("Download not completed (") + download->interruptReasonString() +
                  QStringLiteral("): ") + FTarget);
      // An interrupted download would keep its partial data for resuming.
      if (state == QWebEngineDownloadRequest::DownloadInterrupted) download->cancel();
      discard();
    }
  }

  void discard() {
    // The engine's own partial files beside the temporary one go too.
    for (const char* suffix : {"", ".download", ".crdownload"})
      std::remove(QFile::encodeName(FTemp + QLatin1String(suffix)).constData());
    release();
  }

  void release() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    deleteLater();
  }

  QString FTarget, FTemp;
  int FFd;
  bool FDone = false;
  QMetaObject::Connection FWatched;
};

QString ProposedDownloadName(const QString& proposedPath) {
  const QString name = QFileInfo(proposedPath).fileName();
  return name.isEmpty() ? QStringLiteral("download") : name;
}

TSaveAsDownloads::TSaveAsDownloads(QWebEngineProfile* profile, QWebEnginePage* mainPage, bool saveAs,
                                   AskPath askPath)
    : QObject(profile), FMainPage(mainPage), FSaveAs(saveAs), FAskPath(std::move(askPath)) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &TSaveAsDownloads::downloadRequested);
}

void TSaveAsDownloads::downloadRequested(QWebEngineDownloadRequest* download) {
  if (download)
    DebugOutput(QStringLiteral("Download requested: ") + download->url().toString() + QStringLiteral(" id ") +
                QString::number(download->id()) + QStringLiteral(" state ") + QString::number(int(download->state())) +
                QString::fromLatin1(download->page() == FMainPage ? " (main browser)" : " (other page)"));
  // Saving a page is started and accepted by whoever asked for it.
  if (!download || download->isSavePageDownload() ||
      download->state() != QWebEngineDownloadRequest::DownloadRequested)
    return;
  if (const QPointer<TPendingDownload> pending = FPending.value(download->id()); pending) {
    // The same download resumed: it goes on into its temporary file.
    pending->watch(download);
    download->accept();
    return;
  }
  if (FSaveAs && FMainPage && download->page() == FMainPage) {
    saveAs(download);
    return;
  }
  // The browser's default: its download folder, under the suggested name.
  DebugOutput(QStringLiteral("Download to ") +
              QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
  download->accept();
}

void TSaveAsDownloads::saveAs(QWebEngineDownloadRequest* download) {
  // The suggested name, not the one made unique for the default folder.
  const QString name = ProposedDownloadName(download->suggestedFileName());
  const QPointer<QWebEngineDownloadRequest> guard(download);
  std::optional<std::string> chosen;
  try {
    chosen = FAskPath(name.toStdString());
  } catch (const std::exception& e) {
    DebugOutput(QStringLiteral("Save File As failed: ") + QString::fromStdString(e.what()));
  }
  // The dialog ran its own event loop: the download may have gone meanwhile.
  if (!guard || download->state() != QWebEngineDownloadRequest::DownloadRequested) return;
  if (!chosen || chosen->empty()) {
    DebugOutput(QStringLiteral("Download cancelled: ") + name);
    download->cancel();
    return;
  }
  const QString target = QString::fromStdString(*chosen);
  std::string temp;
  const int fd = platform::createTempBeside(*chosen, temp);
  if (fd < 0) {
    DebugOutput(QStringLiteral("Download cannot be written beside ") + target + QStringLiteral(": ") +
                QString::fromLocal8Bit(std::strerror(errno)));
    download->cancel();
    return;
  }
  auto* pending = new TPendingDownload(this, target, QFileInfo(QString::fromStdString(temp)).absoluteFilePath(), fd);
  FPending.insert(download->id(), pending);
  pending->watch(download);
  DebugOutput(QStringLiteral("Download to ") + target);
  download->accept();
}

void InstallDownloadHandling(QWebEngineProfile* profile, QWebEnginePage* mainPage, const QString& useSaveAsDownloader) {
  const bool saveAs = useSaveAsDownloader.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  new TSaveAsDownloads(profile, mainPage, saveAs, [](const std::string& proposedName) {
    platform::FileDialogRequest request;
    request.title = "Save File As";
    request.fileName = proposedName;
    TDialogService dialogs(nullptr);
    return dialogs.saveFile(request, true);
  });
}

} // namespace brn::host
