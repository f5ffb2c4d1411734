// A multi-line text box's text as the program counts it and as its document does (QtCore only).
//
// The program reads every line break of a multi-line box as CR LF, two characters; the document
// behind the pane holds one paragraph separator per break, one position. The box keeps the
// program's text and converts with these functions, so its widget code only moves cursors.
// Every `text` below is a program's text: a break is CR LF, and CR appears nowhere else.
#pragma once

#include <QString>

namespace rt {

// The text with every line break as CR LF: CR, LF, CR LF and U+2029 (the document's paragraph
// separator) each become one CR LF, so a box reads back the same text however its lines were
// written or typed.
//   WithCrLf("a\nb\rc\r\nd\u2029")  // "a\r\nb\r\nc\r\nd\r\n"
QString WithCrLf(const QString& text);

// The document position of a position in the program's text. The place between CR and LF is
// the one before the break.
//   DocumentPosition("一\r\n二", 3)  // 2: 一, the break, then 二
qsizetype DocumentPosition(const QString& text, qsizetype position);

// The program's position of a document position: before a break's CR, never between CR and LF;
// text.size() for a position beyond the end.
//   ProgramPosition("一\r\n二", 2)  // 3
qsizetype ProgramPosition(const QString& text, qsizetype documentPosition);

// A stretch of the document: the positions from `from` up to, not including, `to`.
struct DocumentSpan {
  qsizetype from = 0;
  qsizetype to = 0;
  bool operator==(const DocumentSpan&) const = default;
};

// Where the program's selection of `length` characters from `start` lies in the document: cut to
// the text, and widened where it would start or end between CR and LF, so a break is selected
// whole or not at all; a caret there stands before the break.
//   SelectionInDocument("一\r\n二", 2, 2)  // {1, 3}: the break and 二
DocumentSpan SelectionInDocument(const QString& text, qsizetype start, qsizetype length);

// What to rewrite in the document of `before` so that it holds `after`: the span to replace and the
// program's text to put there. Only what differs between the two is rewritten: a translation after
// one keystroke differs in a character or two, so a large pane is not rebuilt on every edit, and
// its scroll position and cursor stay where the text allows. A break is never cut in two.
//   ChangedSpan("あい", "あ\r\nい")  // span {1, 1}, inserted "\r\n"
struct DocumentEdit {
  DocumentSpan span;
  QString inserted;
  bool operator==(const DocumentEdit&) const = default;
};
DocumentEdit ChangedSpan(const QString& before, const QString& after);

}  // namespace rt
