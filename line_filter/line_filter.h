// Strikel's filter on text: removes every line that contains a search text (QtCore only).
#pragma once

#include <QString>
#include <QStringView>

namespace strikel {

struct FilterOptions {
  QString search;         // a line that contains it is removed; used as typed, blanks and all
  QString lineBreak;      // the text between two lines; found case-blind, so "<BR>" also splits at "<br>"
  bool matchCase = true;  // exact comparison when set, case-blind otherwise
};

// Whether `line` contains `search`. Exact compares 16-bit characters; case-blind compares them
// after Unicode simple case folding, as QString does with Qt::CaseInsensitive (so "K" also
// matches the Kelvin sign and "σ" matches "ς"). Full-width and half-width forms stay distinct.
//   LineContains(u"Tokyo", u"KY", false) == true
bool LineContains(QStringView line, QStringView search, bool matchCase);

// The filter on text: every NUL is removed, the text is split at every occurrence of the line
// break (left to right, without overlap, case-blind), the lines that contain the search text
// are dropped, and the kept lines are joined with one line break between every two of them, so
// kept empty lines stay where they were. Joins always use options.lineBreak itself.
//   FilterText(u"ab1\r\nxy\r\nab2\r\n", {u"ab", u"\r\n"}) == u"xy\r\n"
//   FilterText(u"a<br>b<BR>c", {u"b", u"<BR>"}) == u"a<BR>c"
QString FilterText(QStringView text, const FilterOptions& options);

// The name of a line break as the option buttons show it: "CRLF", "CR", "LF" or "<BR>" (in any
// letter case); any other text is its own name.
//   LineBreakName(u"\r\n") == u"CRLF"
QString LineBreakName(QStringView lineBreak);

}  // namespace strikel
