// Tests of the message and input boxes and the open-file dialog: the script, and the real boxes'
// Japanese and copying (Kestrode's tests drive the real open-file dialog).
#include "runtime/forms/dialogs.h"
#include "runtime/testing/testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace rt {
namespace {

// Runs `act` on the next modal box as soon as it is open.
void WithNextBox(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    act(box);
  });
}

// The real boxes, for the length of one test.
class RealDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDialogs(nullptr); }
  void TearDown() override { SetDialogs(&testing::Boxes()); }
};

TEST(ScriptedDialogs, RecordsBoxesAndAnswersFromTheQueueOrWithTheFirstButton) {
  ScriptedDialogs& boxes = testing::Boxes();
  boxes.Clear();
  boxes.Queue(MsgResult::No);
  boxes.QueueInput(std::nullopt);
  EXPECT_EQ(MsgBox("続けますか？", MsgButtons::YesNo, MsgIcon::Question, "問"), MsgResult::No);
  EXPECT_EQ(InputBox("数は？", "", "2"), QString());  // cancelled
  EXPECT_EQ(MsgBox("次", MsgButtons::YesNo), MsgResult::Yes);
  EXPECT_EQ(MsgBox("了解", MsgButtons::OkCancel), MsgResult::Ok);
  EXPECT_EQ(InputBox("数は？", "", "2"), QStringLiteral("2"));
  ASSERT_EQ(boxes.History().size(), 5u);
  EXPECT_EQ(boxes.History()[0].title, QStringLiteral("問"));
  EXPECT_EQ(boxes.History()[0].icon, MsgIcon::Question);
  EXPECT_TRUE(boxes.History()[1].isInput);
  EXPECT_EQ(boxes.History()[1].title, QCoreApplication::applicationName());  // the default title
  EXPECT_EQ(boxes.History()[4].defaultText, QStringLiteral("2"));

  // Open-file dialogs take their own answers, cancelled when none is left, and keep their own list.
  boxes.Clear();
  boxes.QueueOpenFile({.refused = "違う"});
  boxes.Queue(MsgResult::Cancel);
  EXPECT_EQ(MsgBox("続けますか？", MsgButtons::OkCancel), MsgResult::Cancel);
  EXPECT_EQ(ShowOpenFile({.title = "開く", .filter = "全部(*)"}).refused, QStringLiteral("違う"));
  const OpenFileOutcome none = ShowOpenFile({.title = "開く"});
  EXPECT_TRUE(!none.path && none.errorCode == 0 && none.refused.isEmpty());
  EXPECT_EQ(boxes.History().size(), 1u);
  ASSERT_EQ(boxes.OpenFileHistory().size(), 2u);
  EXPECT_EQ(boxes.OpenFileHistory()[0].filter, QStringLiteral("全部(*)"));
  EXPECT_EQ(boxes.PendingAnswers(), 0);
}

TEST(MessageCopyText, TitleTextAndButtonsBetweenRules) {
  EXPECT_EQ(MessageCopyText("Kestrode", "一行目\r\n二行目", {"OK", "キャンセル"}),
            QStringLiteral("---------------------------\nKestrode\n---------------------------\n"
                           "一行目\n二行目\n---------------------------\nOK   キャンセル   \n"
                           "---------------------------\n"));
}

TEST_F(RealDialogsTest, MessageBoxReadsJapaneseAndCopiesOnCtrlC) {
  QApplication::clipboard()->clear();
  QStringList buttons;
  WithNextBox([&](QWidget* box) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) buttons << b->text();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Escape);  // Esc is Cancel
  });
  EXPECT_EQ(MsgBox("保存しますか？", MsgButtons::OkCancel, MsgIcon::Question, "題"), MsgResult::Cancel);
  EXPECT_TRUE(buttons.contains(QStringLiteral("キャンセル"))) << buttons.join(",").toStdString();
  EXPECT_EQ(QApplication::clipboard()->text(), MessageCopyText("題", "保存しますか？", {"OK", "キャンセル"}));
  WithNextBox([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });  // OK is the default
  EXPECT_EQ(MsgBox("保存しますか？", MsgButtons::OkCancel), MsgResult::Ok);

  QStringList yesNo;
  WithNextBox([&](QWidget* box) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) yesNo << b->text();
    QTest::keyClick(box, Qt::Key_Return);  // the first button is the default
  });
  EXPECT_EQ(MsgBox("解けました。", MsgButtons::YesNo), MsgResult::Yes);
  EXPECT_TRUE(yesNo.contains(QStringLiteral("はい(&Y)")) && yesNo.contains(QStringLiteral("いいえ(&N)")))
      << yesNo.join(",").toStdString();
}

// A Yes/No box must be answered: it offers no close button, and Esc and the window manager's close
// leave it open; Yes or No ends it.
TEST_F(RealDialogsTest, AYesNoBoxIgnoresEscAndTheWindowManagersClose) {
  bool closeButton = true, openAfterEsc = false, openAfterClose = false;
  WithNextBox([&](QWidget* box) {
    closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
    QTest::keyClick(box, Qt::Key_Escape);
    openAfterEsc = box->isVisible();
    QCloseEvent close;  // as the window manager's close arrives
    QApplication::sendEvent(box->windowHandle(), &close);
    openAfterClose = box->isVisible();
    static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(MsgBox("まだ続けるつもりですか？", MsgButtons::YesNo, MsgIcon::None, "連立方程式"), MsgResult::Yes);
  EXPECT_FALSE(closeButton);
  EXPECT_TRUE(openAfterEsc);
  EXPECT_TRUE(openAfterClose);

  // A box with Cancel still takes Esc and the close as Cancel, and one with OK alone as OK.
  for (const auto& [buttons, result] :
       {std::pair{MsgButtons::YesNoCancel, MsgResult::Cancel}, std::pair{MsgButtons::Ok, MsgResult::Ok}}) {
    WithNextBox([](QWidget* box) {
      QCloseEvent close;
      QApplication::sendEvent(box->windowHandle(), &close);
    });
    EXPECT_EQ(MsgBox("保存しますか？", buttons), result);
  }
}

// A box with a short text is still wide enough for a window manager to show its whole title in a
// bold title font beside an icon and three buttons (each at least 20 pixels).
TEST_F(RealDialogsTest, AShortBoxIsWideEnoughForItsTitle) {
  for (const auto& [prompt, title] : {std::pair{"でけた", "Strikel"}, std::pair{"解けました。", "連立方程式"},
                                      std::pair{"a=2, b=1, ", "連立方程式"}}) {
    SCOPED_TRACE(title);
    int width = 0, needed = 0;
    WithNextBox([&](QWidget* box) {
      QFont bold = box->font();
      bold.setBold(true);
      needed = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(title)) + 4 * 20;
      width = box->width();
      QTest::keyClick(box, Qt::Key_Return);
    });
    MsgBox(QString::fromUtf8(prompt), MsgButtons::Ok, MsgIcon::Information, QString::fromUtf8(title));
    EXPECT_GE(width, needed);
  }
}

TEST_F(RealDialogsTest, InputBoxGivesTheTextOrEmptyWhenCancelled) {
  WithNextBox([](QWidget* box) {
    auto* dialog = qobject_cast<QInputDialog*>(box);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), QStringLiteral("2"));
    dialog->setTextValue(QStringLiteral("5"));
    dialog->accept();
  });
  EXPECT_EQ(InputBox("未知数の数は？", "連立方程式", "2"), QStringLiteral("5"));
  WithNextBox([](QWidget* box) { static_cast<QDialog*>(box)->reject(); });
  EXPECT_EQ(InputBox("未知数の数は？", "連立方程式", "2"), QString());
}

}  // namespace
}  // namespace rt
