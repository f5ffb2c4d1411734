// The shared two-pane window of the kana converters.
#include "kana_convert/two_pane_form.h"

#include "kana_convert/translate.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"

namespace kana {

namespace {

const rt::FontSpec kPaneFont{.name = QStringLiteral("ＭＳ Ｐゴシック"), .size = 12};

}  // namespace

TwoPaneForm::TwoPaneForm(const TwoPaneDesign& d) : rt::Form(d.form) {
  // Design order; the layout replaces these places at the first Resize.
  // clang-format off
  cmdTransJ = AddCommandButton({.name = "cmdTransJ", .caption = d.reverseButton,
                                .rect = {2160, 0, d.buttonWidth, 255}, .tabIndex = 5});
  cmdTransR = AddCommandButton({.name = "cmdTransR", .caption = d.forwardButton,
                                .rect = {d.forwardButtonLeft, 0, d.buttonWidth, 255}, .tabIndex = 4});
  txtTamuzel = AddTextBox({.name = "txtTamuzel", .rect = {2160, 360, 2055, 2655}, .multiLine = true,
                           .scrollBars = d.paneScrollBars, .tabIndex = 3, .font = kPaneFont});
  txtJapanese = AddTextBox({.name = "txtJapanese", .rect = {0, 360, 2055, 2655}, .multiLine = true,
                            .scrollBars = d.paneScrollBars, .tabIndex = 1, .font = kPaneFont});
  lblTamuzel = AddLabel({.name = "lblTamuzel", .caption = d.rightLabel, .rect = {2160, 0, 2055, 255},
                         .align = rt::Align::Right, .tabIndex = 2, .font = kPaneFont});
  lblJapanese = AddLabel({.name = "lblJapanese", .caption = d.leftLabel, .rect = {0, 0, 2055, 255},
                          .align = rt::Align::Left, .tabIndex = 0, .font = kPaneFont});
  // clang-format on

  OnResize([this] { Form_Resize(); });
  OnUnload([this] { Form_Unload(); });
  cmdTransR->OnClick([this] { mnuTransR_Click(); });
  cmdTransJ->OnClick([this] { mnuTransJ_Click(); });
  txtJapanese->OnChange([this] { txtJapanese_Change(); });
  txtTamuzel->OnChange([this] { txtTamuzel_Change(); });
}

void TwoPaneForm::BindCommands(rt::MenuItem* transR, rt::MenuItem* transJ, rt::MenuItem* transAuto,
                               rt::MenuItem* fileExit) {
  transAuto_ = transAuto;
  transR->OnClick([this] { mnuTransR_Click(); });
  transJ->OnClick([this] { mnuTransJ_Click(); });
  transAuto->OnClick([this] { mnuTransAuto_Click(); });
  fileExit->OnClick([this] { mnuFileExit_Click(); });
}

void TwoPaneForm::SetForwardPair(QString source, QString target) {
  forwardSource_ = std::move(source);
  forwardTarget_ = std::move(target);
}

void TwoPaneForm::AfterCommand(QStringView, QStringView) {}

void TwoPaneForm::mnuTransR_Click() { TranslatePane(txtJapanese, txtTamuzel, forwardSource_, forwardTarget_); }

void TwoPaneForm::mnuTransJ_Click() { TranslatePane(txtTamuzel, txtJapanese, forwardTarget_, forwardSource_); }

// Takes the tables by value: a nested command may change the pair while this one runs.
void TwoPaneForm::TranslatePane(rt::TextBox* from, rt::TextBox* to, QString source, QString target) {
  to->SetText(TranslateByTable(from->Text(), source, target));
  AfterCommand(source, target);
}

void TwoPaneForm::mnuTransAuto_Click() { transAuto_->SetChecked(!transAuto_->Checked()); }

void TwoPaneForm::txtJapanese_Change() { TranslateAutomatically(&TwoPaneForm::mnuTransR_Click); }

void TwoPaneForm::txtTamuzel_Change() { TranslateAutomatically(&TwoPaneForm::mnuTransJ_Click); }

// The check mark of the automatic mode is also the guard: it is cleared while the translation
// writes the other pane, so that pane's own Change does not translate back.
void TwoPaneForm::TranslateAutomatically(void (TwoPaneForm::*command)()) {
  if (!transAuto_ || !transAuto_->Checked()) return;
  transAuto_->SetChecked(false);
  (this->*command)();
  transAuto_->SetChecked(true);
}

void TwoPaneForm::mnuFileExit_Click() { Unload(); }

void TwoPaneForm::Form_Unload() { rt::End(); }

// Two equal panes with a 60-twip gap, each text box filling the height under its label, the
// buttons at the inner edges of the label row. A move that would make a size negative fails and
// is skipped, so a window dragged very flat or narrow keeps those controls where they were.
void TwoPaneForm::Form_Resize() {
  if (WindowState() == rt::WindowState::Minimized) return;
  const double half = ScaleWidth() / 2 - 30;
  const double right = half + 60;
  rt::ResumeNext({
      [&] { lblJapanese->Move(0, 0, half); },
      [&] { txtJapanese->Move(0, lblJapanese->Height(), half, ScaleHeight() - lblJapanese->Height()); },
      [&] { cmdTransR->Move(half - cmdTransR->Width()); },
      [&] { lblTamuzel->Move(right, 0, ScaleWidth() - right); },
      [&] {
        txtTamuzel->Move(right, lblTamuzel->Height(), ScaleWidth() - right, ScaleHeight() - lblTamuzel->Height());
      },
      [&] { cmdTransJ->Move(right); },
  });
}

}  // namespace kana
