// An option button: one of a group in the same container, of which at most one is selected.
#include "runtime/forms/controls/option_button.h"

#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QRadioButton>

namespace rt {

namespace {

// The whole of the button's rectangle takes the click, as a check box's does (check_box.cpp).
class WholeOptionButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& at) const override { return rect().contains(at); }
};

}  // namespace

OptionButton::OptionButton(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new WholeOptionButton(parent), Common::Of(d)),
      button_(static_cast<QRadioButton*>(Widget())),
      caption_(d.caption) {
  button_->setText(caption_);
  button_->setChecked(d.value);
  QObject::connect(button_, &QRadioButton::clicked, button_, [this] { RunHandler([this] { SetValue(true); }); });
}

void OptionButton::SetCaption(const QString& caption) {
  caption_ = caption;
  button_->setText(caption);
}

bool OptionButton::Value() const { return button_->isChecked(); }

void OptionButton::SetValue(bool value) {
  const QSignalBlocker blocker(button_);
  if (!value) {
    // An exclusive radio button cannot clear itself; the group may well have none selected.
    button_->setAutoExclusive(false);
    button_->setChecked(false);
    button_->setAutoExclusive(true);
    return;
  }
  button_->setChecked(true);
  if (click_) click_();
}

OptionButton::Design OptionButton::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .value = Value(),
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
