// Nadelix's window: five name rules and a letter-case choice; files dropped on it are renamed.
#pragma once

#include "renamer/rename_rules.h"
#include "runtime/forms/form.h"

#include <optional>

namespace nadelix {

class FormMain : public rt::Form {
 public:
  FormMain();

  rt::Frame* Frame2;
  rt::OptionButton* Option4;
  rt::OptionButton* Option3;
  rt::OptionButton* Option2;
  rt::OptionButton* Option1;
  rt::Frame* Frame1;
  rt::TextBox* Text6;
  rt::TextBox* Text5;
  rt::CheckBox* Check5;
  rt::TextBox* Text4;
  rt::TextBox* Text2;
  rt::TextBox* Text3;
  rt::TextBox* Text1;
  rt::CheckBox* Check1;
  rt::CheckBox* Check2;
  rt::CheckBox* Check3;
  rt::CheckBox* Check4;

 private:
  void PlaceBoxesInGaps();
  void Form_OLEDragOver(int& effect);
  void Form_OLEDragDrop(const rt::DropData& data);
  // The rules as the controls stand; nothing, after a message, when a count cannot be read.
  std::optional<RenameSettings> Settings() const;
};

}  // namespace nadelix
