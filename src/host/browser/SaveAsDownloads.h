#pragma once
// Downloads the browser starts itself (a link to a file, a download
// attribute). With UseSaveAsDownloader "true" (any case) each download of
// the main browser asks "Save File As"; the file is written to a hidden
// temporary file beside the chosen one and renamed onto it only when the
// download has completed, so a cancelled or failed download leaves nothing
// behind and an existing file keeps its contents until then. Otherwise,
// and for pop-up windows, the download goes to the profile's download
// folder under its suggested name, as the browser does by default.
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
  // chosen path (nothing when cancelled).
  using AskPath = std::function<std::optional<std::string>(const std::string& proposedName)>;
  TSaveAsDownloads(QWebEngineProfile* profile, QWebEnginePage* mainPage, bool saveAs, AskPath askPath);

private:
  void downloadRequested(QWebEngineDownloadRequest* download);
  void saveAs(QWebEngineDownloadRequest* download);

  QPointer<QWebEnginePage> FMainPage;
  // The running save-as downloads by id: the engine asks again, with a new
  // request object, each time it resumes a broken download by itself.
  QHash<quint32, QPointer<TPendingDownload>> FPending;
  bool FSaveAs;
  AskPath FAskPath;
};

// The file name the dialog proposes: the file-name part of the browser's
// proposed path, or "download" when there is none.
QString ProposedDownloadName(const QString& proposedPath);

// Connects the main window's downloads: the dialog is the host's own
// save dialog ("Save File As", asking before replacing a file) with no
// owner window.
void InstallDownloadHandling(QWebEngineProfile* profile, QWebEnginePage* mainPage, const QString& useSaveAsDownloader);

} // namespace brn::host
