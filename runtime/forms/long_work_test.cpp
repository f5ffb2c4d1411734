// Long work off the window's thread: the wait cursor, the window kept answering, the progress
// window only for work that outlasts the delay, and everything put back however the work ends.
#include "runtime/forms/long_work.h"

#include "runtime/core/runtime_error.h"
#include "runtime/testing/long_work_probe.h"
#include "runtime/testing/testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <future>

#include <gtest/gtest.h>

namespace rt {
namespace {

using namespace std::chrono_literals;

using rt::testing::ProgressDelay;
using rt::testing::ProgressWindowTexts;

bool WaitCursorShown() {
  return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// The work waits for `release`; the test looks at the windows meanwhile, from their own thread.
class LongWorkTest : public ::testing::Test {
 protected:
  // Runs `look` on the window's thread once the work waits, then lets the work end.
  void WhileTheWorkWaits(std::function<void()> look) {
    QTimer::singleShot(0, qApp, [this, look] {
      look();
      release.set_value();
    });
  }
  void Wait() { release.get_future().wait(); }

  QWidget owner;
  std::promise<void> release;
};

TEST_F(LongWorkTest, ShortWorkShowsTheWaitCursorAndNoWindowWhileTheWindowsAreServed) {
  const ProgressDelay hours(10h);
  bool cursorDuring = false, windowDuring = true, served = false, underWayDuring = false;
  WhileTheWorkWaits([&] {
    cursorDuring = WaitCursorShown();
    windowDuring = ProgressWindow() != nullptr;
    underWayDuring = LongWorkUnderWay();
    // An event posted to a window's thread is handled while the work still runs.
    QTimer::singleShot(0, qApp, [&] { served = true; });
    (void)QTest::qWaitFor([&] { return served; }, 10000);
  });
  const int result = RunLongWork(&owner, QStringLiteral("処理しています…"), [&](WorkProgress&) {
    Wait();
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(cursorDuring);
  EXPECT_FALSE(windowDuring);
  EXPECT_TRUE(served);
  EXPECT_TRUE(underWayDuring);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(LongWorkUnderWay());
}

TEST_F(LongWorkTest, LongWorkShowsWhatIsDoneInAModalWindowThatOnlyItsEndCloses) {
  const ProgressDelay none(0ms);
  QStringList texts;
  int bar = -1;
  bool modal = false, buttons = true, survivesEscape = false, cursorDuring = false, overOwner = false;
  QString title;
  owner.show();  // the window the progress window belongs to (xdg_toplevel's parent on Wayland)
  WhileTheWorkWaits([&] {
    const QStringList expected = {QStringLiteral("ファイルを処理しています… (3 / 120)"), QStringLiteral("b.txt")};
    (void)QTest::qWaitFor([&] { return ProgressWindowTexts() == expected; }, 10000);
    QWidget* window = ProgressWindow();
    if (!window) return;
    texts = ProgressWindowTexts();
    bar = window->findChild<QProgressBar*>()->value();
    title = window->windowTitle();
    modal = window->isModal() && window->isVisible();
    overOwner = window->windowHandle() && window->windowHandle()->transientParent() == owner.windowHandle();
    buttons = !window->findChildren<QAbstractButton*>().isEmpty();
    cursorDuring = WaitCursorShown();
    QTest::keyClick(window, Qt::Key_Escape);
    survivesEscape = window->isVisible();
  });
  RunLongWork(&owner, QStringLiteral("ファイルを処理しています…"), [&](WorkProgress& progress) {
    progress.Set(3, 120, QStringLiteral("b.txt"));
    progress.SetDone(50, 100);  // half of the third of 120 items
    Wait();
  });
  EXPECT_EQ(texts, QStringList({QStringLiteral("ファイルを処理しています… (3 / 120)"), QStringLiteral("b.txt")}));
  EXPECT_EQ(bar, 1000 * 5 / 240);
  EXPECT_EQ(title, DefaultTitle());
  EXPECT_TRUE(modal);
  EXPECT_TRUE(overOwner);
  EXPECT_FALSE(buttons) << "the work cannot be cancelled half done";
  EXPECT_TRUE(survivesEscape);
  EXPECT_TRUE(cursorDuring);
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(LongWorkTest, AFailingWorkPutsEverythingBackAndFailsHere) {
  const ProgressDelay none(0ms);
  bool shown = false;
  WhileTheWorkWaits([&] { shown = QTest::qWaitFor([] { return ProgressWindow() != nullptr; }, 10000); });
  EXPECT_THROW(RunLongWork(&owner, QStringLiteral("処理しています…"),
                           [&](WorkProgress&) {
                             Wait();
                             throw RuntimeError(kErrOutOfMemory);
                           }),
               RuntimeError);
  EXPECT_TRUE(shown);
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(LongWorkUnderWay());
}

}  // namespace
}  // namespace rt
