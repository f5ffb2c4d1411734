// Kuvomi's measurement as a value: the key that started it, the releases counted, and the result.
//
// Nothing here reads a clock: the window passes the time of the key-down that starts a
// measurement and of each tick of its timer, so a measurement plays through in a test at once.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kuvomi {

// How long one measurement lasts, and the design interval of the window's timer.
inline constexpr int kMeasureMilliseconds = 10000;

// What the caption tells the user to do.
inline const QString kWaitingCaption = QStringLiteral("何か押せ");
inline const QString kMeasuringCaption = QStringLiteral("連打せよ!");

// One measurement after another. A key-down while waiting starts a measurement for that key;
// from then until the result has been seen, further key-downs of any key (the counted key's own
// auto-repeat included) change nothing. Every release of the counted key before the time is up is
// a hit, so a key held down counts once, when it is let go. Times are milliseconds on any clock
// that never goes back.
//   MashCounter m;
//   m.KeyDown('A', 0);   // true: measuring 'A'
//   m.KeyUp('A');        // one hit
//   m.TimeUp(10000);     // {.hits = 1}
//   m.Finish();          // waiting again
class MashCounter {
 public:
  enum class Phase { Waiting, Measuring, ShowingResult };

  // What a tick of the timer found.
  struct Check {
    std::optional<int> hits;  // the ten seconds are over: the result
    int waitMore = 0;         // the tick came early: look again after this many milliseconds
  };

  // Returns true when the key-down started a measurement (the window then starts its timer).
  bool KeyDown(int keyCode, std::int64_t now);
  void KeyUp(int keyCode);
  // A tick of the timer at `now`. Once the ten seconds are over it ends the counting and gives
  // the hits, once for each measurement: a second tick, or one while waiting, gives nothing.
  Check TimeUp(std::int64_t now);
  // The result has been seen: back to waiting for the next key.
  void Finish();

  Phase CurrentPhase() const { return phase_; }
  // From the key-down that starts a measurement until Finish.
  bool Measuring() const { return phase_ != Phase::Waiting; }
  // The key of the current or the last measurement; 0 before the first.
  int CountedKey() const { return countedKey_; }
  // The hits of the current or the last measurement.
  int HitCount() const { return hitCount_; }

 private:
  Phase phase_ = Phase::Waiting;
  int countedKey_ = 0;
  // Wider than any ten seconds of typing need, so that even a flood of synthetic key events
  // gives its true count instead of wrapping around.
  int hitCount_ = 0;
  std::int64_t start_ = 0;
};

// How long to set a timer for, to look again when `remaining` milliseconds are left. Qt's timers
// may come up to a twentieth of their interval early or late, so the wait asks for a little less
// than what is left and is never late; the last few milliseconds are waited for exactly:
//   TimerInterval(10000) == 9523;  TimerInterval(20) == 20
int TimerInterval(std::int64_t remaining);

// The rate of hits over the ten seconds, in hertz, as the result box says it:
//   ResultText(57) == "おまえの連打力は5.7Hzだ。";  ResultText(60) == "おまえの連打力は6Hzだ。"
QString ResultText(int hitCount);

}  // namespace kuvomi
