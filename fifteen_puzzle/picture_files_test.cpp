// The picture files Slidora reads, shown as its fifteen tiles: BMP files of every common kind and
// PNG and JPEG content under the same names, and pictures far larger than a tile, of which each
// tile keeps only what it shows (the files: runtime/testing/picture_files.h).
#include "fifteen_puzzle/form_main.h"

#include "runtime/testing/picture_files.h"
#include "runtime/testing/testing.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace slidora {
namespace {

using namespace rt::testing;

// Shows the window started in `folder`, as Slidora is started where its pictures are; any box it
// shows is a failure.
void ShowIn(const QTemporaryDir& folder, FormMain& form) {
  Boxes().Clear();
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  form.Show();
  QDir::setCurrent(previous);
  for (const auto& box : Boxes().History()) ADD_FAILURE() << box.prompt.toStdString();
}

TEST(PictureFiles, EveryCommonKindOfBitmapAndPngAndJpegUnderTheSameNames) {
  const std::vector<BmpKind> kinds = BmpKinds();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  std::vector<std::function<QRgb(int, int)>> expected;
  auto write = [&](const QByteArray& bytes) {
    QFile file(folder.filePath(TileFileName(static_cast<int>(expected.size()) - 1)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  for (const BmpKind& k : kinds) {
    expected.push_back([&k](int x, int y) { return PaletteColour(k.index(x, y)); });
    write(BmpFile(k));
  }
  // PNG and JPEG content under .bmp names.
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, PaletteColour(x * 30 + y * 11));
  }
  expected.push_back([&image](int x, int y) { return image.pixel(x, y); });
  QByteArray png;
  {
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
  }
  write(png);
  QImage flat(kWidth, kHeight, QImage::Format_RGB32);
  flat.fill(qRgb(40, 160, 220));  // one colour, which JPEG keeps within a few steps
  expected.push_back([](int, int) { return qRgb(40, 160, 220); });
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(flat.save(&buffer, "JPEG", 100));
  }
  write(jpeg);
  ASSERT_EQ(expected.size(), 15u);

  FormMain form;
  ShowIn(folder, form);
  ASSERT_TRUE(form.IsLoaded());
  for (int i = 0; i < kTiles; ++i) {
    SCOPED_TRACE(i < 13 ? kinds[i].name : i == 13 ? "PNG" : "JPEG");
    const QImage& got = form.picPanel[i].GetPicture().Image();
    ASSERT_EQ(got.size(), QSize(kWidth, kHeight));
    // JPEG is lossy; and Qt widens the 5- and 6-bit channels of 16-bit files by shifting alone,
    // so full intensity reads as 248 or 252 there.
    const int tolerance = i == 14 ? 6 : i < 13 && kinds[i].bits == 16 ? 7 : 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const QRgb want = expected[i](x, y);
        const QRgb have = got.pixel(x, y);
        EXPECT_LE(std::abs(qRed(have) - qRed(want)), tolerance) << x << "," << y;
        EXPECT_LE(std::abs(qGreen(have) - qGreen(want)), tolerance) << x << "," << y;
        EXPECT_LE(std::abs(qBlue(have) - qBlue(want)), tolerance) << x << "," << y;
      }
    }
  }
}

// The window hands each tile its own size: fifteen large pictures, each tile holding exactly what
// it showed when it kept the whole picture.
TEST(PictureFiles, EveryTileOfLargePicturesHoldsWhatItShows) {
  const std::vector<PictureFile> all = LargePictureFiles();
  std::vector<PictureFile> files;  // BMP, PNG and JPEG
  for (std::size_t i = 0; i < kTiles; ++i) files.push_back(all[i * all.size() / kTiles]);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (int i = 0; i < kTiles; ++i) Written(folder, TileFileName(i), files[i].bytes);

  FormMain form;
  ShowIn(folder, form);
  ASSERT_TRUE(form.IsLoaded());
  for (int i = 0; i < kTiles; ++i) {
    SCOPED_TRACE(files[i].what.toStdString());
    const QImage& got = form.picPanel[i].GetPicture().Image();
    EXPECT_TRUE(kTilePixels.contains(QRect(QPoint(0, 0), got.size()))) << got.width() << " x " << got.height();
    EXPECT_TRUE(got == ShownOfWhole(folder.filePath(TileFileName(i))));
  }
}

}  // namespace
}  // namespace slidora
