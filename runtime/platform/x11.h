// The form engine's questions to an X server: the keyboard layout of a key press and the frame a
// window manager will put around a window. The only code of the runtime that speaks xcb.
#pragma once

#include "runtime/core/key_codes.h"

#include <QMargins>

class QWidget;

namespace rt::platform {

// The layout of keyboard group `group` (0 to 3) as the X server names it now; KeyLayout::Us when
// the program is not on X11 or the server names none. Read at every key press, so that a layout
// switched while the program runs counts from the next key.
KeyLayout X11KeyLayout(int group);

// The frame, in Qt's pixels, that the window manager will put around `window`, which is not yet
// shown; empty without a window manager that tells it (or not on X11). Creates the native window.
// Example: a window manager with a 20-pixel title bar and 1-pixel borders gives QMargins(1, 21, 1, 1).
QMargins X11ExpectedFrame(QWidget* window);

}  // namespace rt::platform
