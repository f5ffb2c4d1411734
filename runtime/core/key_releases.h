// Telling a held key's auto-repeat from letting it go, by the X server's timestamps.
//
// Under X11 a key held down repeats as release-press pairs that carry the same server time. Qt
// marks such a pair as auto-repeat only when it already has the press at hand as it reads the
// release; on a busy machine the press comes later, and the release would pass for a real one.
// So a release is held back for a moment: a press of the same key with the same server time makes
// it half of a repeat and it is dropped; any other press, a timer's tick or the moment passing
// delivers every release held, oldest first, before anything else happens.
#pragma once

#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace rt {

class KeyReleaseHoldBack {
 public:
  // How long the window waits for a held release's press before it delivers the release.
  static constexpr int kHoldMilliseconds = 60;

  // A key let go: `key` names the physical key, `code` and `shift` are what KeyUp reports.
  struct Release {
    quint32 key;
    int code;
    int shift;
  };

  // A press of `key` at server time `timestamp` arrived. True when it is the press half of a
  // repeat: its release is dropped and the other held releases wait on. False when it is a press
  // of its own: the caller delivers every held release (TakeHeld) before its KeyDown.
  bool PairsWithHeld(quint32 key, quint64 timestamp);
  // The key went down, and its KeyDown reports `code`.
  void Press(quint32 key, int code) { pressed_[key] = code; }
  // The code the key's KeyDown reported while it is down, so that its KeyUp reports the same
  // whatever Shift or the layout did meanwhile.
  std::optional<int> CodeOfPressed(quint32 key) const;
  // Holds a release back until it is known not to be half of a repeat.
  void Hold(const Release& release, quint64 timestamp);
  // A release delivered at once, where the platform gives no server times to pair by.
  void Forget(quint32 key) { pressed_.erase(key); }
  // The oldest release held, which the caller delivers now; the key is no longer down.
  std::optional<Release> TakeHeld();
  bool HoldsAny() const { return !held_.empty(); }

 private:
  struct Held {
    Release release;
    quint64 timestamp;
  };
  std::vector<Held> held_;
  std::map<quint32, int> pressed_;  // a key to the code its KeyDown reported
};

}  // namespace rt
