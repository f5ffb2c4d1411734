// The Wayland room of the window system: the keyboard layout from the compositor's keymap, and a
// clipboard that the compositor offers again once nobody holds it. The only code of the runtime
// that speaks the Wayland protocol.
#pragma once

#include "runtime/platform/platform.h"

#include <memory>

namespace rt::platform {

// Starts listening to the compositor's keymap for the keyboard of the program's seat; the keymap
// comes a moment later, before any key can be pressed.
std::unique_ptr<WindowSystem> MakeWaylandWindowSystem();

}  // namespace rt::platform
