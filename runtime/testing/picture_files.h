// Picture files for tests, written byte by byte: BMP files of every common kind (palettes of 1, 4
// and 8 bits, run-length coded, 16, 24 and 32 bits, the old and the newer headers), and PNG and
// JPEG files larger than a tile, with what a tile of the design's size shows of each.
#pragma once

#include "runtime/picture/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace rt::testing {

inline constexpr int kWidth = 5;  // odd, so rows need their padding
inline constexpr int kHeight = 3;

// The colours of the 8-bit palette; the first eight are the corners of the colour cube, which
// every depth holds exactly.
inline QRgb PaletteColour(int index) {
  if (index < 8) return qRgb(index & 4 ? 255 : 0, index & 2 ? 255 : 0, index & 1 ? 255 : 0);
  return qRgb(index, 255 - index, (index * 7) % 256);
}

class Bytes {
 public:
  Bytes& U8(int v) {
    data_.push_back(static_cast<char>(v & 0xff));
    return *this;
  }
  Bytes& U16(int v) { return U8(v).U8(v >> 8); }
  Bytes& U32(quint32 v) { return U16(static_cast<int>(v & 0xffff)).U16(static_cast<int>(v >> 16)); }
  // Adds bits to the last byte (pixels packed several to a byte).
  void OrLast(int bits) { data_[data_.size() - 1] = static_cast<char>(data_.back() | bits); }
  Bytes& Raw(const QByteArray& bytes) {
    data_ += bytes;
    return *this;
  }
  int Size() const { return static_cast<int>(data_.size()); }
  const QByteArray& Data() const { return data_; }

 private:
  QByteArray data_;
};

enum Compression { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

struct BmpKind {
  const char* name;
  int bits;
  Compression compression = kRgb;
  int headerSize = 40;  // 12: the old core header; 124: the newest one
  int paletteSize = 0;  // entries written, for palette depths
  bool topDown = false;
  std::function<int(int x, int y)> index;  // the palette index (or cube corner) of each pixel
};

// The pixel data of one row, or of the whole picture when run-length coded.
inline QByteArray PixelData(const BmpKind& k, QSize size) {
  const int width = size.width();
  const int height = size.height();
  Bytes out;
  for (int r = 0; r < height; ++r) {
    const int y = k.topDown ? r : height - 1 - r;
    const int start = out.Size();
    if (k.compression == kRle8) {
      if (y % 2 == 0) {  // absolute mode: a count, then the indexes, padded to a word
        out.U8(0).U8(width);
        for (int x = 0; x < width; ++x) out.U8(k.index(x, y));
        if (width % 2) out.U8(0);
      } else {  // encoded runs of one pixel
        for (int x = 0; x < width; ++x) out.U8(1).U8(k.index(x, y));
      }
      out.U8(0).U8(0);  // end of line
      continue;
    }
    if (k.compression == kRle4) {  // runs of two pixels, one from each half of the byte
      for (int x = 0; x < width; x += 2) {
        const int second = x + 1 < width ? k.index(x + 1, y) : 0;
        out.U8(x + 1 < width ? 2 : 1).U8(k.index(x, y) << 4 | second);
      }
      out.U8(0).U8(0);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const int i = k.index(x, y);
      const QRgb c = PaletteColour(i);
      switch (k.bits) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / k.bits;
          if (x % perByte == 0) out.U8(0);
          out.OrLast(i << (8 - k.bits * (x % perByte + 1)));  // the leftmost pixel in the highest bits
          break;
        }
        case 16:
          if (k.compression == kBitFields)  // 5-6-5
            out.U16((qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3);
          else  // 5-5-5
            out.U16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
          break;
        case 24: out.U8(qBlue(c)).U8(qGreen(c)).U8(qRed(c)); break;
        case 32: out.U8(qBlue(c)).U8(qGreen(c)).U8(qRed(c)).U8(k.compression == kBitFields ? 255 : 0); break;
      }
    }
    while ((out.Size() - start) % 4) out.U8(0);
  }
  if (k.compression == kRle8 || k.compression == kRle4) out.U8(0).U8(1);  // end of bitmap
  return out.Data();
}

inline QByteArray BmpFile(const BmpKind& k, QSize size = {kWidth, kHeight}) {
  const int width = size.width();
  const int height = size.height();
  const QByteArray pixels = PixelData(k, size);
  Bytes header;
  if (k.headerSize == 12) {
    header.U32(12).U16(width).U16(height).U16(1).U16(k.bits);
  } else {
    header.U32(k.headerSize).U32(width).U32(k.topDown ? -height : height).U16(1).U16(k.bits);
    header.U32(k.compression).U32(pixels.size()).U32(3780).U32(3780).U32(k.paletteSize).U32(0);
    if (k.compression == kBitFields) {
      if (k.bits == 16) header.U32(0xF800).U32(0x07E0).U32(0x001F);
      if (k.bits == 32) header.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF);
      if (k.headerSize >= 108) header.U32(0xFF000000);  // alpha
    }
    if (k.headerSize == 124) {
      header.U32(0x73524742);                         // 'sRGB'
      for (int i = 0; i < 9 + 3; ++i) header.U32(0);  // end points and gamma
      header.U32(4).U32(0).U32(0).U32(0);             // intent, profile, reserved
    }
    EXPECT_EQ(header.Size(), k.headerSize + (k.compression == kBitFields && k.headerSize == 40 ? 12 : 0)) << k.name;
  }
  for (int i = 0; i < k.paletteSize; ++i) {
    const QRgb c = PaletteColour(i);
    header.U8(qBlue(c)).U8(qGreen(c)).U8(qRed(c));
    if (k.headerSize != 12) header.U8(0);
  }
  Bytes file;
  const int offset = 14 + header.Size();
  file.U8('B').U8('M').U32(offset + pixels.size()).U32(0).U32(offset);
  return file.Raw(header.Data()).Raw(pixels).Data();
}

// Every common kind of bitmap; the index of each pixel is its palette index or cube corner.
inline std::vector<BmpKind> BmpKinds() {
  auto cube = [](int x, int y) { return (x + 2 * y) % 8; };
  return {
      {"1-bit palette", 1, kRgb, 40, 2, false, [](int x, int y) { return (x + y) % 2; }},
      {"4-bit palette", 4, kRgb, 40, 16, false, [](int x, int y) { return (x + 5 * y) % 16; }},
      {"4-bit, six colours used", 4, kRgb, 40, 6, false, [](int x, int y) { return (x + y) % 6; }},
      {"8-bit palette", 8, kRgb, 40, 256, false, [](int x, int y) { return (x * 37 + y * 91) % 256; }},
      {"8-bit, rows from the top", 8, kRgb, 40, 256, true, [](int x, int y) { return x * 50 + y; }},
      {"8-bit run-length coded", 8, kRle8, 40, 256, false, [](int x, int y) { return 200 + x * 3 + y; }},
      {"4-bit run-length coded", 4, kRle4, 40, 16, false, [](int x, int y) { return (3 * x + y) % 16; }},
      {"16-bit 5-5-5", 16, kRgb, 40, 0, false, cube},
      {"16-bit 5-6-5", 16, kBitFields, 40, 0, false, cube},
      {"24-bit", 24, kRgb, 40, 0, false, [](int x, int y) { return 8 + x * 40 + y * 7; }},
      {"32-bit", 32, kRgb, 40, 0, false, [](int x, int y) { return 9 + x * 41 + y * 5; }},
      {"32-bit with alpha, newest header", 32, kBitFields, 124, 0, false, [](int x, int y) { return 30 + x + y * 60; }},
      {"8-bit, old core header", 8, kRgb, 12, 256, false, [](int x, int y) { return 100 + x * 7 + y * 20; }},
  };
}

// ---------------------------------------------------------------------------------------------
// Pictures larger than a tile

inline constexpr double kTileTwips = 1560;  // the design tile: 104 pixels
inline const QRect kTilePixels(0, 0, 104, 104);

struct PictureFile {
  QString what;
  QByteArray bytes;
  bool cut;  // whether only the tile's rows are handed to the decoder
};

inline QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
  return bytes;
}

// Noise, so that PNG uses every row filter, with a smooth part that JPEG keeps well.
inline QImage NoisyImage(QSize size, QImage::Format format, std::uint32_t seed) {
  std::mt19937 random(seed);
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int noise = static_cast<int>(random() % 64);
      image.setPixel(x, y, qRgba((x * 3 + noise) % 256, (y * 2 + noise) % 256, (x + y) % 256, 128 + noise));
    }
  }
  return format == QImage::Format_Indexed8 ? image.convertToFormat(format, Qt::ThresholdDither)
                                           : image.convertToFormat(format);
}

inline std::vector<PictureFile> LargePictureFiles() {
  std::vector<PictureFile> files;
  const QSize large(230, 170);
  for (const BmpKind& k : BmpKinds()) {
    files.push_back(
        {QStringLiteral("BMP, %1").arg(k.name), BmpFile(k, large), k.compression != kRle8 && k.compression != kRle4});
  }
  const BmpKind truecolour{"24-bit", 24, kRgb, 40, 0, false, [](int x, int y) { return x * 7 + y * 3; }};
  files.push_back({"BMP, one row more than a tile", BmpFile(truecolour, {230, 105}), true});
  files.push_back({"BMP, narrower than a tile", BmpFile(truecolour, {60, 300}), true});
  files.push_back({"BMP, lower and wider than a tile", BmpFile(truecolour, {300, 60}), true});
  const struct {
    const char* what;
    QImage::Format format;
  } pngs[] = {
      {"PNG, RGB", QImage::Format_RGB32},
      {"PNG, RGBA", QImage::Format_ARGB32},
      {"PNG, palette", QImage::Format_Indexed8},
      {"PNG, grey", QImage::Format_Grayscale8},
      {"PNG, 16-bit grey", QImage::Format_Grayscale16},
      {"PNG, 16-bit RGBA", QImage::Format_RGBA64},
      {"PNG, one bit", QImage::Format_Mono},
  };
  std::uint32_t seed = 1;
  for (const auto& png : pngs) files.push_back({png.what, Encoded(NoisyImage(large, png.format, seed++), "PNG"), true});
  files.push_back({"PNG, many data chunks", Encoded(NoisyImage({900, 700}, QImage::Format_RGB32, 99), "PNG"), true});
  files.push_back(
      {"PNG, one row more than a tile", Encoded(NoisyImage({200, 105}, QImage::Format_RGB32, 7), "PNG"), true});
  files.push_back(
      {"PNG, lower and wider than a tile", Encoded(NoisyImage({200, 40}, QImage::Format_RGB32, 8), "PNG"), true});
  files.push_back({"JPEG", Encoded(NoisyImage(large, QImage::Format_RGB32, 11), "JPEG", 90), false});
  files.push_back({"JPEG, grey", Encoded(NoisyImage(large, QImage::Format_Grayscale8, 12), "JPEG", 90), false});
  files.push_back({"JPEG, lower than a tile", Encoded(NoisyImage({200, 40}, QImage::Format_RGB32, 13), "JPEG"), false});
  files.push_back(
      {"JPEG, smaller than a tile", Encoded(NoisyImage({60, 50}, QImage::Format_RGB32, 14), "JPEG"), false});
  return files;
}

// What a tile showed when it kept the whole picture: its top left corner.
inline QImage ShownOfWhole(const QString& path) {
  const QImage whole = LoadPicture(path).Image();
  return whole.copy(kTilePixels.intersected(whole.rect()));
}

inline QString Written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
  QFile file(folder.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

}  // namespace rt::testing
