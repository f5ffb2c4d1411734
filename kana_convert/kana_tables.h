// The kana tables the kana converters translate with: plain kana and the play language タムゼル語.
#pragma once

#include <QStringView>

namespace kana {

// The 83 hiragana of the syllabary, then their 83 katakana at the same places (position 83 + k holds the
// katakana of the hiragana at k, code + 0x60). Each run is the 48 plain syllables in chart order, the 20
// voiced, the 5 semi-voiced and the 10 small kana.
//
//   TranslateByTable(u"かな", PlainKanaTable, TamuzelTable) == u"ヌル"
inline constexpr QStringView PlainKanaTable =
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわゐゑをん"
    u"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉゃゅょゎっ"
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヰヱヲン"
    u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォャュョヮッ";

// タムゼル語 against PlainKanaTable: translating from PlainKanaTable to this table turns each hiragana into
// its play-language katakana and each katakana back into the hiragana of the same sound; translating
// from this table to PlainKanaTable undoes it.
//
// The first 83 characters hold every katakana once. A kana never keeps its own sound, and each group stays
// among its own kind so the play language can still be read aloud:
//   あかさたなはまら rows: row r becomes row r + 3 (mod 8), vowel v becomes v + 2 (mod 5): あ → ツ, か → ヌ;
//   やゆよわゐゑをん: three places on in that order, round the end (や → ワ, を → ユ);
//   がざだば rows: row + 1 (mod 4), vowel + 2 (mod 5): が → ズ;  ぱ row: vowel + 2: ぱ → プ;
//   ぁぃぅぇぉ: vowel + 2;  ゃゅょ: one on (ゃ → ュ);  ゎ and っ swap.
// The last 83 characters are the hiragana run of PlainKanaTable unchanged.
//
//   TranslateByTable(u"ヌル", TamuzelTable, PlainKanaTable) == u"かな"
inline constexpr QStringView TamuzelTable =
    u"ツテトタチヌネノナニフヘホハヒムメモマミルレロラリウエオアイクケコカキワヰヱスセソサシヲンヤユヨ"
    u"ズゼゾザジヅデドダヂブベボバビグゲゴガギプペポパピゥェォァィュョャッヮ"
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわゐゑをん"
    u"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉゃゅょゎっ";

}  // namespace kana
