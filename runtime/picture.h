// A picture as the programs hold it: loaded from a file, shown in a picture box, saved as BMP.
#pragma once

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

 private:
  std::shared_ptr<const QImage> image_;
};

// Loads the picture of a file by name (BMP, PNG, JPEG whatever its extension). A missing file
// raises kErrFileNotFound; a file that is not a picture raises kErrInvalidPicture.
Picture LoadPicture(const QString& path);

}  // namespace rt
