// The form engine's questions to a Wayland compositor: the keyboard layout of a key press. The only
// code of the runtime that speaks the Wayland protocol.
#pragma once

#include "runtime/core/key_codes.h"

namespace rt::platform {

// Starts listening to the compositor's keymap for the keyboard of the program's seat; nothing when
// the program is not a Wayland client. Call once the application object exists, before any key
// is pressed: the keymap comes a moment later.
void WatchWaylandKeymap();

// The layout of the compositor's keymap, in the group its keyboard is in now: the keymap the user
// chose in the desktop's settings, switched while the program runs or not. KeyLayout::Us before
// any keymap came, or when the program is not a Wayland client.
KeyLayout WaylandKeyLayout();

}  // namespace rt::platform
