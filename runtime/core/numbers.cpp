// Reading numbers from text, writing them in general form, and the rounding integer conversions.
#include "runtime/core/numbers.h"

#include "runtime/core/runtime_error.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace rt {

namespace {

// How NumberFromText reads a text:
//  - Leading blanks are skipped: space, tab, CR, LF and the ideographic space U+3000, which a Japanese
//    input method types for the space bar.
//  - Then an optional sign, digits with at most one decimal point, and an optional exponent: e or E,
//    an optional sign and at least one digit. An exponent marker without digits after it ("1e", "1e+")
//    is not part of the number, so "1e" reads as 1.
//  - Full-width digits, signs, point and e typed with the input method count as their half-width forms;
//    the minus sign U+2212 counts as '-'.
//  - A blank inside the number ends it: "12 34" is 12. Users who type digit groups get the first group,
//    not a silently joined number.
//  - There are no radix prefixes: "&H10" and "0x10" are 0. Only the recognized part, rewritten as plain
//    ASCII, is handed to strtod, so its hex, "inf" and "nan" forms never come into play: "inf" is 0.
//  - A text without any mantissa digit ("abc", "", "+", ".", "e3") is 0.
//  - The conversion is correctly rounded and does not depend on the process locale (a Qt program runs
//    under the user's locale, whose decimal point may be a comma). A value beyond the double range
//    raises overflow; one too small for it reads as 0 or as the nearest denormal, without an error.
//    Texts of numbers within the last 15-digit step below the largest double ("1.79769313486232E+308")
//    lie beyond the double range after rounding and so read back as overflow.

// The ASCII character a text character stands for in a number, or 0 when it has no part in one.
char NumberChar(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return static_cast<char>(u);
  if (u >= u'\uFF10' && u <= u'\uFF19') return static_cast<char>('0' + (u - u'\uFF10'));
  switch (u) {
    case u'+':
    case u'\uFF0B': return '+';
    case u'-':
    case u'\uFF0D':
    case u'\u2212': return '-';
    case u'.':
    case u'\uFF0E': return '.';
    case u'e':
    case u'E':
    case u'\uFF45':
    case u'\uFF25': return 'e';
    default: return 0;
  }
}

bool IsLeadingBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\u3000';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

#ifdef _WIN32
// The "C" locale for _strtod_l, the C run time's own, made once and kept for the life of the process.
_locale_t CLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}
double strtod_l(const char* text, char** end, _locale_t locale) { return _strtod_l(text, end, locale); }
#else
// The "C" locale for strtod_l, made once and kept for the life of the process.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}
#endif

[[noreturn]] void Overflow() { throw RuntimeError(kErrOverflow); }

}  // namespace

double NumberFromText(QStringView text) {
  qsizetype pos = 0;
  const qsizetype size = text.size();
  while (pos < size && IsLeadingBlank(text[pos])) ++pos;
  auto charAt = [&](qsizetype i) { return i < size ? NumberChar(text[i]) : '\0'; };

  std::string ascii;
  ascii.reserve(static_cast<std::size_t>(size - pos) + 1);
  if (char c = charAt(pos); c == '+' || c == '-') {
    ascii += c;
    ++pos;
  }
  bool anyDigit = false;
  for (; IsDigit(charAt(pos)); ++pos) {
    ascii += charAt(pos);
    anyDigit = true;
  }
  if (charAt(pos) == '.') {
    ascii += '.';
    for (++pos; IsDigit(charAt(pos)); ++pos) {
      ascii += charAt(pos);
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0.0;

  // The exponent counts only when a digit follows the marker and its optional sign.
  if (charAt(pos) == 'e') {
    qsizetype p = pos + 1;
    const char sign = charAt(p);
    if (sign == '+' || sign == '-') ++p;
    if (IsDigit(charAt(p))) {
      ascii += 'e';
      if (sign == '+' || sign == '-') ascii += sign;
      for (; IsDigit(charAt(p)); ++p) ascii += charAt(p);
    }
  }

  errno = 0;
  char* end = nullptr;
  const double value = strtod_l(ascii.c_str(), &end, CLocale());
  if (errno == ERANGE && std::isinf(value)) Overflow();
  return value;
}

QString TextFromNumber(double value) {
  // A well-behaved program never shows these; the forms are the ones its users would recognize.
  if (std::isnan(value)) return QStringLiteral("1.#QNAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
  if (value == 0.0) return QStringLiteral("0");  // -0.0 as well

  // 15 significant digits, rounded from the exact binary value; to_chars ignores the locale.
  // Its output is "[-]d.ddddddddddddddde[+-]dd[d]".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const std::string_view out(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = out.front() == '-';
  const std::size_t ePos = out.find('e');
  std::string digits;
  for (char c : out.substr(0, ePos)) {
    if (IsDigit(c)) digits += c;
  }
  int exponent = 0;
  std::from_chars(out.data() + ePos + (out[ePos + 1] == '+' ? 2 : 1), out.data() + out.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  std::string text;
  if (negative) text += '-';
  if (exponent > -5 && exponent < 15) {
    if (exponent < 0) {
      text += "0.";
      text.append(static_cast<std::size_t>(-exponent - 1), '0');
      text += digits;
    } else if (count <= exponent + 1) {
      text += digits;
      text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
      text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      text += '.';
      text.append(digits, static_cast<std::size_t>(exponent + 1));
    }
  } else {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits, 1);
    }
    text += exponent < 0 ? "E-" : "E+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  }
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double IntegerPart(double value) { return std::floor(value); }

template <typename T>
T RoundToInteger(double value) {
  if (!std::isfinite(value)) Overflow();
  // Halves go to the even neighbour whatever the floating-point rounding mode is. value - floor(value)
  // is exact in binary floating point, so the comparison with 0.5 sees the true fraction; beyond 2^52
  // every double is an integer and the fraction is 0.
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
  if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<T>::max())) {
    Overflow();
  }
  return static_cast<T>(rounded);
}

template std::uint8_t RoundToInteger<std::uint8_t>(double);
template std::int16_t RoundToInteger<std::int16_t>(double);
template std::int32_t RoundToInteger<std::int32_t>(double);

}  // namespace rt
