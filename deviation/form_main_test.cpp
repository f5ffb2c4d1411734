// Deviation's window driven headless: its design, additions as the user makes them, the empty-box
// rule, refused numbers, the aligned statistics labels and the table that follows the samples.
#include "deviation/form_main.h"

#include "runtime/core/numbers.h"
#include "runtime/testing/testing.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <ostream>
#include <utility>

namespace deviation {
namespace {

using rt::testing::Boxes;

class DeviationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }

  // Types into both boxes as the user would, then presses 追加 with the mouse.
  void Add(const QString& name, const QString& number) {
    Fill(name, number);
    QTest::mouseClick(form.cmdAdd->Widget(), Qt::LeftButton);
  }
  void Fill(const QString& name, const QString& number) {
    form.txtName->SetFocus();
    rt::testing::Type(form.txtName->Widget(), name);
    form.txtNum->SetFocus();
    rt::testing::Type(form.txtNum->Widget(), number);
  }

  QStringList GridRow(int row) const {
    QStringList cells;
    for (int col = 0; col < form.grd->Cols(); ++col) cells << form.grd->TextMatrix(row, col);
    return cells;
  }
  QStringList Labels() const {
    return {form.lblNums->Caption(), form.lblAverage->Caption(), form.lblDispersion->Caption(),
            form.lblDeviationN->Caption()};
  }
  QTableView* View() const { return static_cast<QTableView*>(form.grd->Widget()); }

  FormMain form;
};

TEST_F(DeviationTest, OpensAsDesigned) {
  EXPECT_EQ(form.Caption(), QStringLiteral("Form1"));
  EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("Form1"));
  EXPECT_EQ(form.ScaleWidth(), 8760);
  EXPECT_EQ(form.ScaleHeight(), 5415);
  EXPECT_FALSE(form.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(form.grd->Rows(), 2);
  EXPECT_EQ(form.grd->Cols(), 4);
  EXPECT_EQ(form.grd->FixedRows(), 1);
  EXPECT_EQ(form.grd->FixedCols(), 1);
  EXPECT_EQ(GridRow(0), (QStringList{"名前", "数値", "平均との差", "偏差値"}));
  EXPECT_EQ(GridRow(1), (QStringList{"", "", "", ""}));
  EXPECT_TRUE(form.Samples.empty());
  // The headers as the user sees them: the corner, the column headers, and an empty name.
  QAbstractItemModel* model = View()->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("数値"));
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("偏差値"));
  EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QString());

  EXPECT_EQ(Labels(), (QStringList{"標本数", "平均値", "分散", "標準偏差"}));
  EXPECT_EQ(form.cmdAdd->Caption(), QStringLiteral("追加"));
  EXPECT_EQ(form.lblName->Caption(), QStringLiteral("名前"));
  EXPECT_EQ(form.lblNum->Caption(), QStringLiteral("数値"));
  EXPECT_TRUE(form.txtName->Text().isEmpty());
  EXPECT_TRUE(form.txtNum->Text().isEmpty());

  EXPECT_TRUE(form.txtName->HasFocus());
  QStringList order;
  for (const rt::Control* c : form.TabOrder()) order << c->Name();
  EXPECT_EQ(order, (QStringList{"txtName", "txtNum", "cmdAdd", "grd"}));
}

// The statistics labels use a font in which the four prefixes are equally wide, so the numbers
// after them begin in one column; the table keeps the proportional font.
TEST_F(DeviationTest, StatisticsNumbersBeginInOneColumn) {
  Add(QStringLiteral("甲"), QStringLiteral("40"));
  Add(QStringLiteral("乙"), QStringLiteral("60"));
  const QFont font = form.lblNums->Widget()->font();
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAGothic"));
  EXPECT_EQ(QFontInfo(form.grd->Widget()->font()).family(), QStringLiteral("IPAPGothic"));
  const QFontMetrics metrics(font);
  const int column = metrics.horizontalAdvance(QStringLiteral("123456789"));  // nine half-width columns
  const std::pair<rt::Label*, QString> shown[] = {
      {form.lblNums, "2"}, {form.lblAverage, "50"}, {form.lblDispersion, "100"}, {form.lblDeviationN, "10"}};
  for (const auto& [label, number] : shown) {
    SCOPED_TRACE(label->Name().toStdString());
    EXPECT_EQ(label->Widget()->font(), font);
    ASSERT_TRUE(label->Caption().endsWith(number));
    EXPECT_EQ(metrics.horizontalAdvance(label->Caption().chopped(number.size())), column);
  }
}

// A screen reader hears each box by its label and reads the table: the corner 「名前」, and each
// score with its column's header and the sample's name.
TEST_F(DeviationTest, AScreenReaderHearsTheLabelsAndTheTable) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  auto spoken = [](const rt::Control* c) {
    return QAccessible::queryAccessibleInterface(c->Widget())->text(QAccessible::Name);
  };
  EXPECT_EQ(spoken(form.txtName), "名前");
  EXPECT_EQ(spoken(form.txtNum), "数値");
  EXPECT_EQ(spoken(form.grd), "偏差値の表");

  Add(QStringLiteral("山田"), QStringLiteral("40"));
  Add(QStringLiteral("鈴木"), QStringLiteral("60"));
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(View());
  ASSERT_NE(table->tableInterface(), nullptr);
  EXPECT_EQ(table->child(0)->text(QAccessible::Name), "名前");
  EXPECT_EQ(table->child(0)->role(), QAccessible::ColumnHeader);
  QAccessibleInterface* score = table->tableInterface()->cellAt(1, 2);
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->text(QAccessible::Name), "60");
  EXPECT_EQ(score->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), "偏差値");
  EXPECT_EQ(score->tableCellInterface()->rowHeaderCells().value(0)->text(QAccessible::Name), "鈴木");
}

TEST_F(DeviationTest, AdditionsFillTheLabelsAndTheTable) {
  Add(QStringLiteral("山田"), QStringLiteral("40"));
  EXPECT_EQ(Labels(), (QStringList{"標本数:  1", "平均値:  40", "分散:    0", "標準偏差:0"}));
  EXPECT_EQ(GridRow(1), (QStringList{"山田", "40", "0", "50"}));
  EXPECT_TRUE(form.txtName->Text().isEmpty());
  EXPECT_TRUE(form.txtNum->Text().isEmpty());

  Add(QStringLiteral("鈴木"), QStringLiteral("60"));
  EXPECT_EQ(Labels(), (QStringList{"標本数:  2", "平均値:  50", "分散:    100", "標準偏差:10"}));
  EXPECT_EQ(form.grd->Rows(), 3);
  EXPECT_EQ(GridRow(1), (QStringList{"山田", "40", "-10", "40"}));
  EXPECT_EQ(GridRow(2), (QStringList{"鈴木", "60", "10", "60"}));

  // A third sample rewrites the differences and scores of the rows before it, not their names
  // and numbers; what was typed is shown as read.
  Add(QStringLiteral("佐藤"), QStringLiteral("12点"));
  EXPECT_EQ(form.grd->Rows(), 4);
  EXPECT_EQ(GridRow(0), (QStringList{"名前", "数値", "平均との差", "偏差値"}));
  EXPECT_EQ(GridRow(1), (QStringList{"山田", "40", "2.66666666666666", "51.3545709229572"}));
  EXPECT_EQ(GridRow(2), (QStringList{"鈴木", "60", "22.6666666666667", "61.5138528451361"}));
  EXPECT_EQ(GridRow(3), (QStringList{"佐藤", "12", "-25.3333333333333", "37.1315762319067"}));
  EXPECT_EQ(Labels()[0], QStringLiteral("標本数:  3"));
  EXPECT_EQ(Labels()[1], QStringLiteral("平均値:  37.3333333333333"));
  // The current cell ends on the new row's number, and the table shows it.
  EXPECT_EQ(form.grd->Row(), 3);
  EXPECT_EQ(form.grd->Col(), 1);
  QApplication::processEvents();
  EXPECT_EQ(View()->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("佐藤"));
  EXPECT_EQ(View()->currentIndex(), View()->model()->index(2, 0));
}

// Whether a cell showing `shown` for `whole` shows it whole, or rounded to at least five significant
// digits as printf rounds: "-20.33333" for -20.3333333333333, "1.2346E+09" for 1234567890.
bool ShowsRounded(const QString& shown, const QString& whole) {
  if (shown == whole) return true;
  const qsizetype e = shown.indexOf(u'E');
  const qsizetype point = shown.indexOf(u'.');
  const int places = point < 0 ? 0 : static_cast<int>((e < 0 ? shown.size() : e) - point - 1);
  const QString digits = shown.left(e < 0 ? shown.size() : e).remove(QRegularExpression("[^0-9]"));
  const QString significant = digits.mid(static_cast<int>(digits.indexOf(QRegularExpression("[1-9]"))));
  return significant.size() >= 5 && shown == QString::number(whole.toDouble(), e < 0 ? 'f' : 'E', places);
}

// At the columns' designed widths the differences of 40, 60 and 81 (-20.3333333333333, ...) and
// numbers of ten digits show rounded to the digits that fit, never as "#", and never cut; copying
// and a screen reader still get the whole text.
TEST_F(DeviationTest, LongNumbersShowRoundedAtTheDesignedWidths) {
  for (const auto& [name, number] : {std::pair{"甲", "40"}, {"乙", "60"}, {"丙", "81"}}) {
    Add(QString::fromUtf8(name), QString::fromUtf8(number));
  }
  Add(QStringLiteral("丁"), QStringLiteral("1234567890"));
  QApplication::processEvents();
  EXPECT_EQ(form.grd->ColWidth(2), 1395);
  EXPECT_EQ(GridRow(1), (QStringList{"甲", "40", "-308641977.75", "44.2264969277454"}));
  EXPECT_EQ(GridRow(4), (QStringList{"丁", "1234567890", "925925872.25", "67.3205080756888"}));

  for (int row = 1; row <= 4; ++row) {
    for (int col = 1; col <= 3; ++col) {
      SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << col);
      const QString shown = form.grd->ShownText(row, col);
      EXPECT_TRUE(ShowsRounded(shown, form.grd->TextMatrix(row, col))) << shown.toStdString();
    }
  }
  EXPECT_EQ(form.grd->ShownText(4, 1).right(4), QStringLiteral("E+09"));
  EXPECT_TRUE(form.grd->ShownText(4, 1).startsWith(QStringLiteral("1.23")));

  // Before the fourth sample, the differences of 40, 60 and 81 themselves.
  FormMain three;
  ASSERT_TRUE(rt::testing::ShowActive(three));
  for (const auto& [name, number] : {std::pair{"甲", "40"}, {"乙", "60"}, {"丙", "81"}}) {
    three.txtName->SetText(QString::fromUtf8(name));
    three.txtNum->SetText(QString::fromUtf8(number));
    three.cmdAdd->Click();
  }
  QApplication::processEvents();
  const QStringList differences{"-20.3333333333333", "-0.333333333333336", "20.6666666666667"};
  for (int row = 1; row <= 3; ++row) {
    SCOPED_TRACE(differences[row - 1].toStdString());
    ASSERT_EQ(three.grd->TextMatrix(row, 2), differences[row - 1]);
    const QString shown = three.grd->ShownText(row, 2);
    EXPECT_NE(shown, differences[row - 1]);  // too wide for 1395 twips
    EXPECT_TRUE(ShowsRounded(shown, differences[row - 1])) << shown.toStdString();
  }

  // Ctrl+C on the new number, and a screen reader, have the whole text.
  View()->setFocus();
  QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1234567890"));
  QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(View())->tableInterface()->cellAt(3, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("1234567890"));
}

TEST_F(DeviationTest, EmptyBoxesAddNothing) {
  struct Case {
    const char* what;
    QString name, number;
  };
  const Case cases[] = {
      {"name only", "山田", ""},
      {"number only", "", "40"},
      {"neither", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form.txtName->SetText({});
    form.txtNum->SetText({});
    Add(c.name, c.number);
    EXPECT_EQ(form.txtName->Text(), c.name);
    EXPECT_EQ(form.txtNum->Text(), c.number);
    EXPECT_TRUE(form.Samples.empty());
    EXPECT_EQ(form.grd->Rows(), 2);
    EXPECT_EQ(GridRow(1), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Labels(), (QStringList{"標本数", "平均値", "分散", "標準偏差"}));
  }
  EXPECT_TRUE(Boxes().History().empty());

  // Blanks are not empty; a number text without a number is 0.
  form.txtName->SetText({});
  form.txtNum->SetText({});
  Add(QStringLiteral(" "), QStringLiteral("あ"));
  EXPECT_EQ(GridRow(1), (QStringList{" ", "0", "0", "50"}));
}

TEST_F(DeviationTest, TheAdditionLeavesTheFocusWhereItWas) {
  Fill(QStringLiteral("山田"), QStringLiteral("40"));
  ASSERT_TRUE(form.txtNum->HasFocus());
  form.cmdAdd->Click();
  EXPECT_EQ(form.Samples.size(), 1u);
  EXPECT_TRUE(form.txtNum->HasFocus());

  // From the keyboard: Tab to the button and press Space; the focus stays on the button.
  Fill(QStringLiteral("鈴木"), QStringLiteral("60"));
  QTest::keyClick(form.txtNum->Widget(), Qt::Key_Tab);
  ASSERT_TRUE(form.cmdAdd->HasFocus());
  QTest::keyClick(form.cmdAdd->Widget(), Qt::Key_Space);
  EXPECT_EQ(form.Samples.size(), 2u);
  EXPECT_TRUE(form.cmdAdd->HasFocus());
}

// A number too large for a double, or samples whose sum or spread overflows, is refused with a
// message; the boxes keep their texts and nothing else changes, so no "INF" or "NAN" is shown.
TEST_F(DeviationTest, RefusedNumbersChangeNothing) {
  Add(QStringLiteral("山田"), QStringLiteral("1e308"));
  ASSERT_EQ(form.Samples.size(), 1u);
  const QStringList labels = Labels();
  const QStringList row1 = GridRow(1);
  struct Case {
    QString number;
    Refusal refusal;
  };
  const Case cases[] = {
      {"1e400", Refusal::NumberTooLarge},
      {"１ｅ４００", Refusal::NumberTooLarge},
      {"1e308", Refusal::SumTooLarge},
      {"-1e308", Refusal::SpreadTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number.toStdString());
    Boxes().Clear();
    form.txtName->SetText({});
    form.txtNum->SetText({});
    Add(QStringLiteral("鈴木"), c.number);
    ASSERT_EQ(Boxes().History().size(), 1u);
    EXPECT_EQ(Boxes().History()[0].prompt, RefusalMessage(c.refusal));
    EXPECT_EQ(Boxes().History()[0].icon, rt::MsgIcon::Exclamation);
    EXPECT_EQ(Boxes().History()[0].buttons, rt::MsgButtons::Ok);
    EXPECT_EQ(form.txtName->Text(), QStringLiteral("鈴木"));
    EXPECT_EQ(form.txtNum->Text(), c.number);
    EXPECT_EQ(form.Samples.size(), 1u);
    EXPECT_EQ(form.grd->Rows(), 2);
    EXPECT_EQ(GridRow(1), row1);
    EXPECT_EQ(Labels(), labels);
  }
  // The one sample as it was taken: the largest numbers show as numbers.
  EXPECT_EQ(row1, (QStringList{"山田", "1E+308", "0", "50"}));
}

// Many samples: the table grows one row each, the name column and the header row stay in place
// while the rest scrolls to the newest sample.
TEST_F(DeviationTest, TheTableFollowsManySamples) {
  for (int i = 1; i <= 300; ++i) {
    form.txtName->SetText(QStringLiteral("名%1").arg(i));
    form.txtNum->SetText(QString::number(i));
    form.cmdAdd->Click();
  }
  EXPECT_EQ(form.grd->Rows(), 301);
  EXPECT_EQ(Labels(),
            (QStringList{"標本数:  300", "平均値:  150.5", "分散:    7499.91666666667", "標準偏差:86.6020592518831"}));
  EXPECT_EQ(GridRow(300), (QStringList{"名300", "300", "149.5", "67.2628689538637"}));
  EXPECT_EQ(GridRow(1), (QStringList{"名1", "1", "-149.5", "32.7371310461363"}));
  QApplication::processEvents();
  const QRect shown = View()->visualRect(View()->currentIndex());
  EXPECT_TRUE(View()->viewport()->rect().contains(shown));
  EXPECT_GT(View()->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(View()->horizontalHeader()->isHidden());
  EXPECT_FALSE(View()->verticalHeader()->isHidden());
}

}  // namespace
}  // namespace deviation
