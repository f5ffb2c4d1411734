// The grid control: a table of texts whose header row and first column stay put while the rest scrolls.
//
// Rows and columns count from 0, the fixed ones included. The program writes a cell by making it
// current through Row and Col and then setting Text:
//   grd->SetRow(0);
//   grd->SetCol(1);
//   grd->SetText("数値");
// The fixed row is shown as the column headers and the fixed column as the row headers, so a grid
// has at most one of each. Only the program writes texts; the user moves the current cell with the
// mouse and the arrow keys, selects ranges with Shift and Ctrl, copies the selected cells with
// Ctrl+C (a tab between cells, a line feed between rows) and may drag a column header's edge to
// widen the column (the fixed column's right edge likewise). A cell too narrow for its text shows
// what ShownCellText gives and has the whole text as its tooltip; copying and screen readers get the
// whole text too. Every row has the same height, and only the rows in view are painted, so ten
// thousand rows cost no more to show than ten.
//
// Writes are kept and read back at once; the view catches up with them once the handler that made
// them has returned, so rewriting every cell of a long table costs only the writes themselves.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFontMetrics;

namespace rt {

// What a cell shows of its text in `room` pixels: the whole text where it fits, otherwise as
// much of its start as fits before a "…". A number is never cut so, since the first digits of one
// number are those of many ("1000000…" for 1000000004 and 1000000013 alike). It is rounded instead,
// as a spreadsheet's general format does, to as many significant digits as fit; in exponent form,
// its zeros kept so that it reads as rounded, where its integer part does not fit (or the exponent
// form shows more digits); and as a row of "#" only where not even one digit fits.
//   ShownCellText("-20.3333333333333", metrics, 50)  // "-20.33333", as many digits as fit
//   ShownCellText("1000000004", metrics, 60)         // "1.0000E+09"
//   ShownCellText("1000000004", metrics, 20)         // "###"
QString ShownCellText(const QString& text, const QFontMetrics& metrics, int room);

class Grid : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    int rows = 2;
    int cols = 2;
    int fixedRows = 1;              // 0 or 1
    int fixedCols = 1;              // 0 or 1
    double rowHeight = 240;         // twips, every row alike
    double colWidth = 960;          // twips, every column not named in colWidths
    std::vector<double> colWidths;  // twips, from column 0
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
  };
  Grid(ControlHost& host, QWidget* parent, const Design& design);
  ~Grid() override;

  // The number of rows, the fixed row included. New rows are empty; rows cut off lose their texts,
  // and a current row among them moves to the last row left. Fewer than one row, or fewer than
  // the fixed rows, raises kErrInvalidProperty. Cols likewise.
  int Rows() const;
  void SetRows(int rows);
  int Cols() const;
  void SetCols(int cols);
  // 0 or 1, and not more than Rows (Cols); anything else raises kErrInvalidProperty.
  int FixedRows() const;
  void SetFixedRows(int fixedRows);
  int FixedCols() const;
  void SetFixedCols(int fixedCols);

  // The current cell, fixed cells included. A row outside 0 to Rows() - 1 (a column outside
  // 0 to Cols() - 1) raises kErrInvalidProperty. A current cell outside the fixed ones is shown
  // selected and scrolled into view.
  int Row() const;
  void SetRow(int row);
  int Col() const;
  void SetCol(int col);
  // The text of the current cell.
  const QString& Text() const;
  void SetText(const QString& text);
  // The text of any cell; outside the grid raises kErrSubscript.
  const QString& TextMatrix(int row, int col) const;
  // What a cell shows of its text at its column's present width, as ShownCellText gives it; a
  // fixed cell gives its whole text. Outside the grid raises kErrSubscript.
  //   grd->ShownText(1, 2) == "-20.33333" while TextMatrix(1, 2) == "-20.3333333333333"
  QString ShownText(int row, int col) const;

  // Widths and the common row height in twips; a negative size raises kErrInvalidProperty and a
  // column outside the grid kErrSubscript. A width reads back as the program set it until the
  // user drags the column to another width.
  double ColWidth(int col) const;
  void SetColWidth(int col, double twips);
  double RowHeight() const;
  void SetRowHeight(double twips);

  // The selected cells' texts: a tab between the cells of a row and a line feed between rows,
  // over the smallest rectangle that holds the selection (unselected cells inside it are empty).
  // Empty when nothing is selected. Ctrl+C puts this on the clipboard.
  QString SelectedText() const;

  bool TakesFocus() const override { return true; }

  Design CurrentDesign() const;

 private:
  class Model;
  class View;
  void Apply(std::vector<double> colWidths);
  void ApplyHeaders();
  void ApplyRowHeight();
  void ApplyColWidth(int col);
  void ScheduleSync();
  void Sync();
  void UserMovedTo(int modelRow, int modelCol);

  std::unique_ptr<Model> model_;
  double rowHeight_;
  double colWidth_;
  std::vector<double> colWidths_;  // one per column
  int row_ = 0;
  int col_ = 0;
  bool moved_ = false;  // the program moved the current cell since the view last followed it
  bool syncPending_ = false;
  bool syncing_ = false;  // the view's reactions to the program's changes are not the user's moves
};

}  // namespace rt
