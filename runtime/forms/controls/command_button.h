// A command button: a caption, a click, and the roles of Enter's and Esc's button in its window.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <optional>

class QPushButton;
class QWidget;

namespace rt {

class CommandButton : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    bool isDefault = false;  // Enter anywhere in the window presses it
    bool isCancel = false;   // Esc anywhere in the window presses it
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  CommandButton(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool IsDefault() const { return isDefault_; }
  bool IsCancel() const { return isCancel_; }
  bool TakesFocus() const override { return true; }
  bool NamedByItsCaption() const override { return true; }
  // Presses the button as a click would.
  void Click();
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QPushButton* button_;  // the widget, owned by Control
  QString caption_;
  bool isDefault_;
  bool isCancel_;
  Handler click_;
};

}  // namespace rt
