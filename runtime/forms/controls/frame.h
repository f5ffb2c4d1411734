// A frame: a captioned box that groups controls, whose places are relative to it.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <optional>

class QGroupBox;
class QWidget;

namespace rt {

// A frame groups controls: their places are relative to the frame.
class Frame : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString caption;
    Rect rect;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  Frame(ControlHost& host, QWidget* parent, const Design& design);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool NamedByItsCaption() const override { return true; }

  Design CurrentDesign() const;

 private:
  QGroupBox* box_;  // the widget, owned by Control
  QString caption_;
};

}  // namespace rt
