#pragma once
// TWindowKeys: the keys the host handles before the page sees them. Keys
// bound for the main browser go through the accelerator rules (F1 for Help,
// Alt+W for an address, the drag panel, Esc to exit, the developer keys
// blocked unless developer mode is on); keys anywhere in the window drive
// the drag panel of a frameless window (show, hide, nudge).
#include <QObject>

class QKeyEvent;
class QWidget;

namespace brn::host {

class TfrmMain;

class TWindowKeys : public QObject {
  Q_OBJECT
public:
  explicit TWindowKeys(TfrmMain& window);

  // With developer mode on, the browser menu's "Inspect" and the tools'
  // keys (F12, Ctrl+Shift+I, Ctrl+Shift+J, Ctrl+Shift+C) open the tools.
  void InstallDeveloperKeys();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // True when the key was used up.
  bool AcceleratorKey(QKeyEvent* key);
  bool WindowKey(QKeyEvent* key);
  bool InBrowser(const QWidget* widget) const;

  TfrmMain& W;
};

} // namespace brn::host
