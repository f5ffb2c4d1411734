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

#include <QByteArrayView>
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

// The layout of keyboard group `group` (0 to 3) as the X server names it in its _XKB_RULES_NAMES
// property: rules, model, layouts, variants and options, each ended by a zero byte. "jp" in any
// variant is Japanese; everything else, and a missing or short property, is Us.
//   LayoutFromXkbRulesNames("evdev\0pc105\0us,jp\0,\0\0", 1) == KeyLayout::Japanese
KeyLayout LayoutFromXkbRulesNames(QByteArrayView rulesNames, int group);

// Where no physical key is known (a key event made by a program, a platform without key codes):
// the code from Qt's key, reading the shifted symbols of the US keyboard as their keys. `keypad`
// tells a key of the numeric keypad. Unknown keys give 0.
//   KeyCodeOfQtKey(Qt::Key_Exclam, false) == '1';  KeyCodeOfQtKey(Qt::Key_7, true) == 103
int KeyCodeOfQtKey(int qtKey, bool keypad);

}  // namespace rt
