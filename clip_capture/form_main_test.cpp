// Vornick's window driven headless, with the process's own clipboard: the minimized start, the
// folder list filling the window, captures on the tick, and the failure message.
#include "clip_capture/form_main.h"

#include "runtime/forms/clipboard.h"
#include "runtime/testing/testing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace vornick {
namespace {

using rt::testing::Boxes;

// Width and height set the pattern, and qRgb keeps only the low eight bits of each channel: at x =
// 39 the red value 17 * 39 = 663 is stored as 151. Neighbouring pixels differ, so a shifted or
// flipped save would not compare equal.
QImage Sample(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(17 * x, 29 * y, (x * y) % 256));
  }
  return image;
}

// Googletest builds a new fixture for each test, so the form and the temporary folder start fresh.
// The clipboard and the recorded message boxes outlive a test, which is why SetUp empties both
// before the form is shown.
class VornickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes().Clear();
    QApplication::clipboard()->clear();
    form.Show();
    // Ticks come from the test alone.
    form.Timer1->SetEnabled(false);
  }
  void TearDown() override { QApplication::clipboard()->clear(); }

  QString Folder(const QString& name) {
    QDir(dir.path()).mkpath(name);
    return dir.filePath(name);
  }
  // Hidden files are listed too, so a temporary file left behind by a save would break the exact
  // comparisons.
  static QStringList Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // QImage equality also compares the pixel format, hence the conversion to the format Sample
  // uses. A missing or unreadable file gives a null image, which equals no sample.
  static QImage Saved(const QString& path) { return QImage(path, "BMP").convertToFormat(QImage::Format_RGB32); }
  // An unreadable bitmap counts as false here, just like an absent one.
  static bool BitmapOnClipboard() { return rt::ClipboardTestBitmap() == rt::ClipboardBitmap::Present; }

  // Declared before the form, so the folder is removed only after the form is destroyed.
  QTemporaryDir dir;
  FormMain form;
};

TEST_F(VornickTest, StartsMinimizedInItsOwnFolderWithTheListFillingTheWindow) {
  EXPECT_EQ(form.Caption(), "Vornick");
  EXPECT_EQ(form.WindowState(), rt::WindowState::Minimized);
  EXPECT_EQ(form.Dir1->Path(), QCoreApplication::applicationDirPath());
  EXPECT_EQ(form.Timer1->Interval(), 200);
  // Checks the position in the form's own units and the real widget's geometry, so a move that is
  // recorded but never reaches the widget fails.
  auto fills = [&] {
    const QRect client(0, 0, form.Client()->width(), form.Client()->height());
    return form.Dir1->Left() == 0 && form.Dir1->Top() == 0 && form.Dir1->Width() == form.ScaleWidth() &&
           form.Dir1->Height() == form.ScaleHeight() && form.Dir1->Widget()->geometry() == client;
  };
  EXPECT_TRUE(fills()) << "at the start";

  form.SetWindowState(rt::WindowState::Normal);
  EXPECT_TRUE(fills()) << "restored";
  form.Move(form.Left(), form.Top(), 9000, 6000);
  EXPECT_TRUE(fills()) << "enlarged";
  // Smaller than the list's design size of 1935 by 1770, so the list has to shrink below it.
  form.Move(form.Left(), form.Top(), 1500, 900);
  EXPECT_TRUE(fills()) << "made small";
  form.SetWindowState(rt::WindowState::Maximized);
  EXPECT_TRUE(fills()) << "maximized";
  form.SetWindowState(rt::WindowState::Minimized);
  EXPECT_TRUE(fills()) << "minimized again";
  EXPECT_TRUE(Boxes().History().empty());
}

TEST_F(VornickTest, AScreenReaderHearsTheFolderListsRole) {
  EXPECT_EQ(rt::testing::SpokenNameFaults(form), QStringList());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form.Dir1->Widget())->text(QAccessible::Name), "保存先フォルダー");
}

TEST_F(VornickTest, SavesEachPictureOnceAndLeavesTextAlone) {
  const QString folder = Folder("pictures");
  form.Dir1->SetPath(folder);

  QApplication::clipboard()->setText(QStringLiteral("ただの文字"));
  // Tick runs the handler even though SetUp disabled the timer.
  form.Timer1->Tick();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ただの文字"));
  EXPECT_TRUE(Files(folder).isEmpty());

  QApplication::clipboard()->setImage(Sample(40, 30));
  form.Timer1->Tick();
  EXPECT_EQ(Files(folder), QStringList{"SS001.bmp"});
  EXPECT_EQ(Saved(folder + "/SS001.bmp"), Sample(40, 30));
  EXPECT_FALSE(BitmapOnClipboard());
  form.Timer1->Tick();
  EXPECT_EQ(Files(folder), QStringList{"SS001.bmp"}) << "saved once";

  // Another folder chosen in the list: the next picture goes there, numbered from its own names.
  const QString other = Folder("other");
  form.Dir1->SetPath(other);
  QApplication::clipboard()->setImage(Sample(3, 2));
  form.Timer1->Tick();
  EXPECT_EQ(Files(other), QStringList{"SS001.bmp"});
  EXPECT_EQ(Saved(other + "/SS001.bmp"), Sample(3, 2));
  EXPECT_TRUE(Boxes().History().empty());
}

TEST_F(VornickTest, AFailedSaveIsReportedOnceAndKeepsThePicture) {
  const QString gone = Folder("gone");
  form.Dir1->SetPath(gone);
  ASSERT_TRUE(QDir(gone).removeRecursively());
  QApplication::clipboard()->setImage(Sample(5, 5));

  for (int tick = 0; tick < 5; ++tick) form.Timer1->Tick();
  ASSERT_EQ(Boxes().History().size(), 1u);
  const auto& shown = Boxes().History()[0];
  EXPECT_EQ(shown.prompt,
            QStringLiteral("失敗しました。\n\n保存先: %1\n理由: ファイルまたはフォルダーが見つかりません。").arg(gone));
  EXPECT_EQ(shown.buttons, rt::MsgButtons::Ok);
  EXPECT_EQ(shown.icon, rt::MsgIcon::None);
  EXPECT_EQ(shown.title, rt::DefaultTitle());
  EXPECT_TRUE(BitmapOnClipboard()) << "the picture is still the user's";

  // Choosing a folder that works saves it.
  const QString folder = Folder("works");
  form.Dir1->SetPath(folder);
  form.Timer1->Tick();
  EXPECT_EQ(Saved(folder + "/SS001.bmp"), Sample(5, 5));
  EXPECT_FALSE(BitmapOnClipboard());
  EXPECT_EQ(Boxes().History().size(), 1u);
}

TEST_F(VornickTest, NoCaptureStartsWhileTheMessageIsOpen) {
  const QString gone = Folder("gone");
  const QString folder = Folder("works");
  form.Dir1->SetPath(gone);
  ASSERT_TRUE(QDir(gone).removeRecursively());
  // While the message is open the user copies another picture and picks a folder that works; a
  // tick then would save it behind the open message.
  QStringList filesWhileOpen;
  // Runs inside the outer Tick, while Timer1_Timer is still waiting in MsgBox, so the Tick in here
  // is a nested one.
  Boxes().WhileShown([&](const rt::ScriptedDialogs::Shown&) {
    QApplication::clipboard()->setImage(Sample(2, 7));
    form.Dir1->SetPath(folder);
    form.Timer1->Tick();
    filesWhileOpen = Files(folder);
  });
  QApplication::clipboard()->setImage(Sample(5, 5));
  form.Timer1->Tick();
  // One recorded box shows that the callback had its chance to run; otherwise an empty
  // filesWhileOpen would prove nothing.
  EXPECT_EQ(Boxes().History().size(), 1u);
  EXPECT_TRUE(filesWhileOpen.isEmpty());

  // With the box closed, ticks capture again, and they take the 2 by 7 picture that replaced the
  // failed 5 by 5 one.
  form.Timer1->Tick();
  EXPECT_EQ(Saved(folder + "/SS001.bmp"), Sample(2, 7));
}

}  // namespace
}  // namespace vornick
