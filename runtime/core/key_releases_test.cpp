// Held key releases against the presses that follow them, by server time.
#include "runtime/core/key_releases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rt {
namespace {

// What reaches the window: a press or a release of a key at a server time, or the moment passing
// (a timer's tick or the hold running out) before the next event.
struct Step {
  enum Kind { Press, Release, MomentPasses } kind;
  char key = 0;
  quint64 time = 0;
  char code = 0;  // for a press: the code its KeyDown reports; 0 for the key's own letter
};

Step P(char key, quint64 time, char code = 0) { return {Step::Press, key, time, code}; }
Step R(char key, quint64 time) { return {Step::Release, key, time}; }
const Step kPass{Step::MomentPasses};

// Drives a hold-back as a window does and writes its KeyDown and KeyUp events: "+A" and "-A".
std::string EventsOf(const std::vector<Step>& steps) {
  KeyReleaseHoldBack keys;
  std::string events;
  auto deliverHeld = [&] {
    while (const auto release = keys.TakeHeld()) events += {'-', static_cast<char>(release->code), ' '};
  };
  for (const Step& step : steps) {
    const auto key = static_cast<quint32>(step.key);
    switch (step.kind) {
      case Step::Press: {
        if (!keys.PairsWithHeld(key, step.time)) deliverHeld();
        const int code = step.code ? step.code : step.key;
        keys.Press(key, code);
        events += {'+', static_cast<char>(code), ' '};
        break;
      }
      case Step::Release: keys.Hold({key, keys.CodeOfPressed(key).value_or('?'), 0}, step.time); break;
      case Step::MomentPasses: deliverHeld(); break;
    }
  }
  EXPECT_FALSE(keys.HoldsAny());
  if (!events.empty()) events.pop_back();
  return events;
}

TEST(KeyReleaseHoldBack, TellsARepeatFromLettingGo) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::string events;
  } cases[] = {
      {"a held key repeats KeyDown and raises KeyUp once",
       {P('A', 100), R('A', 600), P('A', 600), R('A', 633), P('A', 633), R('A', 700), kPass},
       "+A +A +A -A"},
      {"a real release is delivered when the moment passes", {P('A', 100), R('A', 180), kPass}, "+A -A"},
      {"a press of the same key at another time is a press of its own",
       {P('A', 100), R('A', 150), P('A', 151), R('A', 190), kPass},
       "+A -A +A -A"},
      // Under load the press of a repeat is read long after its release, but carries its time.
      {"a repeat's press read late still pairs with its release",
       {P('A', 100), R('A', 600), P('A', 600), kPass},
       "+A +A"},
      {"a press read after the moment passed comes too late to pair",
       {P('A', 100), R('A', 600), kPass, P('A', 600), R('A', 700), kPass},
       "+A -A +A -A"},
      {"another key's press delivers the held release first",
       {P('A', 100), R('A', 200), P('B', 200), R('B', 300), kPass},
       "+A -A +B -B"},
      {"a repeat leaves another key's held release waiting",
       {P('A', 100), P('B', 110), R('B', 120), R('A', 600), P('A', 600), kPass, R('A', 700), kPass},
       "+A +B +A -B -A"},
      {"two keys held together repeat apart",
       {P('A', 100), P('B', 110), R('A', 600), P('A', 600), R('B', 610), P('B', 610), R('A', 650), R('B', 660), kPass},
       "+A +B +A +B -A -B"},
      {"KeyUp reports the code of the key's press", {P('A', 100, '1'), R('A', 150), kPass}, "+1 -1"},
  };
  for (const auto& c : cases) EXPECT_EQ(EventsOf(c.steps), c.events) << c.what;
}

}  // namespace
}  // namespace rt
