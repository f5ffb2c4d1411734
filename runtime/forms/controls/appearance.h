// How the designs describe the look of a control: its font, the alignment of its text and its
// scroll bars.
#pragma once

#include <QString>

namespace rt {

// A font as the designs name it; the runtime maps the Windows Japanese faces to the Japanese
// fonts of this system.
struct FontSpec {
  QString name = QStringLiteral("ＭＳ Ｐゴシック");
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Right, Center };
enum class ScrollBars { None, Horizontal, Vertical, Both };

}  // namespace rt
