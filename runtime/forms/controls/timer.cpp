// A timer: a Timer event once per interval while it is enabled.
#include "runtime/forms/controls/timer.h"

#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/event_order.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QTimer>

namespace rt {

Timer::Timer(const Design& design, EventOrder& events)
    : name_(design.name),
      interval_(design.interval),
      enabled_(design.enabled),
      events_(events),
      qtimer_(std::make_unique<QTimer>()) {
  // Qt's default coarse timers may come up to 5 % early or late; a ten-second measurement must
  // last ten seconds.
  qtimer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(qtimer_.get(), &QTimer::timeout, qtimer_.get(), [this] { Tick(); });
  Update();
}

Timer::~Timer() = default;

void Timer::SetInterval(int milliseconds) {
  if (milliseconds < 0) throw RuntimeError(kErrInvalidProperty);
  interval_ = milliseconds;
  Update();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void Timer::Update() {
  if (enabled_ && interval_ > 0)
    qtimer_->start(interval_);  // restarting counts the interval anew
  else
    qtimer_->stop();
}

void Timer::Tick() {
  if (inHandler_ || !timer_) return;
  events_.DeliverKeyReleases();  // a key let go just before the tick counts before it
  inHandler_ = true;
  RunHandler(timer_);
  inHandler_ = false;
}

}  // namespace rt
