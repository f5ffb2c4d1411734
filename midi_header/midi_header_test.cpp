// Tests of the header text: a table of first bytes with the texts they show.
#include "midi_header/midi_header.h"

#include <gtest/gtest.h>

namespace kestrode {
namespace {

using rt::CodePage;

// Takes ints so that a row can list bytes above 0x7F in braces without a narrowing error, and zero
// bytes without ending a string literal early.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  // The cast keeps the low eight bits: 0xFF is stored as the byte FF even where char is signed,
  // and DecodeHeaderChunk reads it back as 255.
  for (int v : values) bytes += char(v);
  return bytes;
}

// The numbers come as finished text, so a row states exactly what the user reads, sign included.
QString Text(const char16_t* type, const char* length, const char* format, const char* tracks, const char* unit) {
  // All five values go in with one arg call; chained calls would replace the "%2" inside a chunk
  // type such as "%2%1".
  return QStringLiteral("チャンクタイプ：%1\nデータ長：%2バイト\nフォーマット：%3\nトラック数：%4\n時間単位：%5")
      .arg(QString::fromUtf16(type), length, format, tracks, unit);
}

// Each row traces to its bytes: E7 28 gives 231 * 256 + 40 = 59176, since the division is shown
// unsplit.
TEST(MidiHeaderTest, FirstBytesShowAsTheFiveFields) {
  struct Case {
    const char* name;
    QByteArray bytes;
    // Changes only the chunk type's text: 82 A0 82 A2 reads as あい in Cp932 but as four U+FFFD in
    // Utf8.
    CodePage codePage;
    QString text;
  };
  // clang-format off
  const Case cases[] = {
      {"standard header", Bytes({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0}), CodePage::Utf8,
       Text(u"MThd", "6", "1", "2", "480")},
      {"length with the top bit set", Bytes({0x4D, 0x54, 0x68, 0x64, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0x60}), CodePage::Utf8,
       Text(u"MThd\uFFFD\uFFFD\uFFFD\uFFFD", "-1", "0", "1", "96")},  // the type runs on to the first zero
      {"chunk type running on into the length", Bytes({0x4D, 0x54, 0x68, 0x64, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       CodePage::Utf8, Text(u"MThd\u007F\uFFFD\uFFFD\uFFFD", "2147483647", "0", "65535", "65535")},
      {"SMPTE time unit", Bytes({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x28}), CodePage::Utf8,
       Text(u"MThd", "6", "0", "1", "59176")},
      {"no zero byte: all 14 bytes are the chunk type", QByteArray("ABCDEFGHIJKLMN"), CodePage::Utf8,
       Text(u"ABCDEFGHIJKLMN", "1162233672", "18762", "19276", "19790")},
      {"chunk type ends at the first zero", Bytes({0x52, 0x49, 0, 0x46, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}), CodePage::Utf8,
       Text(u"RI", "256", "0", "0", "0")},
      {"zero first byte: empty chunk type", QByteArray(14, '\0'), CodePage::Utf8, Text(u"", "0", "0", "0", "0")},
      {"Shift_JIS chunk type", Bytes({0x82, 0xA0, 0x82, 0xA2, 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x60}), CodePage::Cp932,
       Text(u"あい", "6", "1", "2", "96")},
      {"the same bytes in UTF-8", Bytes({0x82, 0xA0, 0x82, 0xA2, 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x60}), CodePage::Utf8,
       Text(u"\uFFFD\uFFFD\uFFFD\uFFFD", "6", "1", "2", "96")},
      {"UTF-8 chunk type", Bytes({0xE3, 0x81, 0x82, 0x41, 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x60}), CodePage::Utf8,
       Text(u"あA", "6", "1", "2", "96")},
      {"placeholders in the file stay as they are", Bytes({'%', '2', '%', '1', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x60}), CodePage::Utf8,
       Text(u"%2%1", "6", "1", "2", "96")},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A shorter row would gain the extra last line about missing bytes; the assertion ends the
    // test there.
    ASSERT_EQ(c.bytes.size(), kHeaderBytes);
    EXPECT_EQ(HeaderMessage(c.bytes, c.codePage), c.text);
  }
}

TEST(MidiHeaderTest, AShortFileCountsTheMissingBytesAsZeroAndSaysSo) {
  EXPECT_EQ(HeaderMessage(QByteArray("MTh"), CodePage::Utf8),
            Text(u"MTh", "0", "0", "0", "0") +
                QStringLiteral("\n（ファイルが 3 バイトしかないため、足りない部分は 0 として表示しています）"));
  // Only the last byte is missing, so the division is 01 00, which is 256.
  EXPECT_EQ(HeaderMessage(Bytes({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 2, 0x01}), CodePage::Utf8),
            Text(u"MThd", "6", "1", "2", "256") +
                QStringLiteral("\n（ファイルが 13 バイトしかないため、足りない部分は 0 として表示しています）"));
  // Even with no bytes at all the five fields are shown, with an empty chunk type.
  EXPECT_EQ(HeaderMessage({}, CodePage::Utf8),
            Text(u"", "0", "0", "0", "0") +
                QStringLiteral("\n（ファイルが 0 バイトしかないため、足りない部分は 0 として表示しています）"));
}

}  // namespace
}  // namespace kestrode
