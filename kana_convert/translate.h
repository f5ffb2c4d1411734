// Character-table translation: each character found in one table becomes the character at the same place
// in the other (QtCore only).
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace kana {

// One source/target table pair, prepared once so that translating a text costs a table look-up per
// character instead of a search of the table.
//
// Precondition: source and target have the same length. When target is shorter, the source
// characters beyond its end are not translated; a longer target's extra characters are unused.
//
//   TableTranslation toKatakana(u"あい", u"アイ");
//   toKatakana.Translate(u"いあう") == u"イアう"
class TableTranslation {
 public:
  TableTranslation(QStringView source, QStringView target);

  // text with every character that occurs in source replaced by the target character at its first
  // occurrence; other characters (line breaks, lone surrogate halves) are copied as they are.
  QString Translate(QStringView text) const;

 private:
  // The look-up covers the codes [first_, first_ + span_) of the source characters. delta_[c - first_]
  // is what to add (modulo 2^16) to c to translate it, 0 for a code in the range that source lacks;
  // delta_[span_] is a 0 every code outside the range falls to.
  char16_t first_ = 0;
  std::uint32_t span_ = 0;
  std::vector<char16_t> delta_;
};

// text translated by the table pair: each 16-bit character c of text that occurs in source is replaced
// by target[j], j being the first position of c in source (exact comparison; a surrogate half is just a
// character), and every other character is kept. Same precondition as TableTranslation. Recently used
// pairs are kept prepared per thread, so calling this for many texts with the same tables is cheap.
//
//   TranslateByTable(u"いあう", u"あい", u"アイ") == u"イアう"
//   TranslateByTable(u"あ", u"ああ", u"アイ") == u"ア"    // the first occurrence counts
QString TranslateByTable(QStringView text, QStringView source, QStringView target);

}  // namespace kana
