// Kuvomi's window: no controls, only its caption, its keys and the ten-second timer.
#pragma once

#include "key_mash/mash_counter.h"
#include "runtime/forms/form.h"

#include <cstdint>
#include <functional>

namespace kuvomi {

// Milliseconds on a clock that never goes back.
using Clock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

class Form1 : public rt::Form {
 public:
  explicit Form1(Clock clock = SteadyMilliseconds);

  rt::Timer* Timer1;
  // The measurement: CountedKey and HitCount.
  MashCounter Meter;

 private:
  void Form_KeyDown(int keyCode, int shift);
  void Form_KeyUp(int keyCode, int shift);
  void Timer1_Timer();

  Clock clock_;
};

}  // namespace kuvomi
