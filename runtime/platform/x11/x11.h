// The X11 room of the window system: the keyboard layout from the X server's keymap, the frame a
// window manager announces, the holder of the clipboard as the server says, and whether the server
// is XWayland. The only code of the runtime that speaks xcb.
#pragma once

#include "runtime/platform/platform.h"

#include <memory>

namespace rt::platform {

std::unique_ptr<WindowSystem> MakeX11WindowSystem();

}  // namespace rt::platform
