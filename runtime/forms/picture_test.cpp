// The picture units against Qt's whole decode: a picture far larger than a tile keeps only what the
// tile shows, pixel for pixel, and a damaged one is refused exactly where the whole one is.
#include "runtime/forms/picture.h"
#include "runtime/forms/picture_rows.h"

#include "runtime/core/runtime_error.h"
#include "runtime/testing/picture_files.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace rt {
namespace {

using namespace rt::testing;

// A tile of the file at `path` is shown exactly where the whole picture is, with its pixels, and
// refused as an invalid picture exactly where the whole one is refused.
void ExpectTileAsWhole(const QString& path) {
  QImage want;
  try {
    want = ShownOfWhole(path);
  } catch (const RuntimeError&) {
  }
  try {
    const QImage got = LoadPicturePart(path, kTileTwips, kTileTwips).Image();
    EXPECT_FALSE(want.isNull()) << "shown, but the whole picture is refused";
    EXPECT_TRUE(got == want);
  } catch (const RuntimeError& error) {
    EXPECT_TRUE(want.isNull()) << "refused, but the whole picture is shown";
    EXPECT_EQ(error.Number(), kErrInvalidPicture);
  }
}

TEST(PictureFiles, LargePicturesKeepOnlyWhatTheTileShowsPixelForPixel) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const PictureFile& f : LargePictureFiles()) {
    SCOPED_TRACE(f.what.toStdString());
    const QString path = Written(folder, QStringLiteral("picture.bmp"), f.bytes);
    const QImage want = ShownOfWhole(path);
    const QImage got = LoadPicturePart(path, kTileTwips, kTileTwips).Image();
    EXPECT_EQ(got.format(), want.format());
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(PartOfPicture(file, kTilePixels.size()).kind == PicturePart::kPart, f.cut);
  }
}

// Files cut short or with a damaged byte are refused where the whole picture is refused, and show
// the same pixels where it is shown; nothing is read beyond what the file holds.
TEST(PictureFiles, DamagedLargePicturesShowWhatTheWholeOneShows) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const BmpKind truecolour{"24-bit", 24, kRgb, 40, 0, false, [](int x, int y) { return x * 7 + y * 3; }};
  const QByteArray originals[] = {Encoded(NoisyImage({230, 170}, QImage::Format_RGB32, 5), "PNG"),
                                  BmpFile(truecolour, {230, 170})};
  for (const QByteArray& original : originals) {
    std::vector<QByteArray> damaged;
    for (qsizetype length = 0; length < original.size(); length += original.size() / 60 + 1) {
      damaged.push_back(original.left(length));
    }
    for (qsizetype at = 0; at < original.size(); at += original.size() / 60 + 1) {
      damaged.push_back(original);
      damaged.back()[at] = static_cast<char>(damaged.back()[at] ^ 0x5a);
    }
    for (const QByteArray& bytes : damaged) {
      SCOPED_TRACE(::testing::Message() << bytes.left(2).toStdString() << ", " << bytes.size() << " bytes");
      const QString path = Written(folder, QStringLiteral("damaged.bmp"), bytes);
      ExpectTileAsWhole(path);
    }
  }
}

// A BMP whose header disagrees with the rest of the file: the tile is what the whole decode shows
// of it, or refused where the whole decode refuses it, and nothing is read outside what was read.
TEST(PictureFiles, BitmapHeadersThatDisagreeWithTheirFileShowWhatTheWholeOneShows) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::vector<BmpKind> kinds = BmpKinds();
  auto kind = [&](const char* name) {
    for (const BmpKind& k : kinds) {
      if (QByteArray(k.name) == name) return k;
    }
    ADD_FAILURE() << name;
    return kinds[0];
  };
  auto with = [](QByteArray bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const QSize large(230, 170);
  const QByteArray palette8 = BmpFile(kind("8-bit palette"), large);
  const QByteArray masks16 = BmpFile(kind("16-bit 5-6-5"), large);
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a header size that wraps around in 32 bits", with(with(palette8, 14, 0xFFFFFFF2), 10, 14)},
      {"the largest header size", with(with(palette8, 14, 0xFFFFFFFF), 10, 14)},
      {"pixels that start inside the palette", with(palette8, 10, 14 + 40 + 512)},
      {"pixels that start at the palette's last entry", with(palette8, 10, 14 + 40 + 1020)},
      {"pixels that start inside the bit masks", with(masks16, 10, 14 + 40 + 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Written(folder, QStringLiteral("picture.bmp"), c.bytes);
    ExpectTileAsWhole(path);
  }
}

}  // namespace
}  // namespace rt
