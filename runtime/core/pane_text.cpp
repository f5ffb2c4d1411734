// A multi-line text box's text in the program's count and the document's: line breaks, positions
// and the span a new text changes.
#include "runtime/core/pane_text.h"

#include <algorithm>

namespace rt {

namespace {

const char16_t* Chars(const QString& text) { return reinterpret_cast<const char16_t*>(text.constData()); }

// How many document positions the program's text[from, to) takes: one less per CR LF.
qsizetype DocumentLength(const QString& text, qsizetype from, qsizetype to) {
  const char16_t* p = Chars(text);
  return (to - from) - std::count(p + from, p + to, u'\r');
}

}  // namespace

QString WithCrLf(const QString& text) {
  const qsizetype n = text.size();
  const char16_t* p = Chars(text);
  auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\u2029'; };
  // Fast path: no break, or CR LF throughout.
  qsizetype i = 0;
  for (; i < n; ++i) {
    if (!isBreak(p[i])) continue;
    if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') {
      ++i;
      continue;
    }
    break;
  }
  if (i == n) return text;
  QString out;
  out.reserve(n + n / 16 + 2);
  out.append(text.constData(), i);
  while (i < n) {
    // A break, then the run of ordinary characters up to the next one, copied in one piece.
    if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
    out.append(u"\r\n");
    qsizetype next = ++i;
    while (next < n && !isBreak(p[next])) ++next;
    out.append(text.constData() + i, next - i);
    i = next;
  }
  return out;
}

qsizetype DocumentPosition(const QString& text, qsizetype position) {
  return DocumentLength(text, 0, std::clamp<qsizetype>(position, 0, text.size()));
}

qsizetype ProgramPosition(const QString& text, qsizetype documentPosition) {
  const qsizetype n = text.size();
  const char16_t* p = Chars(text);
  qsizetype i = 0;
  for (qsizetype document = 0; i < n && document < documentPosition; ++document) i += p[i] == u'\r' ? 2 : 1;
  return std::min(i, n);
}

DocumentSpan SelectionInDocument(const QString& text, qsizetype start, qsizetype length) {
  const qsizetype n = text.size();
  start = std::clamp<qsizetype>(start, 0, n);
  qsizetype end = start + std::clamp<qsizetype>(length, 0, n - start);
  const bool caret = end == start;
  if (start > 0 && text[start - 1] == u'\r') --start;
  if (caret)
    end = start;
  else if (text[end - 1] == u'\r')
    ++end;
  const qsizetype from = DocumentPosition(text, start);
  return {from, from + DocumentLength(text, start, end)};
}

DocumentEdit ChangedSpan(const QString& before, const QString& after) {
  const qsizetype common = std::min(before.size(), after.size());
  // Neither the common start nor the common end splits a break, as CR comes only right before LF
  // in both texts: a common start ending in CR would go on with the LF both have next, and the CR
  // before a common end's first LF would either extend that end or close the common start.
  const qsizetype prefix =
      std::mismatch(before.cbegin(), before.cbegin() + common, after.cbegin()).first - before.cbegin();
  const qsizetype suffix =
      std::mismatch(before.crbegin(), before.crbegin() + (common - prefix), after.crbegin()).first - before.crbegin();
  const qsizetype from = DocumentPosition(before, prefix);
  return {.span = {from, from + DocumentLength(before, prefix, before.size() - suffix)},
          .inserted = after.mid(prefix, after.size() - suffix - prefix)};
}

}  // namespace rt
