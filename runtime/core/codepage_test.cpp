// Tests of the code page conversions: strictness, CP932's ASCII-looking trail bytes, round trips.
#include "runtime/core/codepage.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif
#include <stdlib.h>

#include <cerrno>
#include <clocale>
#include <iterator>
#include <random>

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
      {"\xe3\x81", CodePage::Utf8, std::nullopt},                     // cut short
      {"\xc0\xaf", CodePage::Utf8, std::nullopt},                     // overlong '/'
      {"\xed\xa0\x80", CodePage::Utf8, std::nullopt},                 // a surrogate
      {"\xf4\x90\x80\x80", CodePage::Utf8, std::nullopt},             // beyond U+10FFFF
      {"\x83\x5c\x95\x5c", CodePage::Cp932, QStringLiteral("ソ表")},  // trail bytes that read as '\'
      {"\x82\xa0 \xb1", CodePage::Cp932, QStringLiteral("あ ｱ")},
      {"\x87\x40", CodePage::Cp932, QStringLiteral("①")},
      {"\x82", CodePage::Cp932, std::nullopt},      // a lead byte alone
      {"\x85\x40", CodePage::Cp932, std::nullopt},  // an unassigned row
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
  EXPECT_EQ(DecodeForDisplay("\xe3\x81"
                             "a",
                             CodePage::Utf8),
            u"\uFFFD\uFFFDa");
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

// iconv's own answer for one byte sequence: its text, and whether that encodes back to it.
struct IconvAnswer {
  std::optional<QString> text;
  bool roundTrips = false;
  bool cutShort = false;  // iconv wants more bytes
};
#ifdef _WIN32
// On Windows the reference is the system's own conversion of the whole sequence at once, less
// the single bytes 80, A0 and FD to FF, which Windows maps to U+0080 and private-use characters
// and CP932 leaves unassigned.
IconvAnswer AskIconv(QByteArrayView bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1 && IsDBCSLeadByteEx(932, first)) return {std::nullopt, false, true};
  if (bytes.size() == 1 && (first == 0x80 || first == 0xA0 || first >= 0xFD)) return {};
  wchar_t units[8];
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), units, 8);
  if (n <= 0) return {};
  IconvAnswer answer{QString::fromWCharArray(units, n)};
  char again[16];
  BOOL usedDefault = FALSE;
  const int m = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, n, again, sizeof again, nullptr, &usedDefault);
  answer.roundTrips = m > 0 && !usedDefault && QByteArrayView(again, m) == bytes;
  return answer;
}
#else
IconvAnswer AskIconv(QByteArrayView bytes) {
  static const iconv_t decoder = iconv_open("UTF-16LE", "CP932");
  static const iconv_t encoder = iconv_open("CP932", "UTF-16LE");
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char16_t units[8];
  char* in = const_cast<char*>(bytes.data());
  char* out = reinterpret_cast<char*>(units);
  size_t inLeft = bytes.size(), outLeft = sizeof units;
  if (iconv(decoder, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return {std::nullopt, false, errno == EINVAL};
  }
  IconvAnswer answer{QString::fromUtf16(units, (sizeof units - outLeft) / 2)};
  iconv(encoder, nullptr, nullptr, nullptr, nullptr);
  char again[16];
  in = reinterpret_cast<char*>(units);
  inLeft = sizeof units - outLeft;
  out = again;
  outLeft = sizeof again;
  answer.roundTrips = iconv(encoder, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
                      QByteArrayView(again, sizeof again - outLeft) == bytes;
  return answer;
}
#endif

// The CP932 tables against iconv itself over every byte and every pair of bytes, also where a
// pair is cut short, or follows ASCII, whose check runs eight bytes at a time.
TEST(CodePageTest, Cp932TablesAgreeWithIconvOnEveryCode) {
  ScanCp932("");  // makes the tables, which decoding then uses also for a few bytes
  int leads = 0, characters = 0, oneWay = 0;
  for (int first = 0; first < 256; ++first) {
    const char one[] = {static_cast<char>(first)};
    const IconvAnswer single = AskIconv(QByteArrayView(one, 1));
    const bool lead = single.cutShort;
    ASSERT_EQ(IsCp932LeadByte(first), lead) << std::hex << first;
    leads += lead;
    ASSERT_EQ(DecodeStrict(QByteArrayView(one, 1), CodePage::Cp932), single.text) << std::hex << first;
    const Cp932Scan scan = ScanCp932(QByteArrayView(one, 1));
    const auto singleStop = lead                ? Cp932Scan::Stop::CutShort
                            : !single.text      ? Cp932Scan::Stop::Invalid
                            : single.roundTrips ? Cp932Scan::Stop::End
                                                : Cp932Scan::Stop::NoRoundTrip;
    ASSERT_EQ(scan.stop, singleStop) << std::hex << first;
    if (!lead) continue;
    for (int second = 0; second < 256; ++second) {
      const QByteArray pair = QByteArray(1, one[0]) + char(second);
      const IconvAnswer expected = AskIconv(pair);
      ASSERT_EQ(DecodeStrict(pair, CodePage::Cp932), expected.text) << pair.toHex().constData();
      if (expected.text) ++characters;
      if (expected.text && !expected.roundTrips) ++oneWay;
      const auto stop = !expected.text        ? Cp932Scan::Stop::Invalid
                        : expected.roundTrips ? Cp932Scan::Stop::End
                                              : Cp932Scan::Stop::NoRoundTrip;
      for (const QByteArray& prefix : {QByteArray(), QByteArray("abcdefgh\xb1")}) {
        const Cp932Scan within = ScanCp932(prefix + pair + "x");
        ASSERT_EQ(within.stop, stop) << pair.toHex().constData();
        ASSERT_EQ(within.length, prefix.size() + (stop == Cp932Scan::Stop::End ? 3 : 0)) << pair.toHex().constData();
      }
      ASSERT_EQ(RoundTrips(pair, CodePage::Cp932), expected.roundTrips) << pair.toHex().constData();
      if (expected.text) {
        ASSERT_EQ(DecodeForDisplay(pair, CodePage::Cp932), *expected.text);
      }
    }
  }
  // What the tables hold: glibc's CP932 with its NEC-selected and IBM rows.
  EXPECT_EQ(leads, 60);
  EXPECT_GT(characters, 9000);
  EXPECT_GT(oneWay, 300);
}

// The scan of long texts, which goes 64 bytes at a time, against iconv one character at a time:
// runs of bytes that may lead a pair, across the blocks' edges, with faults anywhere.
TEST(CodePageTest, Cp932ScanOfLongTextsAgreesWithIconv) {
  auto reference = [](QByteArrayView b) -> Cp932Scan {
    for (qsizetype i = 0; i < b.size();) {
      const qsizetype width = IsCp932LeadByte(b[i]) ? 2 : 1;
      if (i + width > b.size()) return {i, Cp932Scan::Stop::CutShort};
      const IconvAnswer a = AskIconv(b.sliced(i, width));
      if (!a.text) return {i, Cp932Scan::Stop::Invalid};
      if (!a.roundTrips) return {i, Cp932Scan::Stop::NoRoundTrip};
      i += width;
    }
    return {b.size(), Cp932Scan::Stop::End};
  };
  // clang-format off
  const QByteArray pieces[] = {"a",        "\r\n",     "\xb1",     "\x82\xa0", "\x83\x5c", "\x88\x9f", "\x8a\x8a",
                               "\xe0\xe0", "\x81\x81", "\x9f\xfc", "\xfa\x40", "\x81\x40", "\x82\xf1", "\x83\x96"};
  const QByteArray faults[] = {"\x80", "\xa0", "\xff",     "\x82\x0a", "\x85\x40", "\xed\x40", "\x87\x90",
                               "\x82", "\x82\xf2", "\x81\xad", "\x83\x97", "\x89\x7f", "\xe9\xfd", "\x88\x40"};
  // clang-format on
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    QByteArray text;
    const int length = random() % 400;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    if (round % 2) text.insert(random() % (text.size() + 1), faults[random() % std::size(faults)]);
    const Cp932Scan expected = reference(text), got = ScanCp932(text);
    ASSERT_EQ(got.stop, expected.stop) << text.toHex().constData();
    ASSERT_EQ(got.length, expected.length) << text.toHex().constData();
  }
}

#ifdef _WIN32
// Windows' ANSI code page is the system code page, also after the C library's locale changes;
// scripts/windows runs the tests in a Japanese Wine, whose ANSI code page is 932.
TEST(CodePageTest, TheAnsiCodePageIsTheUsersCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  TakeUserLocale();
  ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
  EXPECT_EQ(SystemCodePage(), CodePage::Cp932);
  EXPECT_EQ(DecodeStrict("\x82\xa0"), QStringLiteral("あ"));
}
#else
// The locale is taken at start, and its code page stays the user's when Qt then makes the
// character type UTF-8 (as Qt 6.8 does while the application object is made). A Shift_JIS locale
// this machine lacks is made for the test in a folder of its own (glibc's localedef and LOCPATH).
TEST(CodePageTest, TheUsersCodePageOutlivesQtsSwitchToUtf8) {
  struct Case {
    const char* locale;
    CodePage codePage;
  };
  const QByteArray savedAll = qgetenv("LC_ALL");
  auto takeUnder = [](const Case& c) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    TakeUserLocale();
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));  // what Qt does next
    EXPECT_EQ(SystemCodePage(), c.codePage);
  };
  takeUnder({"C", CodePage::Utf8});  // no locale set, as on a fresh machine
  QTemporaryDir made;
  const bool sjis = QProcess::execute("localedef", {"-c", "-i", "ja_JP", "-f", "WINDOWS-31J",
                                                    made.filePath("ja_JP.WINDOWS-31J")}) == 0 &&
                    QProcess::execute("localedef", {"-c", "-i", "C", "-f", "UTF-8", made.filePath("C.UTF-8")}) == 0;
  if (sjis) {
    setenv("LOCPATH", made.path().toLocal8Bit().constData(), 1);
    takeUnder({"ja_JP.WINDOWS-31J", CodePage::Cp932});
    unsetenv("LOCPATH");
  }
  if (savedAll.isNull())
    unsetenv("LC_ALL");
  else
    setenv("LC_ALL", savedAll.constData(), 1);
  TakeUserLocale();
  if (!sjis) GTEST_SKIP() << "localedef could not make a Shift_JIS locale (scripts/deps test installs locales)";
}
#endif

}  // namespace
}  // namespace rt
