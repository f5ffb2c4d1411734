// Pelvaro's coefficient entry window: one text box for each coefficient and constant term.
#pragma once

#include "equations/linear_system.h"
#include "runtime/forms/form.h"

#include <cstdint>

namespace pelvaro {

// Built anew for every system. Its Load lays out n rows of n + 1 boxes for n = unknownCount;
// closing it, by any means, hands every box's number over to `coefficients`, a matrix made for
// that count, which must outlive the window.
class Form1 : public rt::Form {
 public:
  Form1(std::uint8_t unknownCount, AugmentedMatrix& coefficients);

  // Box t stands in row t / (n + 1) and column t % (n + 1); label t follows it in every column
  // but the last.
  rt::ControlArray<rt::TextBox> Text1;
  rt::ControlArray<rt::Label> Label1;

 private:
  void Form_Load();
  void Form_Unload();

  const int unknownCount_;
  AugmentedMatrix& coefficients_;
};

}  // namespace pelvaro
