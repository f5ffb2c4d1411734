// The units every place, size and event of the form runtime is given in: twips (15 to a logical
// pixel), rectangles and stretches in twips, and the shift state and mouse buttons of events.
#pragma once

#include <cmath>

namespace rt {

constexpr double kTwipsPerPixel = 15.0;

// Twips to the nearest whole pixel, and back.
//   PixelsFromTwips(1395) == 93, TwipsFromPixels(93) == 1395
inline int PixelsFromTwips(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline double TwipsFromPixels(int pixels) { return pixels * kTwipsPerPixel; }

struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// A stretch from left to right, in twips.
struct Span {
  double left = 0;
  double right = 0;
};

// Shift state of key and mouse events: a sum of these.
enum ShiftMask : int { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };
// Mouse buttons of MouseDown.
enum MouseButton : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

}  // namespace rt
