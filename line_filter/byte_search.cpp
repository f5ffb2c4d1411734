// Finding byte strings in a text's bytes: the fast search for one needle, and the anchors of a case-blind search.
#include "line_filter/byte_search.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace strikel {

using rt::CodePage;

namespace {

#ifdef _WIN32
// Windows' C library has no memmem: the first byte found by memchr, then the rest compared.
const void* memmem(const void* haystack, std::size_t length, const void* needle, std::size_t size) {
  const auto* p = static_cast<const char*>(haystack);
  const auto* n = static_cast<const char*>(needle);
  if (size == 0) return p;
  for (const char* end = p + length; static_cast<std::size_t>(end - p) >= size; ++p) {
    p = static_cast<const char*>(std::memchr(p, n[0], static_cast<std::size_t>(end - p) - size + 1));
    if (!p) return nullptr;
    if (std::memcmp(p, n, size) == 0) return p;
  }
  return nullptr;
}
#endif

#if defined(__x86_64__)
// The first occurrence of the `size` >= 2 bytes of `needle` in [from, end), or end: the needle's
// first and last bytes are compared at 32 places at once, and only where both agree the rest
// (after Wojciech Muła). About twice as fast as glibc's memmem on Japanese text.
__attribute__((target("avx2,bmi"))) const char* FindAvx2(const char* from, const char* end, const char* needle,
                                                         qsizetype size) {
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[size - 1]);
  const char* p = from;
  for (; end - p >= size - 1 + 32; p += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size - 1));
    auto mask = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    for (; mask != 0; mask &= mask - 1) {
      const int at = __builtin_ctz(mask);
      if (std::memcmp(p + at + 1, needle + 1, static_cast<std::size_t>(size - 2)) == 0) return p + at;
    }
  }
  const void* hit = memmem(p, end - p, needle, size);
  return hit ? static_cast<const char*>(hit) : end;
}
#endif

// Every code point whose simple case folding differs from itself, with its folding; made once.
const std::vector<std::pair<char32_t, char32_t>>& FoldingPairs() {
  static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
    std::vector<std::pair<char32_t, char32_t>> found;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c == 0xD800) c = 0xE000;
      const char32_t folded = QChar::toCaseFolded(c);
      if (folded != c) found.emplace_back(c, folded);
    }
    return found;
  }();
  return pairs;
}

// The code points that fold as `folded` does: `folded` itself (folding twice changes nothing)
// and every code point that folds to it.
std::vector<char32_t> FoldingClass(char32_t folded) {
  std::vector<char32_t> members{folded};
  for (const auto& [c, f] : FoldingPairs()) {
    if (f == folded) members.push_back(c);
  }
  return members;
}

}  // namespace

const char* FindBytes(const QByteArray& needle, const char* from, const char* end) {
  if (needle.size() == 1) {
    const void* hit = std::memchr(from, needle[0], end - from);
    return hit ? static_cast<const char*>(hit) : end;
  }
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
  if (avx2) return FindAvx2(from, end, needle.constData(), needle.size());
#endif
  const void* hit = memmem(from, end - from, needle.constData(), needle.size());
  return hit ? static_cast<const char*>(hit) : end;
}

std::optional<QByteArray> EncodedText(QStringView text, CodePage codePage) {
  if (codePage == CodePage::Utf8) return text.toUtf8();
  return rt::EncodeStrict(text, codePage);
}

bool HasLoneSurrogate(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (text[i].isSurrogate()) {
      return true;
    }
  }
  return false;
}

Candidates CaseBlindCandidates(QStringView search, CodePage codePage) {
  if (HasLoneSurrogate(search)) return Candidates::EveryLine();
  struct Piece {
    std::vector<QByteArray> forms;
    qsizetype shortest = 0;
  };
  std::optional<Piece> best;
  auto consider = [&](std::vector<QByteArray> forms) {
    if (forms.empty()) return;
    qsizetype shortest = forms.front().size();
    for (const QByteArray& form : forms) shortest = std::min(shortest, form.size());
    if (!best || shortest > best->shortest || (shortest == best->shortest && forms.size() < best->forms.size()))
      best = Piece{std::move(forms), shortest};
  };
  qsizetype runStart = 0;
  auto endRun = [&](qsizetype runEnd) -> bool {
    if (runEnd == runStart) return true;
    const std::optional<QByteArray> bytes = EncodedText(search.sliced(runStart, runEnd - runStart), codePage);
    if (!bytes) return false;  // a character no text in this code page holds
    consider({*bytes});
    return true;
  };
  for (qsizetype i = 0; i < search.size();) {
    const qsizetype width = search[i].isHighSurrogate() ? 2 : 1;
    const char32_t c = width == 2 ? QChar::surrogateToUcs4(search[i], search[i + 1]) : search[i].unicode();
    const std::vector<char32_t> members = FoldingClass(QChar::toCaseFolded(c));
    if (members.size() > 1) {
      if (!endRun(i)) return Candidates::Nowhere();
      std::vector<QByteArray> forms;
      for (char32_t member : members) {
        const char32_t units[] = {member};
        if (std::optional<QByteArray> form = EncodedText(QString::fromUcs4(units, 1), codePage)) forms.push_back(*form);
      }
      if (forms.empty()) return Candidates::Nowhere();
      consider(std::move(forms));
      runStart = i + width;
    }
    i += width;
  }
  if (!endRun(search.size())) return Candidates::Nowhere();
  // Too many forms would mean one pass over the text for each.
  if (!best || best->forms.size() > 4) return Candidates::EveryLine();
  return Candidates::Of(std::move(best->forms));
}

}  // namespace strikel
