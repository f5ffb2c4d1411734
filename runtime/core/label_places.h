// Which label names a control for a screen reader, chosen by where the labels and controls stand.
//
// A text box or a list has no caption of its own; a user who cannot see the window hears it named
// after the label a sighted user reads it by. That choice depends only on places, so it lives here,
// apart from the widgets.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace rt {

// Where a label or a control stands in its container, in twips.
struct Place {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
};

// The label that names `control`, as an index into `labels`, or none: the nearest label on its left
// on the same line, or else the nearest one just above it (less than 600 twips up, reaching into
// its column). A label above that stands just before a control of its own line is that control's
// and names nothing below it. A label may overlap the control it names by up to 60 twips.
//   labels: the labels with a caption in the control's container;
//   needingLabels: the controls there that a label may name (they take the focus and have no
//   caption of their own), `control` among them.
//   NamingLabel({600, 120, 855, 270}, {{120, 120, 360, 180}}, {{600, 120, 855, 270}})  // 0: 初項 names it
std::optional<std::size_t> NamingLabel(const Place& control, const std::vector<Place>& labels,
                                       const std::vector<Place>& needingLabels);

}  // namespace rt
