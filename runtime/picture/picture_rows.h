// The top left part of a picture file as a small file of the same format, so that a decoder asked
// for the corner of a huge picture never has to decode, or hold, the rest of it.
#pragma once

#include <QByteArray>
#include <QSize>

class QIODevice;

namespace rt {

struct PicturePart {
  enum Kind {
    kPart,     // `file` holds the part
    kRefused,  // the whole file's decoder refuses the file (a PNG that libpng fails on)
    kWhole,    // the file cannot be cut so: only the whole file's decoder can tell what it shows
  } kind = kWhole;
  QByteArray file;
};

// A PNG or BMP file that holds only the top left `shown` pixels of the picture in `file`, read
// from its current position: every header, palette and colour chunk as in the file, the size
// changed, and the pixel data of those pixels alone. A decoder gives exactly the top left pixels
// of the whole picture from it. A PNG is read to its end, and where libpng fails on it the part
// is kRefused: libpng reads its chunks before the image data and the part's rows, the rest of
// the image data is inflated in pieces and checked without undoing its rows' filters (every check
// sum, filter byte and the rows' length), and libpng reads the chunks after it; where the image
// data is not as a sound file holds it, or the picture is interlaced, libpng reads the file to its
// end, which tells what it makes of it. kWhole for another format, a picture no larger than
// `shown`, a run-length coded BMP or one cut short, and a PNG with more than 8 MB of chunks
// before its image data.
//   PartOfPicture(file_of_a_5700_x_5700_png, {104, 104})  // a PNG of 104 x 104 pixels
PicturePart PartOfPicture(QIODevice& file, QSize shown);

// The bytes of a PNG file's chunks other than its image data (texts, colour profiles, ...), read
// from its current position by their lengths alone: what reading it with libpng holds besides a
// few rows. 0 for a file that is not a PNG.
//   PngBytesBesideImageData(file_of_a_png_with_a_text_of_60_mb)  // 62914560 and a few more
qint64 PngBytesBesideImageData(QIODevice& file);

}  // namespace rt
