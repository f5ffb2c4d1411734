// The system of equations as the user enters it: its size, its augmented matrix, its letters and
// the text of its solution.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pelvaro {

constexpr int kMinUnknowns = 2;
constexpr int kMaxUnknowns = 10;

// The augmented matrix of n equations in n unknowns, indexed as the user reads it: row r (1 to n)
// is equation r, columns 1 to n hold its coefficients in letter order and column n + 1 its
// constant term. Row 0 and column 0 exist only so that the indexes read that way; they stay zero.
//   AugmentedMatrix m(2);  m(1, 3) = 5;  // the constant term of the first equation
class AugmentedMatrix {
 public:
  AugmentedMatrix() = default;
  // All zero.
  explicit AugmentedMatrix(int unknowns);

  int Unknowns() const { return unknowns_; }
  // A row outside 0 to n or a column outside 0 to n + 1 raises RuntimeError(kErrSubscript).
  double& operator()(int row, int column);
  double operator()(int row, int column) const;

 private:
  int Offset(int row, int column) const;

  int unknowns_ = 0;
  std::vector<double> cells_;
};

// The number of unknowns the user asked for, or nothing when the answer is refused. The answer is
// read with NumberFromText; a number from 1.5 to 10 rounds to 2 to 10, halves to even. Anything
// else is refused, and so is a number strictly between 1 and 1.5: it would round to a single
// unknown, which is no system at all.
//   "2" -> 2;  "  3" -> 3;  "2.5" -> 2;  "9.5" -> 10;  "1.2", "11", "abc", "" -> nothing
std::optional<std::uint8_t> UnknownCountFromAnswer(QStringView answer);

// The letter of unknown i (1 to 10): 1 -> 'a', 10 -> 'j'.
QChar UnknownLetter(int i);

// The number a box holds, read with NumberFromText ("3x" -> 3, "" and "x" -> 0). A number beyond
// the range of a double gives NaN, which the elimination refuses like any value it cannot use.
double EntryFromText(QStringView text);

// The solution held in column n + 1, each unknown as its letter, "=", its value and ", ":
//   a = 2, b = 1 -> "a=2, b=1, "
QString ResultText(const AugmentedMatrix& m);

}  // namespace pelvaro
