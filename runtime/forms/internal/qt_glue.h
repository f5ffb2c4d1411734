// Inside the runtime only: the runtime's values turned into Qt's and back.
#pragma once

#include "runtime/core/units.h"
#include "runtime/forms/controls/appearance.h"

#include <QFont>

namespace rt::internal {

inline Qt::Alignment QtAlign(Align align) {
  switch (align) {
    case Align::Right: return Qt::AlignRight;
    case Align::Center: return Qt::AlignHCenter;
    case Align::Left: break;
  }
  return Qt::AlignLeft;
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
