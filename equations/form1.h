// Pelvaro's coefficient entry window: one text box for each coefficient and constant term.
#pragma once

#include "runtime/forms/form.h"

namespace pelvaro {

class Module1;

// Built anew for every system. Its Load lays out n rows of n + 1 boxes for n = UnknownCount;
// closing it, by any means, hands every box's number over to Coefficients.
class Form1 : public rt::Form {
 public:
  explicit Form1(Module1& module);

  // Box t stands in row t / (n + 1) and column t % (n + 1); label t follows it in every column
  // but the last.
  rt::ControlArray<rt::TextBox> Text1;
  rt::ControlArray<rt::Label> Label1;

 private:
  void Form_Load();
  void Form_Unload();

  Module1& module_;
};

}  // namespace pelvaro
