// The About box's text.
#include "kana_convert/morivex/modes.h"

#include <QStringList>

namespace morivex {

// Builds a fixed list of five lines and joins it, so an empty setting leaves its line in place.
QString AboutText(const AboutSettings& s) {
  return QStringList{QStringLiteral("プログラム：") + s.programAuthor, s.programUrl, QString(),
                     QStringLiteral("タムゼル語：") + s.languageAuthor, s.languageUrl}
      .join(QStringLiteral("\r\n"));
}

}  // namespace morivex
