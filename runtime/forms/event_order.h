// What the windows and timers of one application share about the order of events.
//
// The application object owns it (it is made with the first window and goes with the
// application), so a fresh application starts with no windows and no held keys.
#pragma once

#include <vector>

namespace rt {

class Form;

class EventOrder {
 public:
  // The one of the running application.
  static EventOrder& OfApplication();

  // The windows alive, oldest first.
  void AddForm(Form& form);
  void RemoveForm(const Form& form);
  const std::vector<Form*>& Forms() const { return forms_; }

  // Delivers the key releases every window holds back (see key_releases.h): a timer's tick does
  // this first, so a key let go just before the tick counts before it.
  void DeliverKeyReleases();

 private:
  std::vector<Form*> forms_;
};

}  // namespace rt
