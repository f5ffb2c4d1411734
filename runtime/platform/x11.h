// The form engine's questions to an X server: the keyboard layout of a key press and the frame a
// window manager will put around a window. The only code of the runtime that speaks xcb.
#pragma once

#include "runtime/core/key_codes.h"

#include <QMargins>

class QWidget;

namespace rt::platform {

// The layout of keyboard group `group` (0 to 3) in the X server's keymap now; KeyLayout::Us when
// the program is not on X11. A keymap the server changes while the program runs counts from the
// next key.
KeyLayout X11KeyLayout(int group);

// The frame, in Qt's pixels, that the window manager will put around `window`, which is not yet
// shown; empty without a window manager that tells it (or not on X11). Creates the native window.
// Example: a window manager with a 20-pixel title bar and 1-pixel borders gives QMargins(1, 21, 1, 1).
QMargins X11ExpectedFrame(QWidget* window);

// Whether the X server is XWayland, a Wayland compositor's X server for its X11 programs: it says so
// (XWayland 23 on), or the program runs in a Wayland session (WAYLAND_DISPLAY). False when the
// program is not on X11.
bool X11IsXWayland();

// Who holds the X server's clipboard (the CLIPBOARD selection) now, as the server itself says.
enum class ClipboardHolder { Nobody, ThisProgram, AnotherProgram, Unknown };
ClipboardHolder X11ClipboardHolder();

}  // namespace rt::platform
