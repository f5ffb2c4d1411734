// A timer: a Timer event once per interval while it is enabled.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <memory>

class QTimer;

namespace rt {

class EventOrder;

// A timer raises Timer once per Interval while Enabled. A tick never starts while the timer's
// own handler is still running (for instance while it shows a message box): ticks that fall due
// meanwhile are dropped. An interval of 0 never ticks.
class Timer {
 public:
  struct Design {
    QString name;
    int interval = 0;  // milliseconds
    bool enabled = true;
  };
  // `events` delivers the windows' held key releases before each tick.
  Timer(const Design& design, EventOrder& events);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const QString& Name() const { return name_; }
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void OnTimer(Handler handler) { timer_ = std::move(handler); }
  // Delivers one tick now, as the clock would (for tests).
  void Tick();

 private:
  void Update();

  QString name_;
  int interval_;
  bool enabled_;
  bool inHandler_ = false;
  EventOrder& events_;
  std::unique_ptr<QTimer> qtimer_;
  Handler timer_;
};

}  // namespace rt
