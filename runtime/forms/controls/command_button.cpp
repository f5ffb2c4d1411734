// A command button: a caption, a click, and the roles of Enter's and Esc's button in its window.
#include "runtime/forms/controls/command_button.h"

#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QPushButton>

namespace rt {

// Joins a push button to one stored handler: the user's press and a call of Click from code both
// end there. Caption and roles are kept here, so CurrentDesign reads them without asking the
// widget.
CommandButton::CommandButton(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QPushButton(parent), Common::Of(d)),
      button_(static_cast<QPushButton*>(Widget())),
      caption_(d.caption),
      isDefault_(d.isDefault),
      isCancel_(d.isCancel) {
  button_->setText(caption_);
  // Left on, as Qt has it for buttons inside a QDialog, a button could become Enter's button
  // merely by getting focus.
  button_->setAutoDefault(false);
  button_->setDefault(isDefault_);
  // Only the user's press goes through RunHandler; an error thrown under a direct Click reaches
  // its caller.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { RunHandler([this] { Click(); }); });
}

void CommandButton::SetCaption(const QString& caption) {
  caption_ = caption;
  button_->setText(caption);
}

void CommandButton::Click() {
  if (click_) click_();
}

CommandButton::Design CommandButton::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .isDefault = isDefault_,
          .isCancel = isCancel_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
