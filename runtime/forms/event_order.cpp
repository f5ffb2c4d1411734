// The application's live windows and the delivery of their held key releases.
#include "runtime/forms/event_order.h"

#include "runtime/forms/form.h"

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

void EventOrder::AddForm(Form& form) { forms_.push_back(&form); }

void EventOrder::RemoveForm(const Form& form) { std::erase(forms_, &form); }

void EventOrder::DeliverKeyReleases() {
  // A KeyUp handler may close a window: walk a copy, and skip the windows gone meanwhile.
  const std::vector<Form*> forms = forms_;
  for (Form* form : forms) {
    if (std::find(forms_.begin(), forms_.end(), form) != forms_.end()) form->DeliverKeyReleases();
  }
}

}  // namespace rt
