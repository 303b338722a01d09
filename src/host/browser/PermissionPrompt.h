#pragma once
// The answers to a page's permission requests (notifications, location,
// camera and microphone, screen capture, the mouse pointer, full screen),
// for every browser of the program: the person is asked with the
// application's name in the question (browser/PermissionRules.h decides who
// is asked and whose answer is kept). Every request is answered: a remembered
// answer at once, otherwise Allow or Block from the dialog; a request whose
// question cannot be shown, or whose dialog is closed without a choice, is
// refused.
#include "browser/PermissionRequests.h"
#include "browser/PermissionRules.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <optional>

class QWebEngineFullScreenRequest;
class QWidget;

namespace brn::host {

class TfrmMain;

class TPermissionPrompt : public QObject {
  Q_OBJECT
public:
  // Where the application's answers are kept; without it nothing is kept.
  struct Store {
    std::function<std::optional<bool>(browser::PermissionKind)> read;
    std::function<void(browser::PermissionKind, bool)> write;
  };

  // Answers the requests of `page`, whose questions go over `view`'s window.
  TPermissionPrompt(QWebEnginePage* page, QWidget* view, browser::PermissionRules rules, Store store);

private:
  void permissionRequested(const TPermissionRequest& request);
  void fullScreenRequested(QWebEngineFullScreenRequest request);
  // Decides, asks when it must, and calls `answer` exactly once.
  void settle(const QUrl& origin, browser::PermissionKind kind, std::function<void(bool)> answer);
  void enterFullScreen(bool on);

  QPointer<QWebEnginePage> FPage;
  QPointer<QWidget> FView;
  browser::PermissionRules FRules;
  Store FStore;
  // Questions on screen, by origin and kind: a second request of the same
  // waits for the same answer.
  QSet<QString> FAsking;
  // Full screen as this page entered it, and the window's state before.
  bool FInFullScreen = false;
  Qt::WindowStates FStateBeforeFullScreen;
};

// The main window's page: the application's origins and its kept answers
// (forgotten first when the program was started with --reset-permissions),
// and the profile's notifications sent to the desktop's.
void InstallMainPermissionPrompt(TfrmMain& window, QWebEnginePage* page, QWidget* view);

// A pop-up's page: every request is asked, nothing is kept. The titles name
// the application in the questions.
void InstallPopupPermissionPrompt(QWebEnginePage* page, QWidget* view, const QString& appTitle,
                                  const QString& winTitle);

} // namespace brn::host
