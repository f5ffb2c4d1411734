// Pictures: loading by file name whatever the content's format, their size in twips, and saving
// as a Windows BMP file that never replaces one.
#include "runtime/picture/picture.h"

#include "runtime/core/runtime_error.h"
#include "runtime/core/units.h"
#include "runtime/picture/picture_decode.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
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

QSize HeaderSize(QImageReader& reader) {
  const QSize size = reader.size();
  if (reader.format() == "bmp" && size.height() < 0 && size.height() != std::numeric_limits<int>::min()) {
    return {size.width(), -size.height()};
  }
  return size;
}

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

Picture LoadPicture(const QString& path) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  QImageReader reader(path);
  return Picture(WholeImage(reader));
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
