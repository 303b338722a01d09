#pragma once
// TWindowKeys: the keys the host handles before the page sees them.
#include <QObject>

namespace brn::host {

class TfrmMain;

class TWindowKeys : public QObject {
  Q_OBJECT
public:
  explicit TWindowKeys(TfrmMain& window);

  // With developer mode on, the browser menu's "Inspect" and the tools'
  // keys (F12, Ctrl+Shift+I, Ctrl+Shift+J, Ctrl+Shift+C) open the tools.
  void InstallDeveloperKeys();

private:
  TfrmMain& W;
};

} // namespace brn::host
