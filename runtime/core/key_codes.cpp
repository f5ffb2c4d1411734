// Key codes by physical key: the US and the Japanese keyboard's tables, and Qt's keys as a fallback.
#include "runtime/core/key_codes.h"

#include <QList>
#include <Qt>

namespace rt {

namespace {

// Keys that stand in the same place and mean the same on both keyboards. 0: not one of them. The
// keys of the numeric keypad keep their own codes whether Num Lock is on or not.
int CommonKeyCode(quint32 x) {
  // The digit row, the letters in their QWERTY places, and the function keys.
  if (x >= 10 && x <= 18) return '1' + static_cast<int>(x - 10);
  static constexpr char kLetters[] = "QWERTYUIOP....ASDFGHJKL.....ZXCVBNM";  // X key codes 24 to 58
  if (x >= 24 && x <= 58 && kLetters[x - 24] != '.') return kLetters[x - 24];
  if (x >= 67 && x <= 76) return 112 + static_cast<int>(x - 67);  // F1 to F10
  switch (x) {
    case 19: return '0';
    case 9: return 27;     // Esc
    case 22: return 8;     // Backspace
    case 23: return 9;     // Tab
    case 36: return 13;    // Enter
    case 37: return 17;    // left Ctrl
    case 50: return 16;    // left Shift
    case 62: return 161;   // right Shift
    case 64: return 18;    // left Alt
    case 65: return 32;    // space
    case 95: return 122;   // F11
    case 96: return 123;   // F12
    case 77: return 144;   // Num Lock
    case 78: return 145;   // Scroll Lock
    case 63: return 106;   // keypad *
    case 79: return 103;   // keypad 7
    case 80: return 104;   // keypad 8
    case 81: return 105;   // keypad 9
    case 82: return 109;   // keypad -
    case 83: return 100;   // keypad 4
    case 84: return 101;   // keypad 5
    case 85: return 102;   // keypad 6
    case 86: return 107;   // keypad +
    case 87: return 97;    // keypad 1
    case 88: return 98;    // keypad 2
    case 89: return 99;    // keypad 3
    case 90: return 96;    // keypad 0
    case 91: return 110;   // keypad .
    case 106: return 111;  // keypad /
    case 100: return 28;   // 変換
    case 101: return 242;  // カタカナ/ひらがな
    case 102: return 29;   // 無変換
    case 105: return 163;  // right Ctrl
    case 107: return 44;   // Print Screen
    case 108: return 165;  // right Alt
    case 110: return 36;   // Home
    case 111: return 38;   // Up
    case 112: return 33;   // Page Up
    case 113: return 37;   // Left
    case 114: return 39;   // Right
    case 115: return 35;   // End
    case 116: return 40;   // Down
    case 117: return 34;   // Page Down
    case 118: return 45;   // Insert
    case 119: return 46;   // Delete
    case 127: return 19;   // Pause
    case 133: return 91;   // left Windows
    case 134: return 92;   // right Windows
    case 135: return 93;   // Menu
    default: return 0;
  }
}

// The keys around the letters, on a US keyboard (and the extra key left of Z of the European one).
int UsKeyCode(quint32 x) {
  switch (x) {
    case 20: return 189;  // - _
    case 21: return 187;  // = +
    case 34: return 219;  // [ {
    case 35: return 221;  // ] }
    case 47: return 186;  // ; :
    case 48: return 222;  // ' "
    case 49: return 192;  // ` ~
    case 51: return 220;  // \ |
    case 59: return 188;  // , <
    case 60: return 190;  // . >
    case 61: return 191;  // / ?
    case 66: return 20;   // Caps Lock
    case 94: return 226;  // < > left of Z
    default: return 0;
  }
}

// The same places on a Japanese 106/109-key keyboard, and its own keys.
int JapaneseKeyCode(quint32 x) {
  switch (x) {
    case 20: return 189;   // - =
    case 21: return 222;   // ^ ~
    case 132: return 220;  // ¥ |
    case 34: return 192;   // @ `
    case 35: return 219;   // [ {
    case 47: return 187;   // ; +
    case 48: return 186;   // : *
    case 51: return 221;   // ] }
    case 59: return 188;   // , <
    case 60: return 190;   // . >
    case 61: return 191;   // / ?
    case 97: return 226;   // \ _ ろ
    case 49: return 243;   // 半角/全角
    case 66: return 240;   // 英数 (Caps Lock with Shift)
    default: return 0;
  }
}

}  // namespace

int KeyCodeOfPhysicalKey(quint32 xKeyCode, KeyLayout layout) {
  if (const int code = CommonKeyCode(xKeyCode)) return code;
  if (const int code = layout == KeyLayout::Japanese ? JapaneseKeyCode(xKeyCode) : UsKeyCode(xKeyCode)) return code;
  return kUncodedKey + static_cast<int>(xKeyCode & 0xff);
}

KeyLayout LayoutFromKeySymbols(quint32 rightOfP, quint32 rightOfL, quint32 ro, quint32 yen) {
  const bool japaneseSymbols = rightOfP == '@' && rightOfL == ':';
  const bool japaneseKeys = ro != 0 && yen != 0;
  return japaneseSymbols || japaneseKeys ? KeyLayout::Japanese : KeyLayout::Us;
}

int KeyCodeOfQtKey(int key, bool keypad) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    // Shifted digits, at their US places.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return keypad ? 0 : '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Eisu_toggle: return 240;
    case Qt::Key_Hiragana_Katakana: return 242;
    case Qt::Key_Zenkaku_Hankaku:
    case Qt::Key_Zenkaku:
    case Qt::Key_Hankaku: return 243;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Henkan: return 28;
    case Qt::Key_Muhenkan: return 29;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return keypad ? 106 : '8';
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return keypad ? 109 : 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return keypad ? 110 : 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return keypad ? 111 : 191;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
    case Qt::Key_yen: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
  }
}

}  // namespace rt
