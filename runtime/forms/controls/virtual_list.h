// A list box for lists too long to hold: up to 2,147,483,647 rows, each row's text made on demand.
//
// The program gives the row count and a function that makes the text of a row; the box asks it
// only for the rows it paints or copies, so showing, scrolling and selecting cost the same for
// ten rows as for two billion. It looks and behaves like the other list boxes: the same font, row
// height and selection colours from the style; a click selects a row, Shift and Ctrl extend the
// selection, the arrows, PageUp, PageDown, Home and End move through the list, the wheel scrolls,
// Ctrl+A selects everything and Ctrl+C copies the selected rows' texts, one per line.
#pragma once

#include "runtime/core/list_state.h"
#include "runtime/forms/controls/control.h"

#include <QString>

#include <functional>
#include <optional>

namespace rt {

class VirtualListBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    QString accessibleName;  // what a screen reader calls the list
  };
  // The text of a row, counted from 0. It is called only for rows in the list, also while the
  // box paints, so it must not raise errors.
  using RowText = std::function<QString(int row)>;

  // Ctrl+C copies at most this many rows: more would take hundreds of megabytes on the
  // clipboard. A larger selection is refused with a message, never copied in part.
  static constexpr int kMaxCopyRows = 1'000'000;

  VirtualListBox(ControlHost& host, QWidget* parent, const Design& design);
  ~VirtualListBox() override;

  // Replaces the contents with `count` rows made by `text`. The selection is cleared, no row is
  // current and the list shows its first row. A negative count raises kErrInvalidCall.
  //   list->SetRows(5, [](int row) { return QString::number(row * 2 + 1); });  // 1, 3, 5, 7, 9
  void SetRows(int count, RowText text);
  // Empties the list, as SetRows(0, {}) does.
  void Clear();
  int ListCount() const;
  // The text of a row; empty for a row outside the list.
  QString List(int row) const;

  // The current row (the one with the focus rectangle, which the keys move), or -1.
  int ListIndex() const;
  // Makes a row current and the only one selected, scrolled into view, and raises Click;
  // -1 clears the selection. A row outside -1 to ListCount() - 1 raises kErrInvalidProperty.
  void SetListIndex(int row);
  // The first row shown.
  int TopIndex() const;
  // Scrolls so that `row` is shown first, or as near the top as the end of the list allows.
  void SetTopIndex(int row);
  // How many whole rows the box shows at its present size (at least 1).
  int VisibleRows() const;

  bool Selected(int row) const;
  const RowRanges& Selection() const;
  // Selects the rows between a and b (added to the selection, or replacing it).
  void SelectRange(int a, int b, bool keepOthers = false);

  // The selected rows' texts in row order, each row on a line of its own (LF between rows, none
  // after the last); nothing when more than kMaxCopyRows rows are selected.
  std::optional<QString> SelectedText() const;
  // Puts SelectedText() on the clipboard, as Ctrl+C does; tells the user when the selection is
  // too large, and leaves the clipboard alone then and when nothing is selected.
  void Copy();

  bool TakesFocus() const override { return true; }
  // Raised when the user makes another row current (mouse or keys), and by SetListIndex.
  void OnClick(Handler handler);

  // The height of a row in pixels, as a list box of the same font has it.
  int RowHeight() const;

  Design CurrentDesign() const;

 private:
  class Area;
  Area* area_;  // the widget, owned by Control
  QString accessibleName_;
};

}  // namespace rt
