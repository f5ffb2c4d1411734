// Held-back key releases paired with the presses of a repeat by their server time.
#include "runtime/core/key_releases.h"

#include <algorithm>

namespace rt {

// Held releases wait in arrival order until a press with equal key and timestamp drops one here,
// leaving pressed_ alone as the key is still down, or TakeHeld delivers it.
bool KeyReleaseHoldBack::PairsWithHeld(quint32 key, quint64 timestamp) {
  auto repeat = std::find_if(held_.begin(), held_.end(),
                             [&](const Held& h) { return h.release.key == key && h.timestamp == timestamp; });
  if (repeat == held_.end()) return false;
  held_.erase(repeat);
  return true;
}

std::optional<int> KeyReleaseHoldBack::CodeOfPressed(quint32 key) const {
  auto it = pressed_.find(key);
  if (it == pressed_.end()) return std::nullopt;
  return it->second;
}

void KeyReleaseHoldBack::Hold(const Release& release, quint64 timestamp) { held_.push_back({release, timestamp}); }

std::optional<KeyReleaseHoldBack::Release> KeyReleaseHoldBack::TakeHeld() {
  if (held_.empty()) return std::nullopt;
  const Release release = held_.front().release;
  held_.erase(held_.begin());
  // Erases the entry whichever press wrote it, so Press for a new stroke of this key must follow
  // the draining, or its code is lost.
  pressed_.erase(release.key);
  return release;
}

}  // namespace rt
