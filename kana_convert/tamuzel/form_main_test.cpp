// Tamuzel's window driven headless: its design, the three ways to each command, the automatic
// mode and its guard, composing with an input method, the layout and the exit.
#include "kana_convert/tamuzel/form_main.h"

#include "kana_convert/kana_tables.h"
#include "kana_convert/translate.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tamuzel {
namespace {

using kana::PlainKanaTable;
using kana::TamuzelTable;
using kana::TranslateByTable;

// Expected texts come from the same table function the converter is built on, so the tests below
// check how the window is wired; the tables' contents have tests of their own.
QString Forward(const QString& text) { return TranslateByTable(text, PlainKanaTable, TamuzelTable); }
QString Reverse(const QString& text) { return TranslateByTable(text, TamuzelTable, PlainKanaTable); }

// Mixes what a command has to handle: hiragana, kanji, punctuation, a CR LF break, katakana that
// turn into hiragana, Latin text, and ヴー, which is outside the tables and passes through.
const QString kSample = QStringLiteral("きょうは、いい天気ですね。\r\nカタカナもまぜて ABC 123 ヴー");

// Each test gets its own form. The box history and the end count are shared by the whole test
// program, so they are reset before the window is shown.
class TamuzelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::testing::Boxes().Clear();
    rt::testing::EndCount() = 0;
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }
  // Moves the focus to the pane first, as a user would, then types into its widget, so edits
  // arrive as keystrokes and not through SetText.
  void Type(rt::TextBox* box, const QString& text) {
    box->SetFocus();
    rt::testing::Type(box->Widget(), text);
  }
  // A control's place in the form's units, compared exactly. The places expected below are whole
  // numbers, so no tolerance is needed.
  struct Place {
    double left, top, width, height;
    bool operator==(const Place&) const = default;
  };
  static Place PlaceOf(const rt::Control* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

  FormMain form;
};

QString Spoken(const rt::Control* control) {
  return QAccessible::queryAccessibleInterface(control->Widget())->text(QAccessible::Name);
}

// Each pane is heard by the label over it, not by the buttons beside that label.
TEST_F(TamuzelTest, AScreenReaderHearsEachPaneByItsLabel) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  EXPECT_EQ(Spoken(form.txtJapanese), "日本語");
  EXPECT_EQ(Spoken(form.txtTamuzel), "タムゼル語");
}

TEST_F(TamuzelTest, OpensAsDesigned) {
  EXPECT_EQ(form.Caption(), QStringLiteral("日本語タムゼル語変換エンジン"));
  EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("日本語タムゼル語変換エンジン"));
  EXPECT_EQ(form.lblJapanese->Caption(), QStringLiteral("日本語"));
  EXPECT_EQ(form.lblTamuzel->Caption(), QStringLiteral("タムゼル語"));
  EXPECT_TRUE(static_cast<QLabel*>(form.lblTamuzel->Widget())->alignment() & Qt::AlignRight);
  EXPECT_EQ(form.cmdTransR->Caption(), QStringLiteral("日→タ"));
  EXPECT_EQ(form.cmdTransJ->Caption(), QStringLiteral("日←タ"));
  EXPECT_TRUE(form.txtJapanese->Text().isEmpty());
  EXPECT_TRUE(form.txtTamuzel->Text().isEmpty());
  EXPECT_FALSE(form.mnuTransAuto->Checked());
  EXPECT_TRUE(form.txtJapanese->HasFocus());
  EXPECT_EQ(form.txtJapanese->Font().size, 12);
  EXPECT_EQ(form.ScaleWidth(), 4680);
  EXPECT_EQ(form.ScaleHeight(), 3090);

  QStringList menus;
  for (QAction* top : form.Window()->menuBar()->actions()) {
    menus << top->text();
    for (QAction* item : top->menu()->actions()) {
      // An item with no shortcut ends in a blank, because its key sequence is an empty string;
      // hence the trailing blanks in the list below.
      menus << (item->isSeparator() ? QStringLiteral("-") : item->text() + u' ' + item->shortcut().toString());
    }
  }
  EXPECT_EQ(menus, (QStringList{"ファイル(&F)", "終了(&X) ", "変換(&T)", "日本語→タムゼル語(&R) F2",
                                "日本語←タムゼル語(&J) F5", "-", "同時通訳 "}));

  // The focus moves txtJapanese, txtTamuzel, cmdTransR, cmdTransJ; labels never take it.
  QStringList order;
  for (const rt::Control* c : form.TabOrder()) order << c->Name();
  EXPECT_EQ(order, (QStringList{"txtJapanese", "txtTamuzel", "cmdTransR", "cmdTransJ"}));
}

TEST_F(TamuzelTest, MenuShortcutAndButtonRunTheSameCommands) {
  // One route to the pair of commands. The lambdas capture the fixture by reference and look up
  // the focus widget when they run, not when the array is built.
  struct Way {
    const char* name;
    std::function<void()> forward, reverse;
  };
  const Way ways[] = {
      {"menu", [&] { form.mnuTransR->Action()->trigger(); }, [&] { form.mnuTransJ->Action()->trigger(); }},
      {"shortcut", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); },
       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5); }},
      {"button", [&] { QTest::mouseClick(form.cmdTransR->Widget(), Qt::LeftButton); },
       [&] { QTest::mouseClick(form.cmdTransJ->Widget(), Qt::LeftButton); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Emptying the right pane removes the result of the previous way; without it a route that did
    // nothing would still pass the forward check.
    form.txtTamuzel->SetText({});
    form.txtJapanese->SetText(kSample);
    // The shortcut way sends its key to the focus widget, so the focus has to be on a control of
    // this window.
    form.txtJapanese->SetFocus();
    way.forward();
    EXPECT_EQ(form.txtTamuzel->Text(), Forward(kSample));
    EXPECT_EQ(form.txtJapanese->Text(), kSample);
    // Overwrites the source, so the sample can return only through the reverse command reading the
    // right pane.
    form.txtJapanese->SetText(QStringLiteral("消す"));
    way.reverse();  // back from the play language: the text typed at first
    EXPECT_EQ(form.txtJapanese->Text(), kSample);
    EXPECT_EQ(form.Caption(), QStringLiteral("日本語タムゼル語変換エンジン"));  // never translated
  }
  // An empty left pane empties the right one; a text without kana passes unchanged.
  form.txtJapanese->SetText({});
  // The right pane still holds the translated sample here, so an empty result proves that the
  // command wrote an empty text and did not skip it.
  form.mnuTransR->Click();
  EXPECT_EQ(form.txtTamuzel->Text(), QString());
  // ヴ, ヵ, ヶ and ー look like kana to translate but are in neither table, so they stay, as does the
  // line break at the end.
  const QString noKana = QStringLiteral("漢字 Latin 0123 、。！ ヴヵヶー\r\n");
  form.txtJapanese->SetText(noKana);
  form.mnuTransR->Click();
  EXPECT_EQ(form.txtTamuzel->Text(), noKana);
}

TEST_F(TamuzelTest, AutomaticModeTranslatesEveryEditOnceAndNeverBack) {
  Type(form.txtJapanese, QStringLiteral("かな"));
  EXPECT_TRUE(form.txtTamuzel->Text().isEmpty());  // off: editing changes nothing else

  form.mnuTransAuto->Action()->trigger();  // switching on translates nothing yet
  EXPECT_TRUE(form.mnuTransAuto->Checked());
  EXPECT_TRUE(form.txtTamuzel->Text().isEmpty());

  // Writes into the left pane's widget: only the keystrokes, never a translation back.
  int leftWrites = 0;
  // textChanged also fires when the program changes the text, so a translation written back into
  // this pane would be counted along with the keystrokes.
  QObject::connect(static_cast<QPlainTextEdit*>(form.txtJapanese->Widget()), &QPlainTextEdit::textChanged,
                   [&] { ++leftWrites; });
  const QString typed = QStringLiteral("をかしきこと");
  // The pane already holds かな and a command translates the whole pane, so after the first
  // keystroke the right side is ヌルユ, from かなを.
  QString expectedLeft = QStringLiteral("かな");
  for (QChar ch : typed) {
    rt::testing::Type(form.txtJapanese->Widget(), QString(ch));
    expectedLeft += ch;
    EXPECT_EQ(form.txtTamuzel->Text(), Forward(expectedLeft));
  }
  // Six characters, six changes. A nested reverse command that altered the left pane would push
  // the count higher.
  EXPECT_EQ(leftWrites, typed.size());
  EXPECT_TRUE(form.mnuTransAuto->Checked());

  // Editing the right pane translates into the left pane.
  Type(form.txtTamuzel, QStringLiteral("ア"));
  // The expectation is computed from the whole right pane, so it holds wherever in the text the
  // typed character lands.
  EXPECT_EQ(form.txtJapanese->Text(), Reverse(form.txtTamuzel->Text()));

  form.mnuTransAuto->Click();  // off again: edits stop being translated at once
  EXPECT_FALSE(form.mnuTransAuto->Checked());
  const QString right = form.txtTamuzel->Text();
  Type(form.txtJapanese, QStringLiteral("ん"));
  EXPECT_EQ(form.txtTamuzel->Text(), right);
}

TEST_F(TamuzelTest, CommandFromTheMenuInAutomaticModeWritesTheLeftPaneBackUnchanged) {
  form.txtJapanese->SetText(kSample);
  // Switched on after the left pane is filled, so the right pane is still empty and F2 has a
  // change to make. That change is what sets off the reverse command.
  form.mnuTransAuto->Click();
  int leftWrites = 0;
  QObject::connect(static_cast<QPlainTextEdit*>(form.txtJapanese->Widget()), &QPlainTextEdit::textChanged,
                   [&] { ++leftWrites; });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
  EXPECT_EQ(form.txtTamuzel->Text(), Forward(kSample));
  EXPECT_EQ(form.txtJapanese->Text(), kSample);  // given its own text once more
  // The reverse command yields exactly the text the pane holds, and handing it over must not
  // surface as a change of the widget.
  EXPECT_EQ(leftWrites, 0);
  EXPECT_TRUE(form.mnuTransAuto->Checked());
}

TEST_F(TamuzelTest, NothingIsTranslatedWhileAnInputMethodComposes) {
  form.mnuTransAuto->Click();
  form.txtJapanese->SetFocus();
  QWidget* pane = form.txtJapanese->Widget();
  // The stages of typing かな with an input method. Preedit text is shown in the pane but is not
  // part of its document, so there is no edit to translate yet.
  for (const char16_t* step : {u"k", u"か", u"かn", u"かな"}) {
    QInputMethodEvent preedit(QString::fromUtf16(step), {});
    QCoreApplication::sendEvent(pane, &preedit);
    EXPECT_TRUE(form.txtTamuzel->Text().isEmpty());
  }
  // An event with a commit string and no preedit ends the composition and inserts the text as one
  // edit, which gives ヌル on the right.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("かな"));
  QCoreApplication::sendEvent(pane, &commit);
  EXPECT_EQ(form.txtTamuzel->Text(), Forward(QStringLiteral("かな")));
}

TEST_F(TamuzelTest, LayoutFollowsTheWindowAndSkipsWhatCannotFit) {
  // The design's client area of 4680 x 3090 with labels 255 high.
  EXPECT_EQ(PlaceOf(form.lblJapanese), (Place{0, 0, 2310, 255}));
  // The panes share the width less a gap of 60: (4680 - 60) / 2 = 2310, so the right one starts at
  // 2370. Under the label remain 3090 - 255 = 2835.
  EXPECT_EQ(PlaceOf(form.txtJapanese), (Place{0, 255, 2310, 2835}));
  EXPECT_EQ(PlaceOf(form.lblTamuzel), (Place{2370, 0, 2310, 255}));
  EXPECT_EQ(PlaceOf(form.txtTamuzel), (Place{2370, 255, 2310, 2835}));
  EXPECT_EQ(PlaceOf(form.cmdTransJ), (Place{2370, 0, 735, 255}));
  EXPECT_EQ(PlaceOf(form.cmdTransR), (Place{2310 - 735, 0, 735, 255}));

  // Minimizing moves nothing; restoring lays out again.
  form.txtJapanese->Move(1, 2, 3, 4);
  // The box was put at a place no layout would give, so a layout run while minimized would show by
  // overwriting it.
  form.SetWindowState(rt::WindowState::Minimized);
  EXPECT_EQ(PlaceOf(form.txtJapanese), (Place{1, 2, 3, 4}));
  form.SetWindowState(rt::WindowState::Normal);
  EXPECT_EQ(PlaceOf(form.txtJapanese), (Place{0, 255, 2310, 2835}));

  // Dragged very flat: the text boxes keep their places, the labels and buttons still move.
  const int menu = form.Window()->height() - form.Client()->height();
  // The height is the menu's share plus 10 pixels of client area. At 15 units to the pixel that
  // makes 400 * 15 = 6000 by 10 * 15 = 150.
  form.Window()->resize(400, menu + 10);
  ASSERT_EQ(form.ScaleWidth(), 6000);
  ASSERT_EQ(form.ScaleHeight(), 150);
  EXPECT_EQ(PlaceOf(form.lblJapanese), (Place{0, 0, 2970, 255}));
  EXPECT_EQ(PlaceOf(form.lblTamuzel), (Place{3030, 0, 2970, 255}));
  // Below the label the height would be 150 - 255 = -105, so the boxes keep their old width as
  // well, while the labels take (6000 - 60) / 2 = 2970.
  EXPECT_EQ(PlaceOf(form.txtJapanese), (Place{0, 255, 2310, 2835}));
  EXPECT_EQ(PlaceOf(form.txtTamuzel), (Place{2370, 255, 2310, 2835}));
  EXPECT_EQ(form.cmdTransR->Left(), 2970 - 735);
  EXPECT_EQ(form.cmdTransJ->Left(), 3030);
}

TEST_F(TamuzelTest, ExitFromTheMenuOrTheCloseButtonEndsTheProgram) {
  form.mnuFileExit->Action()->trigger();
  EXPECT_EQ(rt::testing::EndCount(), 1);
  EXPECT_FALSE(form.IsLoaded());

  // The first form is unloaded by now, so the close button is tried on a new one. The count is not
  // reset in between and goes from 1 to 2.
  FormMain second;
  second.Show();
  second.Window()->close();
  EXPECT_EQ(rt::testing::EndCount(), 2);
  EXPECT_TRUE(rt::testing::Boxes().History().empty());  // nothing is asked
}

}  // namespace
}  // namespace tamuzel
