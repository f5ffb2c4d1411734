// Morivex's window: its design, its menus, the two modes, the caption translation and the About box.
#include "kana_convert/morivex/form_main.h"

#include "kana_convert/translate.h"
#include "runtime/forms/dialogs.h"

namespace morivex {

namespace {

const kana::TwoPaneDesign kDesign = {
    .form = {.name = "FormMain", .caption = "モリベクス", .clientTwips = {4680, 3090}, .icon = ":/morivex/morivex.svg"},
    .leftLabel = "日本語",
    .rightLabel = "タムゼル語",
    .forwardButton = "変換→",
    .reverseButton = "←逆変換",
    .buttonWidth = 975,
    .forwardButtonLeft = 1080,
    .paneScrollBars = rt::ScrollBars::Vertical,
};

// Whatever the caption has been turned into, the About box names the program by its own name.
const QString kAboutTitle = QStringLiteral("モリベクス");

}  // namespace

FormMain::FormMain(AboutSettings about) : kana::TwoPaneForm(kDesign), about_(std::move(about)) {
  // clang-format off
  mnuFile       = AddMenu({.name = "mnuFile", .caption = "ファイル(&F)"});
  mnuFileAbout  = AddMenu({.name = "mnuFileAbout", .caption = "情報(&A)", .shortcut = "F1"}, mnuFile);
  mnuFileS0     = AddMenu({.name = "mnuFileS0", .caption = ""}, mnuFile);
  mnuFileExit   = AddMenu({.name = "mnuFileExit", .caption = "終了(&X)"}, mnuFile);
  mnuTrans      = AddMenu({.name = "mnuTrans", .caption = "変換(&T)"});
  mnuTransR     = AddMenu({.name = "mnuTransR", .caption = "変換(&T)", .shortcut = "F2"}, mnuTrans);
  mnuTransJ     = AddMenu({.name = "mnuTransJ", .caption = "逆変換(&J)", .shortcut = "F5"}, mnuTrans);
  mnuTransS0    = AddMenu({.name = "mnuTransS0", .caption = "-"}, mnuTrans);
  mnuTransMode0 = AddMenu({.name = "mnuTransMode0", .caption = "ひらがな←→カタカナ(&H)", .shortcut = "Ctrl+H"}, mnuTrans);
  mnuTransMode1 = AddMenu({.name = "mnuTransMode1", .caption = "日本語←→タムゼル語(&R)", .shortcut = "Ctrl+R"}, mnuTrans);
  mnuTransS1    = AddMenu({.name = "mnuTransS1", .caption = "-"}, mnuTrans);
  mnuTransAuto  = AddMenu({.name = "mnuTransAuto", .caption = "同時通訳"}, mnuTrans);
  // clang-format on

  BindCommands(mnuTransR, mnuTransJ, mnuTransAuto, mnuFileExit);
  OnLoad([this] { Form_Load(); });
  mnuFileAbout->OnClick([this] { mnuFileAbout_Click(); });
  mnuTransMode0->OnClick([this] { mnuTransMode0_Click(); });
  mnuTransMode1->OnClick([this] { mnuTransMode1_Click(); });
}

void FormMain::Form_Load() { mnuTransMode0_Click(); }

void FormMain::mnuTransMode0_Click() { SelectMode(0); }

void FormMain::mnuTransMode1_Click() { SelectMode(1); }

// A mode is its check mark, its pair of tables and the pane titles, always set together; the panes
// and the caption stay as they are.
void FormMain::SelectMode(int mode) {
  const TransMode& m = TransModes[mode];
  mnuTransMode0->SetChecked(mode == 0);
  mnuTransMode1->SetChecked(mode == 1);
  SetForwardPair(m.slot0.toString(), m.slot1.toString());
  lblJapanese->SetCaption(m.leftLabel.toString());
  lblTamuzel->SetCaption(m.rightLabel.toString());
}

// The caption goes the same way as the pane, so every command translates it further: in the
// kana-flip mode each one swaps its kana, and a nested command of the automatic mode undoes
// what its outer command does.
void FormMain::AfterCommand(QStringView source, QStringView target) {
  SetCaption(kana::TranslateByTable(Caption(), source, target));
}

void FormMain::mnuFileAbout_Click() {
  rt::MsgBox(AboutText(about_), rt::MsgButtons::Ok, rt::MsgIcon::None, kAboutTitle);
}

}  // namespace morivex
