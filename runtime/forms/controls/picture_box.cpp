// A picture box: a picture shown at its own size from the box's top left corner.
#include "runtime/forms/controls/picture_box.h"

#include "runtime/forms/application.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace rt {

using internal::ButtonFromQt;
using internal::PictureWidget;
using internal::ShiftFromModifiers;

namespace internal {

// A picture box is this widget: it paints its picture and reports presses.
class PictureWidget : public QFrame {
 public:
  // The static initializer installs the factory once, however many picture boxes are made.
  explicit PictureWidget(QWidget* parent) : QFrame(parent) {
    // A screen reader calls a picture box a picture, not a frame around nothing.
    static const bool installed = [] {
      QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        if (auto* picture = dynamic_cast<PictureWidget*>(object))
          return new QAccessibleWidget(picture, QAccessible::Graphic);
        // Null lets Qt go on to other factories for objects that are not picture boxes.
        return nullptr;
      });
      return true;
    }();
    (void)installed;
  }
  QImage image;
  std::function<void(QMouseEvent*)> pressed;

 protected:
  // The frame is drawn first, and the clip then keeps a picture larger than the box off the
  // border.
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    if (image.isNull()) return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawImage(contentsRect().topLeft(), image);
  }
  // The base class is not called, so the press stays accepted and does not pass on to the parent
  // widget.
  void mousePressEvent(QMouseEvent* event) override {
    if (pressed) pressed(event);
  }
};

}  // namespace internal

PictureBox::PictureBox(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new PictureWidget(parent), Common::Of(d)),
      canvas_(static_cast<PictureWidget*>(Widget())),
      border_(d.border),
      autoRedraw_(d.autoRedraw) {
  if (border_) canvas_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // mouseDown_ is looked up at each press, so OnMouseDown may be called at any time. The position
  // arrives in pixels and leaves in twips.
  canvas_->pressed = [this](QMouseEvent* event) {
    if (!mouseDown_) return;
    const QPointF at = event->position();
    const int button = ButtonFromQt(event->button());
    const int shift = ShiftFromModifiers(event->modifiers());
    RunHandler([&] { mouseDown_(button, shift, at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel); });
  };
  // SetPicture fills both the stored picture and the widget's image.
  SetPicture(d.picture);
}

// picture_ serves GetPicture and CurrentDesign, the widget's image serves painting, and the two
// must change together. An empty picture becomes a null image, for which paintEvent stops after
// the frame.
void PictureBox::SetPicture(const Picture& picture) {
  picture_ = picture;
  canvas_->image = picture.IsEmpty() ? QImage() : picture.Image();
  canvas_->update();
}

// autoRedraw_ is handed back as it was given; painting does not consult it.
PictureBox::Design PictureBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .rect = c.rect,
          .border = border_,
          .autoRedraw = autoRedraw_,
          .picture = picture_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
