// Strikel's filter on text: split at the line break, drop the lines that hold the search text, join the rest.
#include "line_filter/line_filter.h"

#include <QChar>
#include <QStringList>

namespace strikel {

bool LineContains(QStringView line, QStringView search, bool matchCase) {
  return line.contains(search, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString FilterText(QStringView text, const FilterOptions& options) {
  QString whole = text.toString();
  whole.remove(QChar(u'\0'));
  if (whole.isEmpty()) return {};  // no lines at all
  const QStringList lines = whole.split(options.lineBreak, Qt::KeepEmptyParts, Qt::CaseInsensitive);
  QStringList kept;
  for (const QString& line : lines) {
    if (!LineContains(line, options.search, options.matchCase)) kept << line;
  }
  return kept.join(options.lineBreak);
}

QString LineBreakName(QStringView lineBreak) {
  if (lineBreak == u"\r\n") return QStringLiteral("CRLF");
  if (lineBreak == u"\r") return QStringLiteral("CR");
  if (lineBreak == u"\n") return QStringLiteral("LF");
  if (lineBreak.compare(u"<BR>", Qt::CaseInsensitive) == 0) return QStringLiteral("<BR>");
  return lineBreak.toString();
}

}  // namespace strikel
