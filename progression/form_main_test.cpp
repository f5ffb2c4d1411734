// Progression's window driven headless: its design, listing by the button and by Enter, the
// refusals at the 32-bit limits, two billion terms, and the list's layout.
#include "progression/form_main.h"

#include "runtime/testing/testing.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace progression {
namespace {

using rt::testing::Boxes;

// Each test gets a freshly constructed window, because gtest builds a new fixture object per test.
// The message box record behind Boxes() lives outside the fixture, so it has to be cleared before
// each one.
class ProgressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    // A fatal failure here keeps the test body from running. The tests rely on an active window,
    // since they check which box holds the focus.
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }
  // Only fills the boxes. Nothing is read or listed until the button is clicked or Enter is
  // pressed, so each caller has to do that next.
  void Enter(const QString& first, const QString& distance, const QString& max) {
    form.txtFirst->SetText(first);
    form.txtDistance->SetText(distance);
    form.txtMax->SetText(max);
  }
  // Asks for the text of each row in turn, so it suits short lists only. The test with two billion
  // terms reads single rows instead.
  QStringList Listed() const {
    QStringList terms;
    for (int i = 0; i < form.lstProgression->ListCount(); ++i) terms << form.lstProgression->List(i);
    return terms;
  }
  // Positions and sizes in twips, compared exactly. That works because the expected values are
  // whole numbers.
  struct Place {
    double left, top, width, height;
    bool operator==(const Place&) const = default;
  };
  Place ListPlace() const {
    const rt::Control* l = form.lstProgression;
    return {l->Left(), l->Top(), l->Width(), l->Height()};
  }

  FormMain form;
};

// The control must already have its widget and an accessible interface, as neither pointer is
// checked.
QString Spoken(const rt::Control* control) {
  return QAccessible::queryAccessibleInterface(control->Widget())->text(QAccessible::Name);
}

// A screen reader hears each box by its label, and the terms listed as the list's rows.
TEST_F(ProgressionTest, AScreenReaderHearsTheLabelsAndTheTerms) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  EXPECT_EQ(Spoken(form.txtFirst), "初項");
  EXPECT_EQ(Spoken(form.txtDistance), "公差");
  EXPECT_EQ(Spoken(form.txtMax), "項数");
  EXPECT_EQ(Spoken(form.lstProgression), "数列");
  form.txtFirst->SetText("10");
  form.txtDistance->SetText("-3");
  form.txtMax->SetText("4");
  form.cmdCalcurate->Click();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.lstProgression->Widget());
  ASSERT_EQ(list->childCount(), 4);
  // Children count from 0, so child 3 is the fourth term: 10 + 3 * -3 = 1.
  EXPECT_EQ(list->child(3)->text(QAccessible::Name), "1");
}

TEST_F(ProgressionTest, OpensAsDesigned) {
  EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("等差数列"));
  EXPECT_EQ(form.ScaleWidth(), 6630);
  EXPECT_EQ(form.ScaleHeight(), 5730);
  EXPECT_EQ(form.Left(), 1200);
  EXPECT_EQ(form.Top(), 1530);
  // Sizable, with the system's full set of buttons.
  EXPECT_FALSE(form.Window()->windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_NE(form.Window()->minimumSize(), form.Window()->maximumSize());
  const QImage icon = form.Window()->windowIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(QColor(icon.pixel(7, 24)), QColor(0x3A7BD5));  // the first bar

  for (rt::TextBox* box : {form.txtFirst, form.txtDistance, form.txtMax}) EXPECT_EQ(box->Text(), QStringLiteral("0"));
  EXPECT_EQ(form.lblFirst->Caption(), QStringLiteral("初項"));
  EXPECT_EQ(form.lblDistance->Caption(), QStringLiteral("公差"));
  EXPECT_EQ(form.lblMax->Caption(), QStringLiteral("項数"));
  EXPECT_EQ(form.cmdCalcurate->Caption(), QStringLiteral("計算"));
  EXPECT_TRUE(static_cast<QPushButton*>(form.cmdCalcurate->Widget())->isDefault());
  EXPECT_EQ(form.lstProgression->ListCount(), 0);
  EXPECT_TRUE(form.txtFirst->HasFocus());
  // The order follows the design's tabIndex values 1, 3, 5, 6 and 7, not the order of creation, in
  // which the list comes first.
  QStringList order;
  for (const rt::Control* c : form.TabOrder()) order << c->Name();
  EXPECT_EQ(order, (QStringList{"txtFirst", "txtDistance", "txtMax", "cmdCalcurate", "lstProgression"}));
  // Laid out before it was first seen.
  EXPECT_EQ(ListPlace(), (Place{120, 600, 6630 - 240, 5730 - 720}));
}

TEST_F(ProgressionTest, ListsTheTermsFromTheButtonOrEnterInAnyBox) {
  // Fractions go down to the integer below: "-2.5" becomes -3 and "3.9" becomes 3 terms. Text that
  // begins with no number counts as 0, and a negative number of terms lists nothing.
  struct Case {
    const char* first;
    const char* distance;
    const char* max;
    QStringList expected;
  };
  // clang-format off
  const Case cases[] = {
      {"0", "0", "0", {}},
      {"1", "2", "5", {"1", "3", "5", "7", "9"}},
      {"10", "-3", "4", {"10", "7", "4", "1"}},
      {"2.7", "1", "2", {"2", "3"}},
      {"-2.5", "-1000000", "3.9", {"-3", "-1000003", "-2000003"}},
      {"abc", "5", "2", {"0", "5"}},
      {"7", "1", "-4", {}},
      {"2147483646", "1", "2", {"2147483646", "2147483647"}},   // the step after the last term may overflow
  };
  // clang-format on
  const std::function<void()> presses[] = {
      [&] { QTest::mouseClick(form.cmdCalcurate->Widget(), Qt::LeftButton); },
      [&] { QTest::keyClick(form.txtFirst->Widget(), Qt::Key_Return); },
      [&] { QTest::keyClick(form.txtDistance->Widget(), Qt::Key_Enter, Qt::KeypadModifier); },
      [&] { QTest::keyClick(form.txtMax->Widget(), Qt::Key_Return); },
  };
  for (const Case& c : cases) {
    // Enter works in the text boxes because cmdCalcurate is the default button, so each case must
    // give the same list whichever way it is pressed.
    for (size_t way = 0; way < std::size(presses); ++way) {
      SCOPED_TRACE(std::string(c.first) + " " + c.distance + " " + c.max + ", way " + std::to_string(way));
      // Lists nine terms, 9 to 81. Without them, the cases that expect an empty list would pass
      // even if the press did nothing.
      Enter("9", "9", "9");
      form.cmdCalcurate->Click();  // an earlier list, to be replaced whole
      Enter(c.first, c.distance, c.max);
      presses[way]();
      EXPECT_EQ(Listed(), c.expected);
      EXPECT_EQ(form.txtFirst->Text(), QString::fromUtf8(c.first));  // the boxes stay as typed
      EXPECT_EQ(form.txtMax->Text(), QString::fromUtf8(c.max));
    }
  }
  EXPECT_TRUE(Boxes().History().empty());
}

TEST_F(ProgressionTest, ListsTwoBillionTermsAndScrollsToTheLast) {
  // The count is the largest a 32-bit integer holds. The last term is -1073741824 + 2147483646 =
  // 1073741822, so the whole progression stays in range.
  Enter("-1073741824", "1", "2147483647");
  form.cmdCalcurate->Click();
  ASSERT_EQ(form.lstProgression->ListCount(), INT_MAX);
  EXPECT_EQ(form.lstProgression->List(0), QStringLiteral("-1073741824"));
  EXPECT_EQ(form.lstProgression->List(INT_MAX - 1), QStringLiteral("1073741822"));

  QWidget* list = form.lstProgression->Widget();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(form.lstProgression->ListIndex(), INT_MAX - 1);
  // Extends the selection from the last row to the one above. The copy then holds both rows in
  // list order, although the selection was made upwards.
  QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1073741821\n1073741822"));
  // Grabbing the viewport makes it paint while scrolled to the far end, where row positions are
  // largest.
  EXPECT_FALSE(static_cast<QAbstractScrollArea*>(list)->viewport()->grab().isNull());
}

TEST_F(ProgressionTest, RefusesValuesBeyond32BitsNamingTheBox) {
  Enter("1", "2", "3");
  form.cmdCalcurate->Click();
  const QStringList before = Listed();
  struct Case {
    const char* first;
    const char* distance;
    const char* max;
    // A pointer to member, so that the table names the box and form.*c.box finds it in this test's
    // window.
    rt::TextBox* FormMain::* box;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {"2147483648", "1", "1", &FormMain::txtFirst, "初項"},
      {"0", "-2147483649", "1", &FormMain::txtDistance, "公差"},
      {"0", "1", "1e400", &FormMain::txtMax, "項数"},       // beyond even a double
      {"-3e9", "9e9", "9e9", &FormMain::txtFirst, "初項"},   // the first box read that fails
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes().Clear();
    Enter(c.first, c.distance, c.max);
    // Moves the focus away from the boxes first, so that the later focus check can only pass if
    // ShowRefusal put it back.
    form.cmdCalcurate->SetFocus();
    QTest::keyClick(form.cmdCalcurate->Widget(), Qt::Key_Return);
    ASSERT_EQ(Boxes().History().size(), 1u);
    const auto& shown = Boxes().History()[0];
    EXPECT_TRUE(shown.prompt.startsWith(QString::fromUtf8(c.name) + QStringLiteral("の値が大きすぎるか小さすぎます。")))
        << shown.prompt.toStdString();
    EXPECT_EQ(shown.icon, rt::MsgIcon::Exclamation);
    // The list still holds 1, 3, 5: a box that cannot be read is refused before SetRows, and
    // ShowRefusal clears the list only for a term out of range.
    EXPECT_EQ(Listed(), before);  // nothing read, nothing changed
    rt::TextBox* box = form.*c.box;
    EXPECT_TRUE(box->HasFocus());  // back in the box, its text selected to be typed over
    EXPECT_EQ(static_cast<QLineEdit*>(box->Widget())->selectedText(), box->Text());
  }
}

TEST_F(ProgressionTest, RefusesAProgressionThatLeaves32BitsAndEmptiesTheList) {
  Enter("1", "2", "3");
  form.cmdCalcurate->Click();
  // The last term would be 2147483000 + 7 * 100 = 2147483700, above 2147483647.
  // FirstIndexOutOfRange gives 647 / 100 + 1 = 7 counted from 0, which the message reports as term
  // 8, with 7 as the most that fit.
  Enter("2147483000", "100", "8");
  form.cmdCalcurate->Click();
  EXPECT_EQ(form.lstProgression->ListCount(), 0);
  ASSERT_EQ(Boxes().History().size(), 1u);
  EXPECT_EQ(Boxes().History()[0].prompt,
            QStringLiteral("第8項が2147483700となり、-2147483648から2147483647までの範囲を超えるため、"
                           "数列を表示できません。\r\n項数を7以下にするか、初項か公差を変えてください。"));
  EXPECT_EQ(form.txtMax->Text(), QStringLiteral("8"));
  form.txtMax->SetText(QStringLiteral("7"));
  form.cmdCalcurate->Click();
  EXPECT_EQ(form.lstProgression->List(6), QStringLiteral("2147483600"));
  // The record was not cleared in between, so a count still at 1 means the second press showed no
  // box.
  EXPECT_EQ(Boxes().History().size(), 1u);
}

TEST_F(ProgressionTest, ListFollowsTheWindowButNotWhenMinimizedOrTooSmall) {
  // Height in pixels that the window has beyond its client area, added below so that the client
  // height comes out exact.
  const int menu = form.Window()->height() - form.Client()->height();  // no menu: 0
  form.Window()->resize(500, 400);
  EXPECT_EQ(ListPlace(), (Place{120, 600, 7500 - 240, 6000 - 720}));

  // A place that Form_Resize would never choose, so finding it unchanged after minimizing proves
  // that the layout was skipped.
  form.lstProgression->Move(1, 2, 3, 4);
  form.SetWindowState(rt::WindowState::Minimized);
  EXPECT_EQ(ListPlace(), (Place{1, 2, 3, 4}));
  form.SetWindowState(rt::WindowState::Normal);
  EXPECT_EQ(ListPlace(), (Place{120, 600, 7500 - 240, 6000 - 720}));
  form.SetWindowState(rt::WindowState::Maximized);
  // The maximized size depends on the screen, so the expected place is worked out from the form
  // itself.
  EXPECT_EQ(ListPlace(), (Place{120, 600, form.ScaleWidth() - 240, form.ScaleHeight() - 720}));
  form.SetWindowState(rt::WindowState::Normal);

  // Exactly the margins: a list of no size. Narrower or lower: the list stays where it was.
  form.Window()->resize(16, menu + 48);
  // At 15 twips to the pixel, 16 pixels make 240 and 48 make 720. Both differences are then 0,
  // which Form_Resize still accepts, as it turns away only negative ones.
  ASSERT_EQ(form.ScaleWidth(), 240);
  ASSERT_EQ(form.ScaleHeight(), 720);
  EXPECT_EQ(ListPlace(), (Place{120, 600, 0, 0}));
  form.Window()->resize(300, menu + 47);
  // One pixel lower than the margins: 705 - 720 = -15, so the list is not moved, though the width
  // is ample.
  ASSERT_EQ(form.ScaleHeight(), 705);
  EXPECT_EQ(ListPlace(), (Place{120, 600, 0, 0}));
  form.Window()->resize(15, menu + 300);
  // The same for the width alone: 225 - 240 = -15, with height to spare.
  ASSERT_EQ(form.ScaleWidth(), 225);
  EXPECT_EQ(ListPlace(), (Place{120, 600, 0, 0}));
  EXPECT_TRUE(Boxes().History().empty());  // no error reported
  // 442 by 382 pixels is the design's 6630 by 5730 twips, so the list recovers from having no size
  // once there is room again.
  form.Window()->resize(442, menu + 382);
  EXPECT_EQ(ListPlace(), (Place{120, 600, 6630 - 240, 5730 - 720}));
}

}  // namespace
}  // namespace progression
