// An option button: one of a group in the same container, of which at most one is selected.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <optional>

class QRadioButton;
class QWidget;

namespace rt {

// Option buttons in one container (the window or a frame) form one group: selecting one clears
// the others. None need be selected.
class OptionButton : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    bool value = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  OptionButton(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool Value() const;
  // Selecting raises Click (also when already selected, as clicking it does); clearing does not.
  void SetValue(bool value);
  bool TakesFocus() const override { return true; }
  bool NamedByItsCaption() const override { return true; }
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QRadioButton* button_;  // the widget, owned by Control
  QString caption_;
  Handler click_;
};

}  // namespace rt
