// The terms of an arithmetic progression of 32-bit whole numbers, checked before they are listed.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <variant>

namespace progression {

// The three boxes, in the order they are read.
enum class Box { First, Distance, Max };

// A progression whose listed terms all fit in 32 bits.
struct Progression {
  std::int32_t first = 0;
  std::int32_t distance = 0;
  std::int32_t count = 0;  // never negative: a number of terms of 0 or less lists nothing
  bool operator==(const Progression&) const = default;
};

// A box whose value does not fit in 32 bits.
struct BoxOutOfRange {
  Box box;
  bool operator==(const BoxOutOfRange&) const = default;
};

// A progression one of whose listed terms would not fit in 32 bits: the first such term, counted
// from 1, and its value.
struct TermOutOfRange {
  std::int64_t term;
  std::int64_t value;
  bool operator==(const TermOutOfRange&) const = default;
};

using Refusal = std::variant<BoxOutOfRange, TermOutOfRange>;
using Reading = std::variant<Progression, Refusal>;

// The value of a box: the number its text begins with (0 when it begins with none), cut down to
// the largest integer not above it, as a 32-bit integer; nothing when that does not fit in 32
// bits or the number is beyond even a double.
//   BoxValue(u"2.7") == 2;  BoxValue(u"-2.5") == -3;  BoxValue(u"abc") == 0;
//   BoxValue(u"2147483648") == std::nullopt
std::optional<std::int32_t> BoxValue(QStringView text);

// Reads the three boxes in the order first term, common difference, number of terms, and checks
// that every term to be listed fits in 32 bits. Only the listed terms count: the step after the
// last one may well leave the range.
//   ReadProgression(u"1", u"2", u"5")  -> Progression{1, 2, 5}: 1, 3, 5, 7, 9
//   ReadProgression(u"2147483647", u"1", u"1")  -> Progression{2147483647, 1, 1}
//   ReadProgression(u"2147483647", u"1", u"2")  -> TermOutOfRange{2, 2147483648}
Reading ReadProgression(QStringView first, QStringView distance, QStringView max);

// The term at `index`, counted from 0 (0 <= index < p.count): first + index * distance.
//   TermAt({10, -3, 4}, 3) == 1
std::int32_t TermAt(const Progression& p, int index);
// The same as decimal text: a minus sign for negative terms, no blanks, no separators.
QString TermText(const Progression& p, int index);

// What a box is called on the window: "初項", "公差", "項数".
QString BoxCaption(Box box);
// The message that tells the user why nothing could be listed, in Japanese.
QString RefusalMessage(const Refusal& refusal);

}  // namespace progression
