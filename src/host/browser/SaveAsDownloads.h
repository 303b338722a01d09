#pragma once
// Downloads the browser starts itself (a link to a file, a download
// attribute), in the main window and in pop-up windows alike (they share
// one profile). The name the engine suggests comes from the server or the
// page and is never used as a path: it is made a plain name first
// (browser/DownloadNames.h).
//
// With UseSaveAsDownloader "true" (any case) each download asks "Save File
// As", proposing that plain name; the file is written to a hidden temporary
// file beside the chosen one and renamed onto it only when the download has
// completed, so a cancelled or failed download leaves nothing behind and an
// existing file keeps its contents until then (replacing it is the user's
// choice, confirmed in the dialog). Otherwise the download goes to the
// profile's download folder under the plain name, numbered ("name (1).ext")
// when a file of that name is there already.
//
// That holds for the application's own downloads: those its own pages
// (and the host) asked for. A download that any other page asked for, or
// whose asker is not known, always asks "Save File As", and is held to the
// rules of browser/DownloadGate.h (one question about multiple files per
// origin, no endless row of dialogs, no dialog stacked on another).
//
// Either way the engine's target is checked once it is set, links resolved:
// a download that would land anywhere but directly in its folder is
// cancelled. When the program ends (normal close, SIGTERM) the files of
// every download that has not ended (the engine's partial files, a save-as
// download's temporary file, also while its dialog is still open) are
// removed; they are also kept in a record in the browser data folder, so a
// program that was killed has them removed by the next one
// (platform/PartialDownloads.h).
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "browser/DownloadGate.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWidget;

namespace brn::platform {
class PartialDownloadRecord;
}

namespace brn::host {

class TDownloadDialogs;
class TPendingDownload;

class TSaveAsDownloads : public QObject {
  Q_OBJECT
public:
  // `ownOrigins` gives the application's own origins. `mainPage` only
  // names the source in the debug output.
  TSaveAsDownloads(QWebEngineProfile* profile, QWebEnginePage* mainPage, bool saveAs, TDownloadDialogs* dialogs,
                   std::function<QStringList()> ownOrigins);
  ~TSaveAsDownloads() override;

private:
  void downloadRequested(QWebEngineDownloadRequest* download);
  // A download of another page: what the gate says, then "Save File As".
  void foreignDownload(QWebEngineDownloadRequest* download, const QString& origin);
  void saveAs(QWebEngineDownloadRequest* download);
  void saveToFolder(QWebEngineDownloadRequest* download);
  // Accepts `download` once its target has been checked, and follows it
  // to its end; false (and the download cancelled) when the target lies
  // elsewhere.
  bool acceptInto(QWebEngineDownloadRequest* download, const QString& folder, const QString& name);
  void refuse(QWebEngineDownloadRequest* download, const QString& why);
  bool nameTaken(const QString& folder, const QString& name) const;
  // Keeps `files` of download `id` in the record until it ends.
  void record(quint32 id, const QStringList& files);
  void forget(quint32 id);
  // Keeps the engine's nameless files (see openEngineTempFiles) in the
  // record while they are open.
  void recordEngineFiles();
  void terminating();

  QPointer<QWebEngineProfile> FProfile;
  QPointer<QWebEnginePage> FMainPage;
  // The running save-as downloads by id: the engine asks again, with a new
  // request object, each time it resumes a broken download by itself.
  QHash<quint32, QPointer<TPendingDownload>> FPending;
  // Where each download of the download folder goes, by id (a resumed
  // download keeps its file), until it has completed or been cancelled.
  QHash<quint32, QString> FPlaced;
  bool FSaveAs;
  QPointer<TDownloadDialogs> FDialogs;
  std::function<QStringList()> FOwnOrigins;
  browser::DownloadGate FGate;
  std::unique_ptr<platform::PartialDownloadRecord> FRecord;
  QHash<quint32, QStringList> FRecorded;
  QSet<QString> FEngineFiles;
};

// Connects the downloads of the profile's pages: the dialogs are those of
// browser/DownloadDialogs.h, cancelled when `mainWindow` is asked to close.
void InstallDownloadHandling(QWidget* mainWindow, QWebEngineProfile* profile, QWebEnginePage* mainPage,
                             const QString& useSaveAsDownloader, std::function<QStringList()> ownOrigins);

} // namespace brn::host
