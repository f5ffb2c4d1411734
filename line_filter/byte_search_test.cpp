// Tests of the byte search against a plain loop, at the edges of its 32-byte blocks, and of case-blind anchors.
#include "line_filter/byte_search.h"
#include "line_filter/line_filter.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace strikel {
namespace {

using rt::CodePage;

// The oracle: the first place in [from, end) where all of `needle` follows, or end.
const char* PlainFind(QByteArrayView needle, const char* from, const char* end) {
  for (const char* p = from; end - p >= needle.size(); ++p) {
    if (std::memcmp(p, needle.data(), needle.size()) == 0) return p;
  }
  return end;
}

// A text of exactly `length` bytes on the heap, so that the sanitizer sees any read past its end.
struct Text {
  explicit Text(qsizetype length, char fill) : bytes(new char[length > 0 ? length : 1]), size(length) {
    std::memset(bytes.get(), fill, length);
  }
  const char* Begin() const { return bytes.get(); }
  const char* End() const { return bytes.get() + size; }
  std::unique_ptr<char[]> bytes;
  qsizetype size;
};

// The search compares 32 starting places at a time while a whole needle past the last of them
// fits, and the rest with memmem: every length of text around one and two blocks, every needle
// place in it, a needle at the very start and end, matches that straddle a block's end, and
// near misses that agree in the first and last byte only.
TEST(FindBytesTest, AgreesWithAPlainLoopAtTheBlockEdges) {
  const QByteArray needles[] = {"x",
                                "xy",
                                "xzy",
                                "x\x80y",
                                "xzzy",
                                "xzzzzy",
                                QByteArray(31, 'z').prepend('x'),
                                QByteArray(32, 'z').prepend('x'),
                                QByteArray(33, 'z').prepend('x') + 'y'};
  for (const QByteArray& needle : needles) {
    // Near misses: the needle's first and last byte with something else just after the first
    // or just before the last.
    QByteArray missAfterFirst = needle, missBeforeLast = needle;
    if (needle.size() > 2) {
      missAfterFirst[1] = 'q';
      missBeforeLast[needle.size() - 2] = 'q';
    }
    for (qsizetype length = 0; length <= 2 * 32 + needle.size() + 2; ++length) {
      for (qsizetype start : {qsizetype{0}, qsizetype{1}, qsizetype{7}}) {  // where the search begins
        if (start > length) continue;
        // No match at all, then a match at every place, with near misses before it where they fit.
        for (qsizetype at = -1; at + needle.size() <= length; ++at) {
          Text text(length, 'a');
          if (at >= 0) {
            if (needle.size() > 2 && at >= 2 * needle.size()) {
              std::memcpy(text.bytes.get() + at - 2 * needle.size(), missAfterFirst.constData(), needle.size());
            }
            if (needle.size() > 2 && at >= needle.size()) {
              std::memcpy(text.bytes.get() + at - needle.size(), missBeforeLast.constData(), needle.size());
            }
            std::memcpy(text.bytes.get() + at, needle.constData(), needle.size());
          }
          const char* from = text.Begin() + start;
          const char* expected = PlainFind(needle, from, text.End());
          ASSERT_EQ(FindBytes(needle, from, text.End()) - text.Begin(), expected - text.Begin())
              << "needle of " << needle.size() << " bytes at " << at << " in " << length << " bytes from " << start;
        }
      }
    }
  }
}

// Texts full of the needle's first and last bytes, where nearly every place is a candidate.
TEST(FindBytesTest, AgreesWithAPlainLoopOnRandomTexts) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\xe3', '\x81'};
  for (int round = 0; round < 20000; ++round) {
    QByteArray needle;
    for (int i = 1 + random() % 5; i > 0; --i) needle += alphabet[random() % 4];
    Text text(random() % 100, 'a');
    for (qsizetype i = 0; i < text.size; ++i) text.bytes[i] = alphabet[random() % std::size(alphabet)];
    const char* from = text.Begin() + (text.size > 0 ? random() % (text.size + 1) : 0);
    ASSERT_EQ(FindBytes(needle, from, text.End()) - text.Begin(), PlainFind(needle, from, text.End()) - text.Begin())
        << "needle " << needle.toHex().toStdString() << " in "
        << QByteArray(text.Begin(), text.size).toHex().toStdString();
  }
}

// Walks the candidates through a text as the filter does, `from` never falling, and checks
// each against the earliest place where any anchor occurs.
void ExpectCandidatesAsPlainSearch(Candidates candidates, const std::vector<QByteArray>& anchors, QByteArrayView text) {
  const char* const end = text.data() + text.size();
  for (const char* from = text.data(); from <= end; ++from) {
    const char* expected = end;
    for (const QByteArray& anchor : anchors) expected = std::min(expected, PlainFind(anchor, from, end));
    const char* found = candidates.Next(from, end);
    ASSERT_EQ(found ? found - text.data() : -1, expected == end ? -1 : expected - text.data())
        << "from " << from - text.data() << " in " << text.toByteArray().toHex().toStdString();
  }
}

TEST(CandidatesTest, NextIsTheEarliestOccurrenceOfAnyAnchor) {
  const std::vector<QByteArray> anchors = {"ab", "AB", "\xe2\x84\xaa"};
  const QByteArray texts[] = {
      "", "ab", "xABab", "ABAB\xe2\x84\xaa", "aAbB", QByteArray(40, 'x') + "AB" + QByteArray(30, 'y') + "ab"};
  for (const QByteArray& text : texts) {
    ExpectCandidatesAsPlainSearch(Candidates::Of(anchors), anchors, text);
    // Once searched to the end, Reset() forgets it for a new stretch of text.
    Candidates used = Candidates::Of(anchors);
    used.Next(text.constData() + text.size(), text.constData() + text.size());
    used.Reset();
    ExpectCandidatesAsPlainSearch(std::move(used), anchors, text);
  }
  EXPECT_TRUE(Candidates::Nowhere().Never());
  const char text[] = "ab";
  EXPECT_EQ(Candidates::EveryLine().Next(text, text + 2), text);
  EXPECT_EQ(Candidates::EveryLine().Next(text + 2, text + 2), nullptr);
}

QByteArray Utf8(const char16_t* text) { return QString::fromUtf16(text).toUtf8(); }

TEST(CaseBlindCandidatesTest, AnchorsAreTheLongestPieceWithoutOtherForms) {
  struct Case {
    const char16_t* search;
    CodePage codePage;
    std::vector<QByteArray> anchors;  // none: see `kind`
    enum { Anchors, EveryLine, Nowhere } kind = Anchors;
  };
  // clang-format off
  const Case cases[] = {
      {u"Tokyo駅", CodePage::Utf8, {Utf8(u"駅")}},
      {u"東京タワー", CodePage::Utf8, {Utf8(u"東京タワー")}},        // no case forms at all: one string
      {u"ab東x京", CodePage::Utf8, {Utf8(u"東")}},                   // the first of two equal runs
      {u"k", CodePage::Utf8, {"k", "K", Utf8(u"\u212A")}},           // the Kelvin sign folds to k
      {u"ks", CodePage::Utf8, {"k", "K", Utf8(u"\u212A")}},          // s has ſ: the first of equals
      {u"ab", CodePage::Utf8, {"a", "A"}},
      {u"σ", CodePage::Utf8, {Utf8(u"σ"), Utf8(u"Σ"), Utf8(u"ς")}},
      {u"aσ", CodePage::Utf8, {Utf8(u"σ"), Utf8(u"Σ"), Utf8(u"ς")}},  // two bytes beat one
      {u"ａ", CodePage::Utf8, {Utf8(u"ａ"), Utf8(u"Ａ")}},            // full width has its own case
      {u"Ａ1", CodePage::Cp932, {"\x82\x81", "\x82\x60"}},                 // forms of two bytes beat a run of one
      {u"k", CodePage::Cp932, {"k", "K"}},                               // CP932 has no Kelvin sign
      {u"ソx", CodePage::Cp932, {"\x83\x5c"}},
      {u"a\xD800", CodePage::Utf8, {}, Case::EveryLine},                 // a lone surrogate half
      {u"x😀", CodePage::Cp932, {}, Case::Nowhere},                      // no CP932 text holds 😀
      {u"é", CodePage::Cp932, {}, Case::Nowhere},                        // nor é or É
  };
  // clang-format on
  for (const Case& c : cases) {
    const QString search = QString::fromUtf16(c.search);
    const Candidates candidates = CaseBlindCandidates(search, c.codePage);
    EXPECT_EQ(candidates.IsEveryLine(), c.kind == Case::EveryLine) << search.toStdString();
    EXPECT_EQ(candidates.Never(), c.kind == Case::Nowhere) << search.toStdString();
    EXPECT_EQ(candidates.Anchors(), c.anchors) << search.toStdString();
  }
}

// Every line that holds the search text case-blind holds one of its anchors: random lines of
// pieces with case forms, against the text search.
TEST(CaseBlindCandidatesTest, EveryLineThatHoldsTheSearchHoldsAnAnchor) {
  const QStringList pieces = {"a", "A",  "k",  "K",  "\u212A", "s",  "S", "\u017F", "σ", "ς",
                              "Σ", "ａ", "Ａ", "あ", "ア",     "駅", "1", "𐐨",      "𐐀", " "};
  std::mt19937 random(11);
  auto pick = [&](int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    return text;
  };
  int held = 0;
  for (int round = 0; round < 20000; ++round) {
    const CodePage codePage = round % 2 ? CodePage::Cp932 : CodePage::Utf8;
    const QString search = pick(1 + random() % 3);
    const QString line = pick(random() % 12) + (random() % 2 ? search.toUpper() : QString()) + pick(random() % 4);
    const std::optional<QByteArray> bytes = EncodedText(line, codePage);
    if (!bytes || !LineContains(line, search, false)) continue;
    ++held;
    Candidates candidates = CaseBlindCandidates(search, codePage);
    ASSERT_FALSE(candidates.Never()) << search.toStdString();
    if (candidates.IsEveryLine()) continue;
    EXPECT_NE(candidates.Next(bytes->constData(), bytes->constData() + bytes->size()), nullptr)
        << "line [" << line.toStdString() << "] search [" << search.toStdString() << "] CP932 "
        << (codePage == CodePage::Cp932);
    if (HasFailure()) break;
  }
  EXPECT_GT(held, 1000);  // the table is not empty
}

}  // namespace
}  // namespace strikel
