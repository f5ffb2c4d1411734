// Inside the runtime only: the runtime's values turned into Qt's and back.
#pragma once

#include "runtime/forms/controls.h"

#include <QFont>

namespace rt::internal {

// The fields every kind's design shares, for the Control constructor.
template <typename Design>
Control::Common CommonOf(const Design& d) {
  return {.name = d.name,
          .index = d.index,
          .rect = d.rect,
          .tabIndex = d.tabIndex,
          .visible = d.visible,
          .enabled = d.enabled,
          .font = d.font};
}

inline QFont QtFont(const FontSpec& wanted) {
  QFont font(wanted.name);
  font.setPointSizeF(wanted.size);
  font.setBold(wanted.bold);
  font.setItalic(wanted.italic);
  font.setUnderline(wanted.underline);
  return font;
}

// The shift state of key and mouse events.
inline int ShiftFromModifiers(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= kShiftMask;
  if (modifiers & Qt::ControlModifier) shift |= kCtrlMask;
  if (modifiers & Qt::AltModifier) shift |= kAltMask;
  return shift;
}

inline int ButtonFromQt(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return kLeftButton;
  }
}

}  // namespace rt::internal
