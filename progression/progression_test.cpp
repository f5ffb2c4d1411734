// Tests of the progression's reading, its 32-bit limits and its terms.
#include "progression/progression.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace progression {
namespace {

// Checks the arithmetic without a window. Box texts go through ReadProgression, and the whole
// result is compared, so the kind of outcome, the box and the numbers all have to match. A fixed
// table covers the limits, and random progressions are then held against terms worked out
// separately in 64 bits. TermText and RefusalMessage are given their values directly, so their
// tests do not depend on the reading.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Unwraps the result in two steps, as a Refusal is itself a variant inside Reading. A refused term
// reads, for example, TermOutOfRange{2, 2147483648}.
std::string Describe(const Reading& r) {
  if (const auto* p = std::get_if<Progression>(&r)) {
    return "Progression{" + std::to_string(p->first) + ", " + std::to_string(p->distance) + ", " +
           std::to_string(p->count) + "}";
  }
  const Refusal& refusal = std::get<Refusal>(r);
  if (const auto* box = std::get_if<BoxOutOfRange>(&refusal)) {
    return "BoxOutOfRange{" + BoxCaption(box->box).toStdString() + "}";
  }
  const auto& term = std::get<TermOutOfRange>(refusal);
  return "TermOutOfRange{" + std::to_string(term.term) + ", " + std::to_string(term.value) + "}";
}

TEST(ReadProgression, ReadsCutsAndChecksTheBoxes) {
  // Among the cases, 0 in steps of -2147483648 leaves the range soonest after its start: the
  // second term is exactly the minimum and still fits, so the third, -4294967296, is the one
  // refused, however many were asked for.
  struct Case {
    const char16_t* first;
    const char16_t* distance;
    const char16_t* max;
    Reading expected;
  };
  // clang-format off
  const Case cases[] = {
      {u"0", u"0", u"0", Progression{0, 0, 0}},
      {u"1", u"2", u"5", Progression{1, 2, 5}},
      {u"10", u"-3", u"4", Progression{10, -3, 4}},
      // Each box is cut down to the integer not above it.
      {u"2.7", u"-2.5", u"3.9", Progression{2, -3, 3}},
      {u" 12abc", u"1e3", u"", Progression{12, 1000, 0}},
      {u"abc", u"-", u"x5", Progression{0, 0, 0}},          // no number counts as 0
      {u"5", u"1", u"-7", Progression{5, 1, 0}},            // no terms: nothing to list
      {u"2147483647", u"1", u"-7", Progression{kMax, 1, 0}},
      // The 32-bit limits of the boxes, in the order they are read.
      {u"2147483647.9", u"-2147483648", u"1.5", Progression{kMax, kMin, 1}},
      {u"2147483648", u"0", u"1", Refusal{BoxOutOfRange{Box::First}}},
      {u"-2147483648.5", u"0", u"1", Refusal{BoxOutOfRange{Box::First}}},
      {u"0", u"1e10", u"1", Refusal{BoxOutOfRange{Box::Distance}}},
      {u"0", u"0", u"1e400", Refusal{BoxOutOfRange{Box::Max}}},   // beyond even a double
      {u"9e99", u"9e99", u"9e99", Refusal{BoxOutOfRange{Box::First}}},
      {u"1", u"-1e400", u"2147483648", Refusal{BoxOutOfRange{Box::Distance}}},
      // Only the listed terms must fit; the step after the last one may leave the range.
      {u"2147483647", u"1", u"1", Progression{kMax, 1, 1}},
      {u"2147483647", u"1", u"2", Refusal{TermOutOfRange{2, 2147483648LL}}},
      {u"-2147483648", u"-1", u"1", Progression{kMin, -1, 1}},
      {u"-2147483648", u"-1", u"2", Refusal{TermOutOfRange{2, -2147483649LL}}},
      {u"0", u"2147483647", u"2", Progression{0, kMax, 2}},
      {u"0", u"2147483647", u"3", Refusal{TermOutOfRange{3, 4294967294LL}}},
      {u"-2147483648", u"2147483647", u"3", Progression{kMin, kMax, 3}},   // -2147483648, -1, 2147483646
      {u"-2147483648", u"2147483647", u"4", Refusal{TermOutOfRange{4, 4294967293LL}}},
      {u"1", u"1", u"2147483647", Progression{1, 1, kMax}},                // ends at 2147483647
      {u"2", u"1", u"2147483647", Refusal{TermOutOfRange{2147483647, 2147483648LL}}},
      {u"0", u"-2147483648", u"2147483647", Refusal{TermOutOfRange{3, -4294967296LL}}},
      {u"0", u"0", u"2147483647", Progression{0, 0, kMax}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Reading got = ReadProgression(c.first, c.distance, c.max);
    // The brackets make an empty text or a leading blank visible in the failure message.
    EXPECT_EQ(got, c.expected) << "boxes [" << QString::fromUtf16(c.first).toStdString() << "] ["
                               << QString::fromUtf16(c.distance).toStdString() << "] ["
                               << QString::fromUtf16(c.max).toStdString() << "]: got " << Describe(got);
  }
}

// Across the whole 32-bit range: a progression is taken exactly when its last term fits, and a
// refusal names the first term that does not.
TEST(ReadProgression, RefusesExactlyAtTheFirstTermOutOfRange) {
  // The fixed seed gives the same progressions on every run, so a failure can be repeated.
  std::mt19937_64 random(20240605);
  // Keeps the low 32 bits of the random number, which reaches the whole range, negative values
  // included.
  auto any = [&] { return static_cast<std::int32_t>(random()); };
  // From -1000 to 1000. This includes 0, a progression that never leaves the range.
  auto small = [&] { return static_cast<std::int32_t>(random() % 2001) - 1000; };
  for (int i = 0; i < 20000; ++i) {
    // Half of the first terms lie near one end of the range, where the limits are met soonest.
    const std::int32_t nearEnd = static_cast<std::int32_t>(random() % 1000);
    // Odd rounds take any first term. Of the even ones, half start at most 999 below the maximum
    // and half at most 999 above the minimum.
    const std::int32_t first = i % 2 ? any() : i % 4 ? kMax - nearEnd : kMin + nearEnd;
    // The choices turn on remainders by 4, 3 and 5, which share no factor, so every combination of
    // first term, distance and count comes up once in 60 rounds.
    const std::int32_t distance = i % 3 ? small() : any();
    // One round in five takes any count, about half of them negative. The others stay below 5000.
    const std::int32_t count = i % 5 ? static_cast<std::int32_t>(random() % 5000) : any();
    const Reading r = ReadProgression(QString::number(first), QString::number(distance), QString::number(count));
    // Counts from 1, as TermOutOfRange does, and multiplies in 64 bits, where even the widest
    // product, about 2^62, is exact.
    auto term = [&](std::int64_t number) { return first + (number - 1) * std::int64_t{distance}; };
    auto fits = [](std::int64_t v) { return v >= kMin && v <= kMax; };
    if (count <= 0) {
      // A negative count is read as 0, while the first term and the distance are kept as given.
      ASSERT_EQ(r, (Reading{Progression{first, distance, 0}}));
    } else if (fits(term(count))) {
      ASSERT_EQ(r, (Reading{Progression{first, distance, count}}));
    } else {
      const auto* refused = std::get_if<Refusal>(&r);
      // Has to be fatal, as the pointer is used on the next line. Every number here fits in its
      // box, so a refusal can only be about a term.
      ASSERT_NE(refused, nullptr) << first << " " << distance << " " << count;
      const auto& out = std::get<TermOutOfRange>(*refused);
      EXPECT_LE(out.term, count);
      EXPECT_EQ(out.value, term(out.term));
      EXPECT_FALSE(fits(out.value));
      // Terms run one way, so a term that fits followed by one that does not marks the first
      // outside. The first term itself always fits, so the refused one is at least the second and
      // the term before it exists.
      EXPECT_TRUE(fits(term(out.term - 1)));
    }
  }
}

// Indexes count from 0, so the last is the count less 1. From the minimum in steps of the maximum,
// index 2 adds 4294967294, more than 32 bits hold, yet the term 2147483646 fits.
TEST(TermText, WritesPlainDecimalTerms) {
  struct Case {
    Progression p;
    int index;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {{1, 2, 5}, 0, "1"}, {{1, 2, 5}, 4, "9"},
      {{10, -3, 4}, 1, "7"}, {{10, -3, 4}, 3, "1"},
      {{0, -5, 3}, 2, "-10"},
      {{kMin, kMax, 3}, 2, "2147483646"},
      {{kMin, 0, kMax}, kMax - 1, "-2147483648"},
      {{1, 1, kMax}, kMax - 1, "2147483647"},
      {{kMax, -1, kMax}, kMax - 1, "1"},
      {{1234567, 1000000, 2}, 1, "2234567"},   // no separators
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(TermText(c.p, c.index).toStdString(), c.expected);
}

TEST(RefusalMessage, NamesTheBoxOrTheTermAndTheWayOut) {
  EXPECT_EQ(RefusalMessage(BoxOutOfRange{Box::First}),
            QStringLiteral("初項の値が大きすぎるか小さすぎます。\r\n"
                           "初項には-2147483648から2147483647までの数を入力してください。"));
  EXPECT_TRUE(RefusalMessage(BoxOutOfRange{Box::Distance}).startsWith(QStringLiteral("公差の値が")));
  EXPECT_TRUE(RefusalMessage(BoxOutOfRange{Box::Max}).startsWith(QStringLiteral("項数の値が")));
  // The count offered is the refused term's number less 1: term 2 is outside, so 1 is the most
  // that can be listed.
  EXPECT_EQ(RefusalMessage(TermOutOfRange{2, 2147483648LL}),
            QStringLiteral("第2項が2147483648となり、-2147483648から2147483647までの範囲を超えるため、"
                           "数列を表示できません。\r\n項数を1以下にするか、初項か公差を変えてください。"));
  // The value has to be written from 64 bits, as cut to 32 bits -4294967296 would read 0.
  EXPECT_TRUE(RefusalMessage(TermOutOfRange{3, -4294967296LL}).contains(QStringLiteral("第3項が-4294967296となり")));
}

}  // namespace
}  // namespace progression
