// Tests of a multi-line box's text as the program and the document count it.
#include "runtime/core/pane_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rt {
namespace {

std::string Shown(const QString& text) { return text.toStdString(); }

// The document of a program's text, with one LF for each break.
QString Document(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

TEST(PaneText, EveryLineBreakReadsAsCrLf) {
  struct Case {
    QString in;
    QString out;
  };
  const Case cases[] = {
      {"", ""},
      {"かな", "かな"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\u2029b", "a\r\nb"},  // what the document holds
      {"\n\r", "\r\n\r\n"},    // LF then CR are two breaks, not one
      {"\r\r\n\n", "\r\n\r\n\r\n"},
      {"a\r\nb\nc", "a\r\nb\r\nc"},  // one odd break after CR LF ones
      {"a\u00a0b\r", "a\u00a0b\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(WithCrLf(c.in)), Shown(c.out)) << Shown(c.in);
}

TEST(PaneText, PositionsCountABreakAsTwoCharactersOrOnePosition) {
  // 一 \r \n 二 \r \n \r \n 三: the document holds 一, break, 二, break, break, 三.
  const QString text = QStringLiteral("一\r\n二\r\n\r\n三");
  struct Case {
    qsizetype program;
    qsizetype document;
  };
  // Program positions to document ones; between CR and LF is before the break.
  const Case toDocument[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {8, 5}, {9, 6}};
  for (const Case& c : toDocument) EXPECT_EQ(DocumentPosition(text, c.program), c.document) << c.program;
  // And back: never between CR and LF, and no further than the end.
  const Case toProgram[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 4}, {8, 5}, {9, 6}, {9, 7}};
  for (const Case& c : toProgram) EXPECT_EQ(ProgramPosition(text, c.document), c.program) << c.document;
  EXPECT_EQ(ProgramPosition({}, 3), 0);
}

TEST(PaneText, ASelectionTakesABreakWholeOrNotAtAll) {
  const QString text = QStringLiteral("一\r\n二");  // document: 一, break, 二
  struct Case {
    qsizetype start;
    qsizetype length;
    DocumentSpan expected;
  };
  const Case cases[] = {
      {0, 4, {0, 3}},                  // everything
      {3, 1, {2, 3}},                  // 二
      {1, 2, {1, 2}},                  // the break
      {1, 1, {1, 2}},                  // CR alone: the whole break
      {2, 1, {1, 2}},                  // LF alone: the whole break
      {2, 2, {1, 3}},                  // from between CR and LF: the break and 二
      {0, 2, {0, 2}},                  // up to between CR and LF: 一 and the break
      {1, 0, {1, 1}},                  // carets before the break and between CR and LF stand before it
      {2, 0, {1, 1}}, {3, 9, {2, 3}},  // cut to the text
      {9, 1, {3, 3}},
  };
  for (const Case& c : cases) {
    const DocumentSpan span = SelectionInDocument(text, c.start, c.length);
    EXPECT_EQ(span, c.expected) << c.start << ", " << c.length << " gave " << span.from << ", " << span.to;
  }
}

TEST(PaneText, ChangedSpanRewritesOnlyWhatDiffers) {
  struct Case {
    QString before;
    QString after;
    DocumentEdit expected;
  };
  const Case cases[] = {
      {"", "", {{0, 0}, ""}},
      {"あい", "あい", {{2, 2}, ""}},
      {"あい", "あう", {{1, 2}, "う"}},
      {"あい", "あ\r\nい", {{1, 1}, "\r\n"}},
      {"あ\r\nい", "あい", {{1, 2}, ""}},
      {"a\r\nb", "a\r\n\r\nb", {{2, 2}, "\r\n"}},
      {"a\r\n\r\nb", "a\r\nb", {{2, 3}, ""}},
      {"ab\r\n", "ac\r\n", {{1, 2}, "c"}},
      {"x\r\ny", "x\r\n", {{2, 3}, ""}},
      {"", "\r\n", {{0, 0}, "\r\n"}},
      {"一\r\n二\r\n三", "一\r\n二\r\n三四", {{5, 5}, "四"}},
  };
  for (const Case& c : cases) {
    const DocumentEdit edit = ChangedSpan(c.before, c.after);
    EXPECT_EQ(edit.span, c.expected.span)
        << Shown(c.before) << " -> " << Shown(c.after) << " gave " << edit.span.from << ", " << edit.span.to;
    EXPECT_EQ(Shown(edit.inserted), Shown(c.expected.inserted)) << Shown(c.before) << " -> " << Shown(c.after);
  }

  // Every pair of short texts: the edit turns one document into the other and never cuts a break.
  const QString pieces[] = {"a", "\r\n", "あ"};
  std::vector<QString> texts = {{}};
  for (std::size_t from = 0; from < texts.size() && texts.size() < 1 + 3 + 9 + 27; ++from) {
    for (const QString& piece : pieces) texts.push_back(texts[from] + piece);
  }
  for (const QString& before : texts) {
    for (const QString& after : texts) {
      const DocumentEdit edit = ChangedSpan(before, after);
      QString document = Document(before);
      ASSERT_LE(edit.span.from, edit.span.to);
      ASSERT_LE(edit.span.to, document.size());
      document.replace(edit.span.from, edit.span.to - edit.span.from, Document(edit.inserted));
      ASSERT_EQ(Shown(document), Shown(Document(after))) << Shown(before) << " -> " << Shown(after);
      ASSERT_EQ(Shown(WithCrLf(edit.inserted)), Shown(edit.inserted)) << Shown(before) << " -> " << Shown(after);
    }
  }
}

}  // namespace
}  // namespace rt
