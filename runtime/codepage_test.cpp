// Tests of the code page conversions: strictness, CP932's ASCII-looking trail bytes, round trips.
#include "codepage.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

TEST(CodePageTest, CharsetNames) {
  struct Case {
    const char* charset;
    CodePage expected;
  };
  for (const Case& c : {Case{"UTF-8", CodePage::Utf8}, Case{"ANSI_X3.4-1968", CodePage::Utf8}, Case{"", CodePage::Utf8},
                        Case{"SHIFT_JIS", CodePage::Cp932}, Case{"sjis", CodePage::Cp932},
                        Case{"WINDOWS-31J", CodePage::Cp932}, Case{"CP932", CodePage::Cp932}}) {
    EXPECT_EQ(CodePageFromCharset(c.charset), c.expected) << c.charset;
  }
}

TEST(CodePageTest, StrictDecodeAndEncode) {
  struct Case {
    QByteArray bytes;
    CodePage codePage;
    std::optional<QString> text;
  };
  const Case cases[] = {
      {QByteArray("abc\0d", 5), CodePage::Utf8, QString::fromUtf8("abc\0d", 5)},
      {"\xe3\x81\x82", CodePage::Utf8, QStringLiteral("あ")},
      {"\xf0\x9f\x98\x80", CodePage::Utf8, QStringLiteral("😀")},
      {"\xe3\x81", CodePage::Utf8, std::nullopt},              // cut short
      {"\xc0\xaf", CodePage::Utf8, std::nullopt},              // overlong '/'
      {"\xed\xa0\x80", CodePage::Utf8, std::nullopt},          // a surrogate
      {"\xf4\x90\x80\x80", CodePage::Utf8, std::nullopt},      // beyond U+10FFFF
      {"\x83\x5c\x95\x5c", CodePage::Cp932, QStringLiteral("ソ表")},       // trail bytes that read as '\'
      {"\x82\xa0 \xb1", CodePage::Cp932, QStringLiteral("あ ｱ")},
      {"\x87\x40", CodePage::Cp932, QStringLiteral("①")},
      {"\x82", CodePage::Cp932, std::nullopt},                 // a lead byte alone
      {"\x85\x40", CodePage::Cp932, std::nullopt},             // an unassigned row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeStrict(c.bytes, c.codePage), c.text) << c.bytes.toHex().constData();
    if (c.text) {
      EXPECT_EQ(EncodeStrict(*c.text, c.codePage), c.bytes) << c.bytes.toHex().constData();
    }
  }
}

TEST(CodePageTest, EncodingRefusesWhatTheCodePageLacks) {
  EXPECT_EQ(EncodeStrict(u"😀", CodePage::Cp932), std::nullopt);
  EXPECT_EQ(EncodeStrict(u"한", CodePage::Cp932), std::nullopt);
  const QChar lone[] = {QChar(0xD800), QChar(u'a')};
  EXPECT_EQ(EncodeStrict(QStringView(lone, 2), CodePage::Utf8), std::nullopt);
  EXPECT_EQ(EncodeStrict(QStringView(lone, 2), CodePage::Cp932), std::nullopt);
}

TEST(CodePageTest, DisplayReplacesEachBadByte) {
  EXPECT_EQ(DecodeForDisplay("MT\xffhd", CodePage::Utf8), u"MT\uFFFDhd");
  EXPECT_EQ(DecodeForDisplay("\xe3\x81" "a", CodePage::Utf8), u"\uFFFD\uFFFDa");
  EXPECT_EQ(DecodeForDisplay("\x82\xa0\x85\x40", CodePage::Cp932), u"あ\uFFFD@");
}

TEST(CodePageTest, RoundTrips) {
  EXPECT_TRUE(RoundTrips("\x83\x5c\x82\xa0\r\n", CodePage::Cp932));
  // The NEC row 13 sign and the NEC-selected IBM kanji decode to characters that encode to other
  // bytes: a rewrite would change them.
  EXPECT_FALSE(RoundTrips("\x87\x90", CodePage::Cp932));  // ≒, comes back as 81 E0
  EXPECT_FALSE(RoundTrips("\xed\x40", CodePage::Cp932));  // 纊, comes back as FA 5C
  EXPECT_FALSE(RoundTrips("\x82", CodePage::Cp932));
  EXPECT_TRUE(RoundTrips("\xe7\xba\x8a", CodePage::Utf8));
  EXPECT_FALSE(RoundTrips("\xff", CodePage::Utf8));
}

}  // namespace
}  // namespace rt
