// Key codes by physical key on the US and the Japanese keyboard, and the layout a keymap gives.
#include "runtime/core/key_codes.h"

#include <Qt>

#include <gtest/gtest.h>

#include <map>

namespace rt {
namespace {

TEST(KeyCodes, EachKeyHasTheCodeItsKeyboardsDesktopGivesIt) {
  struct Case {
    quint32 xKeyCode;
    const char* key;  // as printed on the Japanese keyboard
    int us;
    int japanese;
  };
  const Case cases[] = {
      // The same on both: digits (Shift+2 is " on one and @ on the other), letters, edit keys.
      {10, "1 !", '1', '1'},
      {11, "2 \"", '2', '2'},
      {19, "0", '0', '0'},
      {38, "A", 'A', 'A'},
      {58, "M", 'M', 'M'},
      {65, "space", 32, 32},
      {36, "Enter", 13, 13},
      {9, "Esc", 27, 27},
      {67, "F1", 112, 112},
      {96, "F12", 123, 123},
      {90, "keypad 0", 96, 96},
      {91, "keypad .", 110, 110},
      {113, "Left", 37, 37},
      // The keys around the letters move to other codes on the Japanese keyboard.
      {20, "- =", 189, 189},
      {21, "^ ~", 187, 222},
      {34, "@ `", 219, 192},
      {35, "[ {", 221, 219},
      {47, "; +", 186, 187},
      {48, ": *", 222, 186},
      {51, "] }", 220, 221},
      {59, ", <", 188, 188},
      {61, "/ ?", 191, 191},
      {49, "半角/全角", 192, 243},
      {66, "英数", 20, 240},
      // Keys only the Japanese keyboard has.
      {132, "¥ |", kUncodedKey + 132, 220},
      {97, "\\ _ ろ", kUncodedKey + 97, 226},
      {100, "変換", 28, 28},
      {102, "無変換", 29, 29},
      {101, "カタカナ/ひらがな", 242, 242},
      // Twins on both sides keep apart: the left one has the common code.
      {50, "left Shift", 16, 16},
      {62, "right Shift", 161, 161},
      {37, "left Ctrl", 17, 17},
      {105, "right Ctrl", 163, 163},
      {104, "keypad Enter", kUncodedKey + 104, kUncodedKey + 104},
      {94, "< > of the European keyboard", 226, kUncodedKey + 94},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCodeOfPhysicalKey(c.xKeyCode, KeyLayout::Us), c.us) << c.key;
    EXPECT_EQ(KeyCodeOfPhysicalKey(c.xKeyCode, KeyLayout::Japanese), c.japanese) << c.key;
  }
}

TEST(KeyCodes, NoTwoKeysShareACode) {
  for (const KeyLayout layout : {KeyLayout::Us, KeyLayout::Japanese}) {
    std::map<int, quint32> seen;
    for (quint32 x = 8; x <= 255; ++x) {
      const int code = KeyCodeOfPhysicalKey(x, layout);
      EXPECT_GT(code, 0) << x;
      EXPECT_LT(code, 0x8000) << x;  // fits the programs' 16-bit key codes
      const auto [it, fresh] = seen.emplace(code, x);
      EXPECT_TRUE(fresh) << "keys " << it->second << " and " << x << " share " << code;
    }
  }
}

TEST(KeyCodes, TheLayoutComesFromTheSymbolsOfTheKeymap) {
  struct Case {
    quint32 rightOfP, rightOfL, ro, yen;
    KeyLayout layout;
  };
  const Case cases[] = {
      {'@', ':', '\\', '\\', KeyLayout::Japanese},
      {'@', ':', 0, 0, KeyLayout::Japanese},              // a keymap without the two extra keys
      {0x4de, 0x4b9, 0x4db, 0x4b0, KeyLayout::Japanese},  // the kana variant: kana on every key
      {'[', ';', 0, 0, KeyLayout::Us},
      {0xfc, 0xf6, 0, 0, KeyLayout::Us},  // German: ü and ö
      {']', '~', '/', 0, KeyLayout::Us},  // Brazilian: a key beside the left Shift, but no ¥
      {'@', ';', 0, 0, KeyLayout::Us},
      {0, 0, 0, 0, KeyLayout::Us},  // nothing known
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayoutFromKeySymbols(c.rightOfP, c.rightOfL, c.ro, c.yen), c.layout)
        << c.rightOfP << " " << c.rightOfL << " " << c.ro << " " << c.yen;
  }
}

TEST(KeyCodes, QtKeysWithoutAPhysicalKeyReadShiftedSymbolsAsTheirUsKeys) {
  const struct {
    int key;
    bool keypad;
    int code;
  } cases[] = {
      {Qt::Key_1, false, '1'},     {Qt::Key_Exclam, false, '1'},    {Qt::Key_At, false, '2'},
      {Qt::Key_A, false, 'A'},     {Qt::Key_7, true, 103},          {Qt::Key_Asterisk, true, 106},
      {Qt::Key_Colon, false, 186}, {Qt::Key_Semicolon, false, 186}, {Qt::Key_Henkan, false, 28},
      {Qt::Key_unknown, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyCodeOfQtKey(c.key, c.keypad), c.code) << c.key;
}

}  // namespace
}  // namespace rt
