// A window with one control of most kinds, and the fixture the form engine's tests share.
#pragma once

#include "runtime/forms/form.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace rt::testing {

inline QString Lines(int count, int width) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QString(width, QChar(u'あ' + i % 80));
  return lines.join(QStringLiteral("\r\n"));
}

// A window with one of most kinds, in design order.
class SampleForm : public Form {
 public:
  SampleForm() : Form({.name = "SampleForm", .caption = "試験", .clientTwips = {4800, 3600}}), opt(*this), txt(*this) {
    // clang-format off
    cmdOk = AddCommandButton({.name = "cmdOk", .caption = "OK", .rect = {3600, 120, 1095, 375},
                              .isDefault = true, .tabIndex = 4});
    cmdOther = AddCommandButton({.name = "cmdOther", .caption = "他", .rect = {3600, 600, 1095, 375},
                                 .isCancel = true, .tabIndex = 5});
    pane = AddTextBox({.name = "pane", .rect = {120, 1200, 3000, 1800}, .multiLine = true,
                       .scrollBars = ScrollBars::Vertical, .tabIndex = 2});
    line = AddTextBox({.name = "line", .text = "初め", .rect = {120, 600, 3000, 300}, .tabIndex = 1});
    // Shares its corner with lbl and holds the lowest tab index while invisible, so the first
    // visible control in tab order is line, with index 1.
    hidden = AddTextBox({.name = "hidden", .rect = {120, 120, 600, 300}, .tabIndex = 0, .visible = false});
    lbl = AddLabel({.name = "lbl", .caption = "ラベル", .rect = {120, 120, 1200, 255}, .tabIndex = 3});
    // Must exist before the option buttons, which take it as their parent.
    frame = AddFrame({.name = "frame", .caption = "枠", .rect = {120, 3000, 4500, 600}});
    opt.Add(AddOptionButton({.name = "opt", .index = 0, .caption = "零", .rect = {120, 240, 900, 255}}, frame));
    opt.Add(AddOptionButton({.name = "opt", .index = 1, .caption = "一", .rect = {1200, 240, 900, 255}}, frame));
    txt.Add(AddTextBox({.name = "txt", .index = 0, .text = "1", .rect = {3300, 1200, 495, 360}, .tabIndex = 6}));
    mnuFile = AddMenu({.name = "mnuFile", .caption = "ファイル(&F)"});
    mnuMark = AddMenu({.name = "mnuMark", .caption = "印(&M)", .shortcut = "F2"}, mnuFile);
    mnuSep = AddMenu({.name = "mnuSep", .caption = "-"}, mnuFile);
    mnuFlip = AddMenu({.name = "mnuFlip", .caption = "切替", .shortcut = "Ctrl+H"}, mnuFile);
    // clang-format on
  }

  CommandButton* cmdOk;
  CommandButton* cmdOther;
  TextBox* pane;
  TextBox* line;
  TextBox* hidden;
  Label* lbl;
  Frame* frame;
  ControlArray<OptionButton> opt;
  ControlArray<TextBox> txt;
  MenuItem* mnuFile;
  MenuItem* mnuMark;
  MenuItem* mnuSep;
  MenuItem* mnuFlip;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { Boxes().Clear(); }
  // The qualified name reaches the free function, which this member hides. ASSERT_TRUE returns
  // only from this helper, so after a failure the calling test still runs on.
  void ShowActive(Form& form) { ASSERT_TRUE(testing::ShowActive(form)); }
};

// The label is added last but stands left of txtName: it ends at 120 + 360 = 480, and the box
// starts at 600.
inline void AddLabelAndBoxAndList(Form& form) {
  form.AddTextBox({.name = "txtName", .rect = {600, 120, 1935, 270}, .tabIndex = 0});
  form.AddListBox({.name = "lstAll", .rect = {120, 480, 3000, 2000}, .tabIndex = 1});
  form.AddLabel({.name = "lblName", .caption = "名前", .rect = {120, 120, 360, 180}});
}

// Asks Qt's accessibility interface, so the result is the name a screen reader gets. The control
// needs a widget that has such an interface, as the pointer is used directly.
inline QString SpokenName(const Control* control) {
  return QAccessible::queryAccessibleInterface(control->Widget())->text(QAccessible::Name);
}

}  // namespace rt::testing
