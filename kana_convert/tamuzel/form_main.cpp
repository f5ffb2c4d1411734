// Tamuzel's window: its design, its menus and its fixed table pair.
#include "kana_convert/tamuzel/form_main.h"

#include "kana_convert/kana_tables.h"

namespace tamuzel {

namespace {

// Describes the converter window as data and builds its menus, leaving panes, layout and
// translation to the two-pane base. The constructor passes the design to the base, adds the menu
// items, sets one pair of tables and binds the commands.
const kana::TwoPaneDesign kDesign = {
    .form = {.name = "FormMain", .caption = "日本語タムゼル語変換エンジン", .clientTwips = {4680, 3090}},
    .leftLabel = "日本語",
    .rightLabel = "タムゼル語",
    .forwardButton = "日→タ",
    .reverseButton = "日←タ",
    .buttonWidth = 735,
    .forwardButtonLeft = 1320,
    .paneScrollBars = rt::ScrollBars::None,
};

}  // namespace

FormMain::FormMain() : kana::TwoPaneForm(kDesign) {
  mnuFile = AddMenu({.name = "mnuFile", .caption = "ファイル(&F)"});
  mnuFileExit = AddMenu({.name = "mnuFileExit", .caption = "終了(&X)"}, mnuFile);
  mnuTrans = AddMenu({.name = "mnuTrans", .caption = "変換(&T)"});
  mnuTransR = AddMenu({.name = "mnuTransR", .caption = "日本語→タムゼル語(&R)", .shortcut = "F2"}, mnuTrans);
  mnuTransJ = AddMenu({.name = "mnuTransJ", .caption = "日本語←タムゼル語(&J)", .shortcut = "F5"}, mnuTrans);
  mnuTransS0 = AddMenu({.name = "mnuTransS0", .caption = "-"}, mnuTrans);
  mnuTransAuto = AddMenu({.name = "mnuTransAuto", .caption = "同時通訳"}, mnuTrans);

  SetForwardPair(kana::PlainKanaTable.toString(), kana::TamuzelTable.toString());
  // The items are passed as pointers, so this has to come after the AddMenu calls that set them.
  BindCommands(mnuTransR, mnuTransJ, mnuTransAuto, mnuFileExit);
}

}  // namespace tamuzel
