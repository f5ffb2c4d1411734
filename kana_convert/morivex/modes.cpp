// The About box's text.
#include "kana_convert/morivex/modes.h"

#include <QStringList>

namespace morivex {

QString AboutText(const AboutSettings& s) {
  QStringList lines{QStringLiteral("プログラム：") + s.programAuthor};
  if (!s.programUrl.isEmpty()) lines << s.programUrl;
  // The empty string becomes the blank line between the two parts: joining puts a CR LF on either
  // side of it.
  lines << QString() << QStringLiteral("タムゼル語：") + s.languageAuthor;
  if (!s.languageUrl.isEmpty()) lines << s.languageUrl;
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace morivex
