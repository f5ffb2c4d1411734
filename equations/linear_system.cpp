// The system's size, its augmented matrix, its letters and the text of its solution.
#include "equations/linear_system.h"

#include "runtime/core/numbers.h"
#include "runtime/core/runtime_error.h"

#include <limits>

namespace pelvaro {

AugmentedMatrix::AugmentedMatrix(int unknowns)
    : unknowns_(unknowns), cells_(static_cast<size_t>(unknowns + 1) * (unknowns + 2), 0.0) {}

int AugmentedMatrix::Offset(int row, int column) const {
  if (row < 0 || row > unknowns_ || column < 0 || column > unknowns_ + 1) throw rt::RuntimeError(rt::kErrSubscript);
  return row * (unknowns_ + 2) + column;
}

double& AugmentedMatrix::operator()(int row, int column) { return cells_[Offset(row, column)]; }
double AugmentedMatrix::operator()(int row, int column) const { return cells_[Offset(row, column)]; }

std::optional<std::uint8_t> UnknownCountFromAnswer(QStringView answer) {
  double x = 0;
  try {
    x = rt::NumberFromText(answer);
  } catch (const rt::RuntimeError&) {
    return std::nullopt;  // too large for a double: no count at all
  }
  // Tested on the number as read, before rounding. 1.5 is the smallest number that rounds to two.
  if (!(x >= 1.5 && x <= kMaxUnknowns)) return std::nullopt;
  return rt::RoundToInteger<std::uint8_t>(x);
}

QChar UnknownLetter(int i) { return QChar(static_cast<char16_t>(u'a' + i - 1)); }

double EntryFromText(QStringView text) {
  try {
    return rt::NumberFromText(text);
  } catch (const rt::RuntimeError&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

QString ResultText(const AugmentedMatrix& m) {
  const int n = m.Unknowns();
  QString text;
  for (int i = 1; i <= n; ++i) {
    text += UnknownLetter(i) + QStringLiteral("=") + rt::TextFromNumber(m(i, n + 1)) + QStringLiteral(", ");
  }
  return text;
}

}  // namespace pelvaro
