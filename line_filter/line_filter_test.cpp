// Tests of the line filter: the text form by cases, the byte form against the text form in both
// code pages, the refusal of bytes that are not text, and the case-folding facts the byte form uses.
#include "line_filter.h"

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

// The byte form must give exactly the encoded text form, in one piece or in small ones.
void ExpectSameAsText(const QString& text, const FilterOptions& options, CodePage codePage, qsizetype piece = 1) {
  const std::optional<QByteArray> bytes = Encode(text, codePage);
  ASSERT_TRUE(bytes);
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
      {"\xff\xfe\x61\x00\x62\x00", CodePage::Utf8, TextProblem::InvalidBytes},  // UTF-16
  };
  // clang-format on
  for (const Case& c : cases) {
    QByteArray bytes = c.bytes;
    EXPECT_EQ(FilterBytes(bytes, {"ab", kCrLf}, c.codePage), c.problem) << c.bytes.toHex().toStdString();
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(Streamed(c.bytes, {"ab", kCrLf}, c.codePage, 2), std::nullopt);
  }
  // A byte-order mark is ordinary text.
  QByteArray bom(
      "\xef\xbb\xbf"
      "ab\r\nc");
  EXPECT_EQ(FilterBytes(bom, {"c", kCrLf}, CodePage::Utf8), TextProblem::None);
  EXPECT_EQ(bom,
            "\xef\xbb\xbf"
            "ab");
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
