// The system code page: strict conversion through glibc's iconv (on Windows through the system's
// own conversion calls), with fast paths for UTF-8 and, by tables made from that conversion, for
// decoding and checking CP932.
#include "runtime/core/codepage.h"

#include "runtime/core/utf8_check.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif

#include <clocale>

#include <QtEndian>

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rt {

namespace {

bool HasLoneSurrogate(QStringView text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c <= 0xDBFF && i + 1 < n && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

const char* IconvName(CodePage codePage) { return codePage == CodePage::Cp932 ? "CP932" : "UTF-8"; }
// QString's storage order, so iconv's output can be taken as it is.
constexpr const char* kUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

#ifdef _WIN32
// Windows' own CP932 conversion, as strict as glibc's iconv: one character at a time, so that the
// first sequence that is no character stops it at its start. MultiByteToWideChar with
// MB_ERR_INVALID_CHARS refuses a lead byte without its second byte and an unassigned pair;
// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS writes the default character for one the code page
// lacks instead of a look-alike, and says so. Windows' table also gives the single bytes 80, A0
// and FD to FF characters (U+0080 and private-use ones) that CP932 does not assign; they are
// refused both ways, as on Linux, so that a file reads the same on either system.
class Converter {
 public:
  // Only CP932 to and from UTF-16, the conversions this file asks for.
  Converter(const char* to, const char* from)
      : decode_(std::strcmp(to, kUtf16) == 0),
        ok_(std::strcmp(decode_ ? from : to, "CP932") == 0 && std::strcmp(decode_ ? to : from, kUtf16) == 0) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return ok_; }
  const Converter* Get() const { return this; }

  // As iconv: converts all it can; returns false at an invalid or cut-short sequence, with `in`
  // left at its start.
  bool Convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) const {
    while (inLeft > 0) {
      const size_t used = decode_ ? DecodeNext(in, inLeft, out, outLeft) : EncodeNext(in, inLeft, out, outLeft);
      if (used == 0) return false;
      in += used;
      inLeft -= used;
    }
    return true;
  }

 private:
  static constexpr UINT kCodePage = 932;
  // A single byte that is a character: ASCII, or the half-width katakana A1 to DF.
  static bool IsSingleCharacter(unsigned char b) { return b < 0x80 || (b >= 0xA1 && b <= 0xDF); }

  // Decodes the character at `in`; the bytes it took, or 0.
  static size_t DecodeNext(const char* in, size_t inLeft, char*& out, size_t& outLeft) {
    const auto b = static_cast<unsigned char>(in[0]);
    const size_t width = IsCp932LeadByte(b) ? 2 : 1;
    if (width > inLeft || (width == 1 && !IsSingleCharacter(b)) || outLeft < 2) return 0;
    wchar_t unit[2];
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, in, static_cast<int>(width), unit, 2) != 1) return 0;
    std::memcpy(out, unit, 2);
    out += 2;
    outLeft -= 2;
    return width;
  }
  // Encodes the character (one unit or a surrogate pair) at `in`; the bytes it took, or 0.
  static size_t EncodeNext(const char* in, size_t inLeft, char*& out, size_t& outLeft) {
    if (inLeft < 2) return 0;
    wchar_t units[2];
    std::memcpy(&units[0], in, 2);
    int count = 1;
    if (units[0] >= 0xD800 && units[0] <= 0xDBFF && inLeft >= 4) {
      std::memcpy(&units[1], in + 2, 2);
      count = 2;
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, units, count, bytes, sizeof bytes, nullptr, &usedDefault);
    if (n <= 0 || usedDefault || static_cast<size_t>(n) > outLeft) return 0;
    if (n == 1 && !IsSingleCharacter(static_cast<unsigned char>(bytes[0]))) return 0;
    std::memcpy(out, bytes, static_cast<size_t>(n));
    out += n;
    outLeft -= static_cast<size_t>(n);
    return static_cast<size_t>(count) * 2;
  }

  bool decode_;
  bool ok_;
};
#else
// One iconv conversion descriptor for the length of a call.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

  // Converts all it can; returns false at an invalid or cut-short sequence, with `in` left at
  // its start. The callers' output buffers are always large enough.
  bool Convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
    char* source = const_cast<char*>(in);
    const size_t result = iconv(cd_, &source, &inLeft, &out, &outLeft);
    in = source;
    return result != static_cast<size_t>(-1);
  }

 private:
  iconv_t cd_;
};
#endif

// CP932 as iconv maps it, one look-up a byte. Made once, the first time it is needed, by asking
// iconv for every byte and every pair of bytes, so that it agrees with iconv by construction
// (the tests compare the two over every code). Used only where every character is one 16-bit
// unit and the bytes that lead a pair are those of IsCp932LeadByte, as in glibc's CP932.
class Cp932Tables {
 public:
  enum Kind : std::uint8_t {
    kInvalid,
    kChar,        // a character that encodes back to the same bytes
    kOneWayChar,  // a character that encodes back to other bytes
    kLead,        // the first byte of a pair (single bytes only)
  };

  static const Cp932Tables* Get() {
    static const Cp932Tables* const tables = [] {
      auto* made = new Cp932Tables;  // lives as long as the program
      if (made->Build()) return const_cast<const Cp932Tables*>(made);
      delete made;
      return static_cast<const Cp932Tables*>(nullptr);
    }();
    made_.store(true, std::memory_order_release);
    return tables;
  }
  // The tables for `size` bytes, or nothing where iconv does it as well: making them takes a few
  // milliseconds, more than iconv takes for a few bytes (a MIDI file's chunk type, a search text).
  static const Cp932Tables* For(qsizetype size) {
    constexpr qsizetype kWorthMaking = 4096;
    return size >= kWorthMaking || made_.load(std::memory_order_acquire) ? Get() : nullptr;
  }

  Kind SingleKind(unsigned char b) const { return static_cast<Kind>(singleKind_[b]); }
  char16_t Single(unsigned char b) const { return single_[b]; }
  Kind PairKind(unsigned char lead, unsigned char second) const {
    return static_cast<Kind>(pairKind_[lead - 0x80][second]);
  }
  char16_t Pair(unsigned char lead, unsigned char second) const { return pair_[lead - 0x80][second]; }
  // 1 unless the two bytes at `p` are a character that encodes back to them; indexed by the two
  // bytes as one little-endian load gives them, second byte high.
  std::uint8_t BadPairAt(const unsigned char* p) const {
    std::uint16_t code;
    std::memcpy(&code, p, 2);
    return badPairs_[qFromLittleEndian(code)];
  }
  // What the block check assumes: every byte that leads no pair is a character that encodes
  // back to itself, except 80, A0 and FD to FF, which are not valid alone; and in the rows of the
  // kanji of JIS levels 1 and 2 (IsFullRow) every second byte 40..7E and 80..FC makes such a
  // character, and no other does.
  bool BlockCheckApplies() const { return blockCheckApplies_; }
  // The rows of punctuation, hiragana and katakana, the most frequent pairs after kanji, are
  // checked 32 at a time: for each, a bitmap of the second bytes that make a character of it
  // that encodes back.
  static constexpr unsigned char kBitmapRows[] = {0x81, 0x82, 0x83};
  const std::uint8_t* RowBitmap(int row) const { return rowBitmaps_[row]; }
  static constexpr bool IsFullRow(unsigned char lead) {
    return (lead >= 0x89 && lead <= 0x97) || (lead >= 0x99 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xE9);
  }

 private:
#ifdef _WIN32
  // As below, through the Windows conversion.
  static std::optional<char16_t> DecodeOne(const Converter* cd, const char* bytes, size_t size) {
    char16_t units[4];
    char* out = reinterpret_cast<char*>(units);
    size_t inLeft = size, outLeft = sizeof units;
    if (!cd->Convert(bytes, inLeft, out, outLeft) || sizeof units - outLeft != 2) return std::nullopt;
    return units[0];
  }
  static bool EncodesBack(const Converter* cd, char16_t unit, const char* bytes, size_t size) {
    const char* in = reinterpret_cast<const char*>(&unit);
    char again[8];
    char* out = again;
    size_t inLeft = 2, outLeft = sizeof again;
    if (!cd->Convert(in, inLeft, out, outLeft)) return false;
    return sizeof again - outLeft == size && std::memcmp(again, bytes, size) == 0;
  }
#else
  // The one 16-bit unit that iconv decodes `bytes` into, consuming all of them.
  static std::optional<char16_t> DecodeOne(iconv_t cd, const char* bytes, size_t size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    char16_t units[4];
    char* out = reinterpret_cast<char*>(units);
    size_t inLeft = size, outLeft = sizeof units;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    if (sizeof units - outLeft != 2) return std::nullopt;
    return units[0];
  }
  static bool EncodesBack(iconv_t cd, char16_t unit, const char* bytes, size_t size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(&unit);
    char again[8];
    char* out = again;
    size_t inLeft = 2, outLeft = sizeof again;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    return sizeof again - outLeft == size && std::memcmp(again, bytes, size) == 0;
  }
#endif

  bool Build() {
    std::memset(badPairs_, 1, sizeof badPairs_);
    Converter decoder(kUtf16, "CP932"), encoder("CP932", kUtf16);
    if (!decoder.Ok() || !encoder.Ok()) return false;
    auto classify = [&](const char* bytes, size_t size, char16_t& unit) -> std::uint8_t {
      const std::optional<char16_t> decoded = DecodeOne(decoder.Get(), bytes, size);
      if (!decoded) return kInvalid;
      unit = *decoded;
      return EncodesBack(encoder.Get(), unit, bytes, size) ? kChar : kOneWayChar;
    };
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      singleKind_[b] = classify(&byte, 1, single_[b]);
      if (IsCp932LeadByte(static_cast<unsigned char>(b))) {
        if (singleKind_[b] != kInvalid) return false;  // not the CP932 these tables are made for
        singleKind_[b] = kLead;
      }
    }
    for (int lead = 0x80; lead < 0x100; ++lead) {
      for (int second = 0; second < 256; ++second) {
        const char bytes[] = {static_cast<char>(lead), static_cast<char>(second)};
        char16_t unit = 0;
        const std::uint8_t kind = singleKind_[lead] == kInvalid || singleKind_[lead] == kLead ? classify(bytes, 2, unit)
                                                                                              : std::uint8_t{kInvalid};
        // Only lead bytes start pairs, and never with a second byte below 0x40: the line
        // filter finds line breaks in the bytes on the strength of it.
        if (kind != kInvalid && (singleKind_[lead] != kLead || second < 0x40)) return false;
        pairKind_[lead - 0x80][second] = kind;
        pair_[lead - 0x80][second] = unit;
        badPairs_[static_cast<unsigned>(second) << 8 | static_cast<unsigned>(lead)] = kind == kChar ? 0 : 1;
      }
    }
    for (int row = 0; row < 3; ++row) {
      for (int second = 0; second < 256; ++second) {
        if (pairKind_[kBitmapRows[row] - 0x80][second] == kChar) rowBitmaps_[row][second >> 3] |= 1 << (second & 7);
      }
    }
    blockCheckApplies_ = true;
    for (int b = 0; b < 256; ++b) {
      if (singleKind_[b] == kLead) {
        if (!IsFullRow(static_cast<unsigned char>(b))) continue;
        for (int second = 0; second < 256; ++second) {
          const bool valid = (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC);
          blockCheckApplies_ = blockCheckApplies_ && pairKind_[b - 0x80][second] == (valid ? kChar : kInvalid);
        }
        continue;
      }
      const bool invalid = b == 0x80 || b == 0xA0 || b >= 0xFD;
      blockCheckApplies_ = blockCheckApplies_ && singleKind_[b] == (invalid ? kInvalid : kChar);
    }
    return true;
  }

  std::uint8_t singleKind_[256];
  char16_t single_[256];
  std::uint8_t pairKind_[128][256];
  char16_t pair_[128][256];
  std::uint8_t badPairs_[65536];  // see BadPairAt; leads below 80 are bad
  static inline std::atomic<bool> made_{false};
  bool blockCheckApplies_ = false;
  std::uint8_t rowBitmaps_[3][32] = {};
};

// Decodes CP932 by the tables; as DecodeCp932 below.
QString DecodeCp932ByTables(const Cp932Tables& t, QByteArrayView bytes, bool replace, bool& failed) {
  QString text(bytes.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  failed = false;
  for (qsizetype i = 0; i < n;) {
    const unsigned char b = p[i];
    const Cp932Tables::Kind kind = t.SingleKind(b);
    if (kind == Cp932Tables::kLead && i + 1 < n && t.PairKind(b, p[i + 1]) != Cp932Tables::kInvalid) {
      *out++ = t.Pair(b, p[i + 1]);
      i += 2;
    } else if (kind == Cp932Tables::kChar || kind == Cp932Tables::kOneWayChar) {
      *out++ = t.Single(b);
      ++i;
    } else {
      if (!replace) {
        failed = true;
        return {};
      }
      *out++ = u'\uFFFD';
      ++i;
    }
  }
  text.resize(out - reinterpret_cast<char16_t*>(text.data()));
  return text;
}

// Decodes CP932. With `replace`, a byte that does not start a valid sequence becomes U+FFFD;
// without it the first such byte fails the whole decode.
std::optional<QString> DecodeCp932(QByteArrayView bytes, bool replace) {
  if (const Cp932Tables* tables = Cp932Tables::For(bytes.size())) {
    bool failed;
    QString text = DecodeCp932ByTables(*tables, bytes, replace, failed);
    if (failed) return std::nullopt;
    return text;
  }
  Converter converter(kUtf16, IconvName(CodePage::Cp932));
  if (!converter.Ok()) return std::nullopt;
  // Every CP932 byte sequence gives at most one UTF-16 unit per byte.
  QString text(bytes.size(), Qt::Uninitialized);
  const char* in = bytes.data();
  size_t inLeft = static_cast<size_t>(bytes.size());
  char* out = reinterpret_cast<char*>(text.data());
  size_t outLeft = static_cast<size_t>(text.size()) * 2;
  while (inLeft > 0) {
    if (converter.Convert(in, inLeft, out, outLeft)) continue;
    if (!replace) return std::nullopt;
    const char16_t replacement = u'\uFFFD';
    std::memcpy(out, &replacement, 2);
    out += 2;
    outLeft -= 2;
    ++in;
    --inLeft;
  }
  text.resize((reinterpret_cast<QChar*>(out) - text.data()));
  return text;
}

}  // namespace

CodePage CodePageFromCharset(QByteArrayView charset) {
  QByteArray name = charset.toByteArray().toUpper();
  name.replace('-', QByteArray()).replace('_', QByteArray());
  for (const char* shiftJis : {"SJIS", "SHIFTJIS", "CP932", "WINDOWS31J", "MSKANJI"}) {
    if (name == shiftJis) return CodePage::Cp932;
  }
  return CodePage::Utf8;
}

namespace {
// The user's code page once TakeUserLocale() has run.
std::optional<CodePage>& TakenCodePage() {
  static std::optional<CodePage> taken;
  return taken;
}
}  // namespace

#ifdef _WIN32
namespace {
// Windows' ANSI code page, the one its programs read and write text in: 932 on a Japanese Windows.
// Any other (1252 on a Western Windows, 65001 where the user has chosen UTF-8) is taken as UTF-8,
// as a Linux locale of another character set is: the programs know CP932 and UTF-8 alone.
CodePage AnsiCodePage() { return GetACP() == 932 ? CodePage::Cp932 : CodePage::Utf8; }
}  // namespace

CodePage SystemCodePage() {
  if (const std::optional<CodePage>& taken = TakenCodePage()) return *taken;
  return AnsiCodePage();
}

void TakeUserLocale() {
  std::setlocale(LC_ALL, "");
  TakenCodePage() = AnsiCodePage();
}
#else
CodePage SystemCodePage() {
  if (const std::optional<CodePage>& taken = TakenCodePage()) return *taken;
  return CodePageFromCharset(nl_langinfo(CODESET));
}

void TakeUserLocale() {
  std::setlocale(LC_ALL, "");
  TakenCodePage() = CodePageFromCharset(nl_langinfo(CODESET));
}
#endif

std::optional<QString> DecodeStrict(QByteArrayView bytes, CodePage codePage) {
  if (codePage == CodePage::Utf8) {
    if (!IsValidUtf8(bytes)) return std::nullopt;
    return QString::fromUtf8(bytes);
  }
  return DecodeCp932(bytes, false);
}

QString DecodeForDisplay(QByteArrayView bytes, CodePage codePage) {
  if (codePage == CodePage::Cp932) return *DecodeCp932(bytes, true);
  QString text;
  while (!bytes.isEmpty()) {
    const qsizetype valid = ValidUtf8Prefix(bytes);
    text += QString::fromUtf8(bytes.first(valid));
    if (valid == bytes.size()) break;
    text += u'\uFFFD';
    bytes = bytes.sliced(valid + 1);
  }
  return text;
}

std::optional<QByteArray> EncodeStrict(QStringView text, CodePage codePage) {
  if (HasLoneSurrogate(text)) return std::nullopt;
  if (codePage == CodePage::Utf8) return text.toUtf8();
  Converter converter(IconvName(codePage), kUtf16);
  if (!converter.Ok()) return std::nullopt;
  // At most two bytes for each UTF-16 unit.
  QByteArray bytes(text.size() * 2, Qt::Uninitialized);
  const char* in = reinterpret_cast<const char*>(text.data());
  size_t inLeft = static_cast<size_t>(text.size()) * 2;
  char* out = bytes.data();
  size_t outLeft = static_cast<size_t>(bytes.size());
  if (!converter.Convert(in, inLeft, out, outLeft) || inLeft != 0) return std::nullopt;
  bytes.resize(out - bytes.data());
  return bytes;
}

namespace {

// The scan one character at a time from `i`, which starts a character.
Cp932Scan ScanCp932Scalar(const Cp932Tables& t, const unsigned char* p, qsizetype i, qsizetype n) {
  using Stop = Cp932Scan::Stop;
  while (i < n) {
    // Eight ASCII bytes at a time, the look-ups only where the text is not ASCII.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    // Then one character at a time while the text is not ASCII, which in Japanese text is long.
    while (i < n) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        ++i;
        if (b == 0x0A) break;  // back to the word loop now and then
        continue;
      }
      const Cp932Tables::Kind kind = t.SingleKind(b);
      if (kind == Cp932Tables::kLead) {
        if (i + 1 == n) return {i, Stop::CutShort};
        const Cp932Tables::Kind pair = t.PairKind(b, p[i + 1]);
        if (pair != Cp932Tables::kChar) return {i, pair == Cp932Tables::kInvalid ? Stop::Invalid : Stop::NoRoundTrip};
        i += 2;
      } else if (kind == Cp932Tables::kChar) {
        ++i;
      } else {
        return {i, kind == Cp932Tables::kInvalid ? Stop::Invalid : Stop::NoRoundTrip};
      }
    }
  }
  return {n, Stop::End};
}

#if defined(__x86_64__)

// The bytes of `x` in [lo, hi], as a mask with one bit a byte.
__attribute__((target("avx2"))) inline std::uint32_t InRange(__m256i x, unsigned char lo, unsigned char hi) {
  // Unsigned order is signed order once the top bit is flipped.
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i s = _mm256_xor_si256(x, flip);
  const __m256i below = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(lo ^ 0x80)), s);
  const __m256i above = _mm256_cmpgt_epi8(s, _mm256_set1_epi8(static_cast<char>(hi ^ 0x80)));
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(below, above)));
}

// The bytes of `x` that are `value`, as a mask.
__attribute__((target("avx2"))) inline std::uint32_t Equal(__m256i x, unsigned char value) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(value)))));
}

// For each byte of `x` that leads a pair of one of the bitmap rows: whether the byte after it
// (in `next`) makes no good character with it.
__attribute__((target("avx2"))) inline std::uint32_t BadInBitmapRows(const Cp932Tables& t, __m256i x, __m256i next) {
  const __m256i index = _mm256_and_si256(_mm256_srli_epi16(next, 3), _mm256_set1_epi8(0x1F));
  const __m256i upper = _mm256_cmpeq_epi8(_mm256_and_si256(index, _mm256_set1_epi8(0x10)), _mm256_set1_epi8(0x10));
  const __m256i bit = _mm256_shuffle_epi8(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                                           1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128),
                                          _mm256_and_si256(next, _mm256_set1_epi8(7)));
  std::uint32_t bad = 0;
  for (int row = 0; row < 3; ++row) {
    const std::uint8_t* bitmap = t.RowBitmap(row);
    const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bitmap)));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bitmap + 16)));
    const __m256i bits = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, index), _mm256_shuffle_epi8(high, index), upper);
    const auto missing = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(bits, bit), _mm256_setzero_si256())));
    bad |= Equal(x, Cp932Tables::kBitmapRows[row]) & missing;
  }
  return bad;
}

struct BlockMasks {
  std::uint64_t high;            // bytes 80..FF
  std::uint64_t leadRange;       // bytes that may lead a pair
  std::uint64_t badAlone;        // bytes not valid alone that lead no pair: 80, A0, FD..FF
  std::uint64_t fullRow;         // leads of the rows where any second byte 40..7E, 80..FC will do
  std::uint64_t badSecond;       // bytes that are never a second byte: 00..3F, 7F, FD..FF
  std::uint64_t bitmapRow;       // leads of the bitmap rows
  std::uint64_t badInBitmapRow;  // of them, those whose pair with the next byte is no good character
};

__attribute__((target("avx2"))) inline BlockMasks Masks(const Cp932Tables& t, const unsigned char* p) {
  BlockMasks m{};
  for (int half = 0; half < 2; ++half) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    const int shift = 32 * half;
    m.high |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(x))} << shift;
    m.leadRange |= std::uint64_t{InRange(x, 0x81, 0x9F) | InRange(x, 0xE0, 0xFC)} << shift;
    const std::uint32_t aboveFc = InRange(x, 0xFD, 0xFF);
    m.badAlone |= std::uint64_t{InRange(x, 0x80, 0x80) | InRange(x, 0xA0, 0xA0) | aboveFc} << shift;
    m.fullRow |= std::uint64_t{InRange(x, 0x89, 0x97) | InRange(x, 0x99, 0x9F) | InRange(x, 0xE0, 0xE9)} << shift;
    m.badSecond |= std::uint64_t{InRange(x, 0x00, 0x3F) | InRange(x, 0x7F, 0x7F) | aboveFc} << shift;
    m.bitmapRow |= std::uint64_t{InRange(x, 0x81, 0x83)} << shift;
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half + 1));
    m.badInBitmapRow |= std::uint64_t{BadInBitmapRows(t, x, next)} << shift;
  }
  return m;
}

// The scan 64 bytes at a time. Which bytes lead pairs follows from the bytes that may lead one
// with a carry, as escapes do in a JSON parser: in a run of such bytes the first, third... lead
// and the others are second bytes, and a run of odd length takes the byte after it as well. Then
// each pair is one look-up in a table, or for kanji a test of its second byte. A block with a fault is scanned again
// one character at a time, which finds its place and kind.
__attribute__((target("avx2,bmi"))) Cp932Scan ScanCp932Blocks(const Cp932Tables& t, const unsigned char* p,
                                                              qsizetype n) {
  constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAULL;
  qsizetype i = 0;
  std::uint64_t carry = 0;       // 1: the byte at i is the second byte of a pair already checked
  for (; i + 64 < n; i += 64) {  // the byte after the block is there, for a pair at its end
    const BlockMasks m = Masks(t, p + i);
    if (m.high == 0 && carry == 0) continue;
    const std::uint64_t potential = m.leadRange & ~carry;
    const std::uint64_t seconds = ((((potential << 1) | kOddBits) - potential) ^ kOddBits) ^ (m.leadRange | carry);
    const std::uint64_t leads = m.leadRange & ~seconds;
    unsigned bad = (m.badAlone & ~seconds) != 0;
    // Kanji of the full rows need only their second byte's range, where it is in the block.
    const std::uint64_t full = leads & m.fullRow & ~(std::uint64_t{1} << 63);
    bad |= ((full << 1) & m.badSecond) != 0;
    bad |= (leads & m.badInBitmapRow) != 0;
    for (std::uint64_t rest = leads & ~full & ~m.bitmapRow; rest != 0; rest &= rest - 1) {
      const int at = __builtin_ctzll(rest);
      bad |= t.BadPairAt(p + i + at);
    }
    if (bad) return ScanCp932Scalar(t, p, i + static_cast<qsizetype>(carry), n);
    carry = leads >> 63;
  }
  return ScanCp932Scalar(t, p, i + static_cast<qsizetype>(carry), n);
}

#endif

}  // namespace

Cp932Scan ScanCp932(QByteArrayView bytes) {
  using Stop = Cp932Scan::Stop;
  const Cp932Tables* tables = Cp932Tables::Get();
  if (!tables) {  // iconv's own, without the place of a fault
    if (RoundTrips(bytes, CodePage::Cp932)) return {bytes.size(), Stop::End};
    if (!bytes.isEmpty() && IsCp932LeadByte(static_cast<unsigned char>(bytes.back())) &&
        RoundTrips(bytes.chopped(1), CodePage::Cp932)) {
      return {bytes.size() - 1, Stop::CutShort};
    }
    return {0, DecodeCp932(bytes, false) ? Stop::NoRoundTrip : Stop::Invalid};
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
  if (avx2 && tables->BlockCheckApplies()) return ScanCp932Blocks(*tables, p, bytes.size());
#endif
  return ScanCp932Scalar(*tables, p, 0, bytes.size());
}

bool RoundTrips(QByteArrayView bytes, CodePage codePage) {
  // Valid UTF-8 always comes back as it was.
  if (codePage == CodePage::Utf8) return IsValidUtf8(bytes);
  if (Cp932Tables::For(bytes.size())) return ScanCp932(bytes).stop == Cp932Scan::Stop::End;
  const std::optional<QString> text = DecodeStrict(bytes, codePage);
  if (!text) return false;
  const std::optional<QByteArray> again = EncodeStrict(*text, codePage);
  return again && QByteArrayView(*again) == bytes;
}

}  // namespace rt
