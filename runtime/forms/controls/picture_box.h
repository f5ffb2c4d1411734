// A picture box: a picture shown at its own size from the box's top left corner.
#pragma once

#include "runtime/forms/controls/control.h"
#include "runtime/picture/picture.h"

#include <QString>

#include <optional>

class QWidget;

namespace rt {

namespace internal {
class PictureWidget;
}  // namespace internal

// A picture box shows its picture at its own size from the top left corner, neither stretched
// nor growing the box.
class PictureBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    bool border = true;
    bool autoRedraw = false;
    Picture picture;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  PictureBox(ControlHost& host, QWidget* parent, const Design& design);

  const Picture& GetPicture() const { return picture_; }
  void SetPicture(const Picture& picture);
  // x and y in twips from the box's top left corner.
  void OnMouseDown(MouseHandler handler) { mouseDown_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  internal::PictureWidget* canvas_;  // the widget, owned by Control
  bool border_;
  bool autoRedraw_;
  Picture picture_;
  MouseHandler mouseDown_;
};

}  // namespace rt
