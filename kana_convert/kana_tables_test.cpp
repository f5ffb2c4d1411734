// Tests of the shape of the kana tables: the runs, their groups, and the play language's permutation.
#include "kana_convert/kana_tables.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <array>
#include <string>

namespace kana {
namespace {

constexpr qsizetype kRun = 83;

// The groups of each run, by their start: plain syllables, voiced, semi-voiced, small.
constexpr std::array<qsizetype, 5> kGroupStarts = {0, 48, 68, 73, 83};

int GroupOf(qsizetype k) {
  int group = 0;
  while (k >= kGroupStarts[group + 1]) {
    ++group;
  }
  return group;
}

// The group a hiragana belongs to by what it is: its canonical decomposition tells voiced and semi-voiced
// kana by their sound mark.
int KindOf(QChar hiragana) {
  const QString decomposed = QString(hiragana).normalized(QString::NormalizationForm_D);
  if (decomposed.endsWith(QChar(0x3099))) return 1;
  if (decomposed.endsWith(QChar(0x309A))) return 2;
  if (QStringView(u"ぁぃぅぇぉゃゅょゎっ").contains(hiragana)) return 3;
  return 0;
}

TEST(KanaTablesTest, BothTablesHoldTwoRuns) {
  EXPECT_EQ(PlainKanaTable.size(), 2 * kRun);
  EXPECT_EQ(TamuzelTable.size(), 2 * kRun);
}

TEST(KanaTablesTest, PlainTableIsTheHiraganaThenTheirKatakana) {
  // The hiragana run is the whole block ぁ (U+3041) to ん (U+3093), each once, grouped by kind.
  QSet<char16_t> seen;
  for (qsizetype k = 0; k < kRun; ++k) {
    SCOPED_TRACE(k);
    const QChar hiragana = PlainKanaTable[k];
    EXPECT_GE(hiragana.unicode(), 0x3041);
    EXPECT_LE(hiragana.unicode(), 0x3093);
    seen.insert(hiragana.unicode());
    EXPECT_EQ(KindOf(hiragana), GroupOf(k));
    EXPECT_EQ(PlainKanaTable[kRun + k].unicode(), hiragana.unicode() + 0x60);
  }
  EXPECT_EQ(seen.size(), kRun);
  // The plain syllables in chart order, which for them is the order of their codes.
  for (qsizetype k = 1; k < kGroupStarts[1]; ++k) {
    EXPECT_LT(PlainKanaTable[k - 1], PlainKanaTable[k]) << k;
  }
}

TEST(KanaTablesTest, TamuzelTableRearrangesTheKatakanaWithinEachGroup) {
  const QStringView katakanaRun = PlainKanaTable.sliced(kRun);
  QSet<qsizetype> used;
  for (qsizetype k = 0; k < kRun; ++k) {
    SCOPED_TRACE(k);
    const qsizetype j = katakanaRun.indexOf(TamuzelTable[k]);
    ASSERT_GE(j, 0) << "not a katakana of the run";
    used.insert(j);
    EXPECT_NE(j, k) << "keeps its own sound";
    EXPECT_EQ(GroupOf(j), GroupOf(k));
  }
  EXPECT_EQ(used.size(), kRun);
  EXPECT_EQ(TamuzelTable.sliced(kRun), PlainKanaTable.first(kRun));
}

TEST(KanaTablesTest, TamuzelTableFollowsItsDescribedRule) {
  // The examples the table's comment gives, one or two of each group.
  const std::u16string pairs = u"あツかヌなルやワをユがズぱプゃュゎッっヮ";
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const qsizetype k = PlainKanaTable.indexOf(QChar(pairs[i]));
    ASSERT_GE(k, 0);
    EXPECT_EQ(TamuzelTable[k], QChar(pairs[i + 1])) << QString(QChar(pairs[i])).toStdString();
  }
}

}  // namespace
}  // namespace kana
