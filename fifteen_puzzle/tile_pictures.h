// Slidora's picture files: the name of each tile's file, and what the user is told when some
// of them cannot be loaded.
#pragma once

#include <QString>

#include <vector>

namespace slidora {

// The file tile `tile` (0 to 14) shows, a bare name looked up in the current folder:
//   TileFileName(0) == "1.bmp";  TileFileName(14) == "15.bmp"
QString TileFileName(int tile);

// A tile whose picture could not be loaded.
struct PictureFailure {
  enum Reason { Missing, Unreadable } reason;
  int tile;
};

// The one message shown before the program ends: the folder that was searched, and every file
// that is missing or is not a picture, in tile order. `folder` is written as given.
//   PictureFailureMessage("/home/a", {{Missing, 2}}) names 3.bmp as missing from /home/a
QString PictureFailureMessage(const QString& folder, const std::vector<PictureFailure>& failures);

}  // namespace slidora
