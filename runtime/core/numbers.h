// Numbers from and to text, and the integer conversions the programs share (QtCore only).
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace rt {

// The number a text begins with, as a double.
//   NumberFromText(u"  12abc") == 12;  NumberFromText(u"1e3") == 1000;  NumberFromText(u"abc") == 0
// (finer points in numbers.cpp). A number too large for a double raises RuntimeError(kErrOverflow).
double NumberFromText(QStringView text);

// A number in its general text form: "6", "-3", "5.7", "0.1", "1E+15", "1E-05"; never "-0".
QString TextFromNumber(double value);

// The largest integer not greater than value: 2.7 gives 2, -2.5 gives -3.
double IntegerPart(double value);

// value rounded to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4),
// as T: std::uint8_t, std::int16_t or std::int32_t. Out of T's range (or NaN) raises
// RuntimeError(kErrOverflow).
template <typename T>
T RoundToInteger(double value);

extern template std::uint8_t RoundToInteger<std::uint8_t>(double);
extern template std::int16_t RoundToInteger<std::int16_t>(double);
extern template std::int32_t RoundToInteger<std::int32_t>(double);

}  // namespace rt
