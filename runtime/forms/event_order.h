// What the windows and timers of one application share about the order of events.
//
// The application object owns it (it is made with the first window and goes with the
// application), so a fresh application starts with no windows and no held keys. A window takes
// part through callbacks, so this needs to know nothing of windows.
#pragma once

#include <functional>
#include <vector>

namespace rt {

class EventOrder {
 public:
  // What the order asks of one window.
  struct Window {
    const void* id;                            // the window's own address, which names it
    std::function<void()> deliverKeyReleases;  // delivers the key releases it holds back
    std::function<bool()> isOpen;              // loaded and shown
  };

  // The one of the running application.
  static EventOrder& OfApplication();

  // The windows alive, oldest first.
  void AddWindow(Window window);
  void RemoveWindow(const void* id);

  // Whether a window other than `id` is still open: the program goes on while one is.
  bool AnyOpenBesides(const void* id) const;

  // Delivers the key releases every window holds back (see key_releases.h): a timer's tick does
  // this first, so a key let go just before the tick counts before it.
  void DeliverKeyReleases();

 private:
  std::vector<Window> windows_;
};

}  // namespace rt
