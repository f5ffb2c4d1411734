// A picture as the programs hold it: loaded from a file, shown in a picture box, saved as BMP.
#pragma once

#include "runtime/core/safe_file.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QImage;

namespace rt {

// A shared, immutable picture; the empty picture shows nothing.
class Picture {
 public:
  Picture();
  explicit Picture(const QImage& image);

  bool IsEmpty() const;
  // The size in twips.
  double Width() const;
  double Height() const;
  const QImage& Image() const;
  // The same picture: copies of a picture share its image.
  bool operator==(const Picture&) const = default;

 private:
  std::shared_ptr<const QImage> image_;
};

// Loads the picture of a file by name (BMP, PNG, JPEG whatever its extension). A missing file
// raises kErrFileNotFound; a file that is not a picture raises kErrInvalidPicture.
Picture LoadPicture(const QString& path);

// The picture as the bytes of a Windows BMP file, 24 bits a pixel; transparent parts are laid
// over white, as a bitmap without transparency shows them. The empty picture gives no bytes.
//   QByteArray bmp = BmpFromPicture(picture);  // begins with "BM"
QByteArray BmpFromPicture(const Picture& picture);

// Saves the picture as a new Windows BMP file. An existing file is never replaced: a taken name
// gives EEXIST, also when another program creates it meanwhile, and no half-written file ever
// appears under `path` (see CreateNewFile). The empty picture gives EINVAL.
FileStatus SavePicture(const Picture& picture, const QString& path);

}  // namespace rt
