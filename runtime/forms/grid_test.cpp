// Tests of the grid control, headless: cells written through Row, Col and Text, the counts and
// their limits, the fixed row and column as the view's headers, the view following the current
// cell, the user's moves, copying and the row heights.
#include "runtime/forms/grid.h"

#include "runtime/forms/form.h"
#include "runtime/testing/testing.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <functional>
#include <ostream>

namespace rt {
namespace {

class GridForm : public Form {
 public:
  GridForm() : Form({.name = "GridForm", .caption = "表", .clientTwips = {6000, 4500}}) {
    // clang-format off
    grd = Add<Grid>({.name = "grd", .rect = {120, 120, 4800, 3000}, .rows = 3, .cols = 4,
                     .colWidth = 1200, .colWidths = {900}, .tabIndex = 0});
    txt = AddTextBox({.name = "txt", .rect = {120, 3300, 2000, 300}, .tabIndex = 1});
    // clang-format on
  }
  Grid* grd;
  TextBox* txt;
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Boxes().Clear();
    ASSERT_TRUE(rt::testing::ShowActive(form));
  }
  void Write(int row, int col, const QString& text) {
    grid->SetRow(row);
    grid->SetCol(col);
    grid->SetText(text);
  }
  // Lets the view catch up with the program's writes, as it does once a handler returns.
  static void Settle() { QApplication::processEvents(); }
  QTableView* View() const { return static_cast<QTableView*>(grid->Widget()); }
  QAbstractItemModel* Model() const { return View()->model(); }

  GridForm form;
  Grid* grid = form.grd;
};

TEST_F(GridTest, CellsAreWrittenThroughTheCurrentCell) {
  EXPECT_EQ(grid->Rows(), 3);
  EXPECT_EQ(grid->Cols(), 4);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->FixedCols(), 1);
  // The current cell starts at the first cell that scrolls.
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Text(), QString());

  Write(0, 0, "名前");
  Write(0, 1, "数値");
  Write(2, 0, "山田");
  Write(2, 3, "-1.5");
  Write(1, 2, "右");
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Text(), QStringLiteral("右"));
  grid->SetRow(2);
  EXPECT_EQ(grid->Text(), QString());  // (2, 2) is empty
  EXPECT_EQ(grid->TextMatrix(2, 3), QStringLiteral("-1.5"));
  EXPECT_EQ(grid->TextMatrix(0, 0), QStringLiteral("名前"));

  // The view: the fixed row as column headers, the fixed column as row headers, the rest as cells.
  Settle();
  EXPECT_EQ(Model()->rowCount(), 2);
  EXPECT_EQ(Model()->columnCount(), 3);
  EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("数値"));
  EXPECT_EQ(Model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("山田"));
  EXPECT_EQ(Model()->index(1, 2).data().toString(), QStringLiteral("-1.5"));
  EXPECT_EQ(Model()->index(0, 1).data().toString(), QStringLiteral("右"));
  // Numbers line up on the right, words on the left.
  EXPECT_TRUE(Model()->index(1, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  EXPECT_TRUE(Model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
  // Only the program writes.
  EXPECT_FALSE(Model()->flags(Model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, ValuesOutsideTheGridAreRefusedAndChangeNothing) {
  Write(2, 3, "端");
  struct Case {
    const char* what;
    std::function<void()> change;
    int error;
  };
  const Case cases[] = {
      {"row below 0", [&] { grid->SetRow(-1); }, kErrInvalidProperty},
      {"row past the end", [&] { grid->SetRow(3); }, kErrInvalidProperty},
      {"column past the end", [&] { grid->SetCol(4); }, kErrInvalidProperty},
      {"no rows", [&] { grid->SetRows(0); }, kErrInvalidProperty},
      {"no columns", [&] { grid->SetCols(0); }, kErrInvalidProperty},
      {"two fixed rows", [&] { grid->SetFixedRows(2); }, kErrInvalidProperty},
      {"negative fixed columns", [&] { grid->SetFixedCols(-1); }, kErrInvalidProperty},
      {"negative width", [&] { grid->SetColWidth(1, -15); }, kErrInvalidProperty},
      {"negative row height", [&] { grid->SetRowHeight(-1); }, kErrInvalidProperty},
      {"width of a column past the end", [&] { grid->SetColWidth(4, 100); }, kErrSubscript},
      {"reading past the end", [&] { (void)grid->TextMatrix(3, 0); }, kErrSubscript},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.change();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.Number(), c.error);
    }
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Cols(), 4);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Text(), QStringLiteral("端"));
    EXPECT_EQ(grid->ColWidth(1), 1200);
  }
  // A design outside the limits is refused as well.
  EXPECT_THROW(form.Add<Grid>({.name = "bad", .rows = 1, .fixedRows = 2}), RuntimeError);
}

TEST_F(GridTest, RowsAndColumnsGrowEmptyAndShrinkWithTheirTexts) {
  Write(1, 1, "a");
  Write(2, 3, "b");
  grid->SetRows(10);
  EXPECT_EQ(grid->TextMatrix(2, 3), QStringLiteral("b"));
  EXPECT_EQ(grid->TextMatrix(9, 3), QString());
  EXPECT_EQ(grid->Row(), 2);  // unmoved
  grid->SetRow(9);
  grid->SetRows(2);  // cuts off rows 2 to 9 and the current row
  EXPECT_EQ(grid->Row(), 1);
  grid->SetRows(3);
  EXPECT_EQ(grid->TextMatrix(2, 3), QString());  // lost, not kept hidden
  EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("a"));

  Write(1, 3, "c");
  grid->SetCols(2);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("a"));
  grid->SetCols(5);
  EXPECT_EQ(grid->TextMatrix(1, 3), QString());
  EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("a"));
  EXPECT_EQ(grid->ColWidth(0), 900);
  EXPECT_EQ(grid->ColWidth(4), 1200);  // a new column gets the common width
  Settle();
  EXPECT_EQ(Model()->columnCount(), 4);
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(3), PixelsFromTwips(1200));
  EXPECT_EQ(View()->verticalHeader()->width(), PixelsFromTwips(900));

  // Without a fixed row or column, every cell scrolls and no header is shown.
  grid->SetFixedRows(0);
  grid->SetFixedCols(0);
  Settle();
  EXPECT_TRUE(View()->horizontalHeader()->isHidden());
  EXPECT_TRUE(View()->verticalHeader()->isHidden());
  EXPECT_EQ(Model()->index(1, 1).data().toString(), QStringLiteral("a"));
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(0), PixelsFromTwips(900));
  grid->SetFixedRows(1);
  grid->SetFixedCols(1);
  Settle();
  EXPECT_FALSE(View()->horizontalHeader()->isHidden());
  EXPECT_EQ(View()->verticalHeader()->width(), PixelsFromTwips(900));
}

// Row 0 and column 0 stay where they are while the rest scrolls, and the view keeps the
// program's current cell in sight.
TEST_F(GridTest, TheFixedRowAndColumnStayWhileTheRestScrolls) {
  grid->SetRows(1001);
  for (int row = 1; row <= 1000; ++row) Write(row, 0, QStringLiteral("行%1").arg(row));
  Write(0, 0, "角");
  Write(0, 2, "見出し");
  Write(700, 2, "ここ");
  Settle();
  EXPECT_EQ(View()->currentIndex(), Model()->index(699, 1));
  EXPECT_TRUE(View()->viewport()->rect().contains(View()->visualRect(View()->currentIndex())));
  EXPECT_TRUE(View()->selectionModel()->isSelected(View()->currentIndex()));

  const QRect headerPlace = View()->horizontalHeader()->geometry();
  View()->verticalScrollBar()->setValue(View()->verticalScrollBar()->maximum());
  View()->horizontalScrollBar()->setValue(View()->horizontalScrollBar()->maximum());
  Settle();
  EXPECT_EQ(View()->horizontalHeader()->geometry().topLeft(), headerPlace.topLeft());
  EXPECT_EQ(View()->verticalHeader()->x(), View()->frameWidth());
  // The row headers show the names of the rows in view: the last one at the bottom.
  const QHeaderView* rowHeaders = View()->verticalHeader();
  const int bottom = rowHeaders->logicalIndexAt(rowHeaders->height() - 1);
  EXPECT_EQ(bottom, 999);
  EXPECT_EQ(Model()->headerData(bottom, Qt::Vertical).toString(), QStringLiteral("行1000"));
  // The corner shows the cell where the two meet, over the view's own corner button.
  const QWidget* corner = nullptr;
  for (const QWidget* child : View()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible() && child->geometry().topLeft() == QPoint(rowHeaders->x(), headerPlace.y()) &&
        child->testAttribute(Qt::WA_TransparentForMouseEvents)) {
      corner = child;
    }
  }
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->size(), QSize(rowHeaders->width(), headerPlace.height()));

  // Every row alike, as designed.
  for (int section : {0, 500, 999}) EXPECT_EQ(rowHeaders->sectionSize(section), PixelsFromTwips(240));
  grid->SetRowHeight(300);
  Settle();
  EXPECT_EQ(rowHeaders->sectionSize(999), PixelsFromTwips(300));
  EXPECT_EQ(View()->horizontalHeader()->height(), PixelsFromTwips(300));
}

TEST_F(GridTest, TheUserMovesTheCurrentCell) {
  grid->SetRows(5);
  Write(3, 2, "x");
  Settle();
  grid->SetFocus();
  QTest::keyClick(View(), Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(grid->Col(), 2);
  QTest::keyClick(View(), Qt::Key_Right);
  EXPECT_EQ(grid->Col(), 3);
  const QRect cell = View()->visualRect(Model()->index(0, 0));
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 1);
  // The program's writes after the user's move go where the user left the current cell.
  grid->SetText(QStringLiteral("押した"));
  EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("押した"));
  // Dragging a column's edge widens it.
  View()->horizontalHeader()->resizeSection(1, 150);
  EXPECT_EQ(grid->ColWidth(2), TwipsFromPixels(150));
  EXPECT_EQ(grid->ColWidth(1), 1200);
  // Tab leaves the grid for the next control instead of walking its cells.
  QTest::keyClick(View(), Qt::Key_Tab);
  EXPECT_TRUE(form.txt->HasFocus());
}

TEST_F(GridTest, CopiesTheSelectedCellsAsTabSeparatedRows) {
  for (int row = 1; row <= 2; ++row) {
    for (int col = 1; col <= 3; ++col) Write(row, col, QStringLiteral("%1-%2").arg(row).arg(col));
  }
  Settle();
  EXPECT_EQ(grid->SelectedText(), QStringLiteral("2-3"));  // the current cell, selected by the program
  QItemSelectionModel* selection = View()->selectionModel();
  selection->select(QItemSelection(Model()->index(0, 0), Model()->index(1, 1)), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(grid->SelectedText(), QStringLiteral("1-1\t1-2\n2-1\t2-2"));
  selection->select(QItemSelection(Model()->index(0, 2), Model()->index(0, 2)), QItemSelectionModel::ClearAndSelect);
  selection->select(QItemSelection(Model()->index(1, 0), Model()->index(1, 0)), QItemSelectionModel::Select);
  EXPECT_EQ(grid->SelectedText(), QStringLiteral("\t\t1-3\n2-1\t\t"));

  grid->SetFocus();
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\t\t1-3\n2-1\t\t"));
  selection->clearSelection();
  EXPECT_EQ(grid->SelectedText(), QString());
}

TEST_F(GridTest, CurrentDesignCopiesTheGrid) {
  grid->SetRows(7);
  grid->SetColWidth(2, 2000);
  const Grid::Design d = grid->CurrentDesign();
  EXPECT_EQ(d.name, QStringLiteral("grd"));
  EXPECT_EQ(d.rows, 7);
  EXPECT_EQ(d.cols, 4);
  EXPECT_EQ(d.fixedRows, 1);
  EXPECT_EQ(d.colWidths, (std::vector<double>{900, 1200, 2000, 1200}));
  EXPECT_EQ(d.tabIndex, 0);
}

// A screen reader sees a table of every cell, the corner's text among the column headers, each
// cell with its column's header and its row's name, numbered as the view numbers them when it
// tells where the current cell went.
TEST_F(GridTest, AScreenReaderReadsEveryCellWithItsHeaders) {
  const QString texts[3][4] = {{"名前", "数値", "平均との差", "偏差値"}, {"山田", "40", "-10", "40"}, {"鈴木", "60", "10", "60"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) Write(r, c, texts[r][c]);
  }
  grid->SetAccessibleName(QStringLiteral("偏差値の表"));
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(View());
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->text(QAccessible::Name), "偏差値の表");
  EXPECT_EQ(table->childCount(), 12);
  EXPECT_EQ(table->tableInterface()->rowCount(), 2);
  EXPECT_EQ(table->tableInterface()->columnCount(), 3);

  struct Case {
    int row, col;
    QAccessible::Role role;
  };
  for (const Case& c : {Case{0, 0, QAccessible::ColumnHeader}, Case{0, 2, QAccessible::ColumnHeader},
                        Case{2, 0, QAccessible::RowHeader}, Case{1, 3, QAccessible::Cell}}) {
    QAccessibleInterface* cell = table->child(c.row * 4 + c.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), texts[c.row][c.col]) << c.row << "," << c.col;
    EXPECT_EQ(cell->role(), c.role) << c.row << "," << c.col;
    EXPECT_EQ(table->indexOfChild(cell), c.row * 4 + c.col);
    EXPECT_FALSE(cell->state().invisible) << c.row << "," << c.col;
    EXPECT_TRUE(table->rect().contains(cell->rect().center())) << c.row << "," << c.col;
  }
  // The corner is read as it is painted: where the headers meet.
  const QRect corner = table->child(0)->rect();
  EXPECT_EQ(corner.right() + 1, table->child(1)->rect().left());
  EXPECT_EQ(corner.bottom() + 1, table->child(4)->rect().top());

  QAccessibleInterface* score = table->tableInterface()->cellAt(1, 2);
  ASSERT_NE(score, nullptr);
  QAccessibleTableCellInterface* cell = score->tableCellInterface();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(score->text(QAccessible::Name), "60");
  EXPECT_EQ(cell->rowIndex(), 1);
  EXPECT_EQ(cell->columnIndex(), 2);
  ASSERT_EQ(cell->columnHeaderCells().size(), 1);
  EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), "偏差値");
  ASSERT_EQ(cell->rowHeaderCells().size(), 1);
  EXPECT_EQ(cell->rowHeaderCells()[0]->text(QAccessible::Name), "鈴木");
  EXPECT_EQ(table->child(0)->tableCellInterface(), nullptr);  // headers are no cells of the table

  // The current cell is the focused one.
  grid->SetFocus();
  Write(2, 1, "60");
  Settle();
  QAccessibleInterface* focused = table->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(table->indexOfChild(focused), 2 * 4 + 1);
  EXPECT_TRUE(focused->state().focused);
  EXPECT_TRUE(focused->state().selected);

  // A row added is there at once, with what was written into it.
  grid->SetRows(4);
  Write(3, 0, "佐藤");
  EXPECT_EQ(table->childCount(), 16);
  EXPECT_EQ(table->tableInterface()->rowCount(), 3);
  EXPECT_EQ(table->child(12)->text(QAccessible::Name), "佐藤");
  grid->SetRows(2);
  EXPECT_EQ(table->child(12), nullptr);
}

}  // namespace
}  // namespace rt
