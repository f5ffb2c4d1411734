// Kuvomi's window: a key-down starts ten seconds of counting that key's releases; the timer's tick
// shows the rate and returns to waiting.
#include "key_mash/form_main.h"

#include "runtime/forms/dialogs.h"

#include <chrono>

namespace kuvomi {

namespace {

const rt::FormDesign kDesign = {
    .name = "Form1",
    .caption = kWaitingCaption,
    .clientTwips = {6630, 5730},
    .position = rt::Point{1320, 1530},
    .border = rt::Border::Sizable,
};

}  // namespace

std::int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Form1::Form1(Clock clock) : rt::Form(kDesign), clock_(std::move(clock)) {
  Timer1 = AddTimer({.name = "Timer1", .interval = kMeasureMilliseconds, .enabled = false});

  OnKeyDown([this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); });
  OnKeyUp([this](int keyCode, int shift) { Form_KeyUp(keyCode, shift); });
  Timer1->OnTimer([this] { Timer1_Timer(); });
}

// The key code alone counts: Shift held or not, a key is the same key.
void Form1::Form_KeyDown(int keyCode, int /*shift*/) {
  if (!Meter.KeyDown(keyCode, clock_())) return;
  SetCaption(kMeasuringCaption);
  // The timer may come a little early or late; it is set to come early, and looks again.
  Timer1->SetInterval(TimerInterval(kMeasureMilliseconds));
  Timer1->SetEnabled(true);
}

void Form1::Form_KeyUp(int keyCode, int /*shift*/) { Meter.KeyUp(keyCode); }

// The timer stays enabled while the box is open, so key-downs keep being ignored until the user
// has seen the result; ticks that fall due meanwhile show no second box.
void Form1::Timer1_Timer() {
  const MashCounter::Check check = Meter.TimeUp(clock_());
  if (check.waitMore > 0) Timer1->SetInterval(check.waitMore);
  if (!check.hits) return;
  Timer1->SetInterval(kMeasureMilliseconds);
  rt::MsgBox(ResultText(*check.hits));
  SetCaption(kWaitingCaption);
  Timer1->SetEnabled(false);
  Meter.Finish();
}

}  // namespace kuvomi
