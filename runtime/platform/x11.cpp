// The X11 side of the form engine: keyboard layout, frame extents and the atoms they need.
#include "runtime/platform/x11.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace rt::platform {

namespace {

// A 32-bit property of an X window, or nothing when it is not set.
std::optional<std::vector<quint32>> X11Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                                  xcb_atom_t type) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 64);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  std::optional<std::vector<quint32>> values;
  if (reply && reply->format == 32 && reply->type == type) {
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    values.emplace(data, data + xcb_get_property_value_length(reply) / 4);
  }
  free(reply);
  return values;
}

// The X atom of `name`; XCB_ATOM_NONE when the server gives none.
xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

}  // namespace

// The layout of keyboard group `group` as the X server names it now. Read at every key press, so
// that a layout switched while the program runs (setxkbmap, an input method's own layout) counts at
// once; one small round trip, far below what a key press is worth.
KeyLayout X11KeyLayout(int group) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return KeyLayout::Us;
  static const xcb_atom_t names = X11Atom(connection, "_XKB_RULES_NAMES");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, root, names, XCB_ATOM_STRING, 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return KeyLayout::Us;
  const QByteArrayView value(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
  const KeyLayout layout = LayoutFromXkbRulesNames(value, group);
  free(reply);
  return layout;
}

// The frame a window manager will put around a window not yet shown, in Qt's pixels: it is asked
// with _NET_REQUEST_FRAME_EXTENTS and answers with _NET_FRAME_EXTENTS on the window. Without a
// window manager that does this there is no frame. One that does answers at once, but on a busy
// desktop (measured: a loaded machine) that can take over a second; only after three there is none.
QMargins X11ExpectedFrame(QWidget* window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return {};
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t request = X11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = X11Atom(connection, "_NET_FRAME_EXTENTS");
  const auto manager = X11Cardinals(connection, root, X11Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
  const auto supported = X11Cardinals(connection, root, X11Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  if (!manager || manager->empty() || !supported ||
      std::find(supported->begin(), supported->end(), request) == supported->end()) {
    return {};
  }
  const auto id = static_cast<xcb_window_t>(window->winId());  // the window exists from now on, unmapped
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  QElapsedTimer clock;
  clock.start();
  do {
    if (const auto frame = X11Cardinals(connection, id, extents, XCB_ATOM_CARDINAL); frame && frame->size() == 4) {
      const qreal ratio = window->windowHandle() ? window->windowHandle()->devicePixelRatio() : 1.0;
      auto pixels = [ratio](quint32 value) { return qRound(value / ratio); };
      return QMargins(pixels((*frame)[0]), pixels((*frame)[2]), pixels((*frame)[1]), pixels((*frame)[3]));
    }
    QThread::msleep(5);
  } while (clock.elapsed() < 3000);
  return {};
}

}  // namespace rt::platform
