// Pictures: loading by file name whatever the content's format, and their size in twips.
#include "picture.h"

#include "controls.h"
#include "runtime_error.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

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

}  // namespace rt
