// Tests of the name rules: each rule alone, their order, the counts as typed, the letter case.
#include "renamer/rename_rules.h"

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

namespace nadelix {
namespace {

// Pinned because RenameSettings takes QLocale::system() by default. On a machine set to Turkish,
// "readme.txt" would not upper-case to the expected plain letters.
const QLocale kJapanese(QLocale::Japanese, QLocale::Japan);

// Takes the settings by value and overwrites only the locale, so a table row can leave the locale
// out and still give the same result on every machine.
RenameSettings Japanese(RenameSettings settings) {
  settings.locale = kJapanese;
  return settings;
}

// Rows that switch on several rules pin the order. For "[2024] report (draft).doc", 25 units long,
// the first cut of 7 leaves 18 and the last cut of 12 leaves the 6 of "report". For "abc.txt", a
// first cut of 3 leaves 4 units, so a last cut of 5 empties the name before "z" is added.
TEST(NadelixRulesTest, RulesInTheirOrder) {
  struct Case {
    const char* what;
    QString name;
    // A field that a row does not name keeps its default, which for a rule means switched off.
    RenameSettings settings;
    QString expected;
  };
  // clang-format off
  const Case cases[] = {
      {"nothing switched on", "IMG_0001.JPG", {}, "IMG_0001.JPG"},
      {"rule boxes filled but not ticked", "IMG_0001.JPG",
       {.cutFirstCount = 4, .cutLastCount = 4, .frontText = "x", .endText = "y", .searchText = "I",
        .replacementText = "J"}, "IMG_0001.JPG"},
      {"cut the first", "IMG_0001.JPG", {.cutFirst = true, .cutFirstCount = 4}, "0001.JPG"},
      {"a count of 0 cuts nothing", "IMG_0001.JPG", {.cutFirst = true, .cutFirstCount = 0}, "IMG_0001.JPG"},
      {"cut the last, then add at the end", "photo.jpg",
       {.cutLast = true, .cutLastCount = 4, .addEnd = true, .endText = ".png"}, "photo.png"},
      {"the cut comes before the addition", "abc.txt",
       {.cutFirst = true, .cutFirstCount = 1, .addFront = true, .frontText = "x"}, "xbc.txt"},
      {"a cut of the whole name, then a new front", "abc.txt",
       {.cutFirst = true, .cutFirstCount = 7, .addFront = true, .frontText = "new"}, "new"},
      {"a cut beyond the name", "abc.txt",
       {.cutFirst = true, .cutFirstCount = 100, .addFront = true, .frontText = "new"}, "new"},
      {"the last cut beyond what the first cut left", "abc.txt",
       {.cutFirst = true, .cutFirstCount = 3, .cutLast = true, .cutLastCount = 5, .addEnd = true, .endText = "z"},
       "z"},
      {"both cuts", "[2024] report (draft).doc",
       {.cutFirst = true, .cutFirstCount = 7, .cutLast = true, .cutLastCount = 12}, "report"},
      {"replacement without overlap", "aaa.txt", {.replace = true, .searchText = "aa", .replacementText = "b"},
       "ba.txt"},
      {"the replacement is not searched again", "a.txt", {.replace = true, .searchText = "a", .replacementText = "aa"},
       "aa.txt"},
      {"the replacement tells case apart", "Data.TXT",
       {.replace = true, .searchText = "txt", .replacementText = "csv"}, "Data.TXT"},
      {"an empty replacement deletes nothing", "a b c", {.replace = true, .searchText = " ", .replacementText = ""},
       "a b c"},
      {"the replacement sees the added texts", "2024.txt",
       {.addFront = true, .frontText = "写真_", .replace = true, .searchText = "_", .replacementText = "－"},
       "写真－2024.txt"},
      {"blanks are text like any other", "a.txt", {.addEnd = true, .endText = "  "}, "a.txt  "},
      {"kana and kanji count one each", "新しい写真.jpg", {.cutFirst = true, .cutFirstCount = 3}, "写真.jpg"},
      {"upper case", "readme.txt", {.letterCase = LetterCase::Upper}, "README.TXT"},
      {"lower case", "IMG_0001.JPG", {.letterCase = LetterCase::Lower}, "img_0001.jpg"},
      {"full-width letters have case too", "ｒｅａｄｍｅ.txt", {.letterCase = LetterCase::Upper}, "ＲＥＡＤＭＥ.TXT"},
      {"the case comes last, over added texts", "file", {.addEnd = true, .endText = ".TXT", .letterCase = LetterCase::Lower},
       "file.txt"},
      {"capitalised words", "my FILE.TXT", {.letterCase = LetterCase::Capitalize}, "My File.txt"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(NewName(c.name, Japanese(c.settings)), c.expected) << c.what;
  }
}

// Calls CapitalizeWords directly, so no other rule can touch the text.
TEST(NadelixRulesTest, CapitalizesAtBlanksOnly) {
  struct Case {
    QString name;
    QString expected;
  };
  // The double space and the leading space check that a blank, itself unchanged by upper-casing,
  // starts a word again. In the surrogate row both letters are lower case and take two units each;
  // only the first is raised, because a high surrogate is no blank and ends the word start.
  const Case cases[] = {
      {"readme_v2.TXT", "Readme_v2.txt"},                              // underscores and digits belong to the word
      {"a-b.c d", "A-b.c D"},                                          // so do hyphens and dots
      {"two  spaces", "Two  Spaces"},                                  //
      {" leading", " Leading"},                                        //
      {"旅行　hokkaido　SAPPORO.JPG", "旅行　Hokkaido　Sapporo.jpg"},  // the full-width space separates
      {"tab\tand\rcr", "Tab\tAnd\rCr"},                                //
      {"ｆｕｌｌ ｗｉｄｔｈ", "Ｆｕｌｌ Ｗｉｄｔｈ"},                  //
      {"\U00010428\U00010429 x", "\U00010400\U00010429 X"},            // a letter beyond the BMP is one character
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CapitalizeWords(c.name, kJapanese), c.expected) << c.name.toStdString();
  }
}

TEST(NadelixRulesTest, CaseFollowsTheLocale) {
  // Turkish pairs i with İ and ı with I, so a conversion that ignored the locale would fail here.
  const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
  EXPECT_EQ(NewName("istanbul.txt", {.letterCase = LetterCase::Upper, .locale = turkish}), "İSTANBUL.TXT");
  EXPECT_EQ(NewName("IRMAK", {.letterCase = LetterCase::Lower, .locale = turkish}), "ırmak");
  // The whole text is lowered first, "iLE" to "ile", and then the first letter is raised; both
  // steps must use the locale.
  EXPECT_EQ(NewName("izmir iLE", {.letterCase = LetterCase::Capitalize, .locale = turkish}), "İzmir İle");
  // The same name as in the first check, now with a plain I: the difference comes from the locale
  // alone.
  EXPECT_EQ(NewName("istanbul.txt", {.letterCase = LetterCase::Upper, .locale = kJapanese}), "ISTANBUL.TXT");
}

TEST(NadelixCountTest, WholePartOfTheLeadingNumber) {
  struct Case {
    QString text;
    // A plain number, so a row can only hold text that yields a count; the text that yields none
    // is checked after the loop.
    qint64 expected;
  };
  // "0.7" has the whole part 0 and "-3" is below 0, so both give 0. "1e300" is cut down to 2^53.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it too ends at 2^53.
  const Case cases[] = {
      {"0", 0},  {"", 0},       {"abc", 0},      {"0.7", 0},           {"0.5", 0},
      {"-1", 0}, {"-3", 0},     {"2.9", 2},      {"2abc", 2},          {" 4", 4},
      {"４", 4}, {"1e3", 1000}, {"  12 34", 12}, {"1e300", 1LL << 53}, {"9007199254740993", 1LL << 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountFromText(c.text), c.expected) << c.text.toStdString();
  }
  // A double ends near 1.8e308. Past that the result is empty, neither 0 nor the cap, so a caller
  // can tell it from a count that cuts nothing.
  EXPECT_EQ(CountFromText(u"1e400"), std::nullopt);
}

}  // namespace
}  // namespace nadelix
