// The picture units against Qt's whole decode: a picture far larger than a tile keeps only what the
// tile shows, pixel for pixel, and a damaged one is refused exactly where the whole one is.
#include "runtime/picture/picture.h"
#include "runtime/picture/picture_parts.h"
#include "runtime/picture/picture_rows.h"

#include "runtime/core/runtime_error.h"
#include "runtime/picture/picture_heap.h"
#include "runtime/picture/picture_png.h"
#include "runtime/testing/picture_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace rt {
namespace {

using namespace rt::testing;

// Qt's allocation limit for its decoders, in megabytes, for one test.
class AllocationLimit {
 public:
  explicit AllocationLimit(int megabytes) : before_(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(megabytes);
  }
  ~AllocationLimit() { QImageReader::setAllocationLimit(before_); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  int before_;
};

// What a tile may keep beyond its pixels: the image's own record and its palette.
constexpr qint64 kTileRecordBytes = 4096;

// A tile of the file at `path` is shown exactly where the whole picture is, with its pixels, and
// refused as an invalid picture exactly where the whole one is refused. At its peak it holds no
// more heap than the whole decode did, or than the whole decode would have been allowed, and it
// keeps its pixels and nothing of the file's texts (where AddressSanitizer counts it). Gives
// whether the whole picture was shown.
bool ExpectTileAsWhole(const QString& path, QSize tile = kTilePixels.size()) {
  std::optional<QImage> whole;
  const std::optional<qint64> wholeHeap = HeapPeakOf([&] {
    try {
      whole = LoadPicture(path).Image();
    } catch (const RuntimeError&) {
    }
  });
  std::optional<QImage> part;
  int error = 0;
  const std::optional<HeapUse> partHeap = HeapUseOf([&] {
    try {
      part = LoadPicturePart(path, tile.width() * 15.0, tile.height() * 15.0).Image();
    } catch (const RuntimeError& e) {
      error = e.Number();
    }
  });
  if (part) {
    EXPECT_TRUE(whole) << "shown, but the whole picture is refused";
    if (whole) {
      EXPECT_TRUE(*part == whole->copy(QRect(QPoint(0, 0), tile).intersected(whole->rect())));
    }
    EXPECT_TRUE(part->textKeys().isEmpty()) << part->textKeys().join(u' ').toStdString();
    if (partHeap) {
      EXPECT_LE(partHeap->kept, part->sizeInBytes() + kTileRecordBytes)
          << "for pixels of " << part->sizeInBytes() << " bytes";
    }
  } else {
    EXPECT_FALSE(whole) << "refused, but the whole picture is shown";
    EXPECT_EQ(error, kErrInvalidPicture);
  }
  if (wholeHeap && partHeap) {
    const qint64 allowed = qint64{QImageReader::allocationLimit()} << 20;
    EXPECT_LE(partHeap->peak, std::max(*wholeHeap, allowed)) << "the whole decode took " << *wholeHeap << " bytes";
  }
  return whole.has_value();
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
    ExpectTileAsWhole(path, {30, 110});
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
  // An OS/2 2.x header of 64 bytes with bit fields, the pixels right after it: the whole decoder
  // reads three masks after it, as after the 40-byte header, from the pixels.
  const QByteArray os2 = masks16.left(14 + 40) + QByteArray(24, '\0') + masks16.mid(14 + 40 + 12);
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a header size that wraps around in 32 bits", with(with(palette8, 14, 0xFFFFFFF2), 10, 14)},
      {"the largest header size", with(with(palette8, 14, 0xFFFFFFFF), 10, 14)},
      {"pixels that start inside the palette", with(palette8, 10, 14 + 40 + 512)},
      {"pixels that start at the palette's last entry", with(palette8, 10, 14 + 40 + 1020)},
      {"pixels that start inside the bit masks", with(masks16, 10, 14 + 40 + 4)},
      {"an OS/2 2.x header with bit fields and no room for them",
       with(with(with(os2, 2, os2.size()), 10, 14 + 64), 14, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Written(folder, QStringLiteral("picture.bmp"), c.bytes);
    ExpectTileAsWhole(path);
  }
}

QByteArray EncodedAs(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image)) << format;
  return bytes;
}

// A picture of this size and format with a pattern in its top left corner.
QImage Patterned(QSize size, QImage::Format format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(40, 90, 200));
  for (int y = 0; y < std::min(size.height(), 120); ++y) {
    for (int x = 0; x < std::min(size.width(), 120); ++x) image.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xff));
  }
  return image.convertToFormat(format);
}

// The whole decode refuses a picture whose image would take more than Qt's allocation limit,
// counting at least four bytes a pixel; a tile of it is refused too, exactly from that size on:
// here a limit of 1 MB, and pictures of just that size and of one row more in each format the
// decoders make.
TEST(PictureFiles, TilesAreRefusedExactlyWhereTheWholeDecodeHasNoRoomForThePicture) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const AllocationLimit limit(1);
  const struct {
    const char* what;
    const char* format;
    QImage::Format decoded;
    QSize fits;  // one row more does not
  } cases[] = {
      {"PNG, RGB", "png", QImage::Format_RGB32, {512, 512}},
      {"PNG, grey", "png", QImage::Format_Grayscale8, {1024, 256}},
      {"PNG, 16-bit grey", "png", QImage::Format_Grayscale16, {512, 512}},
      {"PNG, 16-bit RGBA", "png", QImage::Format_RGBA64, {256, 512}},
      {"PNG, one bit", "png", QImage::Format_Mono, {1024, 256}},
      {"BMP, 24-bit", "bmp", QImage::Format_RGB32, {512, 512}},
      {"BMP, 8-bit palette", "bmp", QImage::Format_Indexed8, {1024, 256}},
      {"BMP, one bit", "bmp", QImage::Format_Mono, {1024, 256}},
      {"JPEG", "jpeg", QImage::Format_RGB32, {512, 512}},
      {"JPEG, grey", "jpeg", QImage::Format_Grayscale8, {1024, 256}},
  };
  for (const auto& c : cases) {
    for (int more : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << c.what << (more ? ", one row more" : ""));
      const QSize size = c.fits + QSize(0, more);
      const QString path =
          Written(folder, QStringLiteral("picture.bmp"), EncodedAs(Patterned(size, c.decoded), c.format));
      EXPECT_EQ(ExpectTileAsWhole(path), more == 0);
    }
  }
}

// A few hundred bytes that claim a huge picture cost a tile no more than the whole decode, which
// refuses them at once: a progressive JPEG of 20000 x 20000 (whose coefficients alone would take
// 2.4 GB), a PNG of 100000 x 100000 and a BMP of 30000 x 30000.
TEST(PictureFiles, SmallFilesClaimingHugePicturesCostATileNoMoreThanTheWholeDecode) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QByteArray jpeg = EncodedAs(Patterned({64, 48}, QImage::Format_RGB32), "jpeg", true);
  for (qsizetype at = 2; at + 9 < jpeg.size();) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xC2) {  // the progressive frame header: lines and samples per line
      jpeg.replace(at + 5, 4, QByteArray("\x4e\x20\x4e\x20", 4));
      break;
    }
    at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
  }
  const QByteArray png =
      kPngStart + PngHeader(100000, 100000) + PngChunk("IDAT", Deflated(PngRows(100, 3))) + PngChunk("IEND", {});
  const BmpKind truecolour{"24-bit", 24, kRgb, 40, 0, false, [](int x, int y) { return x + y; }};
  QByteArray bmp = BmpFile(truecolour, {30, 30});
  bmp.replace(18, 8, QByteArray("\x30\x75\0\0\x30\x75\0\0", 8));
  for (const QByteArray& bytes : {jpeg, png, bmp}) {
    SCOPED_TRACE(bytes.left(4).toHex().toStdString());
    EXPECT_LT(bytes.size(), 3000);
    EXPECT_FALSE(ExpectTileAsWhole(Written(folder, QStringLiteral("huge.bmp"), bytes)));
  }
}

// A picture's texts (PNG text chunks, JPEG comments) stay with the file: fifteen tiles of a small
// PNG with a text of many megabytes must not hold that text fifteen times over. Texts before the
// image data that a part of the file keeps, so many there that the whole decoder reads the file,
// after the image data, compressed, and in a picture no larger than a tile.
TEST(PictureFiles, TilesKeepTheirPixelsAndNoneOfThePicturesTexts) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QByteArray text = QByteArray("Comment") + '\0' + QByteArray(1 << 20, 'x');
  const QByteArray head = kPngStart + PngHeader(300, 260);
  const QByteArray data = PngChunk("IDAT", Deflated(PngRows(300, 260)));
  const QByteArray end = PngChunk("IEND", {});
  QByteArray manyTexts;
  for (char i = '0'; i <= '9'; ++i) manyTexts += PngChunk("tEXt", i + text);
  QImage small = Patterned({60, 50}, QImage::Format_RGB32);
  small.setText(QStringLiteral("Comment"), QString(1 << 20, u'x'));
  QImage large = Patterned({300, 260}, QImage::Format_RGB32);
  for (int i = 0; i < 20; ++i) large.setText(QStringLiteral("Comment%1").arg(i), QString(60000, u'x'));
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"PNG, a text of 1 MB before the image data", head + PngChunk("tEXt", text) + data + end},
      {"PNG, 10 MB of texts before the image data", head + manyTexts + data + end},
      {"PNG, a compressed text after the image data",
       head + data + PngChunk("zTXt", "Comment" + QByteArray(2, '\0') + Deflated(text.mid(8))) + end},
      {"PNG smaller than a tile", EncodedAs(small, "png")},
      {"JPEG, comments", EncodedAs(large, "jpeg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Written(folder, QStringLiteral("picture.bmp"), c.bytes);
    EXPECT_FALSE(LoadPicture(path).Image().textKeys().isEmpty());
    EXPECT_TRUE(ExpectTileAsWhole(path));
  }
}

// A picture far wider than a tile: the tile keeps only its columns, and takes less heap than the
// whole decode (which holds every column).
TEST(PictureFiles, WidePicturesCostATileLessThanTheWholeDecode) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QSize wide(40000, 105);
  const struct {
    const char* format;
    QImage::Format decoded;
  } cases[] = {{"png", QImage::Format_RGB32},
               {"png", QImage::Format_Grayscale16},
               {"bmp", QImage::Format_RGB32},
               {"jpeg", QImage::Format_RGB32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const QString path = Written(folder, QStringLiteral("wide.bmp"), EncodedAs(Patterned(wide, c.decoded), c.format));
    std::optional<qint64> heaps[2];
    heaps[0] = HeapPeakOf([&] { LoadPicture(path); });
    heaps[1] =
        HeapPeakOf([&] { EXPECT_EQ(LoadPicturePart(path, kTileTwips, kTileTwips).Image().size(), QSize(104, 104)); });
    EXPECT_EQ(heaps[0] && heaps[1], kHeapCounted);
    if (heaps[0] && heaps[1]) {
      EXPECT_LT(*heaps[1], *heaps[0]);
    }
    ExpectTileAsWhole(path);
  }
}

// Faults below the tile that only reading the file to its end finds, and what Qt's PNG reader
// lets pass there; each check sum is true but where it is the fault.
TEST(PictureFiles, PngFaultsBelowTheTileRefuseTheTileWhereTheyRefuseTheWholePicture) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  constexpr int kW = 150;
  constexpr int kH = 130;
  const QByteArray rows = PngRows(kW, kH);
  const QByteArray rowsLessOne = rows.left(rows.size() - (1 + 3 * kW));
  QByteArray badFilter = rows;
  badFilter[(kH - 2) * (1 + 3 * kW)] = 5;
  const QByteArray data = Deflated(rows);
  QByteArray badAdler = data;
  badAdler[badAdler.size() - 1] = static_cast<char>(badAdler[badAdler.size() - 1] ^ 1);
  const QByteArray head = kPngStart + PngHeader(kW, kH);
  const QByteArray end = PngChunk("IEND", {});
  auto png = [&](const QByteArray& image, const QByteArray& after = {}) {
    return head + PngChunk("IDAT", image) + after + end;
  };
  QByteArray badEndCrc = png(data);
  badEndCrc[badEndCrc.size() - 1] = 0;
  // The image data in chunks of `size` bytes; `broken` (counted from 0) with a bad check sum.
  auto inChunks = [](const QByteArray& image, qsizetype size, qsizetype broken = -1) {
    QByteArray chunks;
    for (qsizetype at = 0; at < image.size(); at += size) {
      QByteArray chunk = PngChunk("IDAT", image.mid(at, size));
      if (at / size == broken) chunk[chunk.size() - 1] = static_cast<char>(chunk[chunk.size() - 1] ^ 1);
      chunks += chunk;
    }
    return chunks;
  };
  const qsizetype lastChunk = (data.size() - 1) / 1000;
  // A palette of four colours, and an index beyond it in the last row.
  QByteArray indexes;
  for (int y = 0; y < kH; ++y) {
    indexes.append('\0');
    for (int x = 0; x < kW; ++x) indexes.append(static_cast<char>(y == kH - 1 && x == 7 ? 200 : (x + y) % 4));
  }
  const QByteArray palette = kPngStart + PngHeader(kW, kH, 3) + PngChunk("PLTE", QByteArray(12, '\x40')) +
                             PngChunk("IDAT", Deflated(indexes)) + end;
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"sound", png(data)},
      {"a bad Adler-32", png(badAdler)},
      {"no Adler-32", png(data.left(data.size() - 4))},
      {"one row too few", png(Deflated(rowsLessOne))},
      {"half a row too few", png(Deflated(rows.left(rows.size() - kW)))},
      {"a row too many", png(Deflated(rows + rows.right(1 + 3 * kW)))},
      {"a bad filter byte in the last but one row", png(Deflated(badFilter))},
      {"compressed data after the stream's end", png(data + "junk")},
      {"IHDR after the image data", png(data, PngHeader(kW, kH))},
      {"an unknown critical chunk after the image data", png(data, PngChunk("ABCD", "xy"))},
      {"an unknown ancillary chunk after the image data", png(data, PngChunk("abCD", "xy"))},
      {"PLTE after the image data", png(data, PngChunk("PLTE", QByteArray(12, '\x40')))},
      {"a text with a bad check sum after the image data", png(data, PngChunk("tEXt", "a").replace(9, 1, "b"))},
      {"the image data split around a text",
       head + PngChunk("IDAT", data.left(200)) + PngChunk("tEXt", "a") + PngChunk("IDAT", data.mid(200)) + end},
      {"an empty image data chunk after the stream", png(data, PngChunk("IDAT", {}))},
      {"a bad check sum of IEND", badEndCrc},
      {"IEND's check sum cut off", png(data).chopped(4)},
      {"IEND's check sum cut short", png(data).chopped(2)},
      {"no IEND", head + PngChunk("IDAT", data)},
      {"the image data in chunks of 1000 bytes", head + inChunks(data, 1000) + end},
      {"an empty image data chunk among them",
       head + PngChunk("IDAT", data.left(300)) + PngChunk("IDAT", {}) + PngChunk("IDAT", data.mid(300)) + end},
      {"the Adler-32 in a chunk of its own",
       head + PngChunk("IDAT", data.chopped(4)) + PngChunk("IDAT", data.right(4)) + end},
      {"a bad Adler-32 in a chunk of its own",
       head + PngChunk("IDAT", badAdler.chopped(4)) + PngChunk("IDAT", badAdler.right(4)) + end},
      {"a bad check sum of the first image data chunk", head + inChunks(data, 1000, 0) + end},
      {"a bad check sum of the last image data chunk", head + inChunks(data, 1000, lastChunk) + end},
      {"a window of 512 bytes", png(DeflatedAs(rows, 9, 6))},
      {"stored, not compressed", png(DeflatedAs(rows, 15, 0))},
      {"flushed after every row, ending with an empty block", png(DeflatedAs(rows, 15, 6, 1 + 3 * kW))},
      {"IEND with a byte of data", head + PngChunk("IDAT", data) + PngChunk("IEND", "x")},
      {"bytes after IEND", png(data) + "junk"},
      {"a time and a text after the image data, as some writers put them",
       png(data, PngChunk("tIME", QByteArray("\x07\xea\x01\x04\x0b\x2a\x00", 7)) +
                     PngChunk("tEXt", QByteArray("Comment") + '\0' + "after"))},
      {"a palette index beyond the palette below the tile", palette},
  };
  int shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fprintf(stderr, "DBG case %s\n", c.what);
    shown += ExpectTileAsWhole(Written(folder, QStringLiteral("damaged.bmp"), c.bytes));
  }
  EXPECT_GT(shown, 3);
  EXPECT_LT(shown, static_cast<int>(std::size(cases)) - 3);
}

// The corpus: mutated PNG, BMP and JPEG files (made by picture_fuzz), among them every kind of
// file on which a tile once disagreed with the whole decode. Each as tiles of three sizes, at
// Qt's allocation limit and at a limit of 1 MB, which some of them claim more than.
TEST(PictureFiles, TheCorpusShowsEveryTileExactlyAsTheWholeDecode) {
  const QDir corpus(QStringLiteral(PICTURE_CORPUS));
  const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 20);
  for (int megabytes : {QImageReader::allocationLimit(), 1}) {
    const AllocationLimit limit(megabytes);
    for (const QString& name : files) {
      for (const QSize tile : {QSize(104, 104), QSize(1, 1), QSize(30, 110)}) {
        SCOPED_TRACE(::testing::Message() << name.toStdString() << ", " << tile.width() << " x " << tile.height()
                                          << ", " << megabytes << " MB");
        ExpectTileAsWhole(corpus.filePath(name), tile);
      }
    }
  }
}

// Several files at once, read side by side: each gives what LoadPicturePart gives for it, in the
// order of the names, failures included.
TEST(PictureFiles, ManyFilesAtOnceGiveWhatEachGivesAlone) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QStringList paths;
  for (const PictureFile& f : LargePictureFiles()) {
    paths << Written(folder, QStringLiteral("%1.bmp").arg(paths.size() + 1), f.bytes);
  }
  const QByteArray png = Encoded(NoisyImage({230, 170}, QImage::Format_RGB32, 3), "PNG");
  paths.insert(3, Written(folder, QStringLiteral("cut.bmp"), png.left(png.size() - 40)));  // rows missing
  paths.insert(5, folder.filePath(QStringLiteral("missing.bmp")));
  paths.insert(7, Written(folder, QStringLiteral("text.bmp"), "not a picture"));
  const std::vector<LoadedPicture> loaded = LoadPictureParts(paths, kTileTwips, kTileTwips);
  ASSERT_EQ(loaded.size(), static_cast<std::size_t>(paths.size()));
  for (qsizetype i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(QFileInfo(paths[i]).fileName().toStdString());
    int alone = 0, together = 0;
    QImage aloneImage, togetherImage;
    try {
      aloneImage = LoadPicturePart(paths[i], kTileTwips, kTileTwips).Image();
    } catch (const RuntimeError& e) {
      alone = e.Number();
    }
    try {
      togetherImage = loaded[static_cast<std::size_t>(i)].Get().Image();
    } catch (const RuntimeError& e) {
      together = e.Number();
    }
    EXPECT_EQ(together, alone);
    EXPECT_TRUE(togetherImage == aloneImage);
  }
  EXPECT_TRUE(LoadPictureParts({}, kTileTwips, kTileTwips).empty());
}

// However many processors read files side by side, only four at once take the memory of a whole
// decode: bitmaps that are run-length coded (decoded whole) and PNGs with megabytes of texts
// (which libpng holds as it reads them), sixteen of each.
TEST(PictureFiles, ManyFilesAtOnceHoldAtMostFourWholeDecodes) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const BmpKind rle{"8-bit run-length coded", 8, kRle8, 40, 256, false, [](int x, int y) { return (x + y) % 256; }};
  const QByteArray texts = PngChunk("tEXt", QByteArray("Comment") + '\0' + QByteArray(4 << 20, 'x'));
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"run-length coded bitmaps", BmpFile(rle, {250, 8000})},
      {"PNGs with texts",
       kPngStart + PngHeader(300, 260) + texts + PngChunk("IDAT", Deflated(PngRows(300, 260))) + PngChunk("IEND", {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList paths;
    for (int i = 1; i <= 16; ++i) paths << Written(folder, QStringLiteral("%1.bmp").arg(i), c.bytes);
    const std::optional<qint64> one = HeapPeakOf([&] { LoadPicturePart(paths[0], kTileTwips, kTileTwips); });
    std::vector<LoadedPicture> loaded;
    const std::optional<qint64> all = HeapPeakOf([&] { loaded = LoadPictureParts(paths, kTileTwips, kTileTwips); });
    for (const LoadedPicture& l : loaded) EXPECT_FALSE(l.Get().IsEmpty());
    if (one && all) {
      EXPECT_LE(*all, 4 * *one + (1 << 20)) << "one file took " << *one << " bytes";
    }
  }
}

}  // namespace
}  // namespace rt
