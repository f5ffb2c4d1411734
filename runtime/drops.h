// Drops of files from the desktop's file manager onto a window or a label.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace rt {

// The drop effects a drag-over handler can choose; the drag source shows the matching cursor.
enum DropEffect : int { kDropNone = 0, kDropCopy = 1, kDropMove = 2 };
enum class DragState { Enter = 0, Leave = 1, Over = 2 };

// What is being dragged: the local files in the order the drag source lists them.
class DropData {
 public:
  DropData() = default;
  explicit DropData(QStringList files) : files_(std::move(files)) {}
  // Full local paths; empty when the data holds no files (a piece of text, say).
  const QStringList& Files() const { return files_; }

 private:
  QStringList files_;
};

// x and y in twips from the drop target's top left corner.
using DragOverHandler =
    std::function<void(const DropData& data, int& effect, int button, int shift, double x, double y, DragState state)>;
using DragDropHandler =
    std::function<void(const DropData& data, int& effect, int button, int shift, double x, double y)>;

// A window or a label that takes drops. Without a drag-over handler a drag shows no effect, and a
// real drop reaches the drop handler only when the last drag-over chose an effect other than
// kDropNone; the handler gets that effect.
class DropSite {
 public:
  DropSite();
  virtual ~DropSite();
  DropSite(const DropSite&) = delete;
  DropSite& operator=(const DropSite&) = delete;

  void OnOLEDragOver(DragOverHandler handler) { dragOver_ = std::move(handler); }
  void OnOLEDragDrop(DragDropHandler handler) { dragDrop_ = std::move(handler); }

  // A drag over the site and a drop on it, as the desktop delivers them (for tests; x and y in
  // twips). DragOver returns the effect the handler chose.
  int DragOver(const DropData& data, DragState state = DragState::Over, double x = 0, double y = 0);
  void Drop(const DropData& data, double x = 0, double y = 0);

 protected:
  // Makes `widget` take drops of files for this site; its children that take no drops of their
  // own pass theirs on to it.
  void AttachDropSite(QWidget* widget);

 private:
  DragOverHandler dragOver_;
  DragDropHandler dragDrop_;
  std::unique_ptr<QObject> filter_;
  int lastEffect_ = kDropNone;
  int lastButton_ = 0;
  int lastShift_ = 0;
  friend class DropFilter;
};

}  // namespace rt
