// The application's live windows and the delivery of their held key releases.
#include "runtime/forms/event_order.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>

namespace rt {

namespace {

// Carries the EventOrder as a child of the application object, which deletes it with itself.
class EventOrderHolder : public QObject {
 public:
  explicit EventOrderHolder(QObject* application) : QObject(application) {}
  EventOrder order;
};

}  // namespace

EventOrder& EventOrder::OfApplication() {
  QCoreApplication* application = QCoreApplication::instance();
  Q_ASSERT(application);
  for (QObject* child : application->children()) {
    if (auto* holder = dynamic_cast<EventOrderHolder*>(child)) return holder->order;
  }
  return (new EventOrderHolder(application))->order;
}

void EventOrder::AddWindow(Window window) { windows_.push_back(std::move(window)); }

void EventOrder::RemoveWindow(const void* id) {
  std::erase_if(windows_, [id](const Window& window) { return window.id == id; });
}

bool EventOrder::AnyOpenBesides(const void* id) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [id](const Window& window) { return window.id != id && window.isOpen(); });
}

void EventOrder::DeliverKeyReleases() {
  // A KeyUp handler may close a window: walk a copy, and skip the windows gone meanwhile.
  const std::vector<Window> windows = windows_;
  for (const Window& window : windows) {
    const auto alive = [&](const Window& w) { return w.id == window.id; };
    if (std::any_of(windows_.begin(), windows_.end(), alive)) window.deliverKeyReleases();
  }
}

}  // namespace rt
