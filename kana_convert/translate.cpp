// Character-table translation through a dense look-up over the codes the source table spans.
#include "kana_convert/translate.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kana {

TableTranslation::TableTranslation(QStringView source, QStringView target) {
  // Source positions without a target character are not translated, which is the same as leaving them
  // out of the table.
  const qsizetype length = std::min(source.size(), target.size());
  const char16_t* from = source.utf16();
  const char16_t* to = target.utf16();
  if (length > 0) {
    const auto [low, high] = std::minmax_element(from, from + length);
    first_ = *low;
    span_ = std::uint32_t(*high) - *low + 1;
  }
  delta_.assign(span_ + 1, 0);
  // Filled from the end, so that of repeated source characters the first occurrence is written last
  // and wins.
  for (qsizetype j = length - 1; j >= 0; --j) {
    delta_[from[j] - first_] = char16_t(to[j] - from[j]);
  }
}

namespace {

// A result of many megabytes is fresh memory that the first write faults in page by page; that
// costs more than the translation itself. Asking for huge pages (where the system grants them
// only on request) cuts the faults by a factor of 512.
void PreferHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  if (bytes < 4 * kHuge) return;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
#endif
}

}  // namespace

QString TableTranslation::Translate(QStringView text) const {
  const qsizetype size = text.size();
  if (size == 0) {
    return {};
  }
  QString result(size, Qt::Uninitialized);
  const char16_t* in = text.utf16();
  char16_t* out = reinterpret_cast<char16_t*>(result.data());
  PreferHugePages(out, std::size_t(size) * sizeof(char16_t));
  const char16_t* delta = delta_.data();
  qsizetype i = 0;
#if defined(__SSE2__)
  // Eight characters at a time: the offsets and their clamping in one register, the eight look-ups one by
  // one, one add and one store: about twice as fast on mixed text as the plain loop below, which finishes
  // the last few characters (and does all the work where SSE2 is missing).
  //
  // In 16 bits a code below first wraps around past every offset in the range (first + span <= 0x10000),
  // and the saturating subtraction gives min(offset, span). A span of 0x10000 covers every code, so
  // clamping it to 0xFFFF changes no offset.
  const __m128i first = _mm_set1_epi16(short(first_));
  const __m128i span = _mm_set1_epi16(short(std::min<std::uint32_t>(span_, 0xFFFF)));
  for (; i + 8 <= size; i += 8) {
    const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i offsets = _mm_sub_epi16(codes, first);
    const __m128i index = _mm_sub_epi16(offsets, _mm_subs_epu16(offsets, span));
    __m128i add = _mm_cvtsi32_si128(delta[_mm_extract_epi16(index, 0)]);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 1)], 1);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 2)], 2);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 3)], 3);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 4)], 4);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 5)], 5);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 6)], 6);
    add = _mm_insert_epi16(add, delta[_mm_extract_epi16(index, 7)], 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(codes, add));
  }
#endif
  // Mixed text switches between characters inside and outside the table at random, so the range check
  // must not branch: a code below first wraps around to a huge offset, and std::min sends every offset
  // outside the range to the 0 at delta[span].
  const std::uint32_t first32 = first_;
  for (; i < size; ++i) {
    const std::uint32_t c = in[i];
    out[i] = char16_t(c + delta[std::min(c - first32, span_)]);
  }
  return result;
}

namespace {

struct CachedTranslation {
  QString source;
  QString target;
  TableTranslation translation;
};

// The converters use one or two table pairs over and over; a few entries keep both directions of a
// pair and leave room for another program's tables.
constexpr std::size_t kCacheEntries = 4;

// The translation for the pair, from the thread's recently used ones (most recent first) or newly
// prepared. Entries are told apart by the tables' contents, not by where the tables are stored.
const TableTranslation& CachedTranslationFor(QStringView source, QStringView target) {
  thread_local std::vector<CachedTranslation> cache;
  const auto hit = std::find_if(cache.begin(), cache.end(), [&](const CachedTranslation& entry) {
    return entry.source == source && entry.target == target;
  });
  if (hit != cache.end()) {
    std::rotate(cache.begin(), hit, hit + 1);
  } else {
    if (cache.size() == kCacheEntries) {
      cache.pop_back();
    }
    cache.insert(cache.begin(),
                 CachedTranslation{source.toString(), target.toString(), TableTranslation(source, target)});
  }
  return cache.front().translation;
}

}  // namespace

QString TranslateByTable(QStringView text, QStringView source, QStringView target) {
  if (text.isEmpty()) {
    return {};
  }
  return CachedTranslationFor(source, target).Translate(text);
}

}  // namespace kana
