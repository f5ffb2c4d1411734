// Pelvaro's start: the dialogue of message boxes and the input box around the entry window.
#pragma once

#include "equations/linear_system.h"

#include <QString>

#include <cstdint>

namespace pelvaro {

class Module1 {
 public:
  // Leads the user through one system after another until they decline to go on, and then ends
  // the program (rt::End). It returns only under a test's end action.
  void Main();

  // The current system, replaced for each one; the entry window is given both and fills the matrix.
  std::uint8_t UnknownCount = 0;
  AugmentedMatrix Coefficients;

 private:
  // Reads the count, collects the entries and shows the solution; false when the answer or the
  // system is refused.
  bool SolveOneSystem(const QString& answer);
};

}  // namespace pelvaro
