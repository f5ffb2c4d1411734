// Tests of the virtual list box: its look beside a list widget, and selection, keys, mouse,
// wheel, scroll bar, copying and what a screen reader sees over as many as 2,147,483,647 rows.
#include "runtime/forms/controls/virtual_list.h"

#include "runtime/forms/form.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace rt {
namespace {

using testing::Boxes;
using Ranges = std::vector<RowRanges::Range>;

class ListForm : public Form {
 public:
  ListForm() : Form({.name = "ListForm", .caption = "一覧", .clientTwips = {4800, 3600}}) {
    cmdOk = AddCommandButton({.name = "cmdOk", .caption = "OK", .rect = {3600, 120, 1095, 375}, .tabIndex = 1});
    lst = Add<VirtualListBox>(
        {.name = "lst", .rect = {120, 120, 3000, 3000}, .tabIndex = 0, .accessibleName = QStringLiteral("項の一覧")});
  }
  CommandButton* cmdOk;
  VirtualListBox* lst;
};

class VirtualListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    form.lst->OnClick([this] { ++clicks; });
    ASSERT_TRUE(rt::testing::ShowActive(form));
    form.lst->SetFocus();
  }
  // Rows named by their number, recording which rows were asked for.
  void Fill(int count) {
    asked.clear();
    form.lst->SetRows(count, [this](int row) {
      asked.insert(row);
      return QStringLiteral("行%1").arg(row);
    });
  }
  QWidget* Viewport() const { return static_cast<QAbstractScrollArea*>(form.lst->Widget())->viewport(); }
  QScrollBar* Bar() const { return static_cast<QAbstractScrollArea*>(form.lst->Widget())->verticalScrollBar(); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form.lst->Widget(), static_cast<Qt::Key>(key), modifiers);
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const int h = form.lst->RowHeight();
    QTest::mouseClick(Viewport(), Qt::LeftButton, modifiers, QPoint(10, (row - form.lst->TopIndex()) * h + h / 2));
  }
  Ranges Selection() const { return form.lst->Selection().Ranges(); }

  ListForm form;
  std::set<int> asked;
  int clicks = 0;
};

TEST_F(VirtualListTest, LooksLikeAListWidgetOfTheSameFont) {
  // A list widget beside it with the same rows, the same selection and the same size.
  QListWidget widget(form.Client());
  widget.setFont(form.lst->Widget()->font());
  widget.setUniformItemSizes(true);
  widget.setSelectionMode(QAbstractItemView::ExtendedSelection);
  widget.setGeometry(form.lst->Widget()->geometry());
  for (int row = 0; row < 5; ++row) widget.addItem(QStringLiteral("行%1").arg(row));
  Fill(5);
  ASSERT_EQ(form.lst->RowHeight(), widget.visualItemRect(widget.item(0)).height());
  EXPECT_EQ(form.lst->Widget()->accessibleName(), QStringLiteral("項の一覧"));

  form.lst->SelectRange(1, 2);
  widget.item(1)->setSelected(true);
  widget.item(2)->setSelected(true);
  form.cmdOk->SetFocus();  // neither has the focus: the same inactive colours
  widget.show();
  const QImage ours = form.lst->Widget()->grab().toImage();
  const QImage theirs = widget.grab().toImage();
  ASSERT_EQ(ours.size(), theirs.size());
  const QColor highlight = widget.palette().color(QPalette::Inactive, QPalette::Highlight);
  const int h = form.lst->RowHeight();
  const int x = ours.width() / 2;
  const int frame = form.lst->Widget()->geometry().height() - Viewport()->height();
  EXPECT_EQ(QColor(ours.pixel(x, frame / 2 + h + h / 2)), highlight);
  EXPECT_EQ(ours, theirs) << "the rows, their text and their selection should paint alike";
}

TEST_F(VirtualListTest, HoldsTwoBillionRowsAndAsksOnlyForTheRowsInView) {
  Fill(INT_MAX);
  EXPECT_EQ(form.lst->ListCount(), INT_MAX);
  EXPECT_EQ(form.lst->List(INT_MAX - 1), QStringLiteral("行2147483646"));
  EXPECT_EQ(form.lst->List(INT_MAX), QString());
  EXPECT_EQ(form.lst->List(-1), QString());
  const int visible = form.lst->VisibleRows();
  EXPECT_EQ(visible, Viewport()->height() / form.lst->RowHeight());

  asked.clear();
  Viewport()->grab();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(*asked.begin(), 0);
  EXPECT_LE(*asked.rbegin(), visible);  // the last row shown, perhaps in part

  Key(Qt::Key_End);
  EXPECT_EQ(form.lst->ListIndex(), INT_MAX - 1);
  EXPECT_EQ(form.lst->TopIndex(), INT_MAX - visible);
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  asked.clear();
  Viewport()->grab();
  EXPECT_EQ(*asked.begin(), INT_MAX - visible);
  EXPECT_EQ(*asked.rbegin(), INT_MAX - 1);
}

TEST_F(VirtualListTest, ScrollBarReachesEveryRowOfAHugeList) {
  Fill(INT_MAX);
  const int maxTop = INT_MAX - form.lst->VisibleRows();
  // Beyond 2^30 the bar counts in units of several rows; its ends stay the list's ends.
  EXPECT_LE(Bar()->maximum(), 1 << 30);
  Bar()->setValue(Bar()->maximum() / 2);
  EXPECT_NEAR(form.lst->TopIndex(), maxTop / 2.0, 3);
  // The arrows and the trough step by a row and by a page, not by a unit of the bar.
  const int top = form.lst->TopIndex();
  Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(form.lst->TopIndex(), top + 1);
  Bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  Bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(form.lst->TopIndex(), top - 1);
  Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(form.lst->TopIndex(), top - 1 + form.lst->VisibleRows());
  Bar()->setValue(Bar()->maximum());
  EXPECT_EQ(form.lst->TopIndex(), maxTop);
  Bar()->setValue(0);
  EXPECT_EQ(form.lst->TopIndex(), 0);

  // A list that the bar can count row by row.
  Fill(1000);
  EXPECT_EQ(Bar()->maximum(), 1000 - form.lst->VisibleRows());
  EXPECT_EQ(Bar()->pageStep(), form.lst->VisibleRows());
  Bar()->setValue(123);
  EXPECT_EQ(form.lst->TopIndex(), 123);
  form.lst->SetTopIndex(999);  // as near the top as the end allows
  EXPECT_EQ(form.lst->TopIndex(), 1000 - form.lst->VisibleRows());
  EXPECT_EQ(Bar()->value(), Bar()->maximum());

  // Fewer rows than fit: nothing to scroll.
  Fill(3);
  EXPECT_EQ(Bar()->maximum(), 0);
  form.lst->SetTopIndex(2);
  EXPECT_EQ(form.lst->TopIndex(), 0);
}

TEST_F(VirtualListTest, KeysMoveTheCurrentRowAndShiftAndCtrlShapeTheSelection) {
  Fill(INT_MAX);
  const int page = form.lst->VisibleRows();
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int current;
    Ranges selection;
  };
  // clang-format off
  const Step steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 0, {{0, 0}}},      // the first key selects the first row shown
      {Qt::Key_Down, Qt::NoModifier, 1, {{1, 1}}},
      {Qt::Key_Down, Qt::ShiftModifier, 2, {{1, 2}}},
      {Qt::Key_PageDown, Qt::ShiftModifier, 2 + page, {{1, 2 + page}}},
      {Qt::Key_Up, Qt::NoModifier, 1 + page, {{1 + page, 1 + page}}},
      {Qt::Key_Down, Qt::ControlModifier, 2 + page, {{1 + page, 1 + page}}},   // Ctrl moves only the focus
      {Qt::Key_Down, Qt::ControlModifier, 3 + page, {{1 + page, 1 + page}}},
      {Qt::Key_Space, Qt::ControlModifier, 3 + page, {{1 + page, 1 + page}, {3 + page, 3 + page}}},
      {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, 4 + page, {{1 + page, 1 + page}, {3 + page, 4 + page}}},
      {Qt::Key_Up, Qt::NoModifier, 3 + page, {{3 + page, 3 + page}}},
      {Qt::Key_Home, Qt::ShiftModifier, 0, {{0, 3 + page}}},
      {Qt::Key_Up, Qt::NoModifier, 0, {{0, 0}}},          // at the top it stays
      {Qt::Key_End, Qt::ShiftModifier, INT_MAX - 1, {{0, INT_MAX - 1}}},
      {Qt::Key_Down, Qt::NoModifier, INT_MAX - 1, {{INT_MAX - 1, INT_MAX - 1}}},
      {Qt::Key_PageUp, Qt::NoModifier, INT_MAX - 1 - page, {{INT_MAX - 1 - page, INT_MAX - 1 - page}}},
  };
  // clang-format on
  int step = 0;
  for (const Step& s : steps) {
    Key(s.key, s.modifiers);
    EXPECT_EQ(form.lst->ListIndex(), s.current) << "step " << step;
    EXPECT_EQ(Selection(), s.selection) << "step " << step;
    const int top = form.lst->TopIndex();
    EXPECT_TRUE(s.current >= top && s.current < top + page) << "step " << step << ": current row out of view";
    ++step;
  }
  EXPECT_EQ(clicks, 12);  // every move of the current row, not the toggle nor the keys that stay

  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selection(), (Ranges{{0, INT_MAX - 1}}));
  EXPECT_EQ(form.lst->Selection().Count(), INT_MAX);
}

TEST_F(VirtualListTest, ClicksAndDragsSelectAsInAListBox) {
  Fill(100);
  ClickRow(2);
  EXPECT_EQ(Selection(), (Ranges{{2, 2}}));
  ClickRow(5, Qt::ShiftModifier);
  EXPECT_EQ(Selection(), (Ranges{{2, 5}}));
  ClickRow(3, Qt::ControlModifier);
  EXPECT_EQ(Selection(), (Ranges{{2, 2}, {4, 5}}));
  ClickRow(8, Qt::ControlModifier | Qt::ShiftModifier);  // adds the range from the row toggled last
  EXPECT_EQ(Selection(), (Ranges{{2, 8}}));
  ClickRow(6, Qt::ShiftModifier);  // Shift alone: only the range from the anchor
  EXPECT_EQ(Selection(), (Ranges{{3, 6}}));
  EXPECT_EQ(form.lst->ListIndex(), 6);
  EXPECT_EQ(clicks, 5);

  // Pressing on a row and dragging down selects the rows passed over.
  const int h = form.lst->RowHeight();
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, h / 2));
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 4 * h + h / 2), Viewport()->mapToGlobal(QPointF(10, 4 * h + h / 2)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport(), &move);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 4 * h + h / 2));
  EXPECT_EQ(Selection(), (Ranges{{0, 4}}));

  // Below the last row a click changes nothing.
  Fill(2);
  ClickRow(1);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5 * h));
  EXPECT_EQ(Selection(), (Ranges{{1, 1}}));
}

TEST_F(VirtualListTest, WheelScrollsThreeRowsANotchAndCollectsFineSteps) {
  Fill(INT_MAX);
  auto wheel = [&](int delta) {
    const QPointF at(10, 10);
    QWheelEvent event(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &event);
  };
  const int lines = QApplication::wheelScrollLines();
  wheel(-120);
  EXPECT_EQ(form.lst->TopIndex(), lines);
  wheel(-60);
  EXPECT_EQ(form.lst->TopIndex(), lines);  // half a notch: not yet
  wheel(-60);
  EXPECT_EQ(form.lst->TopIndex(), 2 * lines);
  wheel(3 * 120);
  EXPECT_EQ(form.lst->TopIndex(), 0);    // and never above the first row
  EXPECT_EQ(form.lst->ListIndex(), -1);  // scrolling moves no selection
}

TEST_F(VirtualListTest, CtrlCCopiesTheSelectedRowsOrSaysWhyNot) {
  Fill(INT_MAX);
  QGuiApplication::clipboard()->setText(QStringLiteral("前から"));
  Key(Qt::Key_C, Qt::ControlModifier);  // nothing selected: the clipboard stays
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("前から"));

  form.lst->SelectRange(7, 9);
  form.lst->SelectRange(INT_MAX - 1, INT_MAX - 1, true);
  form.lst->SelectRange(3, 3, true);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("行3\n行7\n行8\n行9\n行2147483646"));
  EXPECT_TRUE(Boxes().History().empty());

  // The limit: exactly kMaxCopyRows rows copy, one more is refused whole, with a message.
  form.lst->SelectRange(10, 10 + VirtualListBox::kMaxCopyRows - 1);
  const std::optional<QString> most = form.lst->SelectedText();
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->count(u'\n'), VirtualListBox::kMaxCopyRows - 1);
  EXPECT_TRUE(most->endsWith(QStringLiteral("\n行1000009")));
  form.lst->SelectRange(10, 10 + VirtualListBox::kMaxCopyRows);
  EXPECT_FALSE(form.lst->SelectedText().has_value());

  Key(Qt::Key_A, Qt::ControlModifier);
  asked.clear();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(asked.empty());  // refused before a single row is made
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("行3\n行7\n行8\n行9\n行2147483646"));
  ASSERT_EQ(Boxes().History().size(), 1u);
  EXPECT_EQ(Boxes().History()[0].prompt,
            QStringLiteral("選択されている行が多すぎるため、コピーできません。\r\n"
                           "一度にコピーできるのは 1,000,000 行までです（選択されているのは 2,147,483,647 行です）。"));
  EXPECT_EQ(Boxes().History()[0].icon, MsgIcon::Exclamation);
}

TEST_F(VirtualListTest, NewRowsStartAfreshAndBadArgumentsAreRefused) {
  Fill(50);
  form.lst->SetListIndex(40);
  EXPECT_EQ(Selection(), (Ranges{{40, 40}}));
  EXPECT_GT(form.lst->TopIndex(), 0);
  EXPECT_EQ(clicks, 1);
  Fill(10);
  EXPECT_EQ(form.lst->ListIndex(), -1);
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(form.lst->TopIndex(), 0);
  form.lst->Clear();
  EXPECT_EQ(form.lst->ListCount(), 0);
  Key(Qt::Key_Down);  // an empty list takes keys and does nothing
  EXPECT_EQ(form.lst->ListIndex(), -1);

  auto errorOf = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const RuntimeError& e) {
      return e.Number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf([&] { form.lst->SetRows(-1, {}); }), kErrInvalidCall);
  Fill(10);
  EXPECT_EQ(errorOf([&] { form.lst->SetListIndex(10); }), kErrInvalidProperty);
  EXPECT_EQ(errorOf([&] { form.lst->SetListIndex(-2); }), kErrInvalidProperty);
  EXPECT_EQ(errorOf([&] { form.lst->SelectRange(0, 10); }), kErrInvalidProperty);
  EXPECT_EQ(form.lst->ListCount(), 10);

  // A larger font makes taller rows and fewer of them in view.
  const int before = form.lst->RowHeight();
  FontSpec big = form.lst->Font();
  big.size = 18;
  form.lst->SetFont(big);
  EXPECT_GT(form.lst->RowHeight(), before);
}

// A screen reader sees a list whose items are the rows in view, named by their texts, and follows
// the current row; a list of two billion rows costs it no more than one of ten.
TEST_F(VirtualListTest, AScreenReaderReadsTheRowsInView) {
  Fill(INT_MAX);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.lst->Widget());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), "項の一覧");
  const int inView = list->childCount();
  EXPECT_GE(inView, form.lst->VisibleRows());
  EXPECT_LE(inView, form.lst->VisibleRows() + 1);
  asked.clear();
  for (int i = 0; i < inView; ++i) {
    QAccessibleInterface* row = list->child(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("行%1").arg(i));
    EXPECT_EQ(row->parent(), list);
    EXPECT_EQ(list->indexOfChild(row), i);
    EXPECT_TRUE(list->rect().intersects(row->rect())) << i;
  }
  EXPECT_EQ(list->child(inView), nullptr);
  EXPECT_EQ(*asked.rbegin(), inView - 1);  // nothing beyond the rows shown was made

  Key(Qt::Key_End);
  QAccessibleInterface* current = list->focusChild();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(QAccessible::Name), QStringLiteral("行2147483646"));
  EXPECT_TRUE(current->state().focused);
  EXPECT_TRUE(current->state().selected);
  EXPECT_EQ(list->indexOfChild(current), list->childCount() - 1);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("行%1").arg(form.lst->TopIndex()));

  // New contents: the items read them.
  form.lst->SetRows(2, [](int row) { return row == 0 ? QStringLiteral("一") : QStringLiteral("二"); });
  EXPECT_EQ(list->childCount(), 2);
  EXPECT_EQ(list->child(1)->text(QAccessible::Name), "二");
  EXPECT_EQ(list->focusChild(), nullptr);  // no row is current
  form.lst->Clear();
  EXPECT_EQ(list->childCount(), 0);
}

}  // namespace
}  // namespace rt
