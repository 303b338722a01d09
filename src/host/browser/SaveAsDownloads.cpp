#include "browser/SaveAsDownloads.h"

#include "browser/DownloadDialogs.h"
#include "browser/DownloadNames.h"
#include "browser/DownloadSources.h"
#include "common/HostLog.h"
#include "common/TermSignalWatch.h"
#include "platform/PartialDownloads.h"
#include "platform/SiblingTemp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

qint64 nowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

QString plainName(const QWebEngineDownloadRequest* download) {
  return QString::fromStdString(download::plainFileName(download->suggestedFileName().toStdString()));
}

} // namespace

TSaveAsDownloads::TSaveAsDownloads(QWebEngineProfile* profile, QWebEnginePage* mainPage, bool saveAs,
                                   TDownloadDialogs* dialogs, std::function<QStringList()> ownOrigins)
    : QObject(profile), FProfile(profile), FMainPage(mainPage), FSaveAs(saveAs), FDialogs(dialogs),
      FOwnOrigins(std::move(ownOrigins)) {
  // What a killed program's downloads left goes first; then this program's
  // own record.
  if (const QString data = profile->persistentStoragePath(); !data.isEmpty()) {
    const std::string folder = QFile::encodeName(QDir(data).filePath(QStringLiteral("partial-downloads"))).toStdString();
    if (const std::size_t removed = platform::removeAbandonedPartials(folder))
      DebugOutput(QStringLiteral("Removed %1 partial download file(s) of an earlier run").arg(removed));
    FRecord = std::make_unique<platform::PartialDownloadRecord>(folder);
  }
  if (FDialogs) {
    FDialogs->whileAsking = [this] { recordEngineFiles(); };
    FDialogs->onUserInput = [this] { FGate.userInput(nowMs()); };
  }
  connect(profile, &QWebEngineProfile::downloadRequested, this, &TSaveAsDownloads::downloadRequested);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &TSaveAsDownloads::terminating);
  new TTermSignalWatch(this, [this] { terminating(); });
}

TSaveAsDownloads::~TSaveAsDownloads() = default;

void TSaveAsDownloads::record(quint32 id, const QStringList& files) {
  FRecorded[id] << files;
  if (FRecord)
    for (const QString& file : files) FRecord->add(QFile::encodeName(file).toStdString());
}

void TSaveAsDownloads::forget(quint32 id) {
  const QStringList files = FRecorded.take(id);
  if (FRecord)
    for (const QString& file : files) FRecord->forget(QFile::encodeName(file).toStdString());
}

void TSaveAsDownloads::recordEngineFiles() {
  const QStringList open = openEngineTempFiles(FProfile);
  for (const QString& file : open)
    if (!FEngineFiles.contains(file)) {
      FEngineFiles.insert(file);
      if (FRecord) FRecord->add(QFile::encodeName(file).toStdString());
    }
  // A file the engine has renamed into its target (or removed) is no
  // longer open under that name.
  for (auto it = FEngineFiles.begin(); it != FEngineFiles.end();) {
    if (open.contains(*it)) {
      ++it;
      continue;
    }
    if (FRecord) FRecord->forget(QFile::encodeName(*it).toStdString());
    it = FEngineFiles.erase(it);
  }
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
  recordEngineFiles();
  const DownloadSource source = SourceOfDownload(download->url(), FOwnOrigins ? FOwnOrigins() : QStringList());
  if (!source.own) {
    foreignDownload(download, source.origin);
    return;
  }
  if (FSaveAs)
    saveAs(download);
  else
    saveToFolder(download);
}

void TSaveAsDownloads::foreignDownload(QWebEngineDownloadRequest* download, const QString& origin) {
  DebugOutput(QStringLiteral("Download of another page (") + origin + QStringLiteral("): ") + download->url().toString());
  const std::string key = origin.toStdString();
  browser::DownloadStep step = FGate.consider(key, FDialogs && FDialogs->open() > 0, nowMs());
  if (step == browser::DownloadStep::AskMultiple) {
    const QPointer<QWebEngineDownloadRequest> guard(download);
    const bool allow = FDialogs && FDialogs->askMultiple(origin);
    DebugOutput(QStringLiteral("Multiple downloads of ") + origin + (allow ? QStringLiteral(": allowed") : QStringLiteral(": blocked")));
    step = FGate.multipleAnswered(key, allow);
    if (!guard || download->state() != QWebEngineDownloadRequest::DownloadRequested) return;
  }
  if (step == browser::DownloadStep::Refuse || !FDialogs) {
    refuse(download, FGate.blocked(key) ? QStringLiteral("downloads of ") + origin + QStringLiteral(" are stopped")
                                        : QStringLiteral("another question is open"));
    return;
  }
  saveAs(download);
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
  const QString placed = QDir(folder).filePath(fileName);
  record(download->id(), {placed + QStringLiteral(".download"), placed + QStringLiteral(".crdownload")});
  if (!acceptInto(download, folder, fileName)) return;
  FPlaced.insert(download->id(), placed);
}

void TSaveAsDownloads::saveAs(QWebEngineDownloadRequest* download) {
  const QString name = plainName(download);
  const QPointer<QWebEngineDownloadRequest> guard(download);
  std::optional<std::string> chosen;
  if (FDialogs) chosen = FDialogs->askWhere(name.toStdString());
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
  record(download->id(), pending->files());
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
            if (ended(state)) {
              FPlaced.remove(id);
              forget(id);
            }
          });
  download->accept();
  return true;
}

void TSaveAsDownloads::refuse(QWebEngineDownloadRequest* download, const QString& why) {
  DebugOutput(QStringLiteral("Download refused (") + why + QStringLiteral("): ") + download->suggestedFileName());
  download->cancel();
  forget(download->id());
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
  if (FRecord) FRecord->removeAll();
}

void InstallDownloadHandling(QWidget* mainWindow, QWebEngineProfile* profile, QWebEnginePage* mainPage,
                             const QString& useSaveAsDownloader, std::function<QStringList()> ownOrigins) {
  const bool saveAs = useSaveAsDownloader.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  new TSaveAsDownloads(profile, mainPage, saveAs, new TDownloadDialogs(mainWindow), std::move(ownOrigins));
}

} // namespace brn::host
