// Tests of the clipboard and of saving its picture as BMP: headless against the process's own
// clipboard, and (the X11 cases, run under scripts/with-xvfb) against xclip on a real X server.
#include "runtime/forms/clipboard.h"

#include "runtime/picture/picture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace rt {
namespace {

// A picture whose every pixel differs from its neighbours, so a lost row or a swapped channel shows.
QImage Sample(int width = 7, int height = 5) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(30 * x, 40 * y, 255 - 9 * x * y));
  }
  return image;
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

QClipboard* System() { return QApplication::clipboard(); }

void Offer(const QString& format, const QByteArray& bytes) {
  auto* data = new QMimeData;
  data->setData(format, bytes);
  System()->setMimeData(data);
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == u"xcb") GTEST_SKIP() << "the process's own clipboard: offscreen only";
    System()->clear();
  }
};

TEST_F(ClipboardTest, TestsForABitmapByItsFormats) {
  struct Case {
    const char* what;
    std::function<void()> put;
    ClipboardBitmap expected;
  };
  const std::vector<Case> cases = {
      {"empty", [] { System()->clear(); }, ClipboardBitmap::Absent},
      {"text", [] { System()->setText(QStringLiteral("写真ではない")); }, ClipboardBitmap::Absent},
      {"an image", [] { System()->setImage(Sample()); }, ClipboardBitmap::Present},
      {"PNG bytes only", [] { Offer("image/png", Png(Sample())); }, ClipboardBitmap::Present},
      {"BMP bytes only", [] { Offer("image/bmp", BmpFromPicture(Picture(Sample()))); }, ClipboardBitmap::Present},
      {"a format no reader knows", [] { Offer("image/x-unheard-of", "??"); }, ClipboardBitmap::Absent},
      {"files", [] { Offer("text/uri-list", "file:///tmp/a.png\r\n"); }, ClipboardBitmap::Absent},
  };
  for (const Case& c : cases) {
    c.put();
    EXPECT_EQ(ClipboardTestBitmap(), c.expected) << c.what;
  }
}

TEST_F(ClipboardTest, GetsThePictureOrNothing) {
  Offer("image/png", Png(Sample()));
  EXPECT_EQ(Rgb(ClipboardGetPicture().Image()), Sample());
  System()->setImage(Sample(3, 2));
  EXPECT_EQ(Rgb(ClipboardGetPicture().Image()), Sample(3, 2));

  // Offered as a picture but not one: the test says present, the picture cannot be had.
  Offer("image/png", "not a PNG at all");
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Present);
  EXPECT_TRUE(ClipboardGetPicture().IsEmpty());
  System()->setText(QStringLiteral("文字"));
  EXPECT_TRUE(ClipboardGetPicture().IsEmpty());
}

TEST_F(ClipboardTest, ClearEmptiesEveryFormatAndCountsAsAChange) {
  auto* data = new QMimeData;
  data->setText(QStringLiteral("文字"));
  data->setImageData(Sample());
  System()->setMimeData(data);
  const quint64 before = ClipboardChangeCount();
  EXPECT_EQ(ClipboardChangeCount(), before);  // reading changes nothing
  EXPECT_TRUE(ClipboardClear());
  const QMimeData* left = System()->mimeData();
  EXPECT_TRUE(!left || left->formats().isEmpty());
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Absent);
  EXPECT_GT(ClipboardChangeCount(), before);

  const quint64 cleared = ClipboardChangeCount();
  EXPECT_TRUE(ClipboardClear());  // nothing left to clear
  System()->setText(QStringLiteral("次"));
  EXPECT_GT(ClipboardChangeCount(), cleared);
}

// ---------------------------------------------------------------------------------------------
// Saving a picture as BMP

TEST(BmpTest, KeepsEveryPixelIn24Bits) {
  for (const QImage& image : {Sample(), Sample(1, 1), Sample(333, 3), Sample().convertToFormat(QImage::Format_Indexed8),
                              Sample().convertToFormat(QImage::Format_RGB16)}) {
    const QByteArray bmp = BmpFromPicture(Picture(image));
    ASSERT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(bmp[28], 24) << "bits a pixel";
    const QImage back = QImage::fromData(bmp, "BMP");
    EXPECT_EQ(Rgb(back), Rgb(image)) << image.format();
  }
  EXPECT_TRUE(BmpFromPicture(Picture()).isEmpty());
}

TEST(BmpTest, LaysTransparencyOverWhite) {
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(10, 20, 30, 255));
  image.setPixel(1, 0, qRgba(200, 0, 0, 0));  // invisible: whatever its colour, it shows white
  image.setPixel(2, 0, qRgba(0, 0, 0, 128));
  const QImage back = QImage::fromData(BmpFromPicture(Picture(image)), "BMP");
  ASSERT_EQ(back.size(), image.size());
  EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(back.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_NEAR(qRed(back.pixel(2, 0)), 127, 1);
}

TEST(BmpTest, SavesOnlyAsANewFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("SS001.bmp");
  ASSERT_TRUE(SavePicture(Picture(Sample()), path).Ok());
  EXPECT_EQ(Rgb(LoadPicture(path).Image()), Sample());

  // A taken name stays as it was; so does everything else in the folder.
  EXPECT_EQ(SavePicture(Picture(Sample(2, 2)), path).ErrorNumber(), EEXIST);
  EXPECT_EQ(Rgb(LoadPicture(path).Image()), Sample());
  EXPECT_EQ(SavePicture(Picture(), dir.filePath("empty.bmp")).ErrorNumber(), EINVAL);
  EXPECT_EQ(SavePicture(Picture(Sample()), dir.filePath("no/such/folder.bmp")).ErrorNumber(), ENOENT);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"SS001.bmp"});
}

// ---------------------------------------------------------------------------------------------
// Against a real X server, where another program owns what is on the clipboard

class ClipboardX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server (scripts/with-xvfb)";
    if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_SKIP() << "xclip is not installed";
  }
  void TearDown() override {
    if (owner_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(owner_.processId()), SIGCONT);
    owner_.kill();
    owner_.waitForFinished();
  }

  // xclip takes the clipboard with these bytes and serves them, in the foreground, until another
  // program takes it or clears it.
  void Copy(const QByteArray& bytes, const QString& type = {}) {
    QStringList args{"-selection", "clipboard", "-quiet"};
    if (!type.isEmpty()) args << "-t" << type;
    owner_.start("xclip", args);
    ASSERT_TRUE(owner_.waitForStarted());
    owner_.write(bytes);
    owner_.closeWriteChannel();
    WaitFor([] { return Targets().size() > 0; });
  }
  // What the clipboard offers, as xclip sees it from outside.
  static QStringList Targets() {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
    xclip.waitForFinished(10000);
    return QString::fromUtf8(xclip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }
  // Answers the X server meanwhile, so Qt learns of changes.
  static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
      if (clock.elapsed() > milliseconds) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  QProcess owner_;
};

TEST_F(ClipboardX11Test, TakesAPictureFromAnotherProgramAndClearsIt) {
  const quint64 before = ClipboardChangeCount();
  Copy(Png(Sample()), "image/png");
  EXPECT_TRUE(WaitFor([&] { return ClipboardChangeCount() > before; })) << "no change seen";
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Present);
  EXPECT_EQ(Rgb(ClipboardGetPicture().Image()), Sample());

  EXPECT_TRUE(ClipboardClear());
  EXPECT_TRUE(owner_.waitForFinished(5000)) << "xclip still offers its data";
  EXPECT_TRUE(Targets().isEmpty());
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Absent);
}

TEST_F(ClipboardX11Test, LeavesAnotherProgramsTextAlone) {
  Copy("ほかのプログラムの文字");
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Absent);
  EXPECT_TRUE(ClipboardGetPicture().IsEmpty());
  EXPECT_EQ(owner_.state(), QProcess::Running);
  EXPECT_TRUE(Targets().contains("UTF8_STRING"));
}

TEST_F(ClipboardX11Test, AnOwnerThatDoesNotAnswerIsUnreadableNotEmpty) {
  const quint64 before = ClipboardChangeCount();
  Copy("止まったプログラムの文字");
  // Once Qt has heard of the new owner it asks it afresh, and the owner is stopped by then.
  ASSERT_TRUE(WaitFor([&] { return ClipboardChangeCount() > before; }));
  ::kill(static_cast<pid_t>(owner_.processId()), SIGSTOP);
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Unreadable);
  ::kill(static_cast<pid_t>(owner_.processId()), SIGCONT);
  EXPECT_EQ(ClipboardTestBitmap(), ClipboardBitmap::Absent);
  EXPECT_TRUE(Targets().contains("UTF8_STRING"));
}

}  // namespace
}  // namespace rt
