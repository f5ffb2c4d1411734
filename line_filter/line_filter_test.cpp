// Tests of the line filter: the text form by cases, the byte form against the text form in both
// code pages, the refusal of bytes that are not text, and the case-folding facts the byte form uses.
#include "line_filter/line_filter.h"
#include "line_filter/stream_filter.h"

#include <QChar>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace strikel {
namespace {

using rt::CodePage;

const QString kCrLf = QStringLiteral("\r\n");
const QString kCr = QStringLiteral("\r");
const QString kLf = QStringLiteral("\n");
const QString kBr = QStringLiteral("<BR>");

QString Nul() { return QString(QChar(u'\0')); }

TEST(LineFilterTest, FilterTextCases) {
  struct Case {
    const char* name;
    QString text;
    FilterOptions options;
    QString expected;
  };
  // clang-format off
  const Case cases[] = {
      {"final break stays", "ab1\r\nxy\r\nab2\r\n", {"ab", kCrLf}, "xy\r\n"},
      {"case-blind removes", "ab1\r\nxy", {"AB", kCrLf, false}, "xy"},
      {"exact keeps", "ab1\r\nxy", {"AB", kCrLf, true}, "ab1\r\nxy"},
      {"a blank as typed", "a b\r\nab\r\n c", {" ", kCrLf}, "ab"},
      {"<BR> in any case splits, joins as <BR>", "a<br>b<BR>c", {"b", kBr}, "a<BR>c"},
      {"kept lines rejoined with <BR>", "a<br>c<bR>x", {"x", kBr}, "a<BR>c"},
      {"LF lines under CR LF are one line", "a\nb\nc\n", {"b", kCrLf}, ""},
      {"... kept whole without the text", "a\nb\nc\n", {"z", kCrLf}, "a\nb\nc\n"},
      {"every line removed", "ab\r\nab", {"ab", kCrLf}, ""},
      {"leading empty lines kept", "\r\n\r\nab\r\nc", {"ab", kCrLf}, "\r\n\r\nc"},
      {"empty lines between kept", "x\r\n\r\nab\r\n\r\ny", {"ab", kCrLf}, "x\r\n\r\n\r\ny"},
      {"last line removed takes its break", "c\r\nab", {"ab", kCrLf}, "c"},
      {"empty text", "", {"ab", kCrLf}, ""},
      {"NULs go, also unmatched", QString("a") + Nul() + "b\r\nc" + Nul(), {"z", kCrLf}, "ab\r\nc"},
      {"NUL removal joins the search text", QString("a") + Nul() + "b\r\nc", {"ab", kCrLf}, "c"},
      {"NUL removal makes a break", QString("a\r") + Nul() + "\nab", {"ab", kCrLf}, "a"},
      {"CR alone", "ab\rc\r\nd", {"ab", kCr}, "c\r\nd"},
      {"LF alone", "c\r\nab\nd", {"ab", kLf}, "c\r\nd"},
      {"a search across a break never matches", "a\r\nb", {"a\r\nb", kCrLf}, "a\r\nb"},
      {"a search with half a break can", "xa\rb\r\nc", {"a\r", kCrLf}, "c"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FilterText(c.text, c.options), c.expected) << c.name;
  }
}

TEST(LineFilterTest, CaseBlindIsSimpleCaseFolding) {
  struct Case {
    const char16_t* line;
    const char16_t* search;
    bool found;
  };
  // clang-format off
  const Case cases[] = {
      {u"Tokyo", u"KY", true},  {u"\u212A", u"k", true},  // the Kelvin sign folds to k
      {u"σ", u"ς", true},       {u"ΣΑΣ", u"σας", true},   {u"ＡＢ", u"ａｂ", true},
      {u"ＡＢ", u"AB", false},  // full width and half width stay apart
      {u"アイ", u"あい", false},  // and katakana and hiragana
      {u"𐐀", u"𐐨", true},      // Deseret, beyond the 16-bit range
      {u"straße", u"STRASSE", false},  // no full folding
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(LineContains(QString::fromUtf16(c.line), QString::fromUtf16(c.search), false), c.found)
        << QString::fromUtf16(c.line).toStdString() << " / " << QString::fromUtf16(c.search).toStdString();
  }
}

// The byte form finds breaks, NULs and "<BR>" in the bytes and anchors the search on characters
// without case forms; these facts of Unicode simple case folding make that sound.
TEST(LineFilterTest, FoldingFactsTheByteFormUses) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c == 0xD800) c = 0xE000;
    const char32_t f = QChar::toCaseFolded(c);
    const auto code = static_cast<unsigned>(c);
    ASSERT_EQ(QChar::toCaseFolded(f), f) << std::hex << code;  // folding twice changes nothing
    ASSERT_EQ(c > 0xFFFF, f > 0xFFFF) << std::hex << code;     // nor the number of 16-bit units
    if (f < 0x80 && c != f) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || c == 0x212A || c == 0x017F) << std::hex << code;  // K and ſ
    }
  }
}

std::optional<QByteArray> Encode(const QString& text, CodePage codePage) { return rt::EncodeStrict(text, codePage); }

// The bytes fed in pieces of `piece` bytes (all at once for 0), the results joined.
std::optional<QByteArray> Streamed(QByteArrayView bytes, const FilterOptions& options, CodePage codePage,
                                   qsizetype piece) {
  StreamFilter filter(options, codePage);
  QByteArray result;
  for (qsizetype at = 0; at < bytes.size();) {
    const qsizetype size = piece > 0 ? std::min(piece, bytes.size() - at) : bytes.size();
    std::memcpy(filter.Room(size), bytes.data() + at, size);
    at += size;
    const std::optional<QByteArrayView> part = filter.Take(size);
    if (!part) return std::nullopt;
    result += *part;
  }
  const std::optional<QByteArrayView> part = filter.Finish();
  if (!part) return std::nullopt;
  return result + part->toByteArray();
}

// Why the byte form refuses a text of `bytes` bytes, worked out on the text: frequent NULs, or
// no line break of the chosen kind but one of another, with the search text somewhere.
TextProblem Refusal(QString text, const FilterOptions& options, qsizetype bytes) {
  const qsizetype nuls = text.count(QChar(u'\0'));
  if (nuls > kStrayNuls && nuls * kBytesPerNul > bytes) return TextProblem::TooManyNuls;
  text.remove(QChar(u'\0'));
  const bool otherBreak = text.contains(u'\r') || text.contains(u'\n') || text.contains(kBr, Qt::CaseInsensitive);
  if (otherBreak && !text.contains(options.lineBreak, Qt::CaseInsensitive) &&
      LineContains(text, options.search, options.matchCase)) {
    return TextProblem::OtherLineBreak;
  }
  return TextProblem::None;
}

// The byte form must give exactly the encoded text form, in one piece or in small ones, or
// refuse the text and give nothing.
void ExpectSameAsText(const QString& text, const FilterOptions& options, CodePage codePage, qsizetype piece = 1) {
  const std::optional<QByteArray> bytes = Encode(text, codePage);
  ASSERT_TRUE(bytes);
  if (const TextProblem refusal = Refusal(text, options, bytes->size()); refusal != TextProblem::None) {
    QByteArray whole = *bytes;
    EXPECT_EQ(FilterBytes(whole, options, codePage), refusal) << text.toStdString();
    EXPECT_EQ(whole, *bytes);
    EXPECT_EQ(Streamed(*bytes, options, codePage, piece), std::nullopt);
    return;
  }
  const std::optional<QByteArray> expected = Encode(FilterText(text, options), codePage);
  ASSERT_TRUE(expected);
  QByteArray whole = *bytes;
  ASSERT_EQ(FilterBytes(whole, options, codePage), TextProblem::None);
  EXPECT_EQ(whole, *expected) << "text [" << text.toStdString() << "] search [" << options.search.toStdString()
                              << "] break [" << options.lineBreak.toStdString() << "] exact " << options.matchCase
                              << " CP932 " << (codePage == CodePage::Cp932);
  EXPECT_EQ(Streamed(*bytes, options, codePage, piece), *expected) << "in pieces of " << piece;
}

TEST(LineFilterTest, BytesFollowTheTextOnTrickyCases) {
  struct Case {
    QString text;
    QString search;
  };
  // ソ and 表 end in the byte of '\', ィ and コ in those of 'B' and 'R', Ａ in that of '`'.
  // clang-format off
  const Case cases[] = {
      {"ソ\r\n表\r\nx\\y\r\n", "\\"},  {"ィコ\r\n<ィコ>\r\nBR\r\n", "B"},  {"ィコ\r\nbr\r\n", "R"},
      {"Ａ\r\n`\r\nａ\r\n", "`"},      {"ソ表\r\nソ\r\n表", "ソ表"},       {"K\r\n\u212A\r\nk", "k"},
      {"σ\r\nς\r\nΣ", "σ"},            {"𐐀𐐨\r\nx", "𐐨"},                 {"ab\r\n\r\n", "b\r"},
      {"a<bR>b<BR>ab<br>", "b"},       {"a\rb\r\r\nab\r", "b\r"},          {"\r\n\r\n", "x"},
      {"\r\nab\r\n", "ab"},            {"<br>a<BR>", "<br>"},             {"x<BR", "<BR"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (CodePage codePage : {CodePage::Utf8, CodePage::Cp932}) {
      if (!Encode(c.text, codePage) || !Encode(c.search, codePage)) continue;
      for (const QString& lineBreak : {kCrLf, kCr, kLf, kBr}) {
        for (bool exact : {true, false}) ExpectSameAsText(c.text, {c.search, lineBreak, exact}, codePage);
      }
    }
  }
}

TEST(LineFilterTest, BytesFollowTheTextOnRandomTexts) {
  // clang-format off
  const QStringList pieces = {"a",   "A",    "k",  "K",    "\u212A", "σ",    "ς", "Σ",  "あ", "ア", "ｱ",
                              "ソ",  "表",   "ィ", "コ",   "Ａ",     "ａ",   "\r", "\n", "\r\n", "<BR>", "<br>",
                              "<Br>", "<",   ">",  "B",    "b",      "R",    "r",  "\\", " ",  Nul(), "𐐨"};
  // clang-format on
  std::mt19937 random(4);
  auto pick = [&](int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const CodePage codePage = round % 2 ? CodePage::Cp932 : CodePage::Utf8;
    const QString text = pick(random() % 30);
    const QString search = pick(1 + random() % 3);
    if (!Encode(text, codePage)) continue;
    const QString lineBreak = QStringList{kCrLf, kCr, kLf, kBr}[random() % 4];
    ExpectSameAsText(text, {search, lineBreak, random() % 2 == 0}, codePage, 1 + random() % 6);
    if (HasFailure()) break;
  }
}

TEST(LineFilterTest, BytesThatAreNotTextStayAsTheyAre) {
  struct Case {
    QByteArray bytes;
    CodePage codePage;
    TextProblem problem;
  };
  // clang-format off
  const Case cases[] = {
      {"ab\r\n\xff", CodePage::Utf8, TextProblem::InvalidBytes},
      {"ab\r\n\xe3\x81", CodePage::Utf8, TextProblem::InvalidBytes},  // cut short at the end
      {"ab\r\n\x82", CodePage::Cp932, TextProblem::InvalidBytes},
      {"ab\r\n\x82\r\n", CodePage::Cp932, TextProblem::InvalidBytes},
      {"ab\r\n\xed\x40", CodePage::Cp932, TextProblem::NoRoundTrip},  // an NEC-selected character
  };
  // clang-format on
  for (const Case& c : cases) {
    QByteArray bytes = c.bytes;
    EXPECT_EQ(FilterBytes(bytes, {"ab", kCrLf}, c.codePage), c.problem) << c.bytes.toHex().toStdString();
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(Streamed(c.bytes, {"ab", kCrLf}, c.codePage, 2), std::nullopt);
  }
  // UTF-8's byte order mark is ordinary text.
  QByteArray bom(
      "\xef\xbb\xbf"
      "ab\r\nc");
  EXPECT_EQ(FilterBytes(bom, {"c", kCrLf}, CodePage::Utf8), TextProblem::None);
  EXPECT_EQ(bom,
            "\xef\xbb\xbf"
            "ab");
}

// A large piece is checked in two halves at once, cut at the first line feed after its middle:
// here the one between a long first line and a shorter second. Whatever the fault and in which
// half, the filter says what a check of the whole would say, the first fault first, also where
// the first half ends in a character cut short by the line feed.
TEST(LineFilterTest, LargePiecesAreCheckedWholeInTwoHalves) {
  struct Case {
    const char* name;
    CodePage codePage;
    QByteArray firstEnd, secondStart, secondEnd;  // put at the end of the first line, etc.
    TextProblem problem;
  };
  // clang-format off
  const Case cases[] = {
      {"CP932, clean", CodePage::Cp932, "", "", "", TextProblem::None},
      {"CP932, a lead byte before the cut", CodePage::Cp932, "\x82", "", "", TextProblem::InvalidBytes},
      {"CP932, invalid after the cut", CodePage::Cp932, "", "\xa0", "", TextProblem::InvalidBytes},
      {"CP932, one-way after the cut", CodePage::Cp932, "", "", "\xed\x40", TextProblem::NoRoundTrip},
      {"CP932, one-way before, invalid after", CodePage::Cp932, "\xed\x40", "\xa0", "", TextProblem::NoRoundTrip},
      {"CP932, invalid before, one-way after", CodePage::Cp932, "\xa0", "\xed\x40", "", TextProblem::InvalidBytes},
      {"CP932, cut short at the end", CodePage::Cp932, "", "", "\x82", TextProblem::InvalidBytes},
      {"UTF-8, clean", CodePage::Utf8, "", "", "", TextProblem::None},
      {"UTF-8, cut short before the cut", CodePage::Utf8, "\xe3\x81", "", "", TextProblem::InvalidBytes},
      {"UTF-8, invalid after the cut", CodePage::Utf8, "", "", "\xff", TextProblem::InvalidBytes},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray kana = *Encode(QStringLiteral("あいうえお漢字"), c.codePage);
    const QByteArray first = kana.repeated(300000 / kana.size()) + c.firstEnd;
    const QByteArray second = c.secondStart + kana.repeated(200000 / kana.size()) + "ab" + c.secondEnd;
    const QByteArray bytes = first + "\n" + second;
    QByteArray filtered = bytes;
    EXPECT_EQ(FilterBytes(filtered, {"ab", "\n"}, c.codePage), c.problem);
    EXPECT_TRUE(filtered == (c.problem == TextProblem::None ? first : bytes));  // not shown: half a megabyte
  }
}

// UTF-16 and UTF-32 with their byte order marks, and bytes with frequent NULs, are not text; a
// few stray NULs are, and go.
TEST(LineFilterTest, UnicodeAndNulBytesAreNotText) {
  const QByteArray utf16("a\0b\0\r\0\n\0", 8);
  struct Case {
    QByteArray bytes;
    TextProblem problem;
    QString found;
  };
  const Case cases[] = {
      {"\xff\xfe" + utf16, TextProblem::UnicodeBom, "UTF-16LE"},
      {QByteArray("\xfe\xff\0a", 4), TextProblem::UnicodeBom, "UTF-16BE"},
      {QByteArray("\xff\xfe\0\0a\0\0\0", 8), TextProblem::UnicodeBom, "UTF-32LE"},
      {QByteArray("\0\0\xfe\xff\0\0\0a", 8), TextProblem::UnicodeBom, "UTF-32BE"},
      {utf16.repeated(100), TextProblem::TooManyNuls, ""},  // UTF-16 without a mark
      {QByteArray(1 << 20, '\0'), TextProblem::TooManyNuls, ""},
      {"ab\r\n" + QByteArray(9, '\0') + QByteArray(8999 - 13, 'x'), TextProblem::TooManyNuls, ""},  // 9 in 8,999
      {QByteArray(9, '\0') + "ab\r\n" + QByteArray(9000 - 13, 'x'), TextProblem::None, ""},         // 9 in 9,000
      {QByteArray(8, '\0') + "ab\r\nc", TextProblem::None, ""},
  };
  for (const Case& c : cases) {
    for (CodePage codePage : {CodePage::Utf8, CodePage::Cp932}) {
      for (qsizetype piece : {qsizetype{1}, qsizetype{3}, qsizetype{0}}) {
        if (piece > 0 && c.bytes.size() > 10000) piece *= 4096;
        StreamFilter filter({"ab", kCrLf}, codePage);
        bool stopped = false;
        for (qsizetype at = 0; at < c.bytes.size() && !stopped;) {
          const qsizetype size = piece > 0 ? std::min(piece, c.bytes.size() - at) : c.bytes.size();
          std::memcpy(filter.Room(size), c.bytes.data() + at, size);
          at += size;
          stopped = !filter.Take(size);
        }
        const bool done = !stopped && filter.Finish();
        EXPECT_EQ(filter.Problem(), c.problem) << c.bytes.left(16).toHex().toStdString() << " in pieces of " << piece;
        EXPECT_EQ(done, c.problem == TextProblem::None);
        EXPECT_EQ(filter.Found(), c.found);
      }
    }
  }
  QByteArray stray = QByteArray("a\0b\r\nc\r\n\0", 10);
  ASSERT_EQ(FilterBytes(stray, {"c", kCrLf}, CodePage::Utf8), TextProblem::None);
  EXPECT_EQ(stray, "ab\r\n");
}

// A text with no line break of the chosen kind but one of another is a single line: where it
// holds the search text it would go whole, and is refused with the kind it has; elsewhere it
// comes back as it was. A text without any line break is a single line as ever.
TEST(LineFilterTest, AnotherKindOfLineBreakIsNamedWhereTheTextWouldGo) {
  struct Case {
    QByteArray bytes;
    QString lineBreak;
    QString found;  // empty: filtered
    QByteArray result;
  };
  // clang-format off
  const Case cases[] = {
      {"ab1\nxy\n", kCrLf, "LF"},     {"ab1\rxy", kCrLf, "CR"},   {"x<br>ab", kCrLf, "<BR>"},
      {"ab\r\nxy", kBr, "CRLF"},      {"ab\rxy\r", kLf, "CR"},   {"xy\nab\n", kCr, "LF"},
      {"ab1\r\nxy\r\n", kLf, "", "xy\r\n"},                  // CR LF holds LF: lines end in CR
      {"xy\r\nab\r\n", kCr, "", "xy\r\n"},                      // lines xy, LF ab and LF
      {"ab and xy", kCrLf, "", ""},                                // no break at all: one line
      {"xy", kCrLf, "", "xy"},
      {"ab\r" + QByteArray(1, '\0') + "\nxy", kCrLf, "", "xy"},  // the NUL goes first
      // Without the search text nothing would go: one line, kept as it was.
      {"xy1\nxy\n", kCrLf, "", "xy1\nxy\n"},  {"x<br>y", kCrLf, "", "x<br>y"},
      {"x\r\ny\r\n", kBr, "", "x\r\ny\r\n"},  {"x\ry" + QByteArray(1, '\0'), kLf, "", "x\ry"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (CodePage codePage : {CodePage::Utf8, CodePage::Cp932}) {
      StreamFilter filter({"ab", c.lineBreak}, codePage);
      std::memcpy(filter.Room(c.bytes.size()), c.bytes.data(), c.bytes.size());
      std::optional<QByteArrayView> part = filter.Take(c.bytes.size());
      ASSERT_TRUE(part);
      QByteArray result = part->toByteArray();
      part = filter.Finish();
      EXPECT_EQ(filter.Found(), c.found) << c.bytes.toStdString();
      if (c.found.isEmpty()) {
        ASSERT_TRUE(part) << c.bytes.toStdString();
        EXPECT_EQ(result + part->toByteArray(), c.result);
      } else {
        EXPECT_FALSE(part);
        EXPECT_EQ(filter.Problem(), TextProblem::OtherLineBreak);
      }
    }
  }
  // A long file is refused as well, after the whole of it has come, and comes back whole
  // without the search text.
  QByteArray lf;
  while (lf.size() < (3 << 19)) lf += "line\n";
  QByteArray bytes = lf + "ab";
  EXPECT_EQ(FilterBytes(bytes, {"ab", kCrLf}, CodePage::Utf8), TextProblem::OtherLineBreak);
  EXPECT_EQ(bytes, lf + "ab");
  EXPECT_EQ(Streamed(lf + "xy", {"ab", kCrLf}, CodePage::Utf8, 4096), lf + "xy");
}

// CP932 is checked in pieces: a cut must never split a character, nor hide a fault after it.
TEST(LineFilterTest, LargeCp932TextIsCheckedWhole) {
  const QByteArray so("\x83\x5c");  // ソ, whose second byte reads as '\'
  QByteArray longLine;
  while (longLine.size() < (9 << 19)) longLine += so;  // no byte below 0x40 for over 4 MiB
  QByteArray lines = longLine + "\r\n";
  while (lines.size() < (9 << 20)) lines += so + so + "\r\n" + so + "ab\r\n";
  for (const QByteArray& good : {longLine, lines}) {
    QByteArray bytes = good;
    ASSERT_EQ(FilterBytes(bytes, {"zz", kCrLf}, CodePage::Cp932), TextProblem::None);
    EXPECT_EQ(bytes, good);
  }
  for (const auto& [tail, problem] : {std::pair{QByteArray("\x82"), TextProblem::InvalidBytes},
                                      std::pair{QByteArray("\xed\x40"), TextProblem::NoRoundTrip}}) {
    QByteArray bad = lines + tail;
    EXPECT_EQ(FilterBytes(bad, {"zz", kCrLf}, CodePage::Cp932), problem);
    EXPECT_EQ(bad.size(), lines.size() + tail.size());
  }
}

TEST(LineFilterTest, OtherLineBreaksGoThroughTheText) {
  QByteArray bytes("a--b--ab");
  EXPECT_EQ(FilterBytes(bytes, {"b", "--"}, CodePage::Utf8), TextProblem::None);
  EXPECT_EQ(bytes, "a");
}

}  // namespace
}  // namespace strikel
