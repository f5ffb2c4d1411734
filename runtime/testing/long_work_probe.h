// Long work as the window tests look at it: the progress window at once, and the work held at a
// report of its progress while the test looks at the windows from their own thread.
#pragma once

#include "runtime/forms/long_work.h"
#include "runtime/testing/testing.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

namespace rt::testing {

// How long work runs before its progress window shows, for one test.
class ProgressDelay {
 public:
  explicit ProgressDelay(std::chrono::milliseconds delay) : before_(ProgressWindowDelay()) {
    SetProgressWindowDelay(delay);
  }
  ~ProgressDelay() { SetProgressWindowDelay(before_); }
  ProgressDelay(const ProgressDelay&) = delete;
  ProgressDelay& operator=(const ProgressDelay&) = delete;

 private:
  std::chrono::milliseconds before_;
};

// The texts of the progress window's labels, top down; none while no progress window shows.
inline QStringList ProgressWindowTexts() {
  QStringList texts;
  if (QWidget* window = ProgressWindow()) {
    for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
  }
  return texts;
}

// For one test, the progress window shows at once, and the work is held at the first report of
// its progress that `holdAt` accepts. Meanwhile, on the window's thread, the probe waits until the
// progress window says `expected`, keeps what it says and its bar, runs `look` (a second drop,
// say), and lets the work go on. At the message box that ends the run it keeps whether the
// progress window and the wait cursor were still there.
//   LongWorkProbe probe([](const WorkProgress::Now& now) { return now.item == 2; },
//                       {"名前を変更しています… (2 / 3)", "IMG_2.JPG"}, [&] { form.Drop(...); });
class LongWorkProbe {
 public:
  LongWorkProbe(std::function<bool(const WorkProgress::Now&)> holdAt, QStringList expected, std::function<void()> look)
      : delay_(std::chrono::milliseconds(0)) {
    SetWorkReportHook([this, holdAt = std::move(holdAt), expected = std::move(expected), look = std::move(look),
                       go = release_.get_future().share()](const WorkProgress::Now& now) {
      if (!holdAt(now) || held_.exchange(true)) return;
      QMetaObject::invokeMethod(
          qApp,
          [this, &expected, &look] {
            (void)QTest::qWaitFor([&] { return ProgressWindowTexts() == expected; }, 10000);
            texts = ProgressWindowTexts();
            if (QWidget* window = ProgressWindow()) bar = window->findChild<QProgressBar*>()->value();
            look();
            release_.set_value();
          },
          Qt::QueuedConnection);
      go.wait();
    });
    Boxes().WhileShown([this](const ScriptedDialogs::Shown&) {
      windowAtTheEnd = ProgressWindow() != nullptr;
      cursorAtTheEnd = QGuiApplication::overrideCursor() != nullptr;
    });
  }
  ~LongWorkProbe() {
    SetWorkReportHook({});
    Boxes().WhileShown({});
  }
  LongWorkProbe(const LongWorkProbe&) = delete;
  LongWorkProbe& operator=(const LongWorkProbe&) = delete;

  QStringList texts;  // what the progress window said while the work was held
  int bar = -1;       // its bar then
  bool windowAtTheEnd = true;
  bool cursorAtTheEnd = true;

 private:
  ProgressDelay delay_;
  std::promise<void> release_;
  std::atomic<bool> held_{false};
};

}  // namespace rt::testing
