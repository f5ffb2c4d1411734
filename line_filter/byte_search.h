// Finding byte strings in a text's bytes: one needle fast, and the few needles that stand for a case-blind search.
#pragma once

#include "runtime/core/codepage.h"

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace strikel {

// The first occurrence of the bytes of `needle` (not empty) in [from, end), or end. On x86-64
// with AVX2 a needle of two bytes or more is looked for 32 places at a time (a block of 32
// starting places, while one whole needle past the block's last place still fits before `end`),
// the rest with memmem; a single byte with memchr.
//   const char text[] = "abcabd";
//   FindBytes("abd", text, text + 6) == text + 3
const char* FindBytes(const QByteArray& needle, const char* from, const char* end);

// The bytes of `text` in the code page, or nothing where the code page cannot hold it.
//   EncodedText(u"あ", rt::CodePage::Utf8) == "\xe3\x81\x82"
std::optional<QByteArray> EncodedText(QStringView text, rt::CodePage codePage);

// Whether `text` holds a surrogate half without its other half.
//   HasLoneSurrogate(u"a\xD800") == true
bool HasLoneSurrogate(QStringView text);

// The places where a line may hold a search text: every occurrence of any of a few byte
// strings (its anchors), or every line, or nowhere.
//   Candidates c = Candidates::Of({"ab", "AB"});
//   const char text[] = "xAByab";
//   c.Next(text, text + 6) == text + 1; c.Next(text + 2, text + 6) == text + 4
class Candidates {
 public:
  static Candidates Nowhere() { return Candidates({}, false); }
  static Candidates EveryLine() { return Candidates({}, true); }
  static Candidates Of(std::vector<QByteArray> anchors) { return Candidates(std::move(anchors), false); }

  // The first candidate at or after `from`, or nullptr. Calls come with `from` never falling
  // and the same `end`, until Reset().
  const char* Next(const char* from, const char* end) {
    if (everyLine_) return from < end ? from : nullptr;
    const char* first = end;
    for (std::size_t i = 0; i < anchors_.size(); ++i) {
      // An occurrence found earlier stays the first one until `from` passes it.
      if (!next_[i] || (next_[i] < from && next_[i] != end)) next_[i] = FindBytes(anchors_[i], from, end);
      first = std::min(first, next_[i]);
    }
    return first == end ? nullptr : first;
  }
  bool Never() const { return !everyLine_ && anchors_.empty(); }
  bool IsEveryLine() const { return everyLine_; }
  const std::vector<QByteArray>& Anchors() const { return anchors_; }
  // Forgets the occurrences found, for a new stretch of text.
  void Reset() { std::fill(next_.begin(), next_.end(), nullptr); }

 private:
  Candidates(std::vector<QByteArray> anchors, bool everyLine)
      : anchors_(std::move(anchors)), next_(anchors_.size(), nullptr), everyLine_(everyLine) {}

  std::vector<QByteArray> anchors_;
  std::vector<const char*> next_;  // per anchor: its next occurrence, end for none, nullptr not yet searched
  bool everyLine_;
};

// The candidates of a case-blind search for `search` in text of the code page: every line
// that holds it under simple case folding holds one of the anchors. They are the longest run
// of characters without another case form (one byte string), or else the character whose case
// forms have the longest shortest encoding (one byte string per form, at most four); every
// line where no such piece will do (a lone surrogate half, too many forms), and nowhere where
// the code page cannot hold some character of it.
//   CaseBlindCandidates(u"Tokyo駅", rt::CodePage::Utf8).Anchors() == {"駅"}
//   CaseBlindCandidates(u"k", rt::CodePage::Utf8).Anchors() == {"k", "K", "\u212A" in UTF-8}
Candidates CaseBlindCandidates(QStringView search, rt::CodePage codePage);

}  // namespace strikel
