// Strikel's filter on the bytes of a file as they are read, a piece at a time (QtCore only).
#pragma once

#include "line_filter/line_filter.h"
#include "runtime/core/codepage.h"
#include "runtime/core/safe_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace strikel {

enum class TextProblem {
  None,
  InvalidBytes,    // not valid text in the code page
  NoRoundTrip,     // valid, but encoding its text again would give other bytes
  UnicodeBom,      // begins with a UTF-16 or UTF-32 byte order mark (see StreamFilter::Found())
  TooManyNuls,     // NUL bytes are frequent, as in UTF-16 text, archives and pictures
  OtherLineBreak,  // no line break of the chosen kind but one of another, and the search text (see Found())
};

// A file whose NUL bytes are more than kStrayNuls and more than one in kBytesPerNul of all its
// bytes is not text: UTF-16 without a byte order mark has one in every two to forty, archives
// and pictures have runs of them. A text with a few stray NULs is filtered and loses them.
constexpr qsizetype kStrayNuls = 8;
constexpr qsizetype kBytesPerNul = 1000;

// FilterText over the bytes of a file in a code page, as they are read: the bytes come in
// pieces of any size and the result goes out in pieces as soon as whole lines are known, so a
// file of any size needs little more memory than its longest line. The result is always what
// encoding FilterText of the decoded text gives, but only the places that may hold the search
// text are ever decoded, a few characters around each. Bytes that are not valid text in the
// code page, or that would not come back byte for byte after decoding and encoding (NULs aside,
// which go on purpose), stop the filter with their problem; whoever writes the result then must
// throw away what it got so far. So do a byte order mark of UTF-16 or UTF-32 at the start,
// frequent NULs (kBytesPerNul), and a text that holds no line break of the chosen kind but one
// of another and also the search text: split at the chosen break it is a single line, which
// would go whole. Without the search text such a text is filtered as any other and comes back
// as it was (NULs aside).
//   StreamFilter filter({u"ab", u"\r\n"}, rt::CodePage::Utf8);
//   std::memcpy(filter.Room(9), "ab1\r\nxy\r\n", 9);
//   filter.Take(9);   // gives "xy" (the line break may yet be followed by "ab")
//   filter.Finish();  // gives "\r\n"
class StreamFilter : public rt::RewriteFilter {
 public:
  StreamFilter(const FilterOptions& options, rt::CodePage codePage);
  ~StreamFilter() override;
  StreamFilter(const StreamFilter&) = delete;
  StreamFilter& operator=(const StreamFilter&) = delete;

  // Room for the next `size` bytes of the input. The result given before is gone after this.
  char* Room(qsizetype size) override;
  // Takes `count` bytes written into Room(). Returns the bytes of the result that are known now,
  // valid until the next call, or nothing when the input is not text (see Problem()).
  std::optional<QByteArrayView> Take(qsizetype count) override;
  // The input has ended: the rest of the result, or nothing when the input is not text.
  std::optional<QByteArrayView> Finish() override;
  TextProblem Problem() const { return problem_; }
  // What the problem found: for OtherLineBreak the name of the file's first line break ("LF"),
  // for UnicodeBom the encoding its mark stands for ("UTF-16LE"); otherwise empty.
  QString Found() const { return found_; }

 private:
  struct Impl;
  std::optional<QByteArrayView> Process(bool atEnd);
  std::optional<QByteArrayView> Stop(TextProblem problem, QString found = {});

  std::unique_ptr<Impl> impl_;
  TextProblem problem_ = TextProblem::None;
  QString found_;
};

// The whole filter over the bytes of a file held in memory: on success `bytes` holds the
// result; otherwise they stay as they were and the problem is returned.
//   QByteArray b("ab1\r\nxy\r\n");
//   FilterBytes(b, {u"ab", u"\r\n"}, rt::CodePage::Utf8) == TextProblem::None && b == "xy\r\n"
TextProblem FilterBytes(QByteArray& bytes, const FilterOptions& options, rt::CodePage codePage);

}  // namespace strikel
