// Key codes as the programs know them: the desktop's virtual-key codes, one for each physical key.
//
// A key's code names the key, not the character it types: Shift, Caps Lock and the input method
// never change it, and no two keys of a keyboard share one. It comes from the key's place on the
// keyboard (its X key code) read through the table of the keyboard in use: a Japanese 106/109-key
// keyboard under a jp layout codes its keys as that keyboard's desktop does (":" right of L is 186,
// "@" right of P is 192, ¥ 220, ろ 226, 変換 28, 無変換 29, かな 242, 半角/全角 243); every other
// layout uses the US keyboard's codes for the same places. Keys the desktop has no code of their
// own for (the right-hand Enter on the keypad, extra keys) get kUncodedKey plus their X key code.
#pragma once

#include <QtGlobal>

namespace rt {

enum class KeyLayout { Us, Japanese };

// The code of keys without a code of their own: kUncodedKey + the X key code (8 to 255).
inline constexpr int kUncodedKey = 0x100;

// The code of the key with X key code `xKeyCode` (the evdev numbering every X server and Wayland
// compositor of today uses: the A key is 38) on a keyboard of `layout`.
//   KeyCodeOfPhysicalKey(48, KeyLayout::Japanese) == 186   // ":" and Shift+":" ("*")
//   KeyCodeOfPhysicalKey(48, KeyLayout::Us) == 222         // "'" and Shift+"'" ('"')
//   KeyCodeOfPhysicalKey(11, either) == '2'
int KeyCodeOfPhysicalKey(quint32 xKeyCode, KeyLayout layout);

// The layout of a keyboard from what its keymap puts, unshifted, on four keys, as X keysyms (an
// ASCII character's keysym is its code, 0 is none): the key right of P (X key code 34), the key
// right of L (48), and the two keys only a Japanese keyboard has, ろ (97) and ¥ (132). "@" and ":"
// beside P and L, or symbols on both ろ and ¥ (the kana variant), are the Japanese 106/109-key
// layout; anything else is Us.
//   LayoutFromKeySymbols('@', ':', '\\', '\\') == KeyLayout::Japanese
//   LayoutFromKeySymbols('[', ';', 0, 0) == KeyLayout::Us   // and German, French, ... keyboards alike
KeyLayout LayoutFromKeySymbols(quint32 rightOfP, quint32 rightOfL, quint32 ro, quint32 yen);

// Where no physical key is known (a key event made by a program, a platform without key codes):
// the code from Qt's key, reading the shifted symbols of the US keyboard as their keys. `keypad`
// tells a key of the numeric keypad. Unknown keys give 0.
//   KeyCodeOfQtKey(Qt::Key_Exclam, false) == '1';  KeyCodeOfQtKey(Qt::Key_7, true) == 103
int KeyCodeOfQtKey(int qtKey, bool keypad);

}  // namespace rt
