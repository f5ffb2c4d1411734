// Progression's window: three boxes for the first term, the common difference and the number of
// terms, a button, and the list of the terms below them.
#pragma once

#include "progression/progression.h"
#include "runtime/forms/controls/virtual_list.h"
#include "runtime/forms/form.h"

namespace progression {

class FormMain : public rt::Form {
 public:
  FormMain();

  rt::VirtualListBox* lstProgression;
  // "Calcurate" is the window design's own spelling of the button's name, kept so that the name
  // here matches the design's.
  rt::CommandButton* cmdCalcurate;
  rt::TextBox* txtMax;
  rt::TextBox* txtDistance;
  rt::TextBox* txtFirst;
  rt::Label* lblMax;
  rt::Label* lblDistance;
  rt::Label* lblFirst;

 private:
  void cmdCalcurate_Click();
  void Form_Resize();

  void ShowRefusal(const Refusal& refusal);
  rt::TextBox* BoxOf(Box box) const;
};

}  // namespace progression
