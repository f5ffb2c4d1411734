// Strikel's filter on a file's bytes as they are read: the text form's result, without decoding the file.
//
// It rests on three facts about the two code pages:
// - The four line breaks are ASCII, and none of their bytes can be the second byte of a CP932
//   character (those are 0x40 and above; CR, LF, '<' and '>' are below, and after '<' a character
//   starts). So a break found in the bytes is a break in the text, and a line's bytes are whole
//   characters. The same holds for NUL.
// - In UTF-8 a valid search text found in valid bytes always starts and ends on character
//   boundaries, so finding its bytes is finding the text. In CP932 a match may start on a second
//   byte; there it counts only where it starts a character, which the bytes before it tell (the
//   bytes that may lead a character pair up from the last one that cannot).
// - Every line that holds the search text holds the bytes of some fixed piece of it (its
//   "anchor", see CaseBlindCandidates), so only the bytes around the places where an anchor
//   occurs need a closer look.
#include "line_filter/stream_filter.h"

#include "line_filter/byte_search.h"
#include "runtime/core/utf8_check.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace strikel {

using rt::CodePage;

#ifdef _WIN32
namespace {
// Windows' C library has no memrchr: the last `c` in the `n` bytes at `s`.
const void* memrchr(const void* s, int c, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(s) + n;
  while (n-- > 0) {
    if (*--p == static_cast<unsigned char>(c)) return p;
  }
  return nullptr;
}
}  // namespace
#endif

namespace {

// ---------------------------------------------------------------------------------------------
// Checking the bytes before anything is changed.

TextProblem ProblemOf(rt::Cp932Scan::Stop stop) {
  switch (stop) {
    case rt::Cp932Scan::Stop::End: return TextProblem::None;
    case rt::Cp932Scan::Stop::NoRoundTrip: return TextProblem::NoRoundTrip;
    case rt::Cp932Scan::Stop::Invalid:
    case rt::Cp932Scan::Stop::CutShort: break;
  }
  return TextProblem::InvalidBytes;
}

// Where UTF-8 bytes may be cut for a check without cutting a character: before the last byte
// that is not a continuation byte, which is never more than four back in valid text.
qsizetype Utf8Cut(QByteArrayView bytes) {
  for (qsizetype at = bytes.size(); at > 0 && at > bytes.size() - 4;) {
    --at;
    if ((static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80) return at;
  }
  return bytes.size();  // not valid: the check will say so
}

// The check of a large piece on two processors at once: the bytes are cut at a line feed near
// their middle and its second half is checked on a thread of its own. A line feed is a character
// of its own in both code pages, never part of another (a CP932 second byte is 0x40 or above, a
// UTF-8 one 0x80 or above), so the second half starts a character wherever the bytes before it
// are valid, and the two checks together say what one check of the whole would say.
class TwoHalfCheck {
 public:
  explicit TwoHalfCheck(CodePage codePage) : codePage_(codePage) {}
  ~TwoHalfCheck() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  TwoHalfCheck(const TwoHalfCheck&) = delete;
  TwoHalfCheck& operator=(const TwoHalfCheck&) = delete;

  // ScanCp932(bytes) in CP932: the same stop, and the same length where the stop is CutShort.
  rt::Cp932Scan ScanCp932(QByteArrayView bytes) {
    const qsizetype cut = Cut(bytes);
    if (cut == 0) return rt::ScanCp932(bytes);
    Start(bytes.sliced(cut));
    const rt::Cp932Scan first = Here([&] { return rt::ScanCp932(bytes.first(cut)); });
    rt::Cp932Scan second = Wait().scan;
    if (first.stop == rt::Cp932Scan::Stop::End) {
      second.length += cut;
      return second;
    }
    // The first half ends in a lead byte, which the line feed after it cannot follow.
    if (first.stop == rt::Cp932Scan::Stop::CutShort) return {first.length, rt::Cp932Scan::Stop::Invalid};
    return first;
  }

  // IsValidUtf8(bytes) in UTF-8.
  bool IsValidUtf8(QByteArrayView bytes) {
    const qsizetype cut = Cut(bytes);
    if (cut == 0) return rt::IsValidUtf8(bytes);
    Start(bytes.sliced(cut));
    const bool first = Here([&] { return rt::IsValidUtf8(bytes.first(cut)); });
    return Wait().valid && first;
  }

 private:
  // Below this a thread's start and wake-up would cost more than half the check.
  static constexpr qsizetype kWorthSplitting = qsizetype{1} << 18;

  struct Result {
    rt::Cp932Scan scan;
    bool valid = false;
  };

  // Where the second half starts (a line feed at or after the middle), or 0 to check the bytes
  // in one piece: small, without a line feed after the middle, or where no thread can start.
  qsizetype Cut(QByteArrayView bytes) {
    if (bytes.size() < kWorthSplitting || noThread_) return 0;
    const char* middle = bytes.data() + bytes.size() / 2;
    const void* feed = std::memchr(middle, '\n', bytes.data() + bytes.size() - middle);
    if (!feed) return 0;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        noThread_ = true;
        return 0;
      }
    }
    return static_cast<const char*>(feed) - bytes.data();
  }

  void Start(QByteArrayView bytes) {
    {
      std::lock_guard lock(mutex_);
      job_ = bytes;
      pending_ = true;
      done_ = false;
    }
    changed_.notify_all();
  }

  // Checks the first half here while the thread checks the second; the bytes it reads stay
  // while it does, also when the check here throws (the tables of the first check are made then).
  template <typename Check>
  auto Here(const Check& check) -> decltype(check()) {
    try {
      return check();
    } catch (...) {
      Wait();
      throw;
    }
  }

  Result Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    return result_;
  }

  void Run() {
    for (;;) {
      QByteArrayView bytes;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pending_ || stop_; });
        if (stop_) return;
        bytes = job_;
        pending_ = false;
      }
      Result result;
      if (codePage_ == CodePage::Cp932) {
        result.scan = rt::ScanCp932(bytes);
      } else {
        result.valid = rt::IsValidUtf8(bytes);
      }
      {
        std::lock_guard lock(mutex_);
        result_ = result;
        done_ = true;
      }
      changed_.notify_all();
    }
  }

  const CodePage codePage_;
  bool noThread_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  QByteArrayView job_;
  bool pending_ = false;
  bool done_ = false;
  bool stop_ = false;
  Result result_;
  std::thread thread_;
};

// ---------------------------------------------------------------------------------------------
// Line breaks on the bytes.

enum class BreakKind { CrLf, Cr, Lf, Br };

std::optional<BreakKind> KnownBreak(QStringView lineBreak) {
  if (lineBreak == u"\r\n") return BreakKind::CrLf;
  if (lineBreak == u"\r") return BreakKind::Cr;
  if (lineBreak == u"\n") return BreakKind::Lf;
  if (lineBreak.compare(u"<BR>", Qt::CaseInsensitive) == 0) return BreakKind::Br;
  return std::nullopt;
}

// "<BR>" in any letter case. Nothing but B and b folds to b, nor anything but R and r to r.
bool IsBrAt(const char* p, const char* end) {
  return end - p >= 4 && p[0] == '<' && (p[1] | 0x20) == 'b' && (p[2] | 0x20) == 'r' && p[3] == '>';
}

class Breaks {
 public:
  Breaks(BreakKind kind, QByteArray text) : kind_(kind), text_(std::move(text)) {}

  qsizetype Length() const { return text_.size(); }
  const QByteArray& Text() const { return text_; }

  // The start of the first break that starts in [from, end), or end.
  const char* Next(const char* from, const char* end) const {
    switch (kind_) {
      case BreakKind::Cr: return Found(std::memchr(from, '\r', end - from), end);
      case BreakKind::Lf: return Found(std::memchr(from, '\n', end - from), end);
      case BreakKind::CrLf:
        for (const char* p = from;; ++p) {
          p = Found(std::memchr(p, '\r', end - p), end);
          if (p == end || (p + 1 < end && p[1] == '\n')) return p;
        }
      case BreakKind::Br:
        for (const char* p = from;; ++p) {
          p = Found(std::memchr(p, '<', end - p), end);
          if (p == end || IsBrAt(p, end)) return p;
        }
    }
    return end;
  }

  // The start of the line that holds position `at`, where `floor` <= `at` starts a line: just
  // after the last break that lies wholly in [floor, at), or floor when there is none.
  const char* LineStart(const char* floor, const char* at) const {
    switch (kind_) {
      case BreakKind::Cr: return After(memrchr(floor, '\r', at - floor), floor);
      case BreakKind::Lf: return After(memrchr(floor, '\n', at - floor), floor);
      case BreakKind::CrLf:
        while (at > floor) {
          const char* q = static_cast<const char*>(memrchr(floor, '\n', at - floor));
          if (!q) break;
          if (q > floor && q[-1] == '\r') return q + 1;
          at = q;
        }
        return floor;
      case BreakKind::Br:
        while (at > floor) {
          const char* q = static_cast<const char*>(memrchr(floor, '>', at - floor));
          if (!q) break;
          if (q - floor >= 3 && IsBrAt(q - 3, q + 1)) return q + 1;
          at = q;
        }
        return floor;
    }
    return floor;
  }

  // Writes every break that differs in letter case as the break itself, since the joins of the
  // result always use it.
  void Normalize(char* begin, char* end) const {
    if (kind_ != BreakKind::Br) return;
    for (char* p = begin; (p = const_cast<char*>(Next(p, end))) != end; p += 4) std::memcpy(p, text_.constData(), 4);
  }

 private:
  static const char* Found(const void* p, const char* end) { return p ? static_cast<const char*>(p) : end; }
  static const char* After(const void* p, const char* floor) { return p ? static_cast<const char*>(p) + 1 : floor; }

  BreakKind kind_;
  QByteArray text_;
};

// ---------------------------------------------------------------------------------------------
// The filter on the bytes.

struct Search {
  Candidates candidates;
  enum class Check {
    Bytes,         // a candidate is the search text itself: a line that holds it wholly is a hit
    AlignedBytes,  // the same where it starts a character (CP932, where it may start on a second byte)
    Text,          // the bytes around a candidate are decoded and searched as text
  } check = Check::Text;
  QByteArray bytes;  // the search text's bytes, for Bytes and AlignedBytes
};

Search MakeSearch(const FilterOptions& options, CodePage codePage) {
  const QString& search = options.search;
  if (!options.matchCase) return {CaseBlindCandidates(search, codePage)};
  // A lone surrogate half can match half of a pair in the text; the text form decides that.
  if (HasLoneSurrogate(search)) return {Candidates::EveryLine()};
  std::optional<QByteArray> bytes = EncodedText(search, codePage);
  if (!bytes) return {Candidates::Nowhere()};
  return {Candidates::Of({*bytes}), codePage == CodePage::Utf8 ? Search::Check::Bytes : Search::Check::AlignedBytes,
          *bytes};
}

// Character starts in a line of valid text that starts at `lineStart`. In CP932 the bytes that
// may lead a two-byte character pair up from the last byte before them that cannot, which ends
// a character; in UTF-8 every byte but a continuation byte starts one.
bool StartsCharacter(const char* lineStart, const char* at, CodePage codePage) {
  if (codePage == CodePage::Utf8) return (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
  const char* p = at;
  while (p > lineStart && rt::IsCp932LeadByte(static_cast<unsigned char>(p[-1]))) --p;
  return (at - p) % 2 == 0;
}

const char* AlignDown(const char* lineStart, const char* at, const char* lineEnd, CodePage codePage) {
  while (at > lineStart && at < lineEnd && !StartsCharacter(lineStart, at, codePage)) --at;
  return at;
}

const char* AlignUp(const char* lineStart, const char* at, const char* lineEnd, CodePage codePage) {
  while (at < lineEnd && !StartsCharacter(lineStart, at, codePage)) ++at;
  return at;
}

// Whether the text of the whole characters [from, to) of a line holds the search text. It is
// decoded a stretch at a time, the stretches overlapping by `reach` bytes, which no match is
// longer than, so that a long line never needs its whole text in memory.
bool TextHolds(const char* lineStart, const char* from, const char* to, qsizetype reach, const FilterOptions& options,
               CodePage codePage) {
  const qsizetype stretch = std::max<qsizetype>(qsizetype{1} << 16, 4 * reach);
  for (;;) {
    const char* stop = to - from > stretch ? AlignDown(lineStart, from + stretch, to, codePage) : to;
    const QByteArrayView bytes(from, stop - from);
    const QString text =
        codePage == CodePage::Utf8 ? QString::fromUtf8(bytes) : rt::DecodeStrict(bytes, codePage).value_or(QString());
    if (LineContains(text, options.search, options.matchCase)) return true;
    if (stop == to) return false;
    from = AlignDown(lineStart, stop - reach, to, codePage);
  }
}

// The lines [begin, end) of a checked, NUL-free text (the last one runs to `end`, maybe empty)
// with those that hold the search text removed, written from `out` on; returns the end of what
// was written. `wroteLine` tells whether a line was written before, so the next needs a break
// first. Writing never overtakes reading: `out` starts at least one break's length before
// `begin`, or at `begin` when no line was written yet.
char* FilterLines(const char* begin, const char* end, char* out, bool& wroteLine, const Breaks& breaks, Search& search,
                  const FilterOptions& options, CodePage codePage) {
  const qsizetype breakLength = breaks.Length();
  // Writes the kept lines [from, to), which run from one line start to the end of a line.
  auto keep = [&](const char* from, const char* to) {
    if (wroteLine) {
      std::memcpy(out, breaks.Text().constData(), breakLength);
      out += breakLength;
    }
    std::memmove(out, from, to - from);
    out += to - from;
    wroteLine = true;
  };
  // A match of the search text is never longer than this many bytes: at most three a 16-bit
  // character in UTF-8, two in CP932.
  const qsizetype reach = (codePage == CodePage::Utf8 ? 3 : 2) * options.search.size();
  auto holdsSearch = [&](const char* lineStart, const char* lineEnd, const char* candidate) {
    const qsizetype size = search.bytes.size();
    switch (search.check) {
      case Search::Check::Bytes: return candidate + size <= lineEnd;
      case Search::Check::AlignedBytes:
        while (candidate && candidate + size <= lineEnd) {
          if (StartsCharacter(lineStart, candidate, codePage)) return true;
          candidate = FindBytes(search.bytes, candidate + 1, lineEnd);
        }
        return false;
      case Search::Check::Text: break;
    }
    if (search.candidates.IsEveryLine()) return TextHolds(lineStart, lineStart, lineEnd, reach, options, codePage);
    // A match lies within `reach` bytes of the candidate it holds.
    for (; candidate && candidate < lineEnd; candidate = search.candidates.Next(candidate + 1, end)) {
      const char* from = candidate - lineStart > reach ? candidate - reach : lineStart;
      const char* to = lineEnd - candidate > reach ? candidate + reach : lineEnd;
      if (TextHolds(lineStart, AlignDown(lineStart, from, lineEnd, codePage), AlignUp(lineStart, to, lineEnd, codePage),
                    reach, options, codePage)) {
        return true;
      }
    }
    return false;
  };

  search.candidates.Reset();
  const char* kept = begin;  // the first line not yet written or removed
  const char* scan = begin;  // the line where the search goes on
  while (const char* candidate = search.candidates.Next(scan, end)) {
    const char* lineStart = breaks.LineStart(scan, candidate);
    // A break that starts before the candidate and does not lie wholly before it holds it.
    const char* lineEnd =
        breaks.Next(candidate - lineStart >= breakLength - 1 ? candidate - (breakLength - 1) : lineStart, end);
    const bool removed = holdsSearch(lineStart, lineEnd, candidate);
    if (removed && lineStart > kept) keep(kept, lineStart - breakLength);
    if (lineEnd == end) {
      if (removed) return out;  // the last line went
      break;
    }
    scan = lineEnd + breakLength;
    if (removed) kept = scan;
  }
  keep(kept, end);  // the lines after the last removed one, the last line among them
  return out;
}

TextProblem CheckText(QByteArrayView bytes, CodePage codePage) {
  if (codePage == CodePage::Cp932) return ProblemOf(rt::ScanCp932(bytes).stop);
  return rt::IsValidUtf8(bytes) ? TextProblem::None : TextProblem::InvalidBytes;
}

TextProblem FilterAsText(QByteArrayView bytes, const FilterOptions& options, CodePage codePage, QByteArray& result) {
  if (const TextProblem problem = CheckText(bytes, codePage); problem != TextProblem::None) return problem;
  std::optional<QByteArray> encoded =
      rt::EncodeStrict(FilterText(rt::DecodeStrict(bytes, codePage).value_or(QString()), options), codePage);
  if (!encoded) return TextProblem::NoRoundTrip;
  result = std::move(*encoded);
  return TextProblem::None;
}

// Room kept before the text in the buffer, so that the result can start with a line break.
constexpr qsizetype kHeadroom = 8;

// The Unicode encoding whose byte order mark begins `start`, or nothing. UTF-8's mark is
// ordinary text in either code page.
QString UnicodeBomAt(QByteArrayView start) {
  if (start.startsWith(QByteArrayView("\xff\xfe\0\0", 4))) return QStringLiteral("UTF-32LE");
  if (start.startsWith(QByteArrayView("\0\0\xfe\xff", 4))) return QStringLiteral("UTF-32BE");
  if (start.startsWith("\xff\xfe")) return QStringLiteral("UTF-16LE");
  if (start.startsWith("\xfe\xff")) return QStringLiteral("UTF-16BE");
  return {};
}

// The name of the first line break of any of the four kinds in the text [begin, end), or nothing.
QString FirstBreakName(const char* begin, const char* end) {
  for (const char* p = begin; p < end; ++p) {
    if (*p == '\r') return p + 1 < end && p[1] == '\n' ? QStringLiteral("CRLF") : QStringLiteral("CR");
    if (*p == '\n') return QStringLiteral("LF");
    if (IsBrAt(p, end)) return QStringLiteral("<BR>");
  }
  return {};
}

// A growing buffer that grows with realloc, which moves the pages of a large block instead of
// copying them: a long line then needs its own size once, not twice over while it grows.
class Buffer {
 public:
  Buffer() = default;
  ~Buffer() { std::free(data_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  char* Data() { return data_; }
  void Reserve(qsizetype size) {
    if (size <= size_) return;
    const qsizetype grown = std::max(size, size_ + size_ / 2);
    void* p = std::realloc(data_, static_cast<std::size_t>(grown));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    size_ = grown;
  }

 private:
  char* data_ = nullptr;
  qsizetype size_ = 0;
};

}  // namespace

struct StreamFilter::Impl {
  Impl(const FilterOptions& o, CodePage cp)
      : options(o),
        codePage(cp),
        kind(KnownBreak(o.lineBreak)),
        breaks(kind.value_or(BreakKind::Lf), o.lineBreak.toLatin1()),
        search(MakeSearch(o, cp)),
        check(cp) {
    buffer.Reserve(kHeadroom);
  }

  char* Text() { return buffer.Data() + kHeadroom; }
  bool TooManyNuls() const { return nuls > kStrayNuls && nuls * kBytesPerNul > taken; }
  void DropConsumed();
  TextProblem CheckAndStrip(bool atEnd);
  void StripNuls(qsizetype upTo);
  std::optional<qsizetype> CompleteLines();
  QString OtherBreakInstead();
  QByteArrayView FilterUpTo(qsizetype lines, bool atEnd);
  TextProblem FilterWhole();

  const FilterOptions options;
  const CodePage codePage;
  const std::optional<BreakKind> kind;  // none: a line break the bytes cannot be cut at
  const Breaks breaks;
  Search search;
  TwoHalfCheck check;
  Buffer buffer;
  bool startChecked = false;  // for a byte order mark
  qsizetype taken = 0;        // bytes of input so far
  qsizetype nuls = 0;         // NULs among them
  bool sawBreak = false;      // a line break of the chosen kind has been found
  // The buffer after the headroom holds, in this order: `consumed` bytes done with (dropped at
  // the next Room()), checked bytes up to `checked` (valid text, NULs removed), and the bytes
  // taken but not yet checked up to `held`. Take() adds to `held`, DropConsumed() moves all
  // three down together, and only CheckAndStrip() moves `checked` on.
  qsizetype held = 0;
  qsizetype checked = 0;
  qsizetype consumed = 0;
  // How far the checked bytes hold no whole line break, so that a long line coming in many
  // pieces is searched once, not once for every piece. CompleteLines() alone moves it.
  qsizetype breakSearchedTo = 0;
  bool wroteLine = false;
  QByteArray whole;  // the result when the text is filtered as a whole
};

StreamFilter::StreamFilter(const FilterOptions& options, CodePage codePage)
    : impl_(std::make_unique<Impl>(options, codePage)) {}

StreamFilter::~StreamFilter() = default;

void StreamFilter::Impl::DropConsumed() {
  if (consumed == 0) return;
  std::memmove(Text(), Text() + consumed, held - consumed);
  held -= consumed;
  checked -= consumed;
  breakSearchedTo = std::max<qsizetype>(0, breakSearchedTo - consumed);
  consumed = 0;
}

// Checks the new bytes as text in the code page, up to the last whole character (at the end, all
// of them, so that a character cut short is an error there), and strips their NULs. Returns the
// problem that stops the filter, or None.
TextProblem StreamFilter::Impl::CheckAndStrip(bool atEnd) {
  if (held == checked) return TextProblem::None;
  const QByteArrayView fresh(Text() + checked, held - checked);
  qsizetype ready = fresh.size();  // of the new bytes: those before the last character boundary
  if (codePage == CodePage::Cp932) {
    const rt::Cp932Scan scan = check.ScanCp932(fresh);
    if (scan.stop == rt::Cp932Scan::Stop::CutShort && !atEnd) {
      ready = scan.length;
    } else if (scan.stop != rt::Cp932Scan::Stop::End) {
      return ProblemOf(scan.stop);
    }
  } else {
    if (!atEnd) ready = Utf8Cut(fresh);
    if (!check.IsValidUtf8(fresh.first(ready))) return TextProblem::InvalidBytes;
  }
  if (ready > 0) StripNuls(checked + ready);
  return TextProblem::None;
}

// Removes the NULs from the bytes [checked, upTo), which have just been checked, counts them in
// `nuls`, and moves the unchecked bytes after them up to close the gap.
void StreamFilter::Impl::StripNuls(qsizetype upTo) {
  char* const text = Text();
  char* write = text + checked;
  for (const char* read = write; read < text + upTo;) {
    const char* nul = static_cast<const char*>(std::memchr(read, 0, text + upTo - read));
    const char* stop = nul ? nul : text + upTo;
    if (write != read) std::memmove(write, read, stop - read);
    write += stop - read;
    read = stop + 1;
  }
  const qsizetype removed = text + upTo - write;
  nuls += removed;
  if (removed > 0) std::memmove(write, text + upTo, held - upTo);
  held -= removed;
  checked = upTo - removed;
}

// The end of the last whole line among the checked bytes, just after its break, or nothing while
// they hold no break yet. Only the bytes checked since the last call are searched.
std::optional<qsizetype> StreamFilter::Impl::CompleteLines() {
  char* const text = Text();
  // A break that ends after the place searched to may start just before it.
  const char* floor = text + std::max<qsizetype>(0, breakSearchedTo - (breaks.Length() - 1));
  const char* lastBreakEnd = breaks.LineStart(floor, text + checked);
  breakSearchedTo = checked;
  if (lastBreakEnd == floor) return std::nullopt;
  sawBreak = true;
  return lastBreakEnd - text;
}

// At the end of a text that never held a line break of the chosen kind, so that it is all still
// in the buffer: the name of the first line break of another kind in it, or empty.
QString StreamFilter::Impl::OtherBreakInstead() {
  if (sawBreak) return {};
  const char* const text = Text();
  const char* const end = text + checked;
  if (breaks.Next(text, end) != end) return {};
  return FirstBreakName(text, end);
}

// Filters the checked lines before `lines` into the start of the buffer, and marks them consumed.
// Before the end `lines` ends just after a break, which is not part of the last line; at the end
// the last line runs to `lines`, maybe empty.
QByteArrayView StreamFilter::Impl::FilterUpTo(qsizetype lines, bool atEnd) {
  char* const text = Text();
  char* const out = buffer.Data();
  breaks.Normalize(text, text + lines);
  char* written = out;
  if (!options.search.isEmpty()) {  // every line holds the empty text: then nothing is kept
    written = FilterLines(text, text + (atEnd ? lines : lines - breaks.Length()), out, wroteLine, breaks, search,
                          options, codePage);
  }
  consumed = lines;
  return QByteArrayView(out, written - out);
}

// The whole text at once, as text, for a line break the bytes cannot be cut at; the result goes
// to `whole`.
TextProblem StreamFilter::Impl::FilterWhole() {
  nuls = std::count(Text(), Text() + held, '\0');
  if (TooManyNuls()) return TextProblem::TooManyNuls;
  return FilterAsText(QByteArrayView(Text(), held), options, codePage, whole);
}

char* StreamFilter::Room(qsizetype size) {
  Impl& d = *impl_;
  d.DropConsumed();
  d.buffer.Reserve(kHeadroom + d.held + size);
  return d.Text() + d.held;
}

std::optional<QByteArrayView> StreamFilter::Take(qsizetype count) {
  impl_->held += count;
  impl_->taken += count;
  return Process(false);
}

std::optional<QByteArrayView> StreamFilter::Finish() {
  impl_->DropConsumed();
  return Process(true);
}

std::optional<QByteArrayView> StreamFilter::Stop(TextProblem problem, QString found) {
  problem_ = problem;
  found_ = std::move(found);
  return std::nullopt;
}

std::optional<QByteArrayView> StreamFilter::Process(bool atEnd) {
  if (problem_ != TextProblem::None) return std::nullopt;
  Impl& d = *impl_;
  if (!d.startChecked) {
    if (d.held < 4 && !atEnd) return QByteArrayView();  // the longest mark may not be whole yet
    if (QString bom = UnicodeBomAt(QByteArrayView(d.Text(), d.held)); !bom.isEmpty()) {
      return Stop(TextProblem::UnicodeBom, std::move(bom));
    }
    d.startChecked = true;
  }
  if (!d.kind) {
    if (!atEnd) return QByteArrayView();
    if (const TextProblem problem = d.FilterWhole(); problem != TextProblem::None) return Stop(problem);
    return QByteArrayView(d.whole);
  }

  if (const TextProblem problem = d.CheckAndStrip(atEnd); problem != TextProblem::None) return Stop(problem);
  qsizetype lines = d.checked;  // at the end, every line
  if (!atEnd) {
    const std::optional<qsizetype> complete = d.CompleteLines();
    if (!complete) return QByteArrayView();  // no whole line yet
    lines = *complete;
  } else if (d.TooManyNuls()) {
    return Stop(TextProblem::TooManyNuls);
  }
  // A text with breaks of another kind only is one line here. Where it does not hold the search
  // text it comes back as it was, which harms nothing; where it does, it would go whole.
  QString other = atEnd ? d.OtherBreakInstead() : QString();
  const QByteArrayView result = d.FilterUpTo(lines, atEnd);
  if (!other.isEmpty() && result.isEmpty()) return Stop(TextProblem::OtherLineBreak, std::move(other));
  return result;
}

TextProblem FilterBytes(QByteArray& bytes, const FilterOptions& options, CodePage codePage) {
  StreamFilter filter(options, codePage);
  std::memcpy(filter.Room(bytes.size()), bytes.constData(), bytes.size());
  std::optional<QByteArrayView> part = filter.Take(bytes.size());
  if (!part) return filter.Problem();
  QByteArray result = part->toByteArray();
  part = filter.Finish();
  if (!part) return filter.Problem();
  result.append(*part);
  bytes = std::move(result);
  return TextProblem::None;
}

}  // namespace strikel
