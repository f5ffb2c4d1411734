// Morivex's window driven headless: its design and modes, the caption that every command
// translates, the About box, and the automatic mode with the caption.
#include "kana_convert/morivex/form_main.h"

#include "kana_convert/kana_tables.h"
#include "kana_convert/translate.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace morivex {
namespace {

using kana::PlainKanaTable;
using kana::TamuzelTable;

// All four strings differ, so a name or address in the wrong place shows in the About test, which
// compares the whole prompt. The order is that of the fields in AboutSettings.
const AboutSettings kAbout = {"作者の名前", "https://example.org/program/", "言語の作者",
                              "https://example.org/language/"};
const QString kDesignCaption = QStringLiteral("モリベクス");
// The caption after an odd number of commands. All its kana are katakana of the tables, and both
// modes turn those into the hiragana of the same sound, so one constant serves both.
const QString kFlippedCaption = QStringLiteral("もりべくす");

// Gives each test a fresh window. The box history and the end count live outside the form, so
// SetUp resets them; counts left by an earlier test would upset the exact comparisons below.
class MorivexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::testing::Boxes().Clear();
    rt::testing::EndCount() = 0;
    // Press sends keys to the application's focus widget, which needs an active window. If this
    // assertion fails, the test body does not run.
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }
  // A key pressed where the focus is, as the user would.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // Names of the checked items, in the fixed order mode 0, mode 1, automatic. Comparing the whole
  // list proves both that the expected item is marked and that the other two are not.
  QStringList Marks() const {
    QStringList marks;
    for (const rt::MenuItem* item : {form.mnuTransMode0, form.mnuTransMode1, form.mnuTransAuto}) {
      if (item->Checked()) marks << item->Name();
    }
    return marks;
  }

  FormMain form{kAbout};
};

TEST_F(MorivexTest, OpensInTheKanaFlipMode) {
  EXPECT_EQ(form.Caption(), kDesignCaption);
  EXPECT_EQ(form.Window()->windowTitle(), kDesignCaption);
  // A QIcon made from a path that cannot be read is still not null itself, so the test asks for a
  // rendered pixmap.
  EXPECT_FALSE(form.Window()->windowIcon().pixmap(32).isNull());
  // The design's labels are 日本語 and タムゼル語; these titles show that loading has already run
  // SelectMode(0).
  EXPECT_EQ(form.lblJapanese->Caption(), QStringLiteral("ぺたポコ"));
  EXPECT_EQ(form.lblTamuzel->Caption(), QStringLiteral("ペタぽこ"));
  EXPECT_TRUE(static_cast<QLabel*>(form.lblTamuzel->Widget())->alignment() & Qt::AlignRight);
  EXPECT_EQ(Marks(), QStringList{"mnuTransMode0"});
  EXPECT_EQ(form.TransTable(0), PlainKanaTable);
  EXPECT_EQ(form.TransTable(1), FlippedKanaTable);
  EXPECT_EQ(form.cmdTransR->Caption(), QStringLiteral("変換→"));
  EXPECT_EQ(form.cmdTransJ->Caption(), QStringLiteral("←逆変換"));
  // The design starts this button at 1080, so 1335 proves that a layout has run.
  EXPECT_EQ(form.cmdTransR->Left(), 2310 - 975);  // at the left pane's right edge after the layout
  EXPECT_TRUE(form.txtJapanese->Text().isEmpty());
  EXPECT_TRUE(form.txtTamuzel->Text().isEmpty());
  EXPECT_TRUE(form.txtJapanese->HasFocus());
  for (const rt::TextBox* pane : {form.txtJapanese, form.txtTamuzel}) {
    EXPECT_EQ(static_cast<QPlainTextEdit*>(pane->Widget())->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }

  QStringList menus;
  for (QAction* top : form.Window()->menuBar()->actions()) {
    menus << top->text();
    for (QAction* item : top->menu()->actions()) {
      // mnuFileS0 has an empty caption and the other separators a dash; both kinds must arrive as
      // separators. An item with no shortcut ends in a blank, because its key sequence is an empty
      // string.
      menus << (item->isSeparator() ? QStringLiteral("-") : item->text() + u' ' + item->shortcut().toString());
    }
  }
  EXPECT_EQ(menus,
            (QStringList{"ファイル(&F)", "情報(&A) F1", "-", "終了(&X) ", "変換(&T)", "変換(&T) F2", "逆変換(&J) F5",
                         "-", "ひらがな←→カタカナ(&H) Ctrl+H", "日本語←→タムゼル語(&R) Ctrl+R", "-", "同時通訳 "}));
}

TEST_F(MorivexTest, KanaFlipCommandsSwapThePaneAndTheCaption) {
  const QString text = QStringLiteral("ひらがなとカタカナ、漢字。");
  const QString flipped = QStringLiteral("ヒラガナトかたかな、漢字。");
  form.txtJapanese->SetText(text);
  Press(Qt::Key_F2);
  EXPECT_EQ(form.txtTamuzel->Text(), flipped);
  EXPECT_EQ(form.Caption(), kFlippedCaption);
  EXPECT_EQ(form.Window()->windowTitle(), kFlippedCaption);
  // Emptied so that the text expected below has to come from the right pane.
  form.txtJapanese->SetText({});
  Press(Qt::Key_F5);
  EXPECT_EQ(form.txtJapanese->Text(), text);
  EXPECT_EQ(form.Caption(), kDesignCaption);  // each command swaps it again

  // The buttons are the same commands, caption included.
  QTest::mouseClick(form.cmdTransR->Widget(), Qt::LeftButton);
  EXPECT_EQ(form.Caption(), kFlippedCaption);
  QTest::mouseClick(form.cmdTransJ->Widget(), Qt::LeftButton);
  EXPECT_EQ(form.Caption(), kDesignCaption);
  EXPECT_EQ(form.txtJapanese->Text(), text);
}

// Reads the name from Qt's accessibility layer, where a screen reader gets it, so a test covers
// the link from label to pane and not just the label's caption.
QString Spoken(const rt::Control* control) {
  return QAccessible::queryAccessibleInterface(control->Widget())->text(QAccessible::Name);
}

// The panes are heard by their labels, also when a mode changes the labels.
TEST_F(MorivexTest, AScreenReaderHearsEachPaneByItsLabelInEveryMode) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  EXPECT_EQ(Spoken(form.txtJapanese), form.lblJapanese->Caption());
  EXPECT_EQ(Spoken(form.txtTamuzel), "ペタぽこ");
  form.mnuTransMode1->Click();
  EXPECT_EQ(Spoken(form.txtTamuzel), "タムゼル語");
  form.mnuTransMode0->Click();
  EXPECT_EQ(Spoken(form.txtTamuzel), "ペタぽこ");
}

TEST_F(MorivexTest, ModeCommandsSetMarksTablesAndLabelsAndNothingElse) {
  form.txtJapanese->SetText(QStringLiteral("かな"));
  Press(Qt::Key_F2);  // caption swapped, so a mode command that reset it would show
  // The panes now hold かな and カナ. Translated again in mode 1 the left would give ヌル, so a mode
  // command that also ran a translation would be noticed.
  const QString left = form.txtJapanese->Text();
  const QString right = form.txtTamuzel->Text();

  Press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Marks(), QStringList{"mnuTransMode1"});
  EXPECT_EQ(form.TransTable(0), PlainKanaTable);
  EXPECT_EQ(form.TransTable(1), TamuzelTable);
  EXPECT_EQ(form.lblJapanese->Caption(), QStringLiteral("日本語"));
  EXPECT_EQ(form.lblTamuzel->Caption(), QStringLiteral("タムゼル語"));
  EXPECT_EQ(form.txtJapanese->Text(), left);
  EXPECT_EQ(form.txtTamuzel->Text(), right);
  EXPECT_EQ(form.Caption(), kFlippedCaption);

  // SelectMode derives each check mark from the mode number instead of toggling it, so a second
  // click must leave the mark on.
  form.mnuTransMode1->Click();  // the mode in force, set again
  EXPECT_EQ(Marks(), QStringList{"mnuTransMode1"});
  EXPECT_EQ(form.TransTable(1), TamuzelTable);

  Press(Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(Marks(), QStringList{"mnuTransMode0"});
  EXPECT_EQ(form.TransTable(1), FlippedKanaTable);
  EXPECT_EQ(form.lblJapanese->Caption(), QStringLiteral("ぺたポコ"));
  EXPECT_EQ(form.lblTamuzel->Caption(), QStringLiteral("ペタぽこ"));
  EXPECT_EQ(form.txtJapanese->Text(), left);
  EXPECT_EQ(form.Caption(), kFlippedCaption);
}

TEST_F(MorivexTest, PlayLanguageModeTranslatesAsTamuzelAndTheCaptionComesBack) {
  const QString text = QStringLiteral("きょうは、いい天気ですね。カタカナ ABC");
  form.mnuTransMode1->Click();
  form.txtJapanese->SetText(text);
  form.mnuTransR->Click();
  // Hiragana become katakana of other sounds, while カタカナ becomes かたかな. Both tables hold the same
  // 166 kana once each, so the reverse command can restore the text exactly.
  EXPECT_EQ(form.txtTamuzel->Text(), kana::TranslateByTable(text, PlainKanaTable, TamuzelTable));
  EXPECT_EQ(form.Caption(), kFlippedCaption);  // katakana become the hiragana of the same sound
  form.txtJapanese->SetText({});
  form.mnuTransJ->Click();
  EXPECT_EQ(form.txtJapanese->Text(), text);
  EXPECT_EQ(form.Caption(), kDesignCaption);
}

TEST_F(MorivexTest, AboutBoxKeepsTheProgramsNameWhileTheCaptionIsSwapped) {
  form.txtJapanese->SetText(QStringLiteral("あ"));
  Press(Qt::Key_F2);
  ASSERT_EQ(form.Caption(), kFlippedCaption);
  Press(Qt::Key_F1);
  const auto& boxes = rt::testing::Boxes().History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, kDesignCaption);
  EXPECT_EQ(boxes[0].prompt, QStringLiteral("プログラム：作者の名前\r\nhttps://example.org/program/\r\n\r\n"
                                            "タムゼル語：言語の作者\r\nhttps://example.org/language/"));
  EXPECT_EQ(boxes[0].buttons, rt::MsgButtons::Ok);
  EXPECT_EQ(boxes[0].icon, rt::MsgIcon::None);
  EXPECT_EQ(form.Caption(), kFlippedCaption);  // closing it changes nothing
  EXPECT_EQ(form.txtJapanese->Text(), QStringLiteral("あ"));
  EXPECT_EQ(form.txtTamuzel->Text(), QStringLiteral("ア"));
}

TEST_F(MorivexTest, AutomaticModeSwapsTheCaptionOncePerEditAndNotForANestedCommand) {
  form.mnuTransAuto->Click();
  // Each keystroke in the left pane rewrites the right pane and swaps the caption once.
  form.txtJapanese->SetFocus();
  QString typed;
  for (QChar ch : QStringLiteral("かなカ")) {
    rt::testing::Type(form.txtJapanese->Widget(), QString(ch));
    typed += ch;
    EXPECT_EQ(form.txtTamuzel->Text(), kana::TranslateByTable(typed, PlainKanaTable, FlippedKanaTable));
    // The captions alternate: か gives the hiragana one, かな the design's, かなカ the hiragana one
    // again. A second swap per keystroke would leave the design caption each time.
    EXPECT_EQ(form.Caption(), typed.size() % 2 ? kFlippedCaption : kDesignCaption);
  }
  ASSERT_EQ(form.Caption(), kFlippedCaption);

  // A command from the menu that changes the right pane runs the reverse command nested inside
  // it: the left pane gets its own text again and the caption ends as it was.
  form.mnuTransAuto->Click();  // off while the panes are set
  form.txtJapanese->SetText(QStringLiteral("ひらがな"));
  // This text must differ from ヒラガナ: the forward command has to change the right pane, since that
  // change is what starts the nested reverse command.
  form.txtTamuzel->SetText(QStringLiteral("別の文"));
  form.mnuTransAuto->Click();
  form.mnuTransR->Action()->trigger();
  EXPECT_EQ(form.txtTamuzel->Text(), QStringLiteral("ヒラガナ"));
  EXPECT_EQ(form.txtJapanese->Text(), QStringLiteral("ひらがな"));
  // Two swaps in all, one by the forward command and one by the nested reverse: もりべくす to モリベクス and
  // back.
  EXPECT_EQ(form.Caption(), kFlippedCaption);
  EXPECT_TRUE(form.mnuTransAuto->Checked());
}

TEST_F(MorivexTest, ExitEndsTheProgram) {
  form.mnuFileExit->Action()->trigger();
  // Under test the end of the program is counted and the process runs on, so the form can still be
  // examined afterwards.
  EXPECT_EQ(rt::testing::EndCount(), 1);
  EXPECT_FALSE(form.IsLoaded());
}

}  // namespace
}  // namespace morivex
