// Kuvomi's window driven headless: the waiting window, a measurement with auto-repeat, Shift and
// other keys, the result box shown from the tick, and the return to waiting.
#include "key_mash/form_main.h"

#include "runtime/testing/testing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <cstdint>

namespace kuvomi {
namespace {

using rt::testing::Boxes;

class KuvomiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    form.Show();
  }
  // A key event as the window receives it from the keyboard.
  void Send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent event(type, key, mods, QString(), autoRepeat);
    QCoreApplication::sendEvent(form.Window(), &event);
  }
  void Tap(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(QEvent::KeyPress, key, mods);
    Send(QEvent::KeyRelease, key, mods);
  }
  // Holding a key: the keyboard's repeats come as release-press pairs marked as auto-repeat.
  void Hold(Qt::Key key, int repeats) {
    Send(QEvent::KeyPress, key);
    for (int i = 0; i < repeats; ++i) {
      Send(QEvent::KeyRelease, key, Qt::NoModifier, true);
      Send(QEvent::KeyPress, key, Qt::NoModifier, true);
    }
  }
  void ExpectWaiting() {
    EXPECT_EQ(form.Caption(), QStringLiteral("何か押せ"));
    EXPECT_EQ(form.Window()->windowTitle(), QStringLiteral("何か押せ"));
    EXPECT_FALSE(form.Timer1->Enabled());
  }
  void ExpectMeasuring() {
    EXPECT_EQ(form.Caption(), QStringLiteral("連打せよ!"));
    EXPECT_TRUE(form.Timer1->Enabled());
  }
  std::vector<QString> Prompts() const {
    std::vector<QString> prompts;
    for (const auto& shown : Boxes().History()) prompts.push_back(shown.prompt);
    return prompts;
  }

  std::int64_t now = 5000;  // the window's clock, in milliseconds
  Form1 form{[this] { return now; }};
};

TEST_F(KuvomiTest, WaitsForAKeyInAnEmptyWindow) {
  ExpectWaiting();
  EXPECT_EQ(form.Timer1->Interval(), 10000);
  EXPECT_EQ(form.ScaleWidth(), 6630);
  EXPECT_EQ(form.ScaleHeight(), 5730);
  EXPECT_TRUE(form.TabOrder().empty());                                  // nothing takes the keyboard from the window
  EXPECT_FALSE(form.Window()->windowFlags() & Qt::CustomizeWindowHint);  // sizable, both buttons
  EXPECT_NE(form.Window()->minimumSize(), form.Window()->maximumSize());
  EXPECT_EQ(form.Meter.CountedKey(), 0);
}

TEST_F(KuvomiTest, CountsReleasesOfTheStartingKeyAndShowsTheRateFromTheTick) {
  Hold(Qt::Key_1, 30);  // starts the measurement; its repeats neither restart it nor count
  ExpectMeasuring();
  Send(QEvent::KeyRelease, Qt::Key_1);     // the first hit
  Tap(Qt::Key_Exclam, Qt::ShiftModifier);  // Shift+1 is the same key
  Tap(Qt::Key_A);                          // another key counts nothing
  Send(QEvent::KeyPress, Qt::Key_B);       // and starts nothing
  Tap(Qt::Key_1);
  Send(QEvent::KeyRelease, Qt::Key_B);
  EXPECT_EQ(form.Meter.CountedKey(), '1');
  EXPECT_EQ(form.Meter.HitCount(), 3);
  ExpectMeasuring();

  // A tick before the ten seconds are over (Qt's timers may come early) waits for the rest.
  now += 9700;
  form.Timer1->Tick();
  EXPECT_TRUE(Boxes().History().empty());
  ExpectMeasuring();
  EXPECT_LE(form.Timer1->Interval(), 300);
  Tap(Qt::Key_1);  // still counts

  // The box comes before the caption and the timer go back; a tick while it is open shows no
  // second box.
  int seenOpen = 0;
  Boxes().WhileShown([&](const rt::ScriptedDialogs::Shown&) {
    ++seenOpen;
    ExpectMeasuring();
    EXPECT_EQ(form.Timer1->Interval(), 10000);  // no quick ticks while the box is open
    now += 10000;
    form.Timer1->Tick();
  });
  now += 300;
  form.Timer1->Tick();
  EXPECT_EQ(seenOpen, 1);
  ASSERT_EQ(Boxes().History().size(), 1u);
  const auto& box = Boxes().History()[0];
  EXPECT_EQ(box.prompt, QStringLiteral("おまえの連打力は0.4Hzだ。"));
  EXPECT_EQ(box.buttons, rt::MsgButtons::Ok);
  EXPECT_EQ(box.icon, rt::MsgIcon::None);
  EXPECT_EQ(box.title, QCoreApplication::applicationName());  // the program's own name
  ExpectWaiting();
}

TEST_F(KuvomiTest, AfterTheBoxTheNextKeyStartsAgainFromZero) {
  Tap(Qt::Key_Space);
  now += 10000;
  form.Timer1->Tick();
  ExpectWaiting();
  // The release of the key that closed the box, and a release of the last key, change nothing.
  Send(QEvent::KeyRelease, Qt::Key_Return);
  Send(QEvent::KeyRelease, Qt::Key_Space);
  ExpectWaiting();
  EXPECT_EQ(form.Meter.HitCount(), 1);

  Hold(Qt::Key_Z, 5);  // held down past the ten seconds
  ExpectMeasuring();
  EXPECT_EQ(form.Meter.CountedKey(), 'Z');
  EXPECT_EQ(form.Meter.HitCount(), 0);
  now += 12000;  // a tick that comes late
  form.Timer1->Tick();
  form.Timer1->Tick();  // and one after the box: nothing
  EXPECT_EQ(Prompts(), (std::vector<QString>{"おまえの連打力は0.1Hzだ。", "おまえの連打力は0Hzだ。"}));
  ExpectWaiting();
}

}  // namespace
}  // namespace kuvomi
