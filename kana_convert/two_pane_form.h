// The two-pane window shared by the kana converters: panes, labels, buttons, the forward and
// reverse commands, the automatic mode, the layout and the exit.
#pragma once

#include "runtime/forms/form.h"

#include <QString>
#include <QStringView>

namespace kana {

// What a converter's window says and how it looks; the rest is the same for every converter.
struct TwoPaneDesign {
  rt::FormDesign form;
  QString leftLabel;      // lblJapanese
  QString rightLabel;     // lblTamuzel
  QString forwardButton;  // cmdTransR
  QString reverseButton;  // cmdTransJ
  double buttonWidth = 735;
  double forwardButtonLeft = 1320;
  rt::ScrollBars paneScrollBars = rt::ScrollBars::None;
};

class TwoPaneForm : public rt::Form {
 public:
  explicit TwoPaneForm(const TwoPaneDesign& design);

  rt::CommandButton* cmdTransJ;
  rt::CommandButton* cmdTransR;
  rt::TextBox* txtTamuzel;
  rt::TextBox* txtJapanese;
  rt::Label* lblTamuzel;
  rt::Label* lblJapanese;

 protected:
  // Binds the program's menu items to the shared commands (the program builds its own menus).
  void BindCommands(rt::MenuItem* transR, rt::MenuItem* transJ, rt::MenuItem* transAuto, rt::MenuItem* fileExit);
  // The forward command translates from source to target, the reverse command back.
  void SetForwardPair(QString source, QString target);
  const QString& ForwardSource() const { return forwardSource_; }
  const QString& ForwardTarget() const { return forwardTarget_; }

  // Runs after a command has written its pane, with the pair that command used; a converter
  // that translates more than the pane (its caption) does it here.
  virtual void AfterCommand(QStringView source, QStringView target);

  void mnuTransR_Click();
  void mnuTransJ_Click();
  void mnuTransAuto_Click();
  void txtJapanese_Change();
  void txtTamuzel_Change();
  void mnuFileExit_Click();
  void Form_Resize();
  void Form_Unload();

 private:
  void TranslatePane(rt::TextBox* from, rt::TextBox* to, QString source, QString target);
  void TranslateAutomatically(void (TwoPaneForm::*command)());

  rt::MenuItem* transAuto_ = nullptr;
  QString forwardSource_;
  QString forwardTarget_;
};

}  // namespace kana
