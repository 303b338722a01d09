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
// Either way the engine's target is checked once it is set, links resolved:
// a download that would land anywhere but directly in its folder is
// cancelled. On SIGTERM the files of every download that has not ended
// (the engine's partial files, a save-as download's temporary file, also
// while its dialog is still open) are removed before the program ends.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace brn::host {

class TPendingDownload;

class TSaveAsDownloads : public QObject {
  Q_OBJECT
public:
  // `askPath` shows the dialog with the proposed file name and returns the
  // chosen path (nothing when cancelled). `mainPage` only names the source
  // in the debug output.
  using AskPath = std::function<std::optional<std::string>(const std::string& proposedName)>;
  TSaveAsDownloads(QWebEngineProfile* profile, QWebEnginePage* mainPage, bool saveAs, AskPath askPath);

private:
  void downloadRequested(QWebEngineDownloadRequest* download);
  void saveAs(QWebEngineDownloadRequest* download);
  void saveToFolder(QWebEngineDownloadRequest* download);
  // Accepts `download` once its target has been checked, and follows it
  // to its end; false (and the download cancelled) when the target lies
  // elsewhere.
  bool acceptInto(QWebEngineDownloadRequest* download, const QString& folder, const QString& name);
  void refuse(QWebEngineDownloadRequest* download, const QString& why);
  bool nameTaken(const QString& folder, const QString& name) const;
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
  AskPath FAskPath;
};

// Connects the downloads of the profile's pages: the dialog is the host's
// own save dialog ("Save File As", asking before replacing a file) with no
// owner window.
void InstallDownloadHandling(QWebEngineProfile* profile, QWebEnginePage* mainPage, const QString& useSaveAsDownloader);

} // namespace brn::host
