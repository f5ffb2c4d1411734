// Deviation's window: named numbers added one at a time, their statistics and the score table.
#pragma once

#include "deviation/deviation_table.h"
#include "runtime/forms/controls/grid.h"
#include "runtime/forms/form.h"

#include <vector>

namespace deviation {

class FormMain : public rt::Form {
 public:
  FormMain();

  rt::Grid* grd;
  rt::CommandButton* cmdAdd;
  rt::TextBox* txtNum;
  rt::TextBox* txtName;
  rt::Label* lblNums;
  rt::Label* lblDeviationN;
  rt::Label* lblDispersion;
  rt::Label* lblAverage;
  rt::Label* lblNum;
  rt::Label* lblName;

  // The samples in the order they were added: grid row i shows Samples[i - 1].
  std::vector<Sample> Samples;

 private:
  void Form_Load();
  void cmdAdd_Click();
  void ShowStatistics(const Statistics& statistics);
  void ShowTable();
};

}  // namespace deviation
