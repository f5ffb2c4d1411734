// The runtime against a real X server (run under scripts/with-xvfb): real key events with
// auto-repeat and Shift from xdotool, a message box's Ctrl+C read back with xclip, and its width
// under a large title font.
#include "runtime/forms/application.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/form.h"
#include "runtime/testing/testing.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rt {
namespace {

using rt::testing::RunTool;
using rt::testing::Wait;

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "xclip", "xset"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    }
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server (scripts/with-xvfb)";
  }

  // A window with nothing that takes the keyboard, so its keys reach the window itself.
  void ShowKeyWindow() {
    form_ = std::make_unique<Form>(FormDesign{.name = "Form1", .caption = "何か押せ", .clientTwips = {3000, 2000}});
    form_->OnKeyDown([this](int key, int shift) { downs_.emplace_back(key, shift); });
    form_->OnKeyUp([this](int key, int shift) { ups_.emplace_back(key, shift); });
    form_->Show();
    RunTool("xdotool", {"windowfocus", "--sync", QString::number(form_->Window()->winId())});
    Wait(200);
  }

  // Shift itself comes and goes as key 16: the keys it modifies, without it.
  static std::vector<std::pair<int, int>> WithoutShiftKey(const std::vector<std::pair<int, int>>& keys) {
    std::vector<std::pair<int, int>> rest;
    for (const auto& k : keys) {
      if (k.first != 16) rest.push_back(k);
    }
    return rest;
  }

  // Handles events until `count` keys other than Shift have been let go, at most 20 seconds.
  void WaitForReleases(size_t count) {
    QElapsedTimer clock;
    clock.start();
    while (WithoutShiftKey(ups_).size() < count && clock.elapsed() < 20000) Wait(20);
  }

  std::unique_ptr<Form> form_;
  std::vector<std::pair<int, int>> downs_;
  std::vector<std::pair<int, int>> ups_;
};

TEST_F(X11Test, AKeyHeldDownRepeatsKeyDownAndIsReleasedOnce) {
  RunTool("xset", {"r", "on"});
  RunTool("xset", {"r", "rate", "150", "40"});
  ShowKeyWindow();
  for (const char* key : {"1", "a"}) {
    downs_.clear();
    ups_.clear();
    RunTool("xdotool", {"keydown", key});
    Wait(900);  // well past the repeat delay
    RunTool("xdotool", {"keyup", key});
    Wait(200);
    const int code = key[0] == '1' ? '1' : 'A';
    ASSERT_GE(downs_.size(), 3u) << key << ": the server did not repeat the key";
    for (const auto& d : downs_) EXPECT_EQ(d, std::make_pair(code, 0)) << key;
    EXPECT_EQ(ups_, (std::vector<std::pair<int, int>>{{code, 0}})) << key;
  }
}

TEST_F(X11Test, ShiftDoesNotChangeTheKeyCodeOfADigit) {
  ShowKeyWindow();
  RunTool("xdotool", {"key", "1", "shift+1", "shift+a"});
  Wait(300);
  // The keys Shift modifies keep their own codes.
  const std::vector<std::pair<int, int>> expected = {{'1', 0}, {'1', kShiftMask}, {'A', kShiftMask}};
  EXPECT_EQ(WithoutShiftKey(downs_), expected);
  std::vector<int> upCodes;  // xdotool may let go of Shift first: only the codes are compared
  for (const auto& u : WithoutShiftKey(ups_)) upCodes.push_back(u.first);
  EXPECT_EQ(upCodes, (std::vector<int>{'1', '1', 'A'}));
  EXPECT_EQ(downs_.size(), 5u);
  EXPECT_EQ(ups_.size(), 5u);
}

// On a Japanese keyboard ":" and "*" are one key, "@" is a key of its own and Shift+2 is '"'. The
// layout is read as the keys come, so switching it while the window is open counts at once.
TEST_F(X11Test, KeysHaveTheCodesOfTheJapaneseKeyboardUnderAJapaneseLayout) {
  if (QStandardPaths::findExecutable("setxkbmap").isEmpty()) GTEST_SKIP() << "setxkbmap is not installed";
  ShowKeyWindow();
  struct Restore {
    ~Restore() { RunTool("setxkbmap", {"-model", "pc105", "-layout", "us"}); }
  } restore;
  RunTool("setxkbmap", {"-model", "jp106", "-layout", "jp"});
  RunTool("xdotool",
          {"key", "colon", "asterisk", "at", "2", "quotedbl", "bracketright", "Henkan_Mode", "Zenkaku_Hankaku"});
  WaitForReleases(8);
  EXPECT_EQ(WithoutShiftKey(downs_),
            (std::vector<std::pair<int, int>>{
                {186, 0}, {186, kShiftMask}, {192, 0}, {'2', 0}, {'2', kShiftMask}, {221, 0}, {28, 0}, {243, 0}}));

  // The same keys, back on a US layout.
  downs_.clear();
  ups_.clear();
  RunTool("setxkbmap", {"-model", "pc105", "-layout", "us"});
  RunTool("xdotool", {"key", "apostrophe", "at", "bracketright"});
  WaitForReleases(3);
  EXPECT_EQ(WithoutShiftKey(downs_), (std::vector<std::pair<int, int>>{{222, 0}, {'2', kShiftMask}, {221, 0}}));
}

TEST_F(X11Test, CtrlCInAMessageBoxPutsItsTextOnTheClipboard) {
  SetDialogs(nullptr);  // the real boxes
  QTimer::singleShot(0, [] {
    // Wait for the box to be up, give it the keyboard, copy, close. A box still open after
    // that is closed here, so a lost key fails the test instead of hanging it.
    QElapsedTimer clock;
    clock.start();
    while (!QApplication::activeModalWidget() && clock.elapsed() < 10000) Wait(50);
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    RunTool("xdotool", {"windowfocus", "--sync", QString::number(box->winId())});
    Wait(100);
    RunTool("xdotool", {"key", "ctrl+c"});
    Wait(100);
    RunTool("xdotool", {"key", "Return"});
    Wait(2000);
    if (QApplication::activeModalWidget() == box) box->close();
  });
  EXPECT_EQ(MsgBox(QStringLiteral("ファイルが無いです！"), MsgButtons::Ok, MsgIcon::Exclamation, "Kestrode"),
            MsgResult::Ok);
  EXPECT_EQ(RunTool("xclip", {"-o", "-selection", "clipboard"}),
            MessageCopyText("Kestrode", QStringLiteral("ファイルが無いです！"), {"OK"}));
}

// How much of a window's title the window manager drew: the pixels of its title bar as light as
// the title's letters (openbox's default theme draws them white on blue), between the bar's first
// square (the icon) and its last three (the buttons, whose marks are white too). Zero where the
// window has no frame yet.
int TitleInk(QWidget* window) {
  const QStringList extents =
      RunTool("xprop", {"-id", QString::number(window->winId()), "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
  if (extents.size() != 4) return 0;
  const int left = extents[0].toInt(), right = extents[1].toInt(), bar = extents[2].toInt();
  const QRect inner = window->geometry();
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, inner.left() - left, inner.top() - bar, inner.width() + left + right, bar)
                          .toImage();
  int ink = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = bar; x < shot.width() - 3 * bar; ++x) ink += qGray(shot.pixel(x, y)) > 235;
  }
  return ink;
}

// Under a window manager whose title bars use a large font (openbox with
// runtime/testing/openbox_large_title_font.xml: 24 pt), Pelvaro's box 「解けました。」 shows its
// whole title 「連立方程式」: as much of it as a wide window of that title shows.
TEST_F(X11Test, AMessageBoxShowsItsWholeTitleUnderALargeTitleFont) {
  SetDialogs(nullptr);  // the real boxes
  const QString title = QStringLiteral("連立方程式");
  QWidget wide;
  wide.setWindowTitle(title);
  wide.resize(900, 100);
  wide.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide, 20000));
  int whole = 0;
  for (int i = 0; i < 100 && (whole = TitleInk(&wide)) == 0; ++i) Wait(50);
  const QString bar = RunTool("xprop", {"-id", QString::number(wide.winId()), "_NET_FRAME_EXTENTS"});
  wide.hide();
  if (bar.section('=', 1).split(',').value(2).toInt() < 40) GTEST_SKIP() << "needs openbox with a 24 pt title font";

  int shown = -1;
  QTimer::singleShot(0, [&] {
    QElapsedTimer clock;
    clock.start();
    while (!QApplication::activeModalWidget() && clock.elapsed() < 10000) Wait(50);
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    (void)QTest::qWaitForWindowExposed(box, 10000);
    // The bar is drawn once the box is framed; its title is the last thing to settle.
    for (int i = 0; i < 20 && (shown = TitleInk(box)) < whole * 9 / 10; ++i) Wait(50);
    box->close();
  });
  MsgBox(QStringLiteral("解けました。"), MsgButtons::Ok, MsgIcon::None, title);
  EXPECT_GT(whole, 0);
  EXPECT_GE(shown, whole * 9 / 10) << "the title drawn whole has " << whole << " light pixels";
}

}  // namespace
}  // namespace rt

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("RuntimeX11Test"));
  rt::InstallJapaneseFonts();
  rt::InstallQtTranslation();
  return RUN_ALL_TESTS();
}
