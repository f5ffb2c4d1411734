// Tamuzel's window: the two-pane converter between Japanese and the play language タムゼル語.
#pragma once

#include "kana_convert/two_pane_form.h"

namespace tamuzel {

class FormMain : public kana::TwoPaneForm {
 public:
  FormMain();

  rt::MenuItem* mnuFile;
  rt::MenuItem* mnuFileExit;
  rt::MenuItem* mnuTrans;
  rt::MenuItem* mnuTransR;
  rt::MenuItem* mnuTransJ;
  rt::MenuItem* mnuTransS0;
  rt::MenuItem* mnuTransAuto;
};

}  // namespace tamuzel
