// A check box: a caption and a value, 0 clear or 1 ticked.
#include "runtime/forms/controls/check_box.h"

#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace rt {

namespace {

// The whole of the box's rectangle takes the click, as on the desktop the designs come from; Qt's
// own takes it only on the mark and the caption's text.
class WholeCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& at) const override { return rect().contains(at); }
};

}  // namespace

CheckBox::CheckBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new WholeCheckBox(parent), Common::Of(d)),
      box_(static_cast<QCheckBox*>(Widget())),
      caption_(d.caption),
      value_(d.value) {
  box_->setText(caption_);
  box_->setTristate(value_ == 2);
  box_->setCheckState(value_ == 1 ? Qt::Checked : value_ == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  // A click by the user goes from ticked or greyed to clear, and from clear to ticked.
  QObject::connect(box_, &QCheckBox::clicked, box_, [this] { RunHandler([this] { SetValue(value_ == 0 ? 1 : 0); }); });
}

void CheckBox::SetCaption(const QString& caption) {
  caption_ = caption;
  box_->setText(caption);
}

void CheckBox::SetValue(int value) {
  if (value < 0 || value > 2) throw RuntimeError(kErrInvalidProperty);
  const QSignalBlocker blocker(box_);
  if (value == 2) box_->setTristate(true);
  box_->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  if (value == value_) return;
  value_ = value;
  if (click_) click_();
}

Span CheckBox::CaptionSpan(int position, int length) const {
  QStyleOptionButton option;
  option.initFrom(box_);
  option.text = box_->text();
  // The style draws the caption from the left edge of this rectangle.
  const QRect text = box_->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box_);
  const QFontMetricsF metrics(box_->font(), box_);
  const QString caption = box_->text();
  position = std::clamp(position, 0, static_cast<int>(caption.size()));
  length = std::clamp(length, 0, static_cast<int>(caption.size()) - position);
  const double left = text.left() + metrics.horizontalAdvance(caption.left(position));
  const double right = text.left() + metrics.horizontalAdvance(caption.left(position + length));
  return {left * kTwipsPerPixel, right * kTwipsPerPixel};
}

CheckBox::Design CheckBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .value = value_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
