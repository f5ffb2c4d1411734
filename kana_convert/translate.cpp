// Character-table translation through a dense look-up over the codes the source table spans.
#include "translate.h"

#include <algorithm>
#include <utility>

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

QString TableTranslation::Translate(QStringView text) const {
  const qsizetype size = text.size();
  if (size == 0) {
    return {};
  }
  QString result(size, Qt::Uninitialized);
  const char16_t* in = text.utf16();
  char16_t* out = reinterpret_cast<char16_t*>(result.data());
  const char16_t* delta = delta_.data();
  const std::uint32_t first = first_;
  const std::uint32_t span = span_;
  // Mixed text switches between characters inside and outside the table at random, so the range check
  // must not branch: a code below first wraps around to a huge offset, and std::min sends every offset
  // outside the range to the 0 at delta[span].
  for (qsizetype i = 0; i < size; ++i) {
    const std::uint32_t c = in[i];
    out[i] = char16_t(c + delta[std::min(c - first, span)]);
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
    cache.insert(cache.begin(), CachedTranslation{source.toString(), target.toString(),
                                                  TableTranslation(source, target)});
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
