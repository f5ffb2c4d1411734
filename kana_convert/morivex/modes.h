// Morivex's two modes (their tables and pane titles) and the text of its About box.
#pragma once

#include "kana_convert/kana_tables.h"

#include <QString>
#include <QStringView>

namespace morivex {

// The katakana run of PlainKanaTable followed by its hiragana run. Against PlainKanaTable it swaps
// hiragana and katakana of the same sound, whichever way it is used.
//
//   TranslateByTable(u"ひらがなとカタカナ", PlainKanaTable, FlippedKanaTable) == u"ヒラガナトかたかな"
inline constexpr QStringView FlippedKanaTable =
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヰヱヲン"
    u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォャュョヮッ"
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわゐゑをん"
    u"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉゃゅょゎっ";

// What a mode sets: the forward pair (slot 0 and slot 1 of the table array) and the pane titles.
struct TransMode {
  QStringView slot0;
  QStringView slot1;
  QStringView leftLabel;   // over the pane the forward command reads
  QStringView rightLabel;  // over the pane it writes
};

// Mode 0 swaps hiragana and katakana; mode 1 is the play language, as in Tamuzel.
//
//   TransModes[0].slot1 == FlippedKanaTable, TransModes[1].leftLabel == u"日本語"
inline constexpr TransMode TransModes[2] = {
    {kana::PlainKanaTable, FlippedKanaTable, u"ぺたポコ", u"ペタぽこ"},
    {kana::PlainKanaTable, kana::TamuzelTable, u"日本語", u"タムゼル語"},
};

// Who made the program and the play language, and where to find them; an address may be empty.
struct AboutSettings {
  QString programAuthor;
  QString programUrl;
  QString languageAuthor;
  QString languageUrl;
};

// The About box's lines, joined by CR LF with none after the last: each name, its address on the
// line below it, and an empty line between the two. An empty address has no line of its own.
//
//   AboutText({"A", "https://a.example", "B", "https://b.example"})
//     == u"プログラム：A\r\nhttps://a.example\r\n\r\nタムゼル語：B\r\nhttps://b.example"
//   AboutText({"A", "", "A", ""}) == u"プログラム：A\r\n\r\nタムゼル語：A"
QString AboutText(const AboutSettings& settings);

}  // namespace morivex
