// Tests of the character-table translation against a plain search of the table, and of the kana round trip.
#include "kana_convert/translate.h"

#include "kana_convert/kana_tables.h"

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <QString>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kana {
namespace {

// The translation by definition: search source from its start for each character.
QString ReferenceScan(QStringView text, QStringView source, QStringView target) {
  QString result;
  for (QChar c : text) {
    for (qsizetype j = 0; j < source.size(); ++j) {
      if (source[j] == c) {
        if (j < target.size()) {
          c = target[j];
        }
        break;
      }
    }
    result.append(c);
  }
  return result;
}

// A QString of any code units, the null character included.
QString Text(const std::u16string& units) {
  return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

struct PairCase {
  const char* name;
  std::u16string text, source, target, expected;
};

TEST(TranslateByTableTest, SmallTables) {
  const std::vector<PairCase> cases = {
      {"each character once", u"いあう", u"あい", u"アイ", u"イアう"},
      {"first occurrence wins", u"あ", u"ああ", u"アイ", u"ア"},
      {"chained tables do not translate twice", u"ab", u"ab", u"bc", u"bc"},
      {"empty text", u"", u"あい", u"アイ", u""},
      {"empty tables", u"あいう\r\n", u"", u"", u"あいう\r\n"},
      {"shorter target leaves the rest", u"あいう", u"あい", u"ア", u"アいう"},
      {"first occurrence beyond the target", u"いa", u"aい", u"b", u"いb"},
      {"surrogate halves are characters", u"\U0001F600", u"\xD83D", u"X", u"X\xDE00"},
      {"codes at both ends, eight at a time and one by one",
       std::u16string{u'\0', u'\xFFFF', u'm', u'\0', u'\xFFFF', u'\xFFFE', u'\0', u'\0', u'\xFFFF', u'\0'},
       std::u16string{u'\xFFFF', u'\0'}, u"ab",
       u"bamba\xFFFE"
       u"bbab"},
      {"target below source code", u"\xFFFF\x0001", u"\xFFFF\x0001", u"\x0001\xFFFF", u"\x0001\xFFFF"},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranslateByTable(Text(c.text), Text(c.source), Text(c.target)), Text(c.expected));
    EXPECT_EQ(TableTranslation(Text(c.source), Text(c.target)).Translate(Text(c.text)), Text(c.expected));
  }
}

TEST(TranslateByTableTest, KanaTablesConvertBothWays) {
  EXPECT_EQ(TranslateByTable(u"かなカナ", PlainKanaTable, TamuzelTable), u"ヌルかな");
  EXPECT_EQ(TranslateByTable(u"ヌルかな", TamuzelTable, PlainKanaTable), u"かなカナ");
}

TEST(TranslateByTableTest, TextWithoutTableKanaIsUnchanged) {
  // Kanji, Latin, digits, punctuation and line breaks; kana outside the tables (ゔ ヴ ヵ ヶ ー, iteration
  // marks, sound marks) that lie between the tables' lowest and highest codes; the codes just outside
  // them (U+3040, U+30F4); and a lone surrogate half.
  const QString text = Text(u"漢字 Latin 0123 !?、。「」\r\n\tゔヴヵヶーゝゞ゛゜・ヽヾ゠\x3040\x30F4\xD800x\xDC00");
  EXPECT_EQ(TranslateByTable(text, PlainKanaTable, TamuzelTable), text);
  EXPECT_EQ(TranslateByTable(text, TamuzelTable, PlainKanaTable), text);
}

// Random texts from a mix of kana (in and outside the tables), kanji, ASCII, line breaks, surrogate
// halves and the extreme codes, with a fixed seed.
class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : random_(seed) {}

  QString Next(int maxLength, const std::u16string& extra = {}) {
    return OfLength(int(random_() % (maxLength + 1)), extra);
  }

  QString OfLength(qsizetype length, const std::u16string& extra = {}) {
    QString text;
    for (qsizetype i = 0; i < length; ++i) {
      text.append(QChar(NextCharacter(extra)));
    }
    return text;
  }

  std::mt19937& Random() { return random_; }

 private:
  char16_t Between(char16_t low, char16_t high) { return char16_t(low + random_() % (high - low + 1)); }

  char16_t NextCharacter(const std::u16string& extra) {
    switch (random_() % 9) {
      case 0:
      case 1: return Between(0x3040, 0x309F);  // the hiragana block
      case 2:
      case 3: return Between(0x30A0, 0x30FF);  // the katakana block
      case 4: return Between(0x4E00, 0x9FFF);
      case 5: return Between(0x20, 0x7E);
      case 6: return random_() % 2 ? u'\n' : u'\r';
      case 7: return random_() % 4 == 0 ? (random_() % 2 ? 0xFFFF : 0) : Between(0xD800, 0xDFFF);
      default: return extra.empty() ? u'a' : extra[random_() % extra.size()];
    }
  }

  std::mt19937 random_;
};

TEST(TranslateByTableTest, MatchesTheTableSearchOnRandomTexts) {
  RandomText random(20240611);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // A random pair of short tables with repeated characters and, one time in four, a target of another
    // length, drawn mostly from a few characters that the text uses too.
    const std::u16string alphabet = {u'a', u'あ', u'ア', u'z', u'\xD83D', u'\xFFFF', u'\0'};
    const QString source = random.Next(10, alphabet);
    const QString target = random.OfLength(random.Random()() % 4 ? source.size() : random.Random()() % 12, alphabet);
    const QString text = random.Next(200, alphabet);

    EXPECT_EQ(TranslateByTable(text, source, target), ReferenceScan(text, source, target));
    for (const auto& [from, to] : {std::pair(PlainKanaTable, TamuzelTable), std::pair(TamuzelTable, PlainKanaTable)}) {
      EXPECT_EQ(TranslateByTable(text, from, to), ReferenceScan(text, from, to));
    }
  }
}

TEST(TranslateByTableTest, KanaRoundTripRestoresRandomTexts) {
  RandomText random(7);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const QString text = random.Next(200);
    const QString forward = TranslateByTable(text, PlainKanaTable, TamuzelTable);
    const QString reverse = TranslateByTable(text, TamuzelTable, PlainKanaTable);
    EXPECT_EQ(TranslateByTable(forward, TamuzelTable, PlainKanaTable), text);
    EXPECT_EQ(TranslateByTable(reverse, PlainKanaTable, TamuzelTable), text);
  }
}

TEST(TranslateByTableTest, RecentTablesAreToldApartByContent) {
  // The same buffers and length with new contents must not reuse the translation of the old contents.
  std::u16string source = u"あい";
  std::u16string target = u"アイ";
  const QStringView sourceView(source);
  const QStringView targetView(target);
  EXPECT_EQ(TranslateByTable(u"あいう", sourceView, targetView), u"アイう");
  source[1] = u'う';
  target[1] = u'ウ';
  EXPECT_EQ(TranslateByTable(u"あいう", sourceView, targetView), u"アいウ");
  target[1] = u'ヴ';
  EXPECT_EQ(TranslateByTable(u"あいう", sourceView, targetView), u"アいヴ");
  source = u"あい";
  target = u"アイ";
  EXPECT_EQ(TranslateByTable(u"あいう", sourceView, targetView), u"アイう");
  // More pairs than the thread keeps, then the first again.
  for (char16_t c = u'a'; c < u'a' + 8; ++c) {
    EXPECT_EQ(TranslateByTable(u"x", std::u16string(1, u'x'), std::u16string(1, c)), QString(QChar(c)));
  }
  EXPECT_EQ(TranslateByTable(u"あいう", sourceView, targetView), u"アイう");
}

}  // namespace
}  // namespace kana
