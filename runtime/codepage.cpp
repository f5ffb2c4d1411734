// The system code page: strict conversion through glibc's iconv, with a fast path for UTF-8.
#include "codepage.h"

#include "utf8_check.h"

#include <iconv.h>
#include <langinfo.h>

#include <QtEndian>

#include <cstring>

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

// Decodes CP932. With `replace`, a byte that does not start a valid sequence becomes U+FFFD;
// without it the first such byte fails the whole decode.
std::optional<QString> DecodeCp932(QByteArrayView bytes, bool replace) {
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

CodePage SystemCodePage() { return CodePageFromCharset(nl_langinfo(CODESET)); }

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

bool RoundTrips(QByteArrayView bytes, CodePage codePage) {
  // Valid UTF-8 always comes back as it was.
  if (codePage == CodePage::Utf8) return IsValidUtf8(bytes);
  const std::optional<QString> text = DecodeStrict(bytes, codePage);
  if (!text) return false;
  const std::optional<QByteArray> again = EncodeStrict(*text, codePage);
  return again && QByteArrayView(*again) == bytes;
}

}  // namespace rt
