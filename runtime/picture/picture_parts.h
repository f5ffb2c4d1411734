// The part of a picture file that a box shows, read without decoding or holding the rest of a
// huge picture, for one file or for many side by side.
#pragma once

#include "runtime/picture/picture.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

namespace rt {

// Loads only the part of the picture that a box of `width` x `height` twips shows of it from its
// top left corner, with exactly the pixels LoadPicture gives there, and only where LoadPicture
// would load the picture: a picture of 5700 x 5700 pixels costs a tile of 104 x 104 about as
// much memory as a picture of that size. A picture larger than Qt's allocation limit allows is
// refused at once; a PNG is read to its end (every check sum, filter byte and chunk checked as
// libpng checks them, the rows below the box inflated but not unfiltered), a JPEG first at an
// eighth of its size, a BMP only for the box's rows and columns. Raises as LoadPicture.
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
// order of the paths. The files are taken in that order by one thread a processor, since a large
// PNG or JPEG is read to its end to check it: fifteen PNGs of 5700 x 5700 pixels take about what
// one takes alone. A PNG read by its rows or a BMP read for the box's rows holds little; of the
// files that take more (a JPEG, a picture decoded whole, a PNG with more than a megabyte of texts
// or colour profiles), at most four are read at once, so at most the memory LoadPicturePart
// takes for four such files is held at once.
//   const auto tiles = LoadPictureParts({"1.bmp", "2.bmp"}, 1560, 1560);
//   box.SetPicture(tiles[0].Get());  // raises kErrFileNotFound if 1.bmp is missing
std::vector<LoadedPicture> LoadPictureParts(const QStringList& paths, double width, double height);

}  // namespace rt
