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

}  // namespace

Picture LoadPicturePart(const QString& path, double width, double height) {
  if (!QFileInfo(path).isFile()) throw RuntimeError(kErrFileNotFound);
  const QRect shown(0, 0, PixelsShown(width), PixelsShown(height));
  QByteArray topRows;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) topRows = TopRowsOfPicture(file, shown.height());
  QBuffer buffer(&topRows);
  QImageReader reader;
  if (topRows.isEmpty()) {
    reader.setFileName(path);
  } else {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
  }
  reader.setDecideFormatFromContent(true);
  // JPEG's decoder stops at a clip's last row and keeps only its columns. Other decoders would
  // decode the whole picture and copy the clip out of it, which the copy below does as well.
  if (reader.supportsOption(QImageIOHandler::ClipRect) && !reader.autoTransform()) {
    const QRect clip = shown.intersected(QRect(QPoint(0, 0), reader.size()));
    if (!clip.isEmpty() && clip.size() != reader.size()) reader.setClipRect(clip);
  }
  QImage image = reader.read();
  if (image.isNull()) throw RuntimeError(kErrInvalidPicture);
  const QRect part = shown.intersected(image.rect());
  if (part != image.rect()) image = image.copy(part);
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
