#include "window/WindowKeys.h"

#include "common/Text.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QShortcut>
#include <QWebEnginePage>

namespace brn::host {

TWindowKeys::TWindowKeys(TfrmMain& window) : QObject(&window), W(window) {}

void TWindowKeys::InstallDeveloperKeys() {
  if (!text::iequals(W.Current().Developer, "true") || !W.Page()) return;
  connect(W.Page()->action(QWebEnginePage::InspectElement), &QAction::triggered, &W, &TfrmMain::ShowDevTools);
  for (const char* keys : {"F12", "Ctrl+Shift+I", "Ctrl+Shift+J"}) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), &W);
    connect(shortcut, &QShortcut::activated, &W, &TfrmMain::ShowDevTools);
  }
  auto* pick = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")), &W);
  connect(pick, &QShortcut::activated, &W, &TfrmMain::InspectElement);
}

} // namespace brn::host
