// Morivex's window: the two-pane converter with a kana-flip and a play-language mode, whose
// commands translate the window's own caption too.
#pragma once

#include "kana_convert/morivex/modes.h"
#include "kana_convert/two_pane_form.h"

namespace morivex {

class FormMain : public kana::TwoPaneForm {
 public:
  // about: the names and web addresses the About box shows.
  explicit FormMain(AboutSettings about);

  rt::MenuItem* mnuFile;
  rt::MenuItem* mnuFileAbout;
  rt::MenuItem* mnuFileS0;
  rt::MenuItem* mnuFileExit;
  rt::MenuItem* mnuTrans;
  rt::MenuItem* mnuTransR;
  rt::MenuItem* mnuTransJ;
  rt::MenuItem* mnuTransS0;
  rt::MenuItem* mnuTransMode0;
  rt::MenuItem* mnuTransMode1;
  rt::MenuItem* mnuTransS1;
  rt::MenuItem* mnuTransAuto;

  // Slot 0 and slot 1 of the table array: the forward command translates from slot 0 to slot 1.
  const QString& TransTable(int slot) const { return slot == 0 ? ForwardSource() : ForwardTarget(); }

 protected:
  void AfterCommand(QStringView source, QStringView target) override;

 private:
  void Form_Load();
  void mnuFileAbout_Click();
  void mnuTransMode0_Click();
  void mnuTransMode1_Click();
  void SelectMode(int mode);

  AboutSettings about_;
};

}  // namespace morivex
