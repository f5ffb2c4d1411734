// Progression's window: its design, the listing on the button and the list's layout.
#include "progression/form_main.h"

#include "runtime/forms/dialogs.h"

namespace progression {

namespace {

const rt::FormDesign kDesign = {
    .name = "FormMain",
    .caption = "等差数列",
    .clientTwips = {6630, 5730},
    .position = rt::Point{1200, 1530},
    .border = rt::Border::Sizable,
    .minButton = true,
    .maxButton = true,
    .icon = ":/progression/progression.svg",
};

}  // namespace

FormMain::FormMain() : rt::Form(kDesign) {
  // clang-format off
  lstProgression = Add<rt::VirtualListBox>({.name = "lstProgression", .rect = {120, 480, 4935, 3480}, .tabIndex = 7,
                                            .accessibleName = "数列"});
  cmdCalcurate = AddCommandButton({.name = "cmdCalcurate", .caption = "計算", .rect = {4440, 120, 1095, 255},
                                   .isDefault = true, .tabIndex = 6});
  txtMax = AddTextBox({.name = "txtMax", .text = "0", .rect = {3480, 120, 855, 270}, .tabIndex = 5});
  txtDistance = AddTextBox({.name = "txtDistance", .text = "0", .rect = {2040, 120, 855, 270}, .tabIndex = 3});
  txtFirst = AddTextBox({.name = "txtFirst", .text = "0", .rect = {600, 120, 855, 270}, .tabIndex = 1});
  lblMax = AddLabel({.name = "lblMax", .caption = "項数", .rect = {3000, 120, 360, 180}});
  lblDistance = AddLabel({.name = "lblDistance", .caption = "公差", .rect = {1560, 120, 360, 180}});
  lblFirst = AddLabel({.name = "lblFirst", .caption = "初項", .rect = {120, 120, 360, 180}});
  // clang-format on

  OnResize([this] { Form_Resize(); });
  cmdCalcurate->OnClick([this] { cmdCalcurate_Click(); });
}

void FormMain::cmdCalcurate_Click() {
  const Reading reading = ReadProgression(txtFirst->Text(), txtDistance->Text(), txtMax->Text());
  if (const auto* refusal = std::get_if<Refusal>(&reading)) {
    ShowRefusal(*refusal);
    return;
  }
  // The list makes each term as it comes into view, so no number of terms is too many to show.
  const Progression p = std::get<Progression>(reading);
  lstProgression->SetRows(p.count, [p](int row) { return TermText(p, row); });
}

void FormMain::Form_Resize() {
  if (WindowState() == rt::WindowState::Minimized) return;
  const double width = ScaleWidth() - 240;
  const double height = ScaleHeight() - 720;
  // A window too small for the margins leaves the list where it was.
  if (width < 0 || height < 0) return;
  lstProgression->Move(120, 600, width, height);
}

// A box that does not fit leaves the list as it was and gets the focus back with its text
// selected, ready to be typed over. A progression that leaves the range empties the list, so
// that no terms of an earlier press stand below the refused boxes as if they were theirs.
void FormMain::ShowRefusal(const Refusal& refusal) {
  const auto* box = std::get_if<BoxOutOfRange>(&refusal);
  if (!box) lstProgression->Clear();
  rt::MsgBox(RefusalMessage(refusal), rt::MsgButtons::Ok, rt::MsgIcon::Exclamation);
  if (box) {
    rt::TextBox* text = BoxOf(box->box);
    text->SetFocus();
    text->SetSelection(0, static_cast<int>(text->Text().size()));
  }
}

rt::TextBox* FormMain::BoxOf(Box box) const {
  switch (box) {
    case Box::First: return txtFirst;
    case Box::Distance: return txtDistance;
    case Box::Max: break;
  }
  return txtMax;
}

}  // namespace progression
