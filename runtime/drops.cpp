// Drops of files: Qt's drag events turned into the drag-over and drop events of a window or label.
#include "drops.h"

#include "application.h"
#include "controls.h"
#include "qt_glue.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace rt {

namespace {

// The local files of the dragged data, in the order of its URI list.
DropData DataOf(const QMimeData* mime) {
  QStringList files;
  if (mime && mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      if (url.isLocalFile()) files.append(url.toLocalFile());
    }
  }
  return DropData(std::move(files));
}

// The handler's effect as Qt's action: move wins over copy when the handler sets both bits.
Qt::DropAction ActionOf(int effect) {
  if (effect & kDropMove) return Qt::MoveAction;
  if (effect & kDropCopy) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

// The mouse buttons held during a drag, as a sum of MouseButton values.
int ButtonsOf(Qt::MouseButtons buttons) {
  int sum = 0;
  if (buttons & Qt::LeftButton) sum |= kLeftButton;
  if (buttons & Qt::RightButton) sum |= kRightButton;
  if (buttons & Qt::MiddleButton) sum |= kMiddleButton;
  return sum;
}

}  // namespace

class DropFilter : public QObject {
 public:
  DropFilter(DropSite& site, QWidget* widget) : site_(site), widget_(widget) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool enter = event->type() == QEvent::DragEnter;
        site_.lastButton_ = ButtonsOf(drag->buttons());
        site_.lastShift_ = internal::ShiftFromModifiers(drag->modifiers());
        const QPointF pos = drag->position();
        const int effect = site_.DragOver(DataOf(drag->mimeData()), enter ? DragState::Enter : DragState::Over,
                                          TwipsFromPixels(1) * pos.x(), TwipsFromPixels(1) * pos.y());
        const Qt::DropAction action = ActionOf(effect);
        if (action != Qt::IgnoreAction && (drag->possibleActions() & action)) {
          drag->setDropAction(action);
          drag->accept();
        } else if (action != Qt::IgnoreAction) {
          drag->acceptProposedAction();
        } else if (enter) {
          // Taking the enter keeps the moves coming, so a later position may still choose an effect.
          drag->setDropAction(Qt::IgnoreAction);
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        site_.DragOver(DropData(), DragState::Leave);
        site_.lastEffect_ = kDropNone;
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (site_.lastEffect_ == kDropNone) {
          drop->ignore();
          return true;
        }
        const Qt::DropAction action = ActionOf(site_.lastEffect_);
        if (drop->possibleActions() & action) drop->setDropAction(action);
        drop->accept();
        const QPointF pos = drop->position();
        const DropData data = DataOf(drop->mimeData());
        // The drag source waits until this event returns: answer it first and run the handler,
        // which may take a while over many files, right after.
        QTimer::singleShot(0, widget_, [this, data, pos] {
          RunHandler([&] { site_.Drop(data, TwipsFromPixels(1) * pos.x(), TwipsFromPixels(1) * pos.y()); });
        });
        return true;
      }
      default: return false;
    }
  }

 private:
  DropSite& site_;
  QWidget* widget_;
};

DropSite::DropSite() = default;
DropSite::~DropSite() = default;

int DropSite::DragOver(const DropData& data, DragState state, double x, double y) {
  int effect = kDropNone;
  if (dragOver_) dragOver_(data, effect, lastButton_, lastShift_, x, y, state);
  lastEffect_ = state == DragState::Leave ? kDropNone : effect;
  return effect;
}

void DropSite::Drop(const DropData& data, double x, double y) {
  int effect = lastEffect_;
  lastEffect_ = kDropNone;
  if (dragDrop_) dragDrop_(data, effect, lastButton_, lastShift_, x, y);
}

void DropSite::AttachDropSite(QWidget* widget) {
  filter_ = std::make_unique<DropFilter>(*this, widget);
  widget->setAcceptDrops(true);
  widget->installEventFilter(filter_.get());
}

}  // namespace rt
