// The UTF-8 check: every byte is classified together with the one before it by three table
// look-ups of their halves; a pair that cannot occur in valid UTF-8 leaves an error bit. Two
// continuation bytes in a row are an error unless a three- or four-byte lead stands two or three
// bytes before. Without AVX2 the bytes are checked one character at a time.
#include "runtime/core/utf8_check.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rt {

namespace {

#if defined(__x86_64__)

// What a pair of bytes (the one before, the one at a place) can be wrong by.
constexpr std::uint8_t kTooShort = 1 << 0;      // a lead byte followed by a lead byte or ASCII
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII followed by a continuation byte
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF anything
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0 or C1 as a lead
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // two continuation bytes in a row
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"))) __m256i Table(const std::uint8_t (&t)[16]) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  return _mm256_broadcastsi128_si256(half);
}

// The bytes of `input` shifted by n places, the last bytes of `previous` coming in.
template <int n>
__attribute__((target("avx2"))) __m256i Before(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

// clang-format off
constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr std::uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry, kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};
// clang-format on

struct Avx2Check {
  __m256i firstHigh, firstLow, secondHigh;
  __m256i previous;
  __m256i error;
};

__attribute__((target("avx2"))) inline __m256i HighNibbles(__m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline void Check(Avx2Check& state, __m256i input) {
  const __m256i prev1 = Before<1>(input, state.previous);
  const __m256i pairs = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(state.firstHigh, HighNibbles(prev1)),
                       _mm256_shuffle_epi8(state.firstLow, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
      _mm256_shuffle_epi8(state.secondHigh, HighNibbles(input)));
  // A third byte (a lead 111xxxxx two places before) or a fourth (11110xxx three places before).
  const __m256i third = _mm256_subs_epu8(Before<2>(input, state.previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(Before<3>(input, state.previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
  const __m256i mustContinue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
  state.error = _mm256_or_si256(state.error, _mm256_xor_si256(mustContinue, pairs));
  state.previous = input;
}

__attribute__((target("avx2"))) bool IsValidUtf8Avx2(const char* data, qsizetype size) {
  Avx2Check state{Table(kFirstHigh), Table(kFirstLow), Table(kSecondHigh), _mm256_setzero_si256(),
                  _mm256_setzero_si256()};
  qsizetype at = 0;
  for (; at + 32 <= size; at += 32) {
    Check(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)));
    if ((at & 4095) == 0 && !_mm256_testz_si256(state.error, state.error)) return false;
  }
  // The rest, and then a block of NULs: a sequence cut short at the end meets them and fails.
  alignas(32) char last[32] = {};
  if (size > at) std::memcpy(last, data + at, static_cast<size_t>(size - at));
  Check(state, _mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
  Check(state, _mm256_setzero_si256());
  return _mm256_testz_si256(state.error, state.error);
}

#endif

}  // namespace

qsizetype ValidUtf8Prefix(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most text files are mostly ASCII, or long runs of it.
    while (i + 8 <= n) {
      quint64 word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      return i;
    }
    if (i + length > n) return i;
    if (p[i + 1] < low || p[i + 1] > high) return i;
    for (int k = 2; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return n;
}

bool IsValidUtf8(QByteArrayView bytes) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return IsValidUtf8Avx2(bytes.data(), bytes.size());
#endif
  return ValidUtf8Prefix(bytes) == bytes.size();
}

}  // namespace rt
