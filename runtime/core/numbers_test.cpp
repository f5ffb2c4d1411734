// Tests of reading and writing numbers as text and of the rounding integer conversions.
#include "runtime/core/numbers.h"

#include "runtime/core/runtime_error.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace rt {
namespace {

// Runs call and reports whether it raised the overflow error (and not some other error).
bool RaisesOverflow(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrOverflow);
    return error.Number() == kErrOverflow;
  }
  return false;
}

TEST(NumberFromText, ReadsTheNumberTheTextBeginsWith) {
  struct Case {
    const char16_t* text;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {u"6", 6},          {u"1e3", 1000},     {u"1E3", 1000},      {u"12abc", 12},     {u".5", 0.5},
      {u"5.", 5},         {u"-.5", -0.5},     {u"+7", 7},          {u"1.2.3", 1.2},    {u"1e", 1},
      {u"1e+", 1},        {u"1e-", 1},        {u"1ex", 1},         {u"1e3x", 1000},    {u"1e+3", 1000},
      {u"2.5e-3", 0.0025}, {u"007", 7},       {u"0.1", 0.1},       {u"abc", 0},        {u"", 0},
      {u"+", 0},          {u"-", 0},          {u".", 0},           {u"-.", 0},         {u"e3", 0},
      {u".e3", 0},        {u"--1", 0},        {u"+-1", 0},         {u"1e--3", 1},
      // Blanks lead, but do not continue, a number.
      {u"  \t\r\n42", 42}, {u"\u3000\u30003", 3}, {u"12 34", 12},  {u"- 5", 0},        {u"1 e3", 1},
      {u"1e 3", 1},       {u"\u00A01", 0},
      // Full-width forms from a Japanese input method.
      {u"\uFF11\uFF12\uFF0E\uFF15", 12.5}, {u"\uFF0D\uFF13", -3}, {u"\u22123", -3}, {u"\uFF0B\uFF19", 9},
      {u"\uFF11\uFF45\uFF13", 1000},       {u"\uFF11\uFF25\uFF0D\uFF12", 0.01},       {u"1\uFF10.5", 10.5},
      // No radix prefixes, no infinity or NaN words.
      {u"&H10", 0},       {u"&O10", 0},       {u"0x10", 0},        {u"0X1p3", 0},      {u"inf", 0},
      {u"-infinity", 0},  {u"nan", 0},
      // Below the double range there is no error, only 0 or a denormal.
      {u"1e-400", 0},     {u"-1e-400", 0},    {u"4.9e-324", 4.9e-324}, {u"1e-320", 1e-320},
      {u"1.7976931348623157e308", DBL_MAX},   {u"0e999999999999999999999", 0},
      // Correct rounding where a naive digit-by-digit conversion goes wrong.
      {u"9007199254740993", 9007199254740992.0},  {u"2.2250738585072011e-308", 2.2250738585072011e-308},
      {u"0.30000000000000004", 0.30000000000000004},
  };
  // clang-format on
  for (const Case& c : cases) {
    const QStringView text(c.text);
    EXPECT_EQ(NumberFromText(text), c.expected) << text.toString().toStdString();
  }
  EXPECT_TRUE(std::signbit(NumberFromText(u"-0")));
}

TEST(NumberFromText, ReadsLongDigitStrings) {
  QString many = QStringLiteral("1") + QString(300, u'0');
  EXPECT_EQ(NumberFromText(many), 1e300);
  EXPECT_EQ(NumberFromText(QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("5e401")), 5);
  // 20000 digits whose value rounds up only because of the very last one.
  QString halfway = QStringLiteral("9007199254740993") + QString(20000, u'0') + QStringLiteral("1");
  halfway.insert(16, u'.');
  EXPECT_EQ(NumberFromText(halfway), 9007199254740994.0);
}

TEST(NumberFromText, NumbersBeyondTheDoubleRangeOverflow) {
  for (const char16_t* text :
       {u"1e400", u"-1e400", u"1e99999999999999999999", u"\uFF11\uFF45\uFF14\uFF10\uFF10", u"1.79769313486232e308"}) {
    EXPECT_TRUE(RaisesOverflow([&] { NumberFromText(text); })) << QStringView(text).toString().toStdString();
  }
  QString many = QStringLiteral("1") + QString(400, u'0');
  EXPECT_TRUE(RaisesOverflow([&] { NumberFromText(many); }));
}

TEST(TextFromNumber, WritesTheGeneralForm) {
  struct Case {
    double value;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {6, "6"},
      {-3, "-3"},
      {5.7, "5.7"},
      {0.1, "0.1"},
      {100, "100"},
      {1234.5, "1234.5"},
      {-1234.5, "-1234.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {-0.00012, "-0.00012"},
      {9.999999999999999e-5, "0.0001"},  // rounds up into fixed notation
      {0.00001, "1E-05"},
      {123456789012345, "123456789012345"},
      {999999999999999.9, "1E+15"},  // rounds up out of fixed notation
      {1e15, "1E+15"},
      {-1e15, "-1E+15"},
      {1234567890123456, "1.23456789012346E+15"},
      {1.5e20, "1.5E+20"},
      {1e100, "1E+100"},
      {1e-100, "1E-100"},
      {-2.5e-7, "-2.5E-07"},
      {DBL_MAX, "1.79769313486232E+308"},
      {DBL_MIN, "2.2250738585072E-308"},
      {5e-324, "4.94065645841247E-324"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "1.#INF"},
      {-std::numeric_limits<double>::infinity(), "-1.#INF"},
      {std::numeric_limits<double>::quiet_NaN(), "1.#QNAN"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromNumber(c.value).toStdString(), c.expected) << "value " << c.value;
  }
}

// Reading back what TextFromNumber wrote gives the number rounded to 15 significant digits; the
// reference is the C library's own rounding to 15 digits, read back by the C library.
TEST(TextFromNumber, ReadsBackAsTheNumberRoundedTo15Digits) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-8, 20);
  std::uniform_int_distribution<int> thousandths(-1000000, 1000000);
  for (int i = 0; i < 6000; ++i) {
    double value;
    switch (i % 3) {
      case 0: {  // any finite double, denormals included
        std::uint64_t bits;
        do {
          bits = random();
          std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        break;
      }
      case 1:  // around fixed notation and its edges
        value = mantissa(random) * std::pow(10.0, decade(random)) * (random() % 2 ? 1 : -1);
        break;
      default:  // short decimals, where trailing zeros are stripped
        value = thousandths(random) / 1000.0;
        break;
    }
    char reference[40];
    std::snprintf(reference, sizeof reference, "%.14e", value);
    const double expected = std::strtod(reference, nullptr);
    const QString text = TextFromNumber(value);
    if (std::isinf(expected)) {  // the top 15-digit step below DBL_MAX
      EXPECT_TRUE(RaisesOverflow([&] { NumberFromText(text); })) << text.toStdString();
    } else {
      EXPECT_EQ(NumberFromText(text), expected) << reference << " written as " << text.toStdString();
    }
  }
}

TEST(IntegerPart, RoundsDown) {
  // clang-format off
  const double cases[][2] = {{2.7, 2}, {-2.5, -3}, {-0.5, -1}, {3, 3}, {-3, -3}, {0.0, 0}, {1e300, 1e300},
                             {-4503599627370495.5, -4503599627370496.0}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(IntegerPart(c[0]), c[1]) << c[0];
}

struct RoundCase {
  double value;
  std::int64_t expected;
  bool overflows;
};

template <typename T>
void CheckRounding(std::initializer_list<RoundCase> cases, const char* type) {
  for (const RoundCase& c : cases) {
    if (c.overflows) {
      EXPECT_TRUE(RaisesOverflow([&] { RoundToInteger<T>(c.value); })) << type << " " << c.value;
    } else {
      EXPECT_EQ(static_cast<std::int64_t>(RoundToInteger<T>(c.value)), c.expected) << type << " " << c.value;
    }
  }
}

TEST(RoundToInteger, RoundsHalvesToEvenAndChecksTheRange) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Halves and near-halves, shared by all types.
  // clang-format off
  const std::initializer_list<RoundCase> common = {
      {2.5, 2, false},   {3.5, 4, false},   {9.5, 10, false}, {0.5, 0, false},  {1.5, 2, false},
      {-0.5, 0, false},  {2.4, 2, false},   {2.6, 3, false},  {0.49999999999999994, 0, false},
      {2.5000000000000004, 3, false},       {kNan, 0, true},  {kInf, 0, true},  {-kInf, 0, true},
      {1e300, 0, true},
  };
  // clang-format on
  CheckRounding<std::uint8_t>(common, "uint8");
  CheckRounding<std::int16_t>(common, "int16");
  CheckRounding<std::int32_t>(common, "int32");

  CheckRounding<std::uint8_t>({{255.4, 255, false},
                               {254.5, 254, false},
                               {255.5, 0, true},
                               {256, 0, true},
                               {-0.4, 0, false},
                               {-0.6, 0, true},
                               {-1, 0, true}},
                              "uint8");
  CheckRounding<std::int16_t>({{-2.5, -2, false},
                               {-3.5, -4, false},
                               {32767.4, 32767, false},
                               {32767.5, 0, true},
                               {-32768.5, -32768, false},
                               {-32768.6, 0, true},
                               {-32769, 0, true}},
                              "int16");
  CheckRounding<std::int32_t>({{2147483647.4, 2147483647, false},
                               {2147483646.5, 2147483646, false},
                               {2147483647.5, 0, true},
                               {-2147483648.5, -2147483648, false},
                               {-2147483648.6, 0, true},
                               {-2147483649.0, 0, true},
                               {-1e10, 0, true}},
                              "int32");
}

}  // namespace
}  // namespace rt
