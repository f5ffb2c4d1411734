// A list box: a list of texts, one of which may be the current one.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <optional>

class QListWidget;
class QWidget;

namespace rt {

class ListBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    bool sorted = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  ListBox(ControlHost& host, QWidget* parent, const Design& design);

  // Adds at the end (or in order when sorted), or before position `at` (from 0).
  void AddItem(const QString& item, std::optional<int> at = {});
  // Out-of-range positions raise kErrInvalidCall.
  void RemoveItem(int at);
  void Clear();
  int ListCount() const;
  QString List(int at) const;
  // The selected position from 0, or -1.
  int ListIndex() const;
  void SetListIndex(int at);
  bool TakesFocus() const override { return true; }
  void OnClick(Handler handler) { click_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  QListWidget* list_;  // the widget, owned by Control
  bool sorted_;
  Handler click_;
};

}  // namespace rt
