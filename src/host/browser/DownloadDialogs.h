#pragma once
// The questions downloads ask: where to save a file ("Save File As") and
// whether a page may download multiple files. Each runs in a nested event
// loop but is not modal to the program's windows: a modal dialog would
// swallow the main window's close request (its close button, Alt+F4), and
// a page that keeps starting downloads could then hold the window open.
// A close request to the main window answers every open question with
// Cancel (and Block), so the window closes whatever the page does.
//
// Real input (a mouse button or key pressed in one of the program's
// windows, not in these dialogs) is reported through onUserInput.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace brn::host {

class TDownloadDialogs : public QObject {
  Q_OBJECT
public:
  explicit TDownloadDialogs(QWidget* mainWindow);

  // The chosen path; nothing when cancelled.
  std::optional<std::string> askWhere(const std::string& proposedName);
  // True for Allow.
  bool askMultiple(const QString& origin);
  // Called while a question is open (the engine's files can be noted then).
  std::function<void()> whileAsking;
  std::function<void()> onUserInput;
  // The number of questions showing now.
  int open() const noexcept { return FOpen; }
  void cancelAll();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int run(QDialog& dialog);

  QPointer<QWidget> FMainWindow;
  int FOpen = 0;
  bool FClosing = false;
};

} // namespace brn::host
