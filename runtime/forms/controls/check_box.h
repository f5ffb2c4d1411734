// A check box: a caption and a value, 0 clear or 1 ticked.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <optional>

class QCheckBox;
class QWidget;

namespace rt {

class CheckBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    int value = 0;  // 0 clear, 1 ticked, 2 greyed
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  CheckBox(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  int Value() const { return value_; }
  // Where characters of the caption are drawn, in the font and style in force: the left and right
  // edges, in twips from the check box's left edge, of the `length` characters from `position`
  // (counted from 0). A window that sets boxes into its captions' blanks places them by this.
  //   Check1->CaptionSpan(3, 9)  // the nine blanks of "最初の         文字を削除"
  Span CaptionSpan(int position, int length) const;
  // Raises Click when the value changes, as a click by the user does.
  void SetValue(int value);
  bool TakesFocus() const override { return true; }
  bool NamedByItsCaption() const override { return true; }
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QCheckBox* box_;  // the widget, owned by Control
  QString caption_;
  int value_;
  Handler click_;
};

}  // namespace rt
