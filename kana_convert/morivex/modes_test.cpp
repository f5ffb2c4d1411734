// Tests of Morivex's mode tables (what each mode does to a text, both ways) and of the About text.
#include "kana_convert/morivex/modes.h"

#include "kana_convert/kana_tables.h"
#include "kana_convert/translate.h"

#include <gtest/gtest.h>

namespace morivex {
namespace {

using kana::PlainKanaTable;
using kana::TranslateByTable;

// Checks the mode tables by running texts through them in both directions, and checks the About
// text. Forward takes a mode's slot 0 as source and slot 1 as target, and Reverse exchanges the
// two. The table tests use sample texts and the complete plain table, so a kana lost or doubled in
// a table shows up as a text that does not come back.
QString Forward(const TransMode& mode, const QString& text) { return TranslateByTable(text, mode.slot0, mode.slot1); }
QString Reverse(const TransMode& mode, const QString& text) { return TranslateByTable(text, mode.slot1, mode.slot0); }

TEST(MorivexModesTest, FlippedTableIsThePlainTableWithItsRunsSwapped) {
  // 83 is half of 166, one run of each script. The size is asserted first because first and sliced
  // may not reach past the end of the view.
  ASSERT_EQ(FlippedKanaTable.size(), 166);
  EXPECT_EQ(FlippedKanaTable.first(83), PlainKanaTable.sliced(83));
  EXPECT_EQ(FlippedKanaTable.sliced(83), PlainKanaTable.first(83));
}

TEST(MorivexModesTest, EachModeTranslatesAsExpectedInBothDirections) {
  struct Case {
    int mode;
    const char16_t* text;
    const char16_t* forward;
  };
  // clang-format off
  const Case cases[] = {
      {0, u"ひらがなとカタカナ、漢字。", u"ヒラガナトかたかな、漢字。"},
      {0, u"ぁゎっゐゑをんぱ ヮッヰヱヲンパ", u"ァヮッヰヱヲンパ ゎっゐゑをんぱ"},
      {0, u"ゔヴヵヶー々ｶﾅ ABC 123\r\n", u"ゔヴヵヶー々ｶﾅ ABC 123\r\n"},  // outside the tables
      {0, u"", u""},
      {1, u"かな", u"ヌル"},
      {1, u"カナ漢", u"かな漢"},
      {1, u"ゔヴヵヶー\r\n", u"ゔヴヵヶー\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const TransMode& mode = TransModes[c.mode];
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(Forward(mode, text), QString::fromUtf16(c.forward));
    EXPECT_EQ(Reverse(mode, Forward(mode, text)), text);
    // The other order starts from the target table, so neither direction may lose a character: in
    // mode 0 あ becomes ア and then あ again either way.
    EXPECT_EQ(Forward(mode, Reverse(mode, text)), text);
    if (c.mode == 0) {
      EXPECT_EQ(Reverse(mode, text), Forward(mode, text));  // the flip is its own inverse
    }
  }
  // Every kana of the plain table, both ways, in either mode.
  const QString allKana = PlainKanaTable.toString();
  for (const TransMode& mode : TransModes) {
    // If two kana shared one target, at least one of them could not come back, so this shows that
    // the pair is one-to-one over the whole table.
    EXPECT_EQ(Reverse(mode, Forward(mode, allKana)), allKana);
    EXPECT_EQ(Forward(mode, Reverse(mode, allKana)), allKana);
  }
}

TEST(MorivexModesTest, ModesKeepThePlainTableInSlotZeroAndNameTheirPanes) {
  EXPECT_EQ(TransModes[0].slot0, PlainKanaTable);
  EXPECT_EQ(TransModes[0].slot1, FlippedKanaTable);
  EXPECT_EQ(TransModes[0].leftLabel, u"ぺたポコ");
  EXPECT_EQ(TransModes[0].rightLabel, u"ペタぽこ");
  EXPECT_EQ(TransModes[1].slot0, PlainKanaTable);
  EXPECT_EQ(TransModes[1].slot1, kana::TamuzelTable);
  EXPECT_EQ(TransModes[1].leftLabel, u"日本語");
  EXPECT_EQ(TransModes[1].rightLabel, u"タムゼル語");
}

TEST(MorivexModesTest, AboutTextPutsEachAddressUnderItsNameAndNoBreakAfterTheLast) {
  EXPECT_EQ(AboutText({"作者", "https://example.org/a/", "言語の作者", "https://example.org/b/"}),
            QStringLiteral(
                "プログラム：作者\r\nhttps://example.org/a/\r\n\r\nタムゼル語：言語の作者\r\nhttps://example.org/b/"));
  // An empty address shows no line: no blank line stands for an address that is not there.
  EXPECT_EQ(AboutText({"作者", "", "作者", ""}), QStringLiteral("プログラム：作者\r\n\r\nタムゼル語：作者"));
  EXPECT_EQ(AboutText({"作者", "", "言語の作者", "https://example.org/b/"}),
            QStringLiteral("プログラム：作者\r\n\r\nタムゼル語：言語の作者\r\nhttps://example.org/b/"));
}

}  // namespace
}  // namespace morivex
