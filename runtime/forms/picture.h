// A picture as the programs hold it: loaded from a file, shown in a picture box, saved as BMP.
#pragma once

#include "runtime/core/safe_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <vector>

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

// Loads only the part of the picture that a box of `width` x `height` twips shows of it from its
// top left corner, with exactly the pixels LoadPicture gives there, and only where LoadPicture
// would load the picture: a picture of 5700 x 5700 pixels costs a tile of 104 x 104 about as
// much memory as a picture of that size. A picture larger than Qt's allocation limit allows is
// refused at once; a PNG is read to its end a row at a time (every check sum, filter byte and
// chunk checked as libpng checks them), a JPEG first at an eighth of its size, a BMP only for the
// box's rows and columns. Raises as LoadPicture.
Picture LoadPicturePart(const QString& path, double width, double height);

// What LoadPictureParts gives for one file: its picture, or what LoadPicturePart raised for it.
struct LoadedPicture {
  Picture picture;
  std::exception_ptr failure;
  // The picture, or the failure raised again here.
  const Picture& Get() const {
    if (failure) std::rethrow_exception(failure);
    return picture;
  }
};

// LoadPicturePart for each of `paths`, for boxes of `width` x `height` twips, the results in the
// order of the paths. The files are taken in that order by up to four threads side by side
// (half the processors), since a large PNG or JPEG is read to its end to check it: fifteen PNGs
// of 5700 x 5700 pixels take about a quarter of the time they take one after another. Each file
// takes the memory LoadPicturePart takes for it, so at most that of four files is held at once.
//   const auto tiles = LoadPictureParts({"1.bmp", "2.bmp"}, 1560, 1560);
//   box.SetPicture(tiles[0].Get());  // raises kErrFileNotFound if 1.bmp is missing
std::vector<LoadedPicture> LoadPictureParts(const QStringList& paths, double width, double height);

// The picture as the bytes of a Windows BMP file, 24 bits a pixel; transparent parts are laid
// over white, as a bitmap without transparency shows them. The empty picture gives no bytes.
//   QByteArray bmp = BmpFromPicture(picture);  // begins with "BM"
QByteArray BmpFromPicture(const Picture& picture);

// Saves the picture as a new Windows BMP file. An existing file is never replaced: a taken name
// gives EEXIST, also when another program creates it meanwhile, and no half-written file ever
// appears under `path` (see CreateNewFile). The empty picture gives EINVAL.
FileStatus SavePicture(const Picture& picture, const QString& path);

}  // namespace rt
