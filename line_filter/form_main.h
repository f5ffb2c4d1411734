// Strikel's window: the search text, the line break, the two options and the drop area.
#pragma once

#include "runtime/forms/form.h"

#include <QString>

namespace strikel {

class FormMain : public rt::Form {
 public:
  FormMain();

  rt::CheckBox* chk2;  // ticked: upper and lower case are told apart
  rt::CheckBox* chk;   // ticked: a backup is kept
  rt::Frame* Frame2;
  rt::ControlArray<rt::OptionButton> opt;  // the line breaks CR LF, CR, LF and "<BR>"
  rt::Frame* Frame1;
  rt::TextBox* Text1;  // the search text
  rt::Label* Label1;   // the drop area

  // The text between two lines, as the option buttons choose it.
  QString LineBreak;

 private:
  void Form_Load();
  void opt_Click(int index);
  void Label1_OLEDragDrop(const rt::DropData& data);
};

}  // namespace strikel
