// A label: a caption in the design's alignment, a click, and drops of files where the design asks for them.
#include "runtime/forms/controls/label.h"

#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QLabel>
#include <QMouseEvent>

namespace rt {

using internal::ClickLabel;
using internal::QtAlign;

namespace internal {

// A label reports its clicks through this small widget class.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  // The base class sees the release first. The click then counts only if the left button was let
  // go inside the label, so sliding off before letting go cancels it: a release at x = -1 lies
  // outside rect().
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (clicked && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      RunHandler(clicked);
    }
  }
};

}  // namespace internal

// The base class takes the new widget before the members are set, so Widget() can already be cast
// back to the type made here.
Label::Label(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new ClickLabel(parent), Common::Of(d)),
      label_(static_cast<ClickLabel*>(Widget())),
      caption_(d.caption),
      align_(d.align),
      border_(d.border),
      dropTarget_(d.dropTarget) {
  if (dropTarget_) AttachDropSite(label_);
  // Plain text shows a caption such as <b>x</b> literally; by default Qt would detect it as rich
  // text.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(QtAlign(align_) | Qt::AlignTop);
  if (border_) label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label_->setText(caption_);
  // click_ is looked up at each click, so a handler given later through OnClick takes effect.
  label_->clicked = [this] {
    if (click_) click_();
  };
}

// The host is told last, when both caption_ and the widget already hold the new caption.
void Label::SetCaption(const QString& caption) {
  caption_ = caption;
  label_->setText(caption);
  Host().CaptionChanged(*this, caption);
}

Label::Design Label::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .caption = caption_,
          .rect = c.rect,
          .align = align_,
          .border = border_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font,
          .dropTarget = dropTarget_};
}

}  // namespace rt
