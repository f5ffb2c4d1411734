// A label: a caption in the design's alignment, a click, and drops of files where the design asks for them.
#pragma once

#include "runtime/forms/controls/control.h"
#include "runtime/forms/drops.h"

#include <QString>

#include <optional>

class QWidget;

namespace rt {

namespace internal {
class ClickLabel;
}  // namespace internal

// A label; with dropTarget set it takes drops of files (see DropSite).
class Label : public Control, public DropSite {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    Align align = Align::Left;
    bool border = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool dropTarget = false;
    bool operator==(const Design&) const = default;
  };
  Label(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  Align Alignment() const { return align_; }
  void OnClick(Handler handler) { click_ = std::move(handler); }
  bool NamedByItsCaption() const override { return true; }

  Design CurrentDesign() const;

 private:
  internal::ClickLabel* label_;  // the widget, owned by Control
  QString caption_;
  Align align_;
  bool border_;
  bool dropTarget_;
  Handler click_;
};

}  // namespace rt
