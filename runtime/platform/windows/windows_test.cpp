// Tests of the Windows room on Windows' own platform: keys pressed through the system's input,
// the frame Windows puts around a shown window, and the clipboard's owner as Windows says.
#include "runtime/platform/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace rt::platform {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "runtime_platform_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Waits for Qt's events until `done` holds, at most five seconds.
template <typename Done>
bool WaitFor(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

class KeyCatcher : public QWidget {
 public:
  std::vector<int> codes;

 protected:
  void keyPressEvent(QKeyEvent* event) override { codes.push_back(Current().KeyCode(*event)); }
};

void Press(WORD virtualKey) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  }
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
}

class WindowsRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (App().platformName() != u"windows") GTEST_SKIP() << "Qt runs on " << App().platformName().toStdString();
  }
};

// The code of a key is Windows' virtual key, not its scan code read as an X key code (which would
// make A the U key's 85).
TEST_F(WindowsRoomTest, KeysPressedThroughWindowsGiveTheirVirtualKeys) {
  KeyCatcher window;
  window.resize(200, 100);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const WORD keys[] = {'A', '7', VK_F2, VK_OEM_1, VK_NUMPAD7, VK_SPACE, VK_LEFT};
  for (const WORD key : keys) {
    SCOPED_TRACE(key);
    const std::size_t before = window.codes.size();
    Press(key);
    ASSERT_TRUE(WaitFor([&] { return window.codes.size() > before; }));
    EXPECT_EQ(window.codes.back(), key);
  }
}

// The frame known before the first show is the one Windows then puts around the client area.
TEST_F(WindowsRoomTest, TheExpectedFrameIsTheOneWindowsDraws) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("枠"));
  window.resize(300, 200);
  const QMargins expected = Current().ExpectedFrame(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto hwnd = reinterpret_cast<HWND>(window.winId());
  RECT outer, inner;
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  ASSERT_TRUE(GetClientRect(hwnd, &inner));
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(hwnd, &origin));
  const qreal ratio = window.windowHandle()->devicePixelRatio();
  const QMargins drawn(qRound((origin.x - outer.left) / ratio), qRound((origin.y - outer.top) / ratio),
                       qRound((outer.right - origin.x - inner.right) / ratio),
                       qRound((outer.bottom - origin.y - inner.bottom) / ratio));
  EXPECT_EQ(expected, drawn);
  EXPECT_GT(expected.top(), expected.bottom());  // a title bar
}

// Whether this program holds the clipboard is what Windows says at once, also when another
// program's emptying has not yet reached Qt.
TEST_F(WindowsRoomTest, TheClipboardsOwnerIsWhatWindowsSays) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("写し"));
  EXPECT_TRUE(Current().ClipboardHeldByThisProgram(*clipboard));
  EXPECT_FALSE(Current().ClipboardHeldByNobody(*clipboard));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(Current().ClipboardHeldByThisProgram(*clipboard));
  EXPECT_TRUE(Current().ClipboardHeldByNobody(*clipboard));
}

}  // namespace
}  // namespace rt::platform
