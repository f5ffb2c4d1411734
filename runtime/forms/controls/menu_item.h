// A menu item: a caption with an access key, a shortcut, and a check mark only the program sets.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

class QAction;
class QMenu;

namespace rt {

// A menu item: a caption with an & access key, an optional shortcut ("F2", "Ctrl+H"), and a check
// mark that only the program sets: choosing the item runs Click and leaves the mark alone. A
// caption "-" or an empty caption makes a separator.
class MenuItem {
 public:
  struct Design {
    QString name;
    QString caption;
    QString shortcut;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
  };
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const QString& Name() const { return name_; }
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool IsSeparator() const;
  void OnClick(Handler handler) { click_ = std::move(handler); }
  // Chooses the item as the user would.
  void Click();

  QAction* Action() const { return action_; }

 private:
  friend class Form;
  MenuItem(const Design& design, QAction* action, QMenu* submenu);

  QString name_;
  QString caption_;
  bool checked_;
  bool enabled_;
  bool visible_;
  QAction* action_;
  QMenu* submenu_;  // for an item that holds others
  Handler click_;
};

}  // namespace rt
