// The layout of a keymap from the symbols on two of its keys.
#include "runtime/platform/keymap.h"

#include <xkbcommon/xkbcommon.h>

namespace rt::platform {

namespace {

// The keysym a key types without Shift in a group: its first symbol at level 1. A key without
// symbols of its own in that group has none (libxkbcommon would give it those of another group).
xkb_keysym_t Unshifted(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group) {
  if (group >= xkb_keymap_num_layouts_for_key(keymap, key)) return XKB_KEY_NoSymbol;
  const xkb_keysym_t* symbols = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group, 0, &symbols);
  return count > 0 ? symbols[0] : XKB_KEY_NoSymbol;
}

}  // namespace

KeyLayout LayoutOfKeymap(xkb_keymap* keymap, quint32 group) {
  if (!keymap || group >= xkb_keymap_num_layouts(keymap)) return KeyLayout::Us;
  return LayoutFromKeySymbols(Unshifted(keymap, 34, group), Unshifted(keymap, 48, group), Unshifted(keymap, 97, group),
                              Unshifted(keymap, 132, group));
}

}  // namespace rt::platform
