#include "window/WindowControlQt.h"

#include "common/Text.h"
#include "settings/ProjectItem.h"
#include "window/DisplayPlatform.h"
#include "window/FrameExtents.h"
#include "window/MainWindow.h"
#include "window/WindowPlacement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace brn::host {

namespace {

using platform::BorderStyle;
using platform::WindowState;

bool IsFixedSize(const QWidget& w) { return w.minimumSize() == w.maximumSize(); }

// Under Wayland the compositor alone places windows and never tells a client
// where it is: the toolkit would report a position only asked for.
bool PlacesItself() { return display::PlatformPlacesWindows(QGuiApplication::platformName().toStdString()); }

// A borderless window maximized covers the whole screen, the desktop's
// panels included, as it does on Windows; a window manager does that only
// for its full-screen state, and holds a maximized window to the work area.
Qt::WindowStates Maximized(bool frameless) { return frameless ? Qt::WindowFullScreen : Qt::WindowMaximized; }

constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

// Three kinds of frame the flags can show; each border style is one of them.
enum class FrameKind { None, Fixed, Sizeable };

FrameKind KindOf(BorderStyle b) {
  switch (b) {
  case BorderStyle::None: return FrameKind::None;
  case BorderStyle::Single:
  case BorderStyle::Dialog:
  case BorderStyle::ToolWindow: return FrameKind::Fixed;
  case BorderStyle::Sizeable:
  case BorderStyle::SizeToolWin: return FrameKind::Sizeable;
  }
  return FrameKind::Sizeable;
}

// The window manager answers a change of state or frame on its own time,
// in one or more configure and property events. Lets them arrive until the
// window's geometry and state have been still for `stillForMs` and
// `answered` agrees, or at most 1.5 s.
void AwaitWindowManager(const QWidget& w, int stillForMs, const std::function<bool()>& answered = {}) {
  QElapsedTimer total, still;
  total.start();
  still.start();
  QRect lastGeometry = w.geometry();
  Qt::WindowStates lastState = w.windowState();
  while (total.elapsed() < 1500) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QThread::msleep(10);
    if (w.geometry() != lastGeometry || w.windowState() != lastState) {
      lastGeometry = w.geometry();
      lastState = w.windowState();
      still.restart();
    } else if (still.elapsed() >= stillForMs && (!answered || answered())) {
      return;
    }
  }
}

} // namespace

TWindowControl::TWindowControl(TfrmMain& window) : W(window) {
  if (text::iequals(W.Current().CenterWin, "true")) FPlacement = platform::PlacementMode::ScreenCenter;
}

std::string TWindowControl::title() { return W.windowTitle().toStdString(); }

void TWindowControl::setTitle(const std::string& title) { W.setWindowTitle(QString::fromStdString(title)); }

QMargins TWindowControl::FrameMargins() {
  // The window manager's own word on the frame of this native window; the
  // toolkit's copy where there is none (another display, or a window
  // manager that does not say).
  if (const std::optional<QMargins> drawn = x11::FrameExtents(W)) return *drawn;
  const QRect outer = W.frameGeometry();
  const QRect client = W.geometry();
  return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                  outer.bottom() - client.bottom());
}

platform::WindowBounds TWindowControl::bounds() {
  const QRect client = W.geometry();
  const QMargins m = FrameMargins();
  const int width = client.width() + m.left() + m.right();
  const int height = client.height() + m.top() + m.bottom();
  // The position is not known there: it reads as the screen's corner.
  if (!PlacesItself()) return {0, 0, width, height};
  return {client.x() - m.left(), client.y() - m.top(), width, height};
}

void TWindowControl::setBounds(const platform::WindowBounds& b) {
  // The bounds are the outer rectangle; the toolkit places the client area.
  // The page may send any 32-bit numbers: they are brought into the range a
  // window can have before any arithmetic.
  const auto clamp = [](long long v, long long lo) {
    return static_cast<int>(std::clamp<long long>(v, lo, QWIDGETSIZE_MAX));
  };
  W.Placement().PlacedByPage();
  const QMargins m = FrameMargins();
  const QRect client(clamp(0LL + b.left + m.left(), -QWIDGETSIZE_MAX), clamp(0LL + b.top + m.top(), -QWIDGETSIZE_MAX),
                     clamp(0LL + b.width - m.left() - m.right(), 0), clamp(0LL + b.height - m.top() - m.bottom(), 0));
  // A fixed frame keeps the user from resizing, not the page.
  if (IsFixedSize(W)) W.setFixedSize(client.size());
  if (!PlacesItself()) {
    // The size is the client's to ask for; a new position the compositor
    // would silently ignore is reported as not done.
    W.resize(client.size());
    const platform::WindowBounds now = bounds();
    if (b.left != now.left || b.top != now.top) throw std::runtime_error("the compositor places the window");
    return;
  }
  W.setGeometry(client);
}

WindowState TWindowControl::state() {
  const Qt::WindowStates s = W.windowState();
  // A window hidden in the tray is a minimized application.
  if ((s & Qt::WindowMinimized) || !W.isVisible()) return WindowState::Minimized;
  if (s & kFilling) return WindowState::Maximized;
  return WindowState::Normal;
}

void TWindowControl::setState(WindowState state) {
  // A window hidden in the tray stays there: it comes back through the tray
  // or a second start. (Changing the native state of the hidden window
  // would map it again behind the toolkit's back.)
  if (!W.isVisible()) return;
  const Qt::WindowStates s = W.windowState() & ~(Qt::WindowMinimized | kFilling);
  Qt::WindowStates wanted = s;
  if (state == WindowState::Maximized) wanted |= Maximized(W.windowFlags().testFlag(Qt::FramelessWindowHint));
  if (state == WindowState::Minimized) wanted = W.windowState() | Qt::WindowMinimized;
  const bool entersFilling = !(W.windowState() & kFilling) && (wanted & kFilling);
  const bool leavesFilling = (W.windowState() & kFilling) && !(wanted & kFilling);
  const bool switchesFilling = (W.windowState() & kFilling) && (wanted & kFilling) && W.windowState() != wanted;
  const QRect before = W.geometry();
  W.setWindowState(wanted);
  if (entersFilling && PlacesItself()) SettleAfterEnteringFilling(wanted & kFilling, before);
  if (leavesFilling && PlacesItself()) SettleAfterLeavingFilling(before);
  if (switchesFilling && PlacesItself()) {
    // From full screen to maximized the window manager passes through a
    // plain window and may stay there: wait for its answer, and ask again
    // once when it did not keep the state asked for.
    SettleAfterLeavingFilling(before);
    if (!(W.windowState() & wanted & kFilling)) {
      W.setWindowState(wanted);
      SettleAfterLeavingFilling(before);
    }
  }
}

// The toolkit reports the state asked for at once, but a property event
// the window manager sent before it saw the request can still report the
// plain state for a moment: waits until the window manager has given the
// window its filled rectangle and the state has stayed, so that the state
// read next is the window manager's.
void TWindowControl::SettleAfterEnteringFilling(Qt::WindowStates filling, const QRect& plain) {
  AwaitWindowManager(W, 150, [&] { return (W.windowState() & filling) && W.geometry() != plain; });
}

// The window manager answers on its own time and then gives the window the
// rectangle it had before filling the screen; a rectangle set before that
// answer would be overridden. Waits until the window has left the filled
// rectangle and stayed still.
void TWindowControl::SettleAfterLeavingFilling(const QRect& filled) {
  AwaitWindowManager(W, 150, [&] { return W.geometry() != filled; });
}

BorderStyle TWindowControl::border() {
  FrameKind kind = FrameKind::Sizeable;
  if (W.windowFlags() & Qt::FramelessWindowHint) kind = FrameKind::None;
  else if (IsFixedSize(W)) kind = FrameKind::Fixed;
  if (KindOf(FBorder) == kind) return FBorder;
  // Changed by something else (the settings, another command): the plain style of that kind.
  switch (kind) {
  case FrameKind::None: return BorderStyle::None;
  case FrameKind::Fixed: return BorderStyle::Single;
  case FrameKind::Sizeable: return BorderStyle::Sizeable;
  }
  return BorderStyle::Sizeable;
}

void TWindowControl::setBorder(BorderStyle border) {
  const Qt::WindowFlags old = W.windowFlags();
  // Kept whatever the frame: stay-on-top, and the caption buttons the settings chose.
  const Qt::WindowFlags onTop = old & Qt::WindowStaysOnTopHint;
  Qt::WindowFlags buttons;
  if (readrule::offIfFalse(W.Current().WinShowMinBtn)) buttons |= Qt::WindowMinimizeButtonHint;
  if (readrule::offIfFalse(W.Current().WinShowMaxBtn)) buttons |= Qt::WindowMaximizeButtonHint;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | onTop;
  switch (border) {
  case BorderStyle::None: flags |= Qt::FramelessWindowHint; break;
  case BorderStyle::Single:
  case BorderStyle::Sizeable:
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | buttons;
    break;
  case BorderStyle::Dialog:
  case BorderStyle::ToolWindow:
  case BorderStyle::SizeToolWin:
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    break;
  }
  if (KindOf(border) == FrameKind::Fixed) {
    W.setFixedSize(W.size());
  } else {
    W.setMinimumSize(0, 0);
    W.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  FBorder = border;
  if (flags == old) return;
  // New flags give the window a new native window, hidden: show it again
  // where it was, in the state it had.
  const bool visible = W.isVisible();
  const QPoint pos = W.pos();
  const Qt::WindowStates filling = W.windowState() & kFilling;
  W.setWindowFlags(flags);
  // A maximized or full-screen window keeps its state (the window manager
  // would report a state in between for a while): full screen is entered
  // and left through setState.
  if (!(W.windowState() & (kFilling | Qt::WindowMinimized))) W.move(pos);
  if (visible) W.show();
  if (visible && PlacesItself()) AwaitFrame();
  if (visible && filling && PlacesItself()) KeepFilling(filling);
}

// The bounds the page reads or sets next count the frame, and the new
// native window has none, or a stale one, until the window manager has
// framed and mapped it: waits for that (the window shown and its frame
// announced), when the window manager announces frames at all.
void TWindowControl::AwaitFrame() {
  if (!x11::WindowManagerReportsFrames()) return;
  AwaitWindowManager(W, 0, [this] {
    return W.windowHandle() && W.windowHandle()->isExposed() && x11::FrameExtents(W).has_value();
  });
}

// The new native window is mapped with the state the old one had, but a
// busy window manager can drop it on the way and leave the window plain
// for good: wait for its answer, and ask once more when the state was not
// kept.
void TWindowControl::KeepFilling(Qt::WindowStates filling) {
  AwaitWindowManager(W, 300);
  if (W.windowState() & filling) return;
  W.setWindowState((W.windowState() & ~(kFilling | Qt::WindowMinimized)) | filling);
  AwaitWindowManager(W, 300);
}

std::pair<int, int> TWindowControl::screenSize() {
  const QScreen* screen = W.screen();
  if (!screen) throw std::runtime_error("the window is on no screen");
  const QSize s = screen->geometry().size();
  return {s.width(), s.height()};
}

void TWindowControl::pause(std::chrono::milliseconds duration) {
  QThread::msleep(static_cast<unsigned long>(duration.count()));
}

void TWindowControl::bringToFront() {
  W.raise();
  W.activateWindow();
}

void TWindowControl::minimizeApplication() { W.MinimizeApplication(); }

void TWindowControl::showAbout() {
  // Let the page's pending work settle before the modal box takes over.
  QCoreApplication::processEvents();
  W.DisplayAbout();
}

std::vector<std::string> TWindowControl::commandLine() {
  std::vector<std::string> out{Globals().ExePath.toStdString()};
  for (const QString& a : W.CommandLine()) out.push_back(a.toStdString());
  return out;
}

} // namespace brn::host
