// Slidora's picture files: their names and the message that lists those that would not load.
#include "fifteen_puzzle/tile_pictures.h"

#include <QStringList>

namespace slidora {

// Turns zero-based tile numbers into one-based file names, and builds the failure text from two
// lists, split by reason, whose entries are named by that same function.
QString TileFileName(int tile) { return QString::number(tile + 1) + QStringLiteral(".bmp"); }

QString PictureFailureMessage(const QString& folder, const std::vector<PictureFailure>& failures) {
  QStringList missing;
  QStringList unreadable;
  // Nothing is sorted here, so each list keeps the caller's order: tiles 2 and 14, both Missing,
  // give 3.bmp、15.bmp.
  for (const PictureFailure& f : failures) {
    (f.reason == PictureFailure::Missing ? missing : unreadable) << TileFileName(f.tile);
  }
  const QString sep = QStringLiteral("、");
  QString text = QStringLiteral("パズルの絵を読み込めなかったので、終了します。\r\n\r\nフォルダー: ") + folder;
  // An empty list adds no line, not even its heading.
  if (!missing.isEmpty()) text += QStringLiteral("\r\n見つからないファイル: ") + missing.join(sep);
  if (!unreadable.isEmpty()) text += QStringLiteral("\r\n絵として読み込めないファイル: ") + unreadable.join(sep);
  text += QStringLiteral(
      "\r\n\r\n1.bmp から 15.bmp までの 15 枚の絵（BMP、PNG または JPEG）を置いたフォルダーで起動してください。");
  return text;
}

}  // namespace slidora
