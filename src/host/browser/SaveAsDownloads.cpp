#include "browser/SaveAsDownloads.h"

#include "browser/DownloadNames.h"
#include "common/HostLog.h"
#include "common/TermSignalWatch.h"
#include "platform/SiblingTemp.h"
#include "services/DialogServiceQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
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

  // The temporary file's folder, links resolved.
  QString folder() const { return QFileInfo(QFileInfo(FTemp).absolutePath()).canonicalFilePath(); }

  // The files of a download that has not ended: the temporary one and the
  // engine's partial ones beside it.
  QStringList files() const {
    if (FDone) return {};
    return {FTemp, FTemp + QStringLiteral(".download"), FTemp + QStringLiteral(".crdownload")};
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

namespace {

bool ended(QWebEngineDownloadRequest::DownloadState state) {
  return state == QWebEngineDownloadRequest::DownloadCompleted ||
         state == QWebEngineDownloadRequest::DownloadCancelled;
}

bool existsAsIs(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The folder as the system resolves it (links followed), made when
// missing; empty when it cannot be.
QString canonicalFolder(const QString& folder) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  return QFileInfo(folder).canonicalFilePath();
}

// True when the engine's target for `download` is the file `name` directly
// in `folder` (a canonical path), judged with the links on the way resolved.
bool landsIn(const QWebEngineDownloadRequest* download, const QString& folder, const QString& name) {
  if (download->downloadFileName() != name || name.contains(QLatin1Char('/'))) return false;
  const QFileInfo target(QDir(download->downloadDirectory()).filePath(name));
  return !target.isSymLink() && target.fileName() == name &&
         QFileInfo(target.absolutePath()).canonicalFilePath() == folder;
}

// The engine's files of downloads whose target it has not been given yet:
// what arrives is written to a temporary file named as the engine names
// all of them (".org.chromium.Chromium.XXXXXX"), held open by this
// process. Such files in the profile's own folders are its other writes.
QStringList openEngineTempFiles(const QWebEngineProfile* profile) {
  QStringList own;
  if (profile)
    for (const QString& folder : {profile->persistentStoragePath(), profile->cachePath()})
      if (const QString canonical = QFileInfo(folder).canonicalFilePath(); !canonical.isEmpty())
        own << canonical + QLatin1Char('/');
  QStringList found;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const QFileInfo file(QFileInfo(fds.filePath(fd)).symLinkTarget());
    if (!file.fileName().startsWith(QLatin1String(".org.chromium.Chromium.")) || !file.isFile()) continue;
    const QString path = file.absoluteFilePath();
    if (std::none_of(own.cbegin(), own.cend(), [&](const QString& folder) { return path.startsWith(folder); }) &&
        !found.contains(path))
      found << path;
  }
  return found;
}

QString plainName(const QWebEngineDownloadRequest* download) {
  return QString::fromStdString(download::plainFileName(download->suggestedFileName().toStdString()));
}

} // namespace

TSaveAsDownloads::TSaveAsDownloads(QWebEngineProfile* profile, QWebEnginePage* mainPage, bool saveAs,
                                   AskPath askPath)
    : QObject(profile), FProfile(profile), FMainPage(mainPage), FSaveAs(saveAs), FAskPath(std::move(askPath)) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &TSaveAsDownloads::downloadRequested);
  new TTermSignalWatch(this, [this] { terminating(); });
}

void TSaveAsDownloads::downloadRequested(QWebEngineDownloadRequest* download) {
  if (download)
    DebugOutput(QStringLiteral("Download requested: ") + download->url().toString() + QStringLiteral(" id ") +
                QString::number(download->id()) + QStringLiteral(" state ") + QString::number(int(download->state())) +
                QString::fromLatin1(download->page() == FMainPage ? " (main browser)" : " (other page)") +
                QStringLiteral(" suggested \"") + download->suggestedFileName() + QLatin1Char('"'));
  // Saving a page is started and accepted by whoever asked for it.
  if (!download || download->isSavePageDownload() ||
      download->state() != QWebEngineDownloadRequest::DownloadRequested)
    return;
  if (const QPointer<TPendingDownload> pending = FPending.value(download->id()); pending) {
    // The same download resumed: it goes on into its temporary file.
    const QString folder = pending->folder();
    pending->watch(download);
    acceptInto(download, folder, download->downloadFileName());
    return;
  }
  if (const auto placed = FPlaced.constFind(download->id()); placed != FPlaced.cend()) {
    const QFileInfo file(*placed);
    download->setDownloadDirectory(file.absolutePath());
    download->setDownloadFileName(file.fileName());
    acceptInto(download, file.absolutePath(), file.fileName());
    return;
  }
  if (FSaveAs)
    saveAs(download);
  else
    saveToFolder(download);
}

void TSaveAsDownloads::saveToFolder(QWebEngineDownloadRequest* download) {
  const QString folder = canonicalFolder(FProfile ? FProfile->downloadPath() : QString());
  if (folder.isEmpty()) {
    refuse(download, QStringLiteral("the download folder cannot be made"));
    return;
  }
  const std::optional<std::string> name = download::freeFileName(
      plainName(download).toStdString(),
      [&](const std::string& candidate) { return nameTaken(folder, QString::fromStdString(candidate)); });
  if (!name) {
    refuse(download, QStringLiteral("no free name in ") + folder);
    return;
  }
  const QString fileName = QString::fromStdString(*name);
  download->setDownloadDirectory(folder);
  download->setDownloadFileName(fileName);
  if (!acceptInto(download, folder, fileName)) return;
  FPlaced.insert(download->id(), QDir(folder).filePath(fileName));
}

void TSaveAsDownloads::saveAs(QWebEngineDownloadRequest* download) {
  const QString name = plainName(download);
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
  const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
  std::string temp;
  const int fd = folder.isEmpty() ? -1 : platform::createTempBeside(*chosen, temp);
  if (fd < 0) {
    DebugOutput(QStringLiteral("Download cannot be written beside ") + target + QStringLiteral(": ") +
                QString::fromLocal8Bit(std::strerror(errno)));
    download->cancel();
    return;
  }
  auto* pending = new TPendingDownload(this, target, QFileInfo(QString::fromStdString(temp)).absoluteFilePath(), fd);
  pending->watch(download);
  if (!acceptInto(download, folder, QFileInfo(QString::fromStdString(temp)).fileName())) {
    delete pending; // its temporary file goes with it
    return;
  }
  FPending.insert(download->id(), pending);
  DebugOutput(QStringLiteral("Download to ") + target);
}

bool TSaveAsDownloads::acceptInto(QWebEngineDownloadRequest* download, const QString& folder, const QString& name) {
  if (!landsIn(download, folder, name)) {
    refuse(download, QStringLiteral("its target lies outside ") + folder + QStringLiteral(": ") +
                         QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
    return false;
  }
  DebugOutput(QStringLiteral("Download into ") + QDir(folder).filePath(name));
  const quint32 id = download->id();
  connect(download, &QWebEngineDownloadRequest::stateChanged, this,
          [this, id](QWebEngineDownloadRequest::DownloadState state) {
            if (ended(state)) FPlaced.remove(id);
          });
  download->accept();
  return true;
}

void TSaveAsDownloads::refuse(QWebEngineDownloadRequest* download, const QString& why) {
  DebugOutput(QStringLiteral("Download refused (") + why + QStringLiteral("): ") + download->suggestedFileName());
  download->cancel();
}

bool TSaveAsDownloads::nameTaken(const QString& folder, const QString& name) const {
  const QString path = QDir(folder).filePath(name);
  // A file that is there (a dangling link too), one the engine is still
  // writing under a partial name, or one a running download will take.
  if (existsAsIs(path)) return true;
  for (const char* suffix : {".download", ".crdownload"})
    if (existsAsIs(path + QLatin1String(suffix))) return true;
  for (const QString& placed : FPlaced)
    if (placed == path) return true;
  return false;
}

// SIGTERM ends the program before the engine's file thread could remove
// what its downloads have written so far, and before a save-as download's
// dialog is answered: the files of every download that has not ended go
// here. The engine's temporary ones go first: it may still rename one to
// its partial name, never once it is gone.
void TSaveAsDownloads::terminating() {
  QStringList leftovers = openEngineTempFiles(FProfile);
  for (const QString& placed : std::as_const(FPlaced)) leftovers << placed + QStringLiteral(".download");
  for (const QPointer<TPendingDownload>& pending : std::as_const(FPending))
    if (pending) leftovers << pending->files();
  for (const QString& path : std::as_const(leftovers))
    if (std::remove(QFile::encodeName(path).constData()) == 0) DebugOutput(QStringLiteral("Removed ") + path);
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
