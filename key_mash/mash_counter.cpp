// Kuvomi's measurement: starting on a key-down, counting the releases of that key, the result text.
#include "key_mash/mash_counter.h"

#include "runtime/core/numbers.h"

#include <algorithm>
#include <limits>

namespace kuvomi {

bool MashCounter::KeyDown(int keyCode, std::int64_t now) {
  if (phase_ != Phase::Waiting) return false;
  phase_ = Phase::Measuring;
  countedKey_ = keyCode;
  // Cleared here, not in Finish, so HitCount still gives the last result while waiting.
  hitCount_ = 0;
  start_ = now;
  return true;
}

void MashCounter::KeyUp(int keyCode) {
  if (phase_ != Phase::Measuring || keyCode != countedKey_) return;
  // Stops at the largest int, since signed overflow is undefined.
  if (hitCount_ < std::numeric_limits<int>::max()) ++hitCount_;
}

MashCounter::Check MashCounter::TimeUp(std::int64_t now) {
  if (phase_ != Phase::Measuring) return {};
  // Started at 500, a tick at 9500 leaves 1000 ms, so waitMore becomes 952.
  const std::int64_t remaining = start_ + kMeasureMilliseconds - now;
  if (remaining > 0) return {.waitMore = TimerInterval(remaining)};
  // Leaving Measuring also makes KeyUp ignore later releases, which freezes hitCount_.
  phase_ = Phase::ShowingResult;
  return {.hits = hitCount_};
}

void MashCounter::Finish() { phase_ = Phase::Waiting; }

int TimerInterval(std::int64_t remaining) {
  // Qt keeps timers of up to 20 ms exact.
  constexpr std::int64_t kExact = 20;
  // The upper bound keeps the casts to int in range.
  remaining = std::clamp<std::int64_t>(remaining, 1, kMeasureMilliseconds);
  if (remaining <= kExact) return static_cast<int>(remaining);
  // A wait late by a twentieth still fits: 9523 + 476 = 9999 of 10000.
  return static_cast<int>(std::max(kExact, remaining * 20 / 21));
}

QString ResultText(int hitCount) {
  const double seconds = kMeasureMilliseconds / 1000.0;
  return QStringLiteral("おまえの連打力は") + rt::TextFromNumber(hitCount / seconds) + QStringLiteral("Hzだ。");
}

}  // namespace kuvomi
