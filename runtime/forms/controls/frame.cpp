// A frame: a captioned box that groups controls, whose places are relative to it.
#include "runtime/forms/controls/frame.h"

#include "runtime/forms/internal/qt_glue.h"

#include <QGroupBox>

namespace rt {

// The base is constructed first, so Widget() already holds the new group box when box_ is set from
// it.
Frame::Frame(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new QGroupBox(parent), Common::Of(d)),
      box_(static_cast<QGroupBox*>(Widget())),
      caption_(d.caption) {
  box_->setTitle(caption_);
}

// Setting an equal caption is not filtered out: the host is told each time, and only after
// caption_ and the title hold the new text.
void Frame::SetCaption(const QString& caption) {
  caption_ = caption;
  box_->setTitle(caption);
  Host().CaptionChanged(*this, caption);
}

Frame::Design Frame::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
