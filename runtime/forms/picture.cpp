// Pictures: loading by file name whatever the content's format, their size in twips, and saving
// as a Windows BMP file that never replaces one.
#include "runtime/forms/picture.h"

#include "runtime/forms/picture_rows.h"
#include "runtime/core/runtime_error.h"
#include "runtime/core/units.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <thread>

namespace rt {

Picture::Picture() = default;
Picture::Picture(const QImage& image) : image_(std::make_shared<const QImage>(image)) {}

bool Picture::IsEmpty() const { return !image_ || image_->isNull(); }
double Picture::Width() const { return IsEmpty() ? 0 : TwipsFromPixels(image_->width()); }
double Picture::Height() const { return IsEmpty() ? 0 : TwipsFromPixels(image_->height()); }

const QImage& Picture::Image() const {
  static const QImage empty;
  return image_ ? *image_ : empty;
}

namespace {

// The pixels a box of this many twips shows at most: a part pixel counts whole.
int PixelsShown(double twips) {
  const double pixels = std::ceil(twips / kTwipsPerPixel);
  return pixels >= 1 ? static_cast<int>(std::min(pixels, 1e9)) : 0;  // NaN too gives 0
}

// Whether Qt's decoders make an image of this size and format under their allocation limit
// (QImageReader::allocationLimit: 128 MB in Qt 6.4, 256 MB in 6.8): they count at least 32 bits
// a pixel, a palette or grey picture too, and refuse above the limit, or where a row's bits do
// not fit in an int (measured at the limit's edge for each format).
bool WithinAllocationLimit(QSize size, QImage::Format format) {
  const int limitMb = QImageReader::allocationLimit();
  if (limitMb <= 0 || format == QImage::Format_Invalid) return true;
  const qint64 depth = std::max<qint64>(QImage::toPixelFormat(format).bitsPerPixel(), 32);
  if (size.isEmpty()) return false;
  const qint64 bitsPerRow = qint64{size.width()} * depth;
  if (bitsPerRow > std::numeric_limits<int>::max()) return false;
  const qint64 bytes = ((bitsPerRow + 31) >> 5 << 2) * size.height();
  return bytes <= qint64{limitMb} << 20;
}

// The picture's size as its header gives it. Qt gives a BMP stored from the top row down a
// negative height, as the file holds it.
QSize HeaderSize(QImageReader& reader) {
  const QSize size = reader.size();
  if (reader.format() == "bmp" && size.height() < 0 && size.height() != std::numeric_limits<int>::min()) {
    return {size.width(), -size.height()};
  }
  return size;
}

// What the reader makes of the file or device it was given.
QImage Decoded(QImageReader& reader) {
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) throw RuntimeError(kErrInvalidPicture);
  return image;
}

// The whole picture. Qt's BMP reader leaves the rows that a file cut short lacks as whatever the
// memory held, different at every decode; decoded into an image cleared beforehand, they show
// black (or the palette's first colour) every time.
QImage WholeImage(QImageReader& reader) {
  // The content decides, not the name: a PNG saved as 1.bmp still loads.
  reader.setDecideFormatFromContent(true);
  QImage image;
  const QSize size = HeaderSize(reader);
  const QImage::Format format = reader.imageFormat();
  if (reader.format() == "bmp" && size.isValid() && format != QImage::Format_Invalid &&
      WithinAllocationLimit(size, format)) {
    image = QImage(size, format);
    image.fill(0);
  }
  if (!reader.read(&image) || image.isNull()) throw RuntimeError(kErrInvalidPicture);
  return image;
}

}  // namespace

Picture LoadPicture(const QString& path) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  QImageReader reader(path);
  return Picture(WholeImage(reader));
}

Picture LoadPicturePart(const QString& path, double width, double height) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  const QRect shown(0, 0, PixelsShown(width), PixelsShown(height));
  QImage image;
  QFile file(path);
  QByteArray format;
  QSize size;
  QImage::Format decoded = QImage::Format_Invalid;
  bool transformed = false;
  if (file.open(QIODevice::ReadOnly)) {
    // Only the header, and its reader gone before the picture is read.
    QImageReader header(&file);
    header.setDecideFormatFromContent(true);
    format = header.format();
    size = HeaderSize(header);
    decoded = header.imageFormat();
    transformed = header.autoTransform();
  }
  // A picture the whole decoder would not make room for is refused before anything is read.
  if (size.isValid() && !WithinAllocationLimit(size, decoded)) throw RuntimeError(kErrInvalidPicture);
  const bool larger = size.isValid() && !shown.isEmpty() && !shown.contains(QRect(QPoint(0, 0), size));
  PicturePart part;
  if (larger && (format == "png" || format == "bmp") && file.seek(0)) part = PartOfPicture(file, shown.size());
  if (part.kind == PicturePart::kRefused) throw RuntimeError(kErrInvalidPicture);
  if (part.kind == PicturePart::kPart) {
    QBuffer buffer(&part.file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    image = Decoded(reader);
  } else if (larger && format == "jpeg" && !transformed) {
    // The decoder stops at a clip's last row, so the rest of the file is first read at an eighth
    // of its size, which decodes every block's coefficients (and so meets every fault the whole
    // decode meets) but makes only an eighth of the pixels in each direction.
    file.close();
    {
      QImageReader check(path);
      check.setScaledSize(QSize(std::max(1, size.width() / 8), std::max(1, size.height() / 8)));
      Decoded(check);
    }
    QImageReader reader(path);
    reader.setClipRect(shown.intersected(QRect(QPoint(0, 0), size)));
    image = Decoded(reader);
  } else {
    file.close();
    QImageReader reader(path);
    image = WholeImage(reader);
  }
  // The part's decoder made an image of the same kind as the whole one would be: the whole
  // picture gets room for its size in that format, or none.
  if (size.isValid() && !WithinAllocationLimit(size, image.format())) throw RuntimeError(kErrInvalidPicture);
  const QRect kept = shown.intersected(image.rect());
  if (kept != image.rect()) image = image.copy(kept);
  return Picture(image);
}

std::vector<LoadedPicture> LoadPictureParts(const QStringList& paths, double width, double height) {
  std::vector<LoadedPicture> loaded(static_cast<std::size_t>(paths.size()));
  std::atomic<qsizetype> next{0};
  const auto loadInTurn = [&] {
    for (qsizetype i = next++; i < paths.size(); i = next++) {
      LoadedPicture& one = loaded[static_cast<std::size_t>(i)];
      try {
        one.picture = LoadPicturePart(paths[i], width, height);
      } catch (...) {
        one.failure = std::current_exception();
      }
    }
  };
  const qsizetype threads = std::min<qsizetype>({std::max(std::thread::hardware_concurrency() / 2, 1u), 4, paths.size()});
  {
    std::vector<std::jthread> helpers;
    for (qsizetype t = 1; t < threads; ++t) helpers.emplace_back(loadInTurn);
    loadInTurn();
  }  // every helper has ended here
  return loaded;
}

QByteArray BmpFromPicture(const Picture& picture) {
  if (picture.IsEmpty()) return {};
  // Qt writes an image of 32 bits a pixel as a 24-bit BMP; without alpha nothing is lost.
  const QImage& source = picture.Image();
  QImage opaque;
  if (source.hasAlphaChannel()) {
    opaque = QImage(source.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, source);
  } else {
    opaque = source.convertToFormat(QImage::Format_RGB32);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "bmp");
  if (!writer.write(opaque)) return {};
  return bytes;
}

FileStatus SavePicture(const Picture& picture, const QString& path) {
  if (picture.IsEmpty()) return FileStatus::Error(EINVAL);
  const QByteArray bytes = BmpFromPicture(picture);
  if (bytes.isEmpty()) return FileStatus::Error(EFBIG);  // Qt's BMP writer refuses only a picture too large for it
  return CreateNewFile(path, bytes);
}

}  // namespace rt
