// The X11 room of the window system: the keyboard layout from the server's keymap, frame extents,
// the clipboard's holder and the atoms they need.
#include "runtime/platform/x11/x11.h"

#include <QtGui/qguiapplication_platform.h>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "runtime/platform/keymap.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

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

namespace {

// The X server's keymap, as libxkbcommon reads it from the server's XKB state: the keymap the
// keyboard really has, also under XWayland (whose root window names "us" whatever keymap the
// compositor sends). Read once, and again after the server reports a new keyboard or keymap
// (setxkbmap, a layout switched in the desktop's settings), which Qt's connection listens for.
class X11Keymap : public QAbstractNativeEventFilter {
 public:
  static X11Keymap& Of(xcb_connection_t* connection) {
    static X11Keymap* keymap = nullptr;
    if (!keymap || keymap->connection_ != connection) {
      delete keymap;  // an application object made anew (tests do): its connection is new
      keymap = new X11Keymap(connection);
    }
    return *keymap;
  }

  xkb_keymap* Keymap() {
    if (!keymap_ && context_ && device_ >= 0) {
      keymap_ = xkb_x11_keymap_new_from_device(context_, connection_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    return keymap_;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || firstEvent_ == 0) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // XKB's events share one event number; the second byte tells which one it is.
    constexpr uint8_t kNewKeyboardNotify = 0, kMapNotify = 1;
    if ((event->response_type & 0x7f) == firstEvent_ &&
        (event->pad0 == kNewKeyboardNotify || event->pad0 == kMapNotify)) {
      Forget();
    }
    return false;
  }

 private:
  explicit X11Keymap(xcb_connection_t* connection) : connection_(connection) {
    if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent_, nullptr)) {
      context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
      device_ = xkb_x11_get_core_keyboard_device_id(connection);
      QCoreApplication::instance()->installNativeEventFilter(this);
    }
  }
  ~X11Keymap() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    Forget();
    if (context_) xkb_context_unref(context_);
  }
  void Forget() {
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = nullptr;
  }

  xcb_connection_t* connection_;
  xkb_context* context_ = nullptr;
  int32_t device_ = -1;
  uint8_t firstEvent_ = 0;
  xkb_keymap* keymap_ = nullptr;
};

KeyLayout X11KeyLayout(int group) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return KeyLayout::Us;
  return LayoutOfKeymap(X11Keymap::Of(connection).Keymap(), static_cast<quint32>(group));
}

xcb_connection_t* X11Connection() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

bool X11IsXWayland() {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return false;
  static xcb_connection_t* asked = nullptr;
  static bool xwayland = false;
  if (asked != connection) {
    // XWayland 23 has an extension of its own name, which no other X server has; before it (Debian
    // 12 has XWayland 22), the X server of a Wayland session is its compositor's XWayland.
    constexpr char kName[] = "XWAYLAND";
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, sizeof kName - 1, kName);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    xwayland = (reply && reply->present) || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    free(reply);
    asked = connection;
  }
  return xwayland;
}

// Who holds the X server's clipboard (the CLIPBOARD selection) now, as the server itself says.
enum class ClipboardHolder { Nobody, ThisProgram, AnotherProgram, Unknown };

ClipboardHolder X11ClipboardHolder() {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return ClipboardHolder::Unknown;
  static const xcb_atom_t clipboard = X11Atom(connection, "CLIPBOARD");
  const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, clipboard);
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection, cookie, nullptr);
  if (!reply) return ClipboardHolder::Unknown;
  const xcb_window_t owner = reply->owner;
  free(reply);
  if (owner == XCB_NONE) return ClipboardHolder::Nobody;
  // Every window a client makes has an id from the range the server gave that client.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const bool ours = (owner & ~setup->resource_id_mask) == setup->resource_id_base;
  return ours ? ClipboardHolder::ThisProgram : ClipboardHolder::AnotherProgram;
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

class X11 final : public WindowSystem {
 public:
  bool HoldsBackKeyReleases() const override { return true; }
  QMargins ExpectedFrame(QWidget* window) const override { return X11ExpectedFrame(window); }
  bool ClipboardMayOfferAgain() const override { return X11IsXWayland(); }
  // What Qt keeps of the clipboard is not what the X server says: ask the server.
  bool ClipboardHeldByThisProgram(const QClipboard&) const override {
    return X11ClipboardHolder() == ClipboardHolder::ThisProgram;
  }
  bool ClipboardHeldByNobody(const QClipboard&) const override {
    return X11ClipboardHolder() == ClipboardHolder::Nobody;
  }

 protected:
  KeyLayout LayoutOf(const QKeyEvent& event) const override {
    // The keyboard group travels in bits 13 and 14 of the X event's state.
    return X11KeyLayout(static_cast<int>((event.nativeModifiers() >> 13) & 3));
  }
};

}  // namespace

std::unique_ptr<WindowSystem> MakeX11WindowSystem() { return std::make_unique<X11>(); }

}  // namespace rt::platform
