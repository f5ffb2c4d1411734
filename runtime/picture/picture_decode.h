// What loading a whole picture and loading the part of it that a box shows share: the whole
// decode itself and the checks that decide, before anything is read, whether Qt makes room for it.
#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

namespace rt {

// Whether Qt's decoders make an image of this size and format under their allocation limit
// (QImageReader::allocationLimit: 128 MB in Qt 6.4, 256 MB in 6.8): they count at least 32 bits
// a pixel, a palette or grey picture too, and refuse above the limit, or where a row's bits do
// not fit in an int (measured at the limit's edge for each format).
//   WithinAllocationLimit({5700, 5700}, QImage::Format_RGB32)  // true: 124 MB
bool WithinAllocationLimit(QSize size, QImage::Format format);

// The picture's size as its header gives it. Qt gives a BMP stored from the top row down a
// negative height, as the file holds it; here it is positive.
//   QImageReader reader(path); HeaderSize(reader)  // {104, 104} for a sample picture
QSize HeaderSize(QImageReader& reader);

// The whole picture, the content deciding its format (a PNG saved as 1.bmp still loads). Qt's
// BMP reader leaves the rows that a file cut short lacks as whatever the memory held, different
// at every decode; decoded into an image cleared beforehand, they show black (or the palette's
// first colour) every time. Raises kErrInvalidPicture where Qt makes nothing of the file.
//   QImageReader reader(path); const QImage image = WholeImage(reader);
QImage WholeImage(QImageReader& reader);

}  // namespace rt
