// The top rows of a picture file as a small file of the same format, so that a decoder asked for
// the top of a huge picture never has to decode, or hold, the rest of it.
#pragma once

#include <QByteArray>

class QIODevice;

namespace rt {

// A PNG or BMP file that holds only the top `rows` rows of the picture in `file`, read from its
// current position: every header and palette as in the file, the height changed, and the pixel
// data of those rows alone. A decoder gives exactly the top rows of the whole picture from it.
// Empty, with the position undefined, where the file cannot be cut so: another format, a picture
// of at most `rows` rows, an interlaced PNG, a run-length coded BMP, or a file that is cut short
// or fails a check sum anywhere (the whole file's decoder then says what it makes of it).
//   TopRowsOfPicture(file_of_a_5700_x_5700_png, 104)  // a PNG of 5700 x 104 pixels
QByteArray TopRowsOfPicture(QIODevice& file, int rows);

}  // namespace rt
