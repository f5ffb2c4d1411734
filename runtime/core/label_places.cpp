// The choice of the label that names a control for a screen reader, by places alone.
#include "runtime/core/label_places.h"

namespace rt {

namespace {

constexpr double kSlack = 60;    // twips a label may overlap the control it names
constexpr double kNearby = 600;  // a label and the control it names are less than this many twips apart

bool SameLine(const Place& a, const Place& b) { return a.top < b.Bottom() && a.Bottom() > b.top; }

// Whether a control that needs a label stands just right of the label on its line: then the label
// is that control's, not one for a control below it. Buttons beside a label have captions of
// their own and take nothing from it.
bool LabelsItsOwnLine(const Place& label, const std::vector<Place>& needingLabels) {
  for (const Place& other : needingLabels) {
    if (SameLine(other, label) && other.left >= label.Right() - kSlack && other.left - label.Right() < kNearby) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::size_t> NamingLabel(const Place& control, const std::vector<Place>& labels,
                                       const std::vector<Place>& needingLabels) {
  std::optional<std::size_t> left;
  std::optional<std::size_t> above;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Place& label = labels[i];
    if (SameLine(label, control) && label.Right() <= control.left + kSlack) {
      if (!left || label.Right() > labels[*left].Right()) left = i;
    }
    const bool sameColumn = label.left < control.Right() && label.Right() > control.left;
    if (sameColumn && label.Bottom() <= control.top + kSlack && control.top - label.Bottom() < kNearby &&
        !LabelsItsOwnLine(label, needingLabels)) {
      if (!above || label.Bottom() > labels[*above].Bottom()) above = i;
    }
  }
  return left ? left : above;
}

}  // namespace rt
