// What every control has: its place in twips, its font, visibility, focus and tab order.
#include "runtime/forms/controls/control.h"

#include "runtime/forms/internal/qt_glue.h"

#include <QWidget>
#include "runtime/core/runtime_error.h"

namespace rt {

using internal::QtFont;

// Holds the state shared by the controls beside the Qt widget that shows it. Setters store the
// program's value first and then pass it to the widget, or to the host for matters of the whole
// window; CurrentCommon reads back the stored values. A design without a font takes the host's
// here.
Control::Control(ControlHost& host, QWidget* widget, const Common& common)
    : host_(host),
      widget_(widget),
      name_(common.name),
      index_(common.index),
      rect_(common.rect),
      visible_(common.visible),
      enabled_(common.enabled),
      font_(common.font.value_or(host.Font())),
      tabIndex_(common.tabIndex) {
  if (rect_.width < 0 || rect_.height < 0) throw RuntimeError(kErrInvalidProperty);
  widget_->setObjectName(name_);
  // A frame deletes the widgets it holds; the controls inside must not delete theirs again.
  QObject::connect(widget_, &QObject::destroyed, widget_, [this] { widget_ = nullptr; });
  widget_->setFont(QtFont(font_));
  widget_->setEnabled(enabled_);
  ApplyGeometry();
  widget_->setVisible(visible_);
}

Control::~Control() { delete widget_; }  // nulled if its container went first

// Each value is rounded by itself: at 15 twips to a pixel, left 7 and width 7 both give 0, though
// their sum, 14, would round to 1.
void Control::ApplyGeometry() {
  widget_->setGeometry(PixelsFromTwips(rect_.left), PixelsFromTwips(rect_.top), PixelsFromTwips(rect_.width),
                       PixelsFromTwips(rect_.height));
}

void Control::Move(double left, std::optional<double> top, std::optional<double> width, std::optional<double> height) {
  // Checked before anything is stored, so a refused move leaves the old place whole. Zero is
  // allowed, and an omitted value stays as it was.
  if ((width && *width < 0) || (height && *height < 0)) throw RuntimeError(kErrInvalidProperty);
  rect_.left = left;
  if (top) rect_.top = *top;
  if (width) rect_.width = *width;
  if (height) rect_.height = *height;
  ApplyGeometry();
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  widget_->setVisible(visible);
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  widget_->setEnabled(enabled);
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  widget_->setFont(QtFont(font));
}

void Control::SetTabIndex(int tabIndex) {
  tabIndex_ = tabIndex;
  host_.UpdateTabOrder();
}

void Control::SetFocus() {
  // Tests this control's own flags, which say nothing of whether its container is hidden or
  // disabled.
  if (!CanFocus() || !visible_ || !enabled_) throw RuntimeError(kErrInvalidCall);
  widget_->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const { return widget_->hasFocus(); }

void Control::SetAccessibleName(const QString& name) {
  accessibleName_ = name;
  host_.NameForScreenReaders(*this);
}

// The font is filled in even when the design left it out, so the result can differ from the design
// the control was built from.
Control::Common Control::CurrentCommon() const {
  return {.name = name_,
          .index = index_,
          .rect = rect_,
          .tabIndex = tabIndex_,
          .visible = visible_,
          .enabled = enabled_,
          .font = font_};
}

}  // namespace rt
