// Tests of the grid control, headless: cells written through Row, Col and Text, the counts and
// their limits, the fixed row and column as the view's headers, the view following the current
// cell, the user's moves, copying and the row heights.
#include "runtime/forms/controls/grid.h"

#include "runtime/forms/form.h"
#include "runtime/testing/testing.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMainWindow>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "runtime/testing/test_printing.h"

#include <cstdio>
#include <cstdlib>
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
  const QString texts[3][4] = {
      {"名前", "数値", "平均との差", "偏差値"}, {"山田", "40", "-10", "40"}, {"鈴木", "60", "10", "60"}};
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

// Numbers that a cut at the right would show alike ("1000000…", "-0.6666666…"), and the largest.
const QString kLongNumbers[] = {"1000000004",         "1000000007",         "1000000013",           "1000000016",
                                "-0.666666666666667", "-0.666666666666668", "1.79769313486232E+308"};

// Whether `shown` is `number` rounded to the places it shows, as printf rounds it: "-20.33333" of
// -20.3333333333333, "1.00000E+09" of 1000000004. A long double holds the largest number's text.
bool IsRoundingOf(const QString& shown, const QString& number) {
  const qsizetype e = shown.indexOf(u'E');
  const qsizetype point = shown.indexOf(u'.');
  const int places = point < 0 ? 0 : static_cast<int>((e < 0 ? shown.size() : e) - point - 1);
  const long double value = std::strtold(number.toLatin1().constData(), nullptr);
  char printed[512];
  std::snprintf(printed, sizeof printed, e < 0 ? "%.*Lf" : "%.*LE", places, value);
  return shown == QLatin1String(printed);
}

TEST(ShownCellText, ANumberIsRoundedToTheDigitsThatFit) {
  const QFontMetrics metrics(QApplication::font());
  // In the room of the second text, the first shows it: the plain form while the integer part
  // fits, the exponent form (zeros kept) where it does not or shows more digits.
  const std::pair<QString, QString> cases[] = {
      {"-20.3333333333333", "-20.33333"},
      {"20.6666666666667", "20.667"},
      {"-0.333333333333336", "-0.3333"},
      {"9.99999", "10.000"},
      {"0.000123456789012", "0.0001235"},
      {"1000000004", "1.000E+09"},
      {"-1000000013", "-1.00E+09"},
      {"1234567890", "1.2E+09"},
      {"123456789.25", "123456789"},
      {"1.79769313486232E+308", "1.798E+308"},
      {"6", "6"},
  };
  for (const auto& [number, shown] : cases) {
    SCOPED_TRACE(number.toStdString());
    EXPECT_EQ(ShownCellText(number, metrics, metrics.horizontalAdvance(shown)), shown);
  }
  // Only where not one digit fits, a row of "#"; none where not one "#" fits either.
  const int oneDigit = metrics.horizontalAdvance(QStringLiteral("1E+09"));
  const int hash = metrics.horizontalAdvance(u'#');
  EXPECT_EQ(ShownCellText("1000000004", metrics, oneDigit - 1), QString((oneDigit - 1) / hash, u'#'));
  EXPECT_EQ(ShownCellText("1000000004", metrics, hash - 1), QString());

  // In any room: a rounding of the number that fits, or a row of "#"; never a cut.
  for (const QString& number : kLongNumbers) {
    const int whole = metrics.horizontalAdvance(number);
    for (int room = -4; room <= whole + 5; ++room) {
      SCOPED_TRACE(::testing::Message() << number.toStdString() << " in " << room << " px");
      const QString shown = ShownCellText(number, metrics, room);
      EXPECT_LE(metrics.horizontalAdvance(shown), std::max(room, 0));
      if (room >= whole) {
        EXPECT_EQ(shown, number);
      } else if (shown.contains(QRegularExpression("[0-9]"))) {
        EXPECT_TRUE(IsRoundingOf(shown, number)) << shown.toStdString();
      } else {
        EXPECT_EQ(shown, QString(shown.size(), u'#'));
        // Not even one digit would fit, in either form.
        const long double value = std::strtold(number.toLatin1().constData(), nullptr);
        char oneDigit[512];
        std::snprintf(oneDigit, sizeof oneDigit, "%.0LE", value);
        EXPECT_GT(metrics.horizontalAdvance(QLatin1String(oneDigit)), room);
        std::snprintf(oneDigit, sizeof oneDigit, "%.0Lf", value);
        EXPECT_GT(metrics.horizontalAdvance(QLatin1String(oneDigit)), room);
      }
    }
  }
  // A word is cut at its end.
  const QString word = QStringLiteral("平均との差と偏差値");
  const int half = metrics.horizontalAdvance(word) / 2;
  const QString cut = ShownCellText(word, metrics, half);
  EXPECT_TRUE(cut.endsWith(u'…')) << cut.toStdString();
  EXPECT_TRUE(word.startsWith(cut.chopped(1)));
  EXPECT_LE(metrics.horizontalAdvance(cut), half);
}

// The texts a widget draws and where, as its paint events draw them.
class DrawnTexts : public QPaintDevice {
 public:
  explicit DrawnTexts(QWidget* widget) : size_(widget->size()), dpi_(widget->logicalDpiX()) {
    widget->render(this, {}, {}, QWidget::DrawChildren);
  }
  // The texts drawn with their start inside `rect`.
  QStringList In(const QRect& rect) const {
    QStringList texts;
    for (const auto& [place, text] : engine_.texts) {
      if (rect.contains(place.toPoint())) texts << text;
    }
    return texts;
  }
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return QPaintDevice::metric(metric);
    }
  }

 private:
  struct Engine : QPaintEngine {
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& place, const QTextItem& item) override {
      texts.emplace_back(transform.map(place), item.text());
    }
    Type type() const override { return User; }
    QTransform transform;
    std::vector<std::pair<QPointF, QString>> texts;
  };
  QSize size_;
  int dpi_;
  mutable Engine engine_;
};

// The tooltip the view shows for a point of `widget`, empty if none.
QString ToolTipAt(QWidget* widget, QPoint point) {
  QToolTip::hideText();  // it goes once its fading is over
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) return QStringLiteral("(the last tooltip stays)");
  QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
  QApplication::sendEvent(widget, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(GridTest, ACellTooNarrowShowsItsNumberRoundedAndItsWholeTextIsAtHand) {
  grid->SetRows(std::size(kLongNumbers) + 1);
  for (std::size_t i = 0; i < std::size(kLongNumbers); ++i) Write(static_cast<int>(i) + 1, 2, kLongNumbers[i]);
  Write(1, 1, "12");
  Write(0, 3, "とても長い見出しの文字列");
  Write(1, 0, "とても長い名前の文字列");
  Settle();
  grid->SetColWidth(2, 600);  // narrower than any of them
  QTableView* view = View();
  QWidget* cells = view->viewport();

  // Each long number is drawn rounded to the digits that fit, or as a row of "#", never cut, and
  // has its whole text as its tooltip; a number that fits has none.
  const int room = view->columnWidth(1);
  const DrawnTexts drawn(cells);
  int rounded = 0;
  for (std::size_t i = 0; i < std::size(kLongNumbers); ++i) {
    const int row = static_cast<int>(i) + 1;
    SCOPED_TRACE(kLongNumbers[i].toStdString());
    ASSERT_GT(view->fontMetrics().horizontalAdvance(kLongNumbers[i]), room);
    const QStringList texts = drawn.In(view->visualRect(Model()->index(row - 1, 1)));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], grid->ShownText(row, 2));
    EXPECT_FALSE(texts[0].isEmpty());
    if (texts[0].startsWith(u'#')) {
      EXPECT_EQ(texts[0], QString(texts[0].size(), u'#'));
      // One more would not fit between the cell's margins.
      EXPECT_GT(view->fontMetrics().horizontalAdvance(texts[0] + u'#'), room - 8);
    } else {
      EXPECT_TRUE(IsRoundingOf(texts[0], kLongNumbers[i])) << texts[0].toStdString();
      ++rounded;
    }
    EXPECT_LE(view->fontMetrics().horizontalAdvance(texts[0]), room);
    EXPECT_EQ(ToolTipAt(cells, view->visualRect(Model()->index(row - 1, 1)).center()), kLongNumbers[i]);
  }
  EXPECT_GT(rounded, 0);
  EXPECT_EQ(grid->ShownText(1, 1), QStringLiteral("12"));
  EXPECT_EQ(grid->ShownText(1, 0), QStringLiteral("とても長い名前の文字列"));  // fixed: whole
  EXPECT_EQ(ToolTipAt(cells, view->visualRect(Model()->index(0, 0)).center()), QString());
  // So do the headers whose labels are cut.
  QHeaderView* columns = view->horizontalHeader();
  const QPoint heading(columns->sectionViewportPosition(2) + columns->sectionSize(2) / 2, columns->height() / 2);
  EXPECT_EQ(ToolTipAt(columns->viewport(), heading), QStringLiteral("とても長い見出しの文字列"));
  QHeaderView* rows = view->verticalHeader();
  EXPECT_EQ(ToolTipAt(rows->viewport(), {rows->width() / 2, rows->sectionViewportPosition(0) + 2}),
            QStringLiteral("とても長い名前の文字列"));

  // Widened by the user (a double click on its edge fits it), the column shows every number whole.
  const QPoint edge(columns->sectionViewportPosition(1) + columns->sectionSize(1) - 1, columns->height() / 2);
  QTest::mouseDClick(columns->viewport(), Qt::LeftButton, {}, edge);
  Settle();
  ASSERT_GT(columns->sectionSize(1), room);
  const DrawnTexts widened(cells);
  for (std::size_t i = 0; i < std::size(kLongNumbers); ++i) {
    EXPECT_EQ(widened.In(view->visualRect(Model()->index(static_cast<int>(i), 1))), QStringList{kLongNumbers[i]});
  }
  EXPECT_EQ(ToolTipAt(cells, view->visualRect(Model()->index(0, 1)).center()), QString());
  ToolTipAt(cells, {});
}

TEST_F(GridTest, TheUserWidensTheRowHeadersByTheirRightEdge) {
  Settle();
  QHeaderView* rows = View()->verticalHeader();
  const int before = rows->width();
  ASSERT_EQ(before, PixelsFromTwips(900));
  // Below the header row, and in it, over the corner.
  QWidget* corner = View()->findChild<QAbstractButton*>();
  ASSERT_NE(corner, nullptr);
  int widened = before;
  for (QWidget* edgeOf : {rows->viewport(), corner}) {
    SCOPED_TRACE(edgeOf == corner ? "corner" : "row headers");
    // The moves are sent as the mouse sends them: a test cannot place the pointer on every platform.
    const auto moveTo = [edgeOf](QPoint to, Qt::MouseButtons held) {
      QMouseEvent move(QEvent::MouseMove, to, edgeOf->mapToGlobal(QPointF(to)), Qt::NoButton, held, {});
      QApplication::sendEvent(edgeOf, &move);
    };
    const QPoint edge(edgeOf->width() - 1, edgeOf->height() / 2);
    moveTo(edge, Qt::NoButton);
    EXPECT_EQ(edgeOf->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(edgeOf, Qt::LeftButton, {}, edge);
    widened += 40;
    moveTo({widened, edge.y()}, Qt::LeftButton);
    QTest::mouseRelease(edgeOf, Qt::LeftButton, {}, QPoint(widened, edge.y()));
    Settle();
    EXPECT_EQ(rows->width(), widened);
    EXPECT_EQ(grid->ColWidth(0), TwipsFromPixels(widened));
    EXPECT_EQ(View()->horizontalHeader()->x(), rows->x() + widened);  // the columns moved over
  }
  // Elsewhere a click stays a click: on the corner it still selects every cell.
  QTest::mouseClick(corner, Qt::LeftButton, {}, {2, corner->height() / 2});
  EXPECT_EQ(View()->selectionModel()->selectedIndexes().size(), Model()->rowCount() * Model()->columnCount());
}

}  // namespace
}  // namespace rt
