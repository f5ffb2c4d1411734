// Pictures: loading by file name whatever the content's format, their size in twips, and saving
// as a Windows BMP file that never replaces one.
#include "runtime/forms/picture.h"

#include "runtime/forms/controls.h"
#include "runtime/forms/picture_rows.h"
#include "runtime/core/runtime_error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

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

Picture LoadPicture(const QString& path) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  QImageReader reader(path);
  // The content decides, not the name: a PNG saved as 1.bmp still loads.
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) throw RuntimeError(kErrInvalidPicture);
  return Picture(image);
}

namespace {

// The pixels a box of this many twips shows at most: a part pixel counts whole.
int PixelsShown(double twips) {
  const double pixels = std::ceil(twips / kTwipsPerPixel);
  return pixels >= 1 ? static_cast<int>(std::min(pixels, 1e9)) : 0;  // NaN too gives 0
}

// Whether Qt's decoders make an image of this size and format under their allocation limit
// (QImageReader::allocationLimit, 128 MB in Qt 6.4): the bytes of its rows, each padded to 32
// bits, above the limit are refused, and so is a size whose bytes do not fit in an int's rows.
bool WithinAllocationLimit(QSize size, QImage::Format format) {
  const int limitMb = QImageReader::allocationLimit();
  if (limitMb <= 0 || format == QImage::Format_Invalid) return true;
  const qint64 depth = QImage::toPixelFormat(format).bitsPerPixel();
  if (size.isEmpty() || depth <= 0) return false;
  const qint64 bitsPerRow = qint64{size.width()} * depth;
  if (bitsPerRow > std::numeric_limits<int>::max()) return false;
  const qint64 bytes = ((bitsPerRow + 31) >> 5 << 2) * size.height();
  return bytes <= qint64{limitMb} << 20;
}

QImage Decoded(QImageReader& reader) {
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) throw RuntimeError(kErrInvalidPicture);
  return image;
}

}  // namespace

Picture LoadPicturePart(const QString& path, double width, double height) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  const QRect shown(0, 0, PixelsShown(width), PixelsShown(height));
  QImage image;
  QFile file(path);
  QImageReader header(&file);
  header.setDecideFormatFromContent(true);
  const QByteArray format = file.open(QIODevice::ReadOnly) ? header.format() : QByteArray();
  const QSize size = header.size();
  // A picture the whole decoder would not make room for is refused before anything is read.
  if (size.isValid() && !WithinAllocationLimit(size, header.imageFormat())) throw RuntimeError(kErrInvalidPicture);
  const bool larger = size.isValid() && !shown.isEmpty() && !shown.contains(QRect(QPoint(0, 0), size));
  PicturePart part;
  if (larger && (format == "png" || format == "bmp") && file.seek(0)) part = PartOfPicture(file, shown.size());
  if (part.kind == PicturePart::kRefused) throw RuntimeError(kErrInvalidPicture);
  if (part.kind == PicturePart::kPart) {
    QBuffer buffer(&part.file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    image = Decoded(reader);
  } else if (larger && format == "jpeg" && !header.autoTransform()) {
    // The decoder stops at a clip's last row, so the rest of the file is first read at an eighth
    // of its size, which decodes every block's coefficients (and so meets every fault the whole
    // decode meets) but makes only an eighth of the pixels in each direction.
    file.close();
    QImageReader check(path);
    check.setScaledSize(QSize(std::max(1, size.width() / 8), std::max(1, size.height() / 8)));
    Decoded(check);
    QImageReader reader(path);
    reader.setClipRect(shown.intersected(QRect(QPoint(0, 0), size)));
    image = Decoded(reader);
  } else {
    file.close();
    QImageReader reader(path);
    image = Decoded(reader);
  }
  // The part's decoder made an image of the same kind as the whole one would be: the whole
  // picture gets room for its size in that format, or none.
  if (size.isValid() && !WithinAllocationLimit(size, image.format())) throw RuntimeError(kErrInvalidPicture);
  const QRect kept = shown.intersected(image.rect());
  if (kept != image.rect()) image = image.copy(kept);
  return Picture(image);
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
