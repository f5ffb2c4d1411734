// The Wayland room of the window system: the compositor's keymap, read through a keyboard object
// of our own on Qt's connection to the compositor.
//
// Qt's connection is had through Qt's native interface rather than through Qt's Wayland client
// library, which would be loaded (and its thousands of symbols bound) at every start, X11 ones
// included.
//
// Qt reads the keymap itself but does not share it. A second keyboard object of the same seat on
// the same connection gets everything Qt's gets, the keymap whenever it changes and the group of
// every switch of layout, since the compositor sends both to every keyboard object of the client
// that has the focus.
#include "runtime/platform/wayland/wayland.h"

#include "runtime/platform/keymap.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QPointer>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

namespace rt::platform {

namespace {

// Qt's own connection to the compositor; none when Qt is not a Wayland client.
wl_display* QtsDisplay() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
}

// The seat, found in the registry of Qt's connection. Its events come on the connection's default
// queue, which Qt dispatches on the main thread as it does its own.
class Seat : public QObject {
 public:
  explicit Seat(wl_display* display) {
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    wl_display_flush(display);
  }
  ~Seat() override {
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
  }

  KeyLayout Layout() const { return LayoutOfKeymap(keymap_, group_); }

 private:
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* self = static_cast<Seat*>(data);
    if (self->seat_ || std::strcmp(interface, wl_seat_interface.name) != 0) return;
    // Version 5 is the newest whose events the listeners below answer.
    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(self->seat_, &kSeatListener, self);
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}

  static void Capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<Seat*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self->keyboard_) {
      self->keyboard_ = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
    }
  }
  static void Name(void*, wl_seat*, const char*) {}

  static void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* self = static_cast<Seat*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && self->context_) {
      void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (text != MAP_FAILED) {
        const auto* chars = static_cast<const char*>(text);
        xkb_keymap* keymap = xkb_keymap_new_from_buffer(self->context_, chars, strnlen(chars, size),
                                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        munmap(text, size);
        if (keymap) {
          if (self->keymap_) xkb_keymap_unref(self->keymap_);
          self->keymap_ = keymap;
          self->group_ = 0;
        }
      }
    }
    close(fd);
  }
  static void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group) {
    static_cast<Seat*>(data)->group_ = group;
  }
  static void Enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
  static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  static void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};
  static constexpr wl_seat_listener kSeatListener{Capabilities, Name};
  static constexpr wl_keyboard_listener kKeyboardListener{Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};

  xkb_context* context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  uint32_t group_ = 0;
};

class Wayland final : public WindowSystem {
 public:
  Wayland() {
    if (wl_display* display = QtsDisplay()) {
      seat_ = new Seat(display);
      seat_->setParent(qGuiApp);  // it goes with the application object, before its connection
    }
  }
  ~Wayland() override { delete seat_.data(); }

  // A Wayland compositor takes a clipboard that nobody holds for one that still holds the last copy.
  bool ClipboardMayOfferAgain() const override { return true; }
  // An X11 program's drag reaches a Wayland window through the compositor's XWayland bridge,
  // which has its list only once the drop is made.
  bool DragFilesBeforeTheDrop() const override { return false; }

 protected:
  // The compositor's keymap in the group its keyboard is in now: the keymap the user chose in the
  // desktop's settings, switched while the program runs or not; the US layout until one came.
  KeyLayout LayoutOf(const QKeyEvent&) const override { return seat_ ? seat_->Layout() : KeyLayout::Us; }

 private:
  QPointer<Seat> seat_;
};

}  // namespace

std::unique_ptr<WindowSystem> MakeWaylandWindowSystem() { return std::make_unique<Wayland>(); }

}  // namespace rt::platform
