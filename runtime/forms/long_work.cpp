// Long work off the window's thread, with the wait cursor and the progress window.
#include "runtime/forms/long_work.h"

#include "runtime/forms/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace rt {

namespace {
std::function<void(const WorkProgress::Now&)> reportHook;
}  // namespace

void WorkProgress::Set(qint64 item, qint64 items, const QString& name, qint64 done, qint64 amount) {
  const Now now{item, items, name, done, amount};
  {
    std::lock_guard lock(mutex_);
    now_ = now;
  }
  if (reportHook) reportHook(now);
}

void WorkProgress::SetDone(qint64 done, qint64 amount) {
  std::lock_guard lock(mutex_);
  now_.done = done;
  now_.amount = amount;
}

WorkProgress::Now WorkProgress::Get() const {
  std::lock_guard lock(mutex_);
  return now_;
}

namespace {

int underWay = 0;  // RunLongWork calls in progress
std::chrono::milliseconds delay{1000};
QPointer<QWidget> shownWindow;

// How often the progress window reads what the work has got to.
constexpr int kRefreshMs = 100;
constexpr int kBarSteps = 1000;
constexpr int kNameWidth = 360;  // pixels; a longer name is shortened in the middle

// The modal window that says what is being done. Neither Escape nor the desktop closes it.
class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* owner, const QString& doing) : QDialog(owner), doing_(doing) {
    setWindowTitle(DefaultTitle());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    line_ = new QLabel(this);
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setFixedWidth(kNameWidth);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, kBarSteps);
    bar_->setAccessibleName(doing);
    layout->addWidget(line_);
    layout->addWidget(name_);
    layout->addWidget(bar_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
  }

  void Show(const WorkProgress::Now& now) {
    line_->setText(now.items > 0 ? QStringLiteral("%1 (%2 / %3)").arg(doing_).arg(now.item).arg(now.items) : doing_);
    name_->setText(name_->fontMetrics().elidedText(now.name, Qt::ElideMiddle, kNameWidth));
    name_->setToolTip(now.name);
    // A single item of unknown size gets a bar that only says it is busy.
    const bool known = now.items > 1 || now.amount > 0;
    bar_->setRange(0, known ? kBarSteps : 0);
    if (!known) return;
    const double part = now.amount > 0 ? static_cast<double>(now.done) / static_cast<double>(now.amount) : 0.0;
    const double whole =
        now.items > 0 ? (static_cast<double>(now.item - 1) + part) / static_cast<double>(now.items) : part;
    bar_->setValue(static_cast<int>(std::clamp(whole, 0.0, 1.0) * kBarSteps));
  }

 protected:
  void reject() override {}  // Escape: the work goes on

 private:
  QString doing_;
  QLabel* line_;
  QLabel* name_;
  QProgressBar* bar_;
};

// Refuses the desktop's requests to close a window while the work runs: its thread still uses
// what the window handed it.
class CloseRefuser : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void RunLongWork(QWidget* owner, const QString& doing, const std::function<void(WorkProgress&)>& work) {
  // Whatever way this ends, the cursor, the flag and the filter are put back.
  struct Restore {
    Restore() {
      ++underWay;
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      qApp->installEventFilter(&refuser);
    }
    ~Restore() {
      qApp->removeEventFilter(&refuser);
      QGuiApplication::restoreOverrideCursor();
      --underWay;
    }
    CloseRefuser refuser;
  } restore;

  WorkProgress progress;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  QObject waker;  // the work's end reaches this thread as an event to it
  std::unique_ptr<ProgressDialog> window;
  QTimer showTimer, refreshTimer;
  {
    std::jthread worker([&] {
      try {
        work(progress);
      } catch (...) {
        failure = std::current_exception();
      }
      done.store(true, std::memory_order_release);
      QMetaObject::invokeMethod(&waker, [] {}, Qt::QueuedConnection);
    });

    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, [&] {
      window = std::make_unique<ProgressDialog>(owner ? owner->window() : nullptr, doing);
      window->Show(progress.Get());
      window->show();
      shownWindow = window.get();
      refreshTimer.start(kRefreshMs);
    });
    QObject::connect(&refreshTimer, &QTimer::timeout, [&] {
      if (window) window->Show(progress.Get());
    });
    showTimer.start(delay);

    // Not a QEventLoop: a quit of the program meanwhile would end it before the work.
    while (!done.load(std::memory_order_acquire)) {
      QCoreApplication::processEvents(window ? QEventLoop::WaitForMoreEvents
                                             : QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
  }  // the worker has ended here
  showTimer.stop();
  refreshTimer.stop();
  window.reset();
  if (failure) std::rethrow_exception(failure);
}

bool LongWorkUnderWay() { return underWay > 0; }

std::chrono::milliseconds ProgressWindowDelay() { return delay; }
void SetProgressWindowDelay(std::chrono::milliseconds newDelay) { delay = newDelay; }

QWidget* ProgressWindow() { return shownWindow.data(); }
void SetWorkReportHook(std::function<void(const WorkProgress::Now&)> hook) { reportHook = std::move(hook); }

}  // namespace rt
