// Slidora's window under a real X server (run under scripts/with-xvfb, with and without a window
// manager): fitted to four tiles by four and centred on the screen frame and all, and real clicks
// of the left, middle and right buttons sliding tiles, read back from the screen.
#include "fifteen_puzzle/form_main.h"
#include "runtime/forms/application.h"
#include "runtime/forms/dialogs.h"
#include "runtime/testing/testing.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include <gtest/gtest.h>

namespace slidora {
namespace {

using rt::testing::RunTool;
using rt::testing::Wait;

QRgb ColourOf(int tile) { return qRgb(255 - 12 * tile, 40 + 10 * tile, 16 * tile); }

class SlidoraX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    if (QStandardPaths::findExecutable("xwininfo").isEmpty()) GTEST_SKIP() << "xwininfo is not installed";
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server (scripts/with-xvfb)";
    ASSERT_TRUE(folder.isValid());
    for (int i = 0; i < kTiles; ++i) {
      QImage image(102, 102, QImage::Format_RGB32);
      image.fill(ColourOf(i));
      ASSERT_TRUE(image.save(folder.filePath(TileFileName(i)), "BMP"));
    }
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    form = std::make_unique<FormMain>();
    form->Show();
    QDir::setCurrent(previous);
    ASSERT_TRUE(form->IsLoaded());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Window(), 20000));
    wid = QString::number(form->Window()->winId());
    firstPlace = Geometry().topLeft();  // where the window first showed
    Wait(300);
  }

  // Whether the window manager announced the frame it draws (_NET_FRAME_EXTENTS); twm does not.
  bool FrameAnnounced() const {
    return RunTool("xprop", {"-id", wid, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',').size() == 4;
  }

  // The window's values as xwininfo gives them ("Width", "Parent window id"...).
  static QString WindowInfo(const QString& window, const QString& name, const QStringList& options = {}) {
    for (QString line : RunTool("xwininfo", options + QStringList{"-id", window}).split('\n')) {
      line = line.trimmed();
      if (line.startsWith(name + ':')) return line.section(':', 1).trimmed().section(' ', 0, 0);
    }
    return {};
  }

  // The whole window on the screen as the X server has it, whoever drew the frame: the child of the
  // root window that holds the window (a window manager's frame), its border included; the window
  // itself where nobody framed it.
  QRect Outer() const {
    QString top = wid;
    for (int depth = 0; depth < 10; ++depth) {
      const QString parent = WindowInfo(top, "Parent window id", {"-tree"});
      if (parent.isEmpty() || parent == WindowInfo(top, "Root window id", {"-tree"})) break;
      top = parent;
    }
    // xwininfo's upper-left corner is already the border's.
    const int border = WindowInfo(top, "Border width").toInt();
    return QRect(WindowInfo(top, "Absolute upper-left X").toInt(), WindowInfo(top, "Absolute upper-left Y").toInt(),
                 WindowInfo(top, "Width").toInt() + 2 * border, WindowInfo(top, "Height").toInt() + 2 * border);
  }
  // Whether the whole window stands in the middle of the screen (to a pixel).
  bool Centred() const {
    const QRect outer = Outer();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    return std::abs(outer.left() - (screen.width() - outer.width()) / 2) <= 1 &&
           std::abs(outer.top() - (screen.height() - outer.height()) / 2) <= 1;
  }

  // The window's place and size on the screen, as the X server has them: xwininfo's absolute
  // place of the client (Debian's xdotool 3.20160805 adds a window manager's frame offset to its
  // getwindowgeometry a second time).
  QRect Geometry() const {
    QRect rect;
    for (QString line : RunTool("xwininfo", {"-id", wid}).split('\n')) {
      line = line.trimmed();
      const int value = line.section(':', 1).trimmed().toInt();
      if (line.startsWith("Absolute upper-left X:")) rect.moveLeft(value);
      if (line.startsWith("Absolute upper-left Y:")) rect.moveTop(value);
      if (line.startsWith("Width:")) rect.setWidth(value);
      if (line.startsWith("Height:")) rect.setHeight(value);
    }
    return rect;
  }
  // Presses and lets go mouse button `button` (1 left, 2 middle, 3 right) in the middle of a cell.
  void ClickCell(Cell cell, int button) {
    RunTool("xdotool", {"mousemove", "--window", wid, QString::number(cell.column * 104 + 52),
                        QString::number(cell.row * 104 + 52), "click", QString::number(button)});
    Wait(200);
  }
  // The colour the screen shows in the middle of a cell.
  QRgb ScreenColour(Cell cell) const {
    const QRect g = Geometry();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return shot.pixel(g.left() + cell.column * 104 + 52, g.top() + cell.row * 104 + 52) | 0xff000000;
  }

  QTemporaryDir folder;
  QString previous;
  QPoint firstPlace;
  std::unique_ptr<FormMain> form;
  QString wid;
};

TEST_F(SlidoraX11Test, TheWindowHoldsExactlyFourTilesByFourInTheMiddleOfTheScreen) {
  // A window manager that announced no frame frames the window as it maps it: the window then
  // moves once to the middle. Where the frame was announced it stands there from the start.
  if (!FrameAnnounced()) {
    for (int i = 0; i < 100 && !Centred(); ++i) Wait(50);
  }
  const QRect g = Geometry();
  EXPECT_EQ(g.size(), QSize(416, 416));
  EXPECT_EQ(form->ScaleWidth(), 6240);
  EXPECT_EQ(form->ScaleHeight(), 6240);
  // The whole window, frame and all, stands in the middle.
  const QRect outer = Outer();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_NEAR(outer.left(), (screen.width() - outer.width()) / 2, 1) << "frame " << outer.width();
  EXPECT_NEAR(outer.top(), (screen.height() - outer.height()) / 2, 1) << "frame " << outer.height();
  if (FrameAnnounced()) {
    EXPECT_EQ(firstPlace, g.topLeft());
  }
  EXPECT_EQ(form->Width(), outer.width() * 15);
  EXPECT_EQ(form->Height(), outer.height() * 15);
  EXPECT_EQ(ScreenColour({0, 0}), ColourOf(0));
  EXPECT_EQ(ScreenColour({3, 2}), ColourOf(14));
}

TEST_F(SlidoraX11Test, EveryMouseButtonSlidesATile) {
  const QRgb empty = ScreenColour({3, 3});
  EXPECT_NE(empty, ColourOf(14));
  ClickCell({3, 2}, 3);  // right: 15.bmp into the empty corner
  EXPECT_EQ(form->picPanel[14].Left(), 4680);
  EXPECT_EQ(ScreenColour({3, 3}), ColourOf(14));
  EXPECT_EQ(ScreenColour({3, 2}), empty);
  ClickCell({3, 3}, 2);  // middle: and back
  EXPECT_EQ(form->picPanel[14].Left(), 3120);
  EXPECT_EQ(ScreenColour({3, 2}), ColourOf(14));
  ClickCell({0, 0}, 1);  // left on a tile with no empty neighbour: nothing
  EXPECT_EQ(form->picPanel[0].Left(), 0);
  ClickCell({2, 3}, 1);  // left: 12.bmp down
  EXPECT_EQ(form->picPanel[11].Top(), 4680);
  EXPECT_EQ(ScreenColour({3, 3}), ColourOf(11));
  EXPECT_EQ(ScreenColour({2, 3}), empty);
}

}  // namespace
}  // namespace slidora

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("SlidoraX11Test"));
  rt::InstallJapaneseFonts();
  return RUN_ALL_TESTS();
}
