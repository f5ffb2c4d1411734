// The layout of a keyboard as its keymap (libxkbcommon) gives it, whoever sent the keymap: an X
// server (XWayland included) or a Wayland compositor.
#pragma once

#include "runtime/core/key_codes.h"

struct xkb_keymap;

namespace rt::platform {

// The layout of group `group` of a keymap, read from the symbols it puts on the keys that tell a
// Japanese keyboard (see LayoutFromKeySymbols); Us for no keymap or a group it does not have.
//   LayoutOfKeymap(keymap of "us,jp", 1) == KeyLayout::Japanese
KeyLayout LayoutOfKeymap(xkb_keymap* keymap, quint32 group);

}  // namespace rt::platform
