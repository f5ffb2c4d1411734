// Kuvomi's counting, played through as sequences of key events and ticks.
#include "key_mash/mash_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kuvomi {
namespace {

// One thing that happens to the counter: a key goes down or up, time passes, the timer ticks
// (Tick: ten seconds after the start), the result box is closed.
struct Event {
  enum Kind { Down, Up, Later, TickNow, Close } kind;
  int value = 0;  // the key, or the milliseconds of Later
};
using Events = std::vector<Event>;

Event Down(int key) { return {Event::Down, key}; }
Event Up(int key) { return {Event::Up, key}; }
Event Later(int milliseconds) { return {Event::Later, milliseconds}; }
const Event TickNow{Event::TickNow};
const Event Tick{Event::TickNow, -1};
const Event Close{Event::Close};

Events Taps(int key, int count) {
  Events events;
  // Two push_backs, not one insert of {Down, Up}: GCC 12 at -O3 inlines that insert and then
  // warns of a 16-byte write into 15 bytes (-Wstringop-overflow) that can never happen.
  for (int i = 0; i < count; ++i) {
    events.push_back(Down(key));
    events.push_back(Up(key));
  }
  return events;
}
// A key held down while the keyboard repeats it: further key-downs, then one release.
Events Held(int key, int repeats) {
  Events events{Down(key)};
  for (int i = 0; i < repeats; ++i) events.push_back(Down(key));
  events.push_back(Up(key));
  return events;
}
Events operator+(Events a, const Events& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Plays the events and returns the result texts, one for each measurement that ended.
std::vector<QString> Play(MashCounter& counter, const Events& events) {
  std::vector<QString> results;
  std::int64_t now = 1'000'000;  // any clock: only differences count
  std::int64_t start = 0;
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Down:
        if (counter.KeyDown(e.value, now)) start = now;
        break;
      case Event::Up: counter.KeyUp(e.value); break;
      case Event::Later: now += e.value; break;
      case Event::TickNow:
        if (e.value < 0) now = std::max(now, start + kMeasureMilliseconds);
        if (const auto check = counter.TimeUp(now); check.hits) results.push_back(ResultText(*check.hits));
        break;
      case Event::Close: counter.Finish(); break;
    }
  }
  return results;
}

TEST(MashCounter, CountsTheReleasesOfTheKeyThatStartedTheMeasurement) {
  struct Case {
    const char* name;
    Events events;
    std::vector<const char*> results;
  };
  const Case cases[] = {
      {"one tap, then nothing", Taps('A', 1) + Events{Tick, Close}, {"おまえの連打力は0.1Hzだ。"}},
      {"57 taps", Taps('A', 57) + Events{Tick, Close}, {"おまえの連打力は5.7Hzだ。"}},
      {"60 taps", Taps('Z', 60) + Events{Tick, Close}, {"おまえの連打力は6Hzだ。"}},
      {"held past the end", {Down('A'), Down('A'), Down('A'), Tick, Up('A'), Close}, {"おまえの連打力は0Hzだ。"}},
      {"held a while counts once", Held('A', 40) + Taps('A', 2) + Events{Tick, Close}, {"おまえの連打力は0.3Hzだ。"}},
      {"other keys neither count nor restart",
       Events{Down('1'), Down('B'), Up('B'), Up('1')} + Taps('C', 5) + Held('D', 3) + Taps('1', 1) + Events{Tick},
       {"おまえの連打力は0.2Hzだ。"}},
      {"releases after the time is up do not count",
       Taps('A', 3) + Events{Tick, Up('A'), Up('A'), Close},
       {"おまえの連打力は0.3Hzだ。"}},
      {"a second tick during the result shows nothing more",
       Taps('A', 2) + Events{Tick, Tick, Close, Tick},
       {"おまえの連打力は0.2Hzだ。"}},
      {"a tick while waiting shows nothing", {Tick, Up('A')}, {}},
      {"an early tick waits for the rest of the ten seconds",
       Taps('A', 3) + Events{Later(9600), TickNow} + Taps('A', 1) + Events{Later(399), TickNow} + Taps('A', 1) +
           Events{Later(1), TickNow, Up('A')},
       {"おまえの連打力は0.5Hzだ。"}},
      // The release of the key that closed the result box, and any release while waiting,
      // leave the next measurement starting from zero.
      {"the next measurement starts from zero",
       Taps('A', 4) + Events{Tick, Close, Up(13), Up('A'), Up('B')} + Taps('B', 2) + Events{Up('A'), Tick, Close},
       {"おまえの連打力は0.4Hzだ。", "おまえの連打力は0.2Hzだ。"}},
      {"key-downs during the result start nothing",
       Taps('A', 1) + Events{Tick, Down('B'), Up('B'), Close} + Events{Down('C'), Up('B'), Up('C'), Tick, Close},
       {"おまえの連打力は0.1Hzだ。", "おまえの連打力は0.1Hzだ。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MashCounter counter;
    const std::vector<QString> results = Play(counter, c.events);
    std::vector<QString> expected(c.results.begin(), c.results.end());
    EXPECT_EQ(results, expected);
  }
}

TEST(MashCounter, PhasesAndTheCountedKey) {
  MashCounter counter;
  EXPECT_EQ(counter.CurrentPhase(), MashCounter::Phase::Waiting);
  EXPECT_EQ(counter.CountedKey(), 0);
  EXPECT_TRUE(counter.KeyDown('Q', 500));
  EXPECT_FALSE(counter.KeyDown('W', 600));  // a running measurement keeps its key
  EXPECT_EQ(counter.CountedKey(), 'Q');
  EXPECT_TRUE(counter.Measuring());
  counter.KeyUp('Q');
  // A tick that comes early asks to look again a little before the rest of the time is over.
  const MashCounter::Check early = counter.TimeUp(9500);
  EXPECT_EQ(early.hits, std::nullopt);
  EXPECT_EQ(early.waitMore, TimerInterval(1000));
  EXPECT_EQ(counter.CurrentPhase(), MashCounter::Phase::Measuring);
  const MashCounter::Check over = counter.TimeUp(10500);
  EXPECT_EQ(over.hits, 1);
  EXPECT_EQ(over.waitMore, 0);
  EXPECT_EQ(counter.CurrentPhase(), MashCounter::Phase::ShowingResult);
  EXPECT_TRUE(counter.Measuring());  // until the result has been seen
  EXPECT_FALSE(counter.KeyDown('W', 10600));
  EXPECT_EQ(counter.TimeUp(20000).waitMore, 0);
  counter.Finish();
  EXPECT_FALSE(counter.Measuring());
  EXPECT_EQ(counter.HitCount(), 1);  // the last measurement's, until the next starts
  EXPECT_TRUE(counter.KeyDown('W', 30000));
  EXPECT_EQ(counter.HitCount(), 0);
  EXPECT_EQ(counter.CountedKey(), 'W');
}

// A coarse Qt timer may come up to a twentieth of its interval early or late: the waits never
// run past the end, and they end in a few steps.
TEST(MashCounter, TimerIntervalsNeverOvershootTheEnd) {
  EXPECT_EQ(TimerInterval(10000), 9523);
  EXPECT_EQ(TimerInterval(20), 20);
  EXPECT_EQ(TimerInterval(1), 1);
  for (std::int64_t remaining = 1; remaining <= kMeasureMilliseconds; ++remaining) {
    const int interval = TimerInterval(remaining);
    ASSERT_GE(interval, 1) << remaining;
    if (remaining <= 20) {
      ASSERT_EQ(interval, remaining);
    } else {
      ASSERT_LE(interval + interval / 20, remaining) << remaining;
    }
  }
  // From the whole ten seconds, with every tick as early as it may be.
  std::int64_t remaining = kMeasureMilliseconds;
  int ticks = 0;
  while (remaining > 0) {
    const int interval = TimerInterval(remaining);
    remaining -= interval <= 20 ? interval : interval - interval / 20;
    ++ticks;
  }
  EXPECT_LE(ticks, 6);
}

TEST(MashCounter, ResultTextWritesTheRateInGeneralForm) {
  const std::pair<int, const char*> cases[] = {
      {0, "おまえの連打力は0Hzだ。"},        {1, "おまえの連打力は0.1Hzだ。"},
      {57, "おまえの連打力は5.7Hzだ。"},     {60, "おまえの連打力は6Hzだ。"},
      {123, "おまえの連打力は12.3Hzだ。"},   {32767, "おまえの連打力は3276.7Hzだ。"},
      {40000, "おまえの連打力は4000Hzだ。"},  // more than a 16-bit count holds, still true
  };
  for (const auto& [hits, text] : cases) EXPECT_EQ(ResultText(hits), QString::fromUtf8(text)) << hits;
}

}  // namespace
}  // namespace kuvomi
