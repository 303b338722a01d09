#include "window/FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace brn::host::x11 {

namespace {

xcb_connection_t* Connection() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_atom_t FrameExtentsAtom(xcb_connection_t* c) {
  static const xcb_atom_t atom = Atom(c, "_NET_FRAME_EXTENTS");
  return atom;
}

} // namespace

std::optional<QMargins> FrameExtents(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.isWindow() || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const xcb_atom_t atom = FrameExtentsAtom(c);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  const auto id = xcb_window_t(window.winId());
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr), &std::free);
  if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) != 4 * 4)
    return std::nullopt;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The property holds left, right, top, bottom in device pixels.
  const double ratio = std::max(1.0, window.devicePixelRatioF());
  const auto side = [ratio](uint32_t device) { return int(std::lround(std::min<uint32_t>(device, 32767) / ratio)); };
  return QMargins(side(v[0]), side(v[2]), side(v[1]), side(v[3]));
}

bool WindowManagerReportsFrames() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_atom_t wanted = FrameExtentsAtom(c);
  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen || wanted == XCB_ATOM_NONE || supported == XCB_ATOM_NONE) return false;
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr),
      &std::free);
  if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(atoms, atoms + count, wanted) != atoms + count;
}

} // namespace brn::host::x11
