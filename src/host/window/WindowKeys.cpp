#include "window/WindowKeys.h"

#include "browser/AppScheme.h"
#include "browser/MainPageGuard.h"
#include "common/HostLog.h"
#include "common/Text.h"
#include "services/LanguageDialog.h"
#include "window/BuiltinMenus.h"
#include "window/ChromeRules.h"
#include "window/DragPanel.h"
#include "window/InputTextDialog.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brn::host {

namespace {

chrome::Key KeyOf(int key) {
  switch (key) {
  case Qt::Key_F1: return chrome::Key::F1;
  case Qt::Key_W: return chrome::Key::W;
  case Qt::Key_Escape: return chrome::Key::Escape;
  case Qt::Key_F12: return chrome::Key::F12;
  case Qt::Key_C: return chrome::Key::C;
  case Qt::Key_J: return chrome::Key::J;
  case Qt::Key_I: return chrome::Key::I;
  case Qt::Key_U: return chrome::Key::U;
  case Qt::Key_Delete: return chrome::Key::Delete;
  case Qt::Key_P: return chrome::Key::P;
  case Qt::Key_E: return chrome::Key::E;
  case Qt::Key_O: return chrome::Key::O;
  case Qt::Key_F4: return chrome::Key::F4;
  case Qt::Key_N: return chrome::Key::N;
  default: return chrome::Key::Other;
  }
}

} // namespace

TWindowKeys::TWindowKeys(TfrmMain& window) : QObject(&window), W(window) { qApp->installEventFilter(this); }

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

bool TWindowKeys::InBrowser(const QWidget* widget) const {
  const QWebEngineView* view = W.Browser();
  return view && (widget == view || view->isAncestorOf(widget));
}

bool TWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // A key event travels up from the focus widget; it is looked at once, there.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget != QApplication::focusWidget() || widget->window() != &W) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::KeyRelease) {
    // Letting go of Ctrl or Alt ends the drag mode.
    if ((key->key() == Qt::Key_Control || key->key() == Qt::Key_Alt) && W.DragPanelWidget())
      W.DragPanelWidget()->hide();
    return false;
  }
  if (InBrowser(widget)) return AcceleratorKey(key);
  return WindowKey(key);
}

bool TWindowKeys::AcceleratorKey(QKeyEvent* key) {
  const TProjectItem& s = W.Current();
  const Qt::KeyboardModifiers mods = key->modifiers();
  const chrome::KeyPress press{KeyOf(key->key()), bool(mods & Qt::ControlModifier), bool(mods & Qt::AltModifier),
                               bool(mods & Qt::ShiftModifier)};
  const chrome::KeySettings settings{text::iequals(s.UseUrlInput, "true"), text::iequals(s.EscExit, "True"),
                                     text::iequals(s.Developer, "True"), W.DragPanelWidget() != nullptr};
  const chrome::KeyRoute route = chrome::RouteAcceleratorKey(press, settings);
  if (TDragPanel* panel = W.DragPanelWidget()) {
    if (route.dragPanel == chrome::DragPanelChange::ShowAndFocus) panel->ShowAndFocus();
    else if (route.dragPanel == chrome::DragPanelChange::Hide) panel->hide();
  }
  // The actions run after the key event, outside the key handling.
  const bool once = !key->isAutoRepeat();
  switch (route.action) {
  case chrome::KeyAction::Help:
    if (once) QTimer::singleShot(0, &W, [this] { W.Menus().Help(); });
    break;
  case chrome::KeyAction::AskForAddress:
    if (once)
      QTimer::singleShot(0, &W, [this] {
        QString address;
        if (!InputTextDialog(LanguageText(QStringLiteral("0543")), LanguageText(QStringLiteral("0544")), address, &W))
          return;
        DebugOutput(QStringLiteral("Address entered: ") + address);
        if (QWebEnginePage* page = W.Page()) LoadAsApplication(page, ToBrowserUrl(address));
      });
    break;
  case chrome::KeyAction::Exit:
    QTimer::singleShot(0, &W, [this] { W.ExitApplication(); });
    break;
  case chrome::KeyAction::None: break;
  }
  return route.handled;
}

bool TWindowKeys::WindowKey(QKeyEvent* key) {
  TDragPanel* panel = W.DragPanelWidget();
  if (!panel) return false;
  const Qt::KeyboardModifiers mods = key->modifiers();
  const bool ctrlAlt = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
  if (key->key() == Qt::Key_Control && (mods & Qt::AltModifier)) {
    panel->ShowAndFocus();
    return true;
  }
  if (key->key() == Qt::Key_Alt && (mods & Qt::ControlModifier)) {
    panel->ShowAndFocus();
    return true;
  }
  if (!panel->isVisible()) return false;
  if (key->key() == Qt::Key_Escape) {
    panel->hide();
    panel->lower();
    return true;
  }
  if (ctrlAlt) {
    char direction = 0;
    switch (key->key()) {
    case Qt::Key_Left: direction = 'L'; break;
    case Qt::Key_Up: direction = 'U'; break;
    case Qt::Key_Right: direction = 'R'; break;
    case Qt::Key_Down: direction = 'D'; break;
    default: break;
    }
    if (direction) {
      panel->Nudge(direction);
      return true;
    }
  }
  return false;
}

} // namespace brn::host
