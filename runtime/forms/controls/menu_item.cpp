// A menu item: a caption with an access key, a shortcut, and a check mark only the program sets.
#include "runtime/forms/controls/menu_item.h"

#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QAction>
#include <QMenu>

namespace rt {

MenuItem::MenuItem(const Design& design, QAction* action, QMenu* submenu)
    : name_(design.name),
      caption_(design.caption),
      checked_(false),
      enabled_(design.enabled),
      visible_(design.visible),
      action_(action),
      submenu_(submenu) {
  action_->setObjectName(name_);
  // A separator is a plain line: with a text (the "-") the style draws a titled section instead.
  if (IsSeparator()) action_->setText(QString());
  action_->setEnabled(enabled_);
  action_->setVisible(visible_);
  SetChecked(design.checked);
  if (!design.shortcut.isEmpty()) action_->setShortcut(QKeySequence(design.shortcut));
  QObject::connect(action_, &QAction::triggered, action_, [this] {
    // Qt flips a checkable action's mark before it reports the click; the mark is the program's.
    {
      const QSignalBlocker blocker(action_);
      action_->setChecked(checked_);
    }
    RunHandler([this] { Click(); });
  });
}

MenuItem::~MenuItem() = default;

void MenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  action_->setText(IsSeparator() ? QString() : caption);
  action_->setSeparator(IsSeparator());
}

void MenuItem::SetChecked(bool checked) {
  checked_ = checked;
  const QSignalBlocker blocker(action_);
  // Only a checked item is checkable, so an unchecked one shows no empty box.
  action_->setCheckable(checked);
  action_->setChecked(checked);
}

void MenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  action_->setEnabled(enabled);
}

void MenuItem::SetVisible(bool visible) {
  visible_ = visible;
  action_->setVisible(visible);
}

bool MenuItem::IsSeparator() const { return caption_.isEmpty() || caption_ == u"-"; }

void MenuItem::Click() {
  if (click_ && !IsSeparator()) click_();
}

}  // namespace rt
