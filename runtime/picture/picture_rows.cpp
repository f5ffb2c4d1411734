// The top left part of a PNG or BMP file as a file of its own. Both formats store the picture row
// by row, and a pixel depends on no pixel below it or to its right (a PNG filter looks only at the
// pixels left of it and above), so a file with the same headers, a smaller size and only those
// pixels' data decodes to exactly those pixels.
#include "runtime/picture/picture_rows.h"

#include <QIODevice>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace rt {

namespace {

// Beyond this much pixel data for the part asked for, the file is left to the whole decoder (and
// its own allocation limit) rather than copied here.
constexpr std::uint64_t kMaxRowData = 64 << 20;

void PutBigEndian32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (24 - 8 * i));
}

std::uint32_t LittleEndian(const QByteArray& bytes, int at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void PutLittleEndian(QByteArray& bytes, int at, int size, std::uint32_t v) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// ---------------------------------------------------------------------------------------------
// PNG

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Beyond this much in headers, palettes and colour profiles before the image data, the file is
// left to the whole decoder (libpng skips such chunks without holding them).
constexpr qsizetype kMaxPngFront = 8 << 20;

std::uint32_t ChunkCrc(const QByteArray& type, const QByteArray& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.constData()), static_cast<uInt>(type.size()));
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  const QByteArray typeBytes(type, 4);
  char word[4];
  PutBigEndian32(word, static_cast<std::uint32_t>(data.size()));
  out.append(word, 4).append(typeBytes).append(data);
  PutBigEndian32(word, ChunkCrc(typeBytes, data));
  out.append(word, 4);
}

// A zlib stream that stores the bytes without compressing them: the data is small, storing it
// costs no time, and unlike zlib's own compressor it needs no memory of its own.
QByteArray Stored(const QByteArray& bytes) {
  QByteArray out("\x78\x01", 2);
  qsizetype at = 0;
  do {
    const qsizetype length = std::min<qsizetype>(bytes.size() - at, 0xffff);
    const bool last = at + length == bytes.size();
    const char block[5] = {static_cast<char>(last ? 1 : 0), static_cast<char>(length & 0xff),
                           static_cast<char>(length >> 8), static_cast<char>(~length & 0xff),
                           static_cast<char>((~length >> 8) & 0xff)};
    out.append(block, 5).append(bytes.constData() + at, length);
    at += length;
  } while (at < bytes.size());
  char sum[4];
  PutBigEndian32(sum, static_cast<std::uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(bytes.constData()),
                                                         static_cast<uInt>(bytes.size()))));
  return out.append(sum, 4);
}

// One reading of a PNG file through libpng, row by row.
struct PngReading {
  QIODevice* file = nullptr;
  QSize shown;
  bool keptRowsOnly = false;  // asked to stop after the part's rows where the rest can be checked alone
  // The bytes libpng read before the image data: the signature, every chunk before the first
  // IDAT, and that chunk's length and type.
  QByteArray front;
  bool inFront = true;
  bool tooMuchFront = false;
  bool atEnd = false;         // every row is read; the chunks after the image follow
  bool stoppedEarly = false;  // libpng read only the part's rows; the rest is left to CheckedImageData
  qint64 imageDataAt = 0;     // where the first IDAT chunk's data starts in the file
  // Bytes given to libpng before those of the file from `restAt` on (ReadTail).
  QByteArray given;
  qsizetype givenUsed = 0;
  qint64 restAt = 0;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitsPerPixel = 0;
  std::uint64_t rowBytes = 0;           // bytes of a whole row, without its filter byte
  std::uint64_t longestImageChunk = 0;  // the longest IDAT chunk libpng takes
  QSize kept;                           // the part's size
  qsizetype keptBytes = 0;              // bytes of a kept row, without its filter byte
  QByteArray keptRows;                  // each row with a filter byte 0 ahead of it
  std::vector<unsigned char> row;
};

void ReadPngBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
  QIODevice& in = *reading->file;
  if (reading->givenUsed < reading->given.size()) {
    const auto piece = std::min<qsizetype>(static_cast<qsizetype>(length), reading->given.size() - reading->givenUsed);
    std::memcpy(data, reading->given.constData() + reading->givenUsed, static_cast<std::size_t>(piece));
    reading->givenUsed += piece;
    data += piece;
    length -= static_cast<std::size_t>(piece);
    if (reading->givenUsed == reading->given.size() && !in.seek(reading->restAt)) png_error(png, "Read Error");
    if (length == 0) return;
  }
  if (reading->atEnd && length == 4 && in.size() - in.pos() < 4) {
    // Qt's PNG reader takes a file that ends where a last check sum of four bytes belongs as if
    // it held IEND's there.
    static const unsigned char kEndCrc[4] = {0xae, 0x42, 0x60, 0x82};
    std::memcpy(data, kEndCrc, 4);
    in.seek(in.size());
    return;
  }
  while (length > 0) {
    const qint64 got = in.read(reinterpret_cast<char*>(data), static_cast<qint64>(length));
    if (got <= 0) png_error(png, "Read Error");
    if (reading->inFront && !reading->tooMuchFront) {
      reading->front.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(got));
      if (reading->front.size() > kMaxPngFront) {
        reading->tooMuchFront = true;
        reading->front.clear();
      }
    }
    data += got;
    length -= static_cast<std::size_t>(got);
  }
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

// The longest IDAT chunk that libpng 1.6 reads of a picture that is not interlaced: as long as
// its rows with zlib's overhead for them, at most 2^31 - 1 bytes (a limit set for all chunks
// only raises it).
std::uint64_t LongestImageChunk(png_uint_32 width, png_uint_32 height, int channels, int depth) {
  constexpr std::uint64_t kLongest = 0x7fffffff;
  const std::uint64_t rowFactor = std::uint64_t{width} * static_cast<std::uint64_t>(channels) * (depth > 8 ? 2 : 1) + 1;
  if (height > 0xffffffffu / rowFactor) return kLongest;
  std::uint64_t longest = height * rowFactor;
  longest += 6 + 5 * (longest / std::min<std::uint64_t>(rowFactor, 32566) + 1);
  return std::min(longest, kLongest);
}

// Reads the file as Qt's PNG reader does (the header, every row, the chunks up to IEND), keeping
// the top left part of the raw rows; where `keptRowsOnly` is asked and the picture is not
// interlaced, it stops after the part's rows instead (`stoppedEarly`), which libpng reads as it
// would have read them on the way to the end. False where libpng fails. Nothing with a
// destructor lives in this frame, which libpng's errors jump back to.
bool ReadPngRows(png_structp png, png_infop info, png_infop endInfo, PngReading& reading) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  reading.inFront = false;
  // libpng has read up to the first IDAT chunk's type, no further.
  reading.imageDataAt = reading.file->pos();
  int depth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &reading.width, &reading.height, &depth, &colourType, nullptr, nullptr, nullptr);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  reading.bitsPerPixel = png_get_channels(png, info) * depth;
  reading.rowBytes = png_get_rowbytes(png, info);
  reading.longestImageChunk = LongestImageChunk(reading.width, reading.height, png_get_channels(png, info), depth);
  reading.kept = QSize(static_cast<int>(std::min<png_uint_32>(reading.width, reading.shown.width())),
                       static_cast<int>(std::min<png_uint_32>(reading.height, reading.shown.height())));
  reading.keptBytes = (static_cast<qsizetype>(reading.kept.width()) * reading.bitsPerPixel + 7) / 8;
  reading.keptRows = QByteArray(reading.kept.height() * (1 + reading.keptBytes), '\0');
  reading.row.assign(reading.rowBytes, 0);
  // An interlaced picture's part has rows in every pass, the last pass at the stream's end.
  reading.stoppedEarly =
      reading.keptRowsOnly && passes == 1 && static_cast<png_uint_32>(reading.kept.height()) < reading.height;
  const png_uint_32 rows = reading.stoppedEarly ? static_cast<png_uint_32>(reading.kept.height()) : reading.height;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < rows; ++y) {
      char* kept = y < static_cast<png_uint_32>(reading.kept.height())
                       ? reading.keptRows.data() + y * (1 + reading.keptBytes) + 1
                       : nullptr;
      // An interlaced row gathers its pixels over the passes, each pass writing only its own.
      if (kept != nullptr) std::memcpy(reading.row.data(), kept, static_cast<std::size_t>(reading.keptBytes));
      // The rows below the part are only checked: libpng copies out none of them.
      png_read_row(png, kept != nullptr ? reading.row.data() : nullptr, nullptr);
      if (kept != nullptr) std::memcpy(kept, reading.row.data(), static_cast<std::size_t>(reading.keptBytes));
    }
  }
  if (reading.stoppedEarly) return true;
  reading.atEnd = true;
  png_read_end(png, endInfo);
  return true;
}

// One reading through libpng from the file's current position, into a fresh `reading`, or of
// the bytes `given` and then the file from `restAt` on. False where libpng fails; nullopt where
// it could not be set up.
std::optional<bool> ReadThroughLibpng(QIODevice& file, QSize shown, bool keptRowsOnly, PngReading& reading,
                                      const QByteArray& given = {}, qint64 restAt = 0) {
  reading = PngReading{};
  reading.file = &file;
  reading.shown = shown;
  reading.keptRowsOnly = keptRowsOnly;
  reading.given = given;
  reading.restAt = restAt;
  reading.inFront = given.isEmpty();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  const bool made = info != nullptr && endInfo != nullptr;
  bool read = false;
  if (made) {
    png_set_read_fn(png, &reading, ReadPngBytes);
    read = ReadPngRows(png, info, endInfo, reading);
  }
  png_destroy_read_struct(&png, &info, &endInfo);
  if (!made) return std::nullopt;
  return read;
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The pieces in which the image data is read and inflated: a little memory, few calls.
constexpr std::size_t kInflatePiece = 64 << 10;

// Where the chunks after the image data start, if the image data from the first IDAT chunk's
// data at `at` on is that of a sound file, checked without undoing any row's filter: IDAT chunks
// one after another, none longer than libpng takes, with true check sums, holding a zlib stream
// with the usual window of 32 KB that inflates, with a true Adler-32, to exactly the header's
// rows (each a filter byte 0 to 4 and its bytes) and ends with the data of a chunk. libpng reads
// such image data without fail however its reads cut the stream, and goes on with the next chunk
// as it would after any other sound image data. Otherwise nullopt, and only libpng can tell what
// it makes of the file: a fault it meets in the rows fails, but a bad Adler-32 or a stream that
// goes on after the last row fails or is only warned of depending on where its reads of the file
// cut the stream, and a stream's smaller window reaches back differently in different cuts.
std::optional<qint64> CheckedImageData(QIODevice& file, qint64 at, const PngReading& reading) {
  const std::uint64_t stride = reading.rowBytes + 1;
  const std::uint64_t total = stride * reading.height;
  if (!file.seek(at - 8)) return std::nullopt;
  unsigned char head[8];
  if (file.read(reinterpret_cast<char*>(head), 8) != 8) return std::nullopt;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::vector<unsigned char> in(kInflatePiece);
  std::vector<unsigned char> out(kInflatePiece);
  std::uint64_t made = 0;
  bool ended = false;
  bool sound = true;
  bool first = true;
  while (sound && !ended) {
    const std::uint32_t length = BigEndian32(head);
    if (std::memcmp(head + 4, "IDAT", 4) != 0 || length > reading.longestImageChunk) {
      sound = false;
      break;
    }
    uLong crc = crc32(0, head + 4, 4);
    for (std::uint32_t left = length; sound && left > 0;) {
      const auto piece = static_cast<uInt>(std::min<std::uint32_t>(left, kInflatePiece));
      if (ended || file.read(reinterpret_cast<char*>(in.data()), piece) != piece) {
        sound = false;  // data after the stream's end, or a file cut short
        break;
      }
      crc = crc32(crc, in.data(), piece);
      left -= piece;
      // The stream's first byte: the deflate method with a window of 32 KB.
      if (first && (in[0] & 0xf0) != 0x70) sound = false;
      first = false;
      z.next_in = in.data();
      z.avail_in = piece;
      int status = Z_OK;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        const std::uint64_t got = out.size() - z.avail_out;
        if (got > total - made) {
          sound = false;  // more than the rows
          break;
        }
        // The filter bytes among these: the first at a multiple of the stride from `made` on.
        for (std::uint64_t p = (made + stride - 1) / stride * stride; p < made + got; p += stride) {
          if (out[p - made] > 4) sound = false;
        }
        made += got;
      } while (sound && status == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
      if (status == Z_STREAM_END) {
        ended = true;
        if (z.avail_in > 0 || left > 0 || made != total) sound = false;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        sound = false;
      }
    }
    unsigned char sum[4];
    if (!sound || file.read(reinterpret_cast<char*>(sum), 4) != 4 || BigEndian32(sum) != crc ||
        (!ended && file.read(reinterpret_cast<char*>(head), 8) != 8)) {
      sound = false;
    }
  }
  inflateEnd(&z);
  if (!sound) return std::nullopt;
  return file.pos();
}

// What libpng makes of the chunks from `restAt` to IEND after sound image data: it reads the
// chunks before the image data as `firstReading` read them (the header saying one row) and one
// row of zeros, then the file from `restAt` on, which it reads as it would after the whole
// image data. False where libpng fails there; nullopt where it cannot be told so.
std::optional<bool> ReadTail(QIODevice& file, const PngReading& firstReading, qint64 restAt) {
  const QByteArray& front = firstReading.front;
  constexpr int kIhdrEnd = 8 + 8 + 13 + 4;
  if (firstReading.tooMuchFront || front.size() < kIhdrEnd + 8 || front.mid(12, 4) != "IHDR" ||
      !front.endsWith("IDAT")) {
    return std::nullopt;
  }
  QByteArray given = kPngSignature;
  QByteArray header = front.mid(16, 13);
  PutBigEndian32(header.data() + 4, 1);
  AppendChunk(given, "IHDR", header);
  given.append(front.mid(kIhdrEnd, front.size() - kIhdrEnd - 8));
  AppendChunk(given, "IDAT", Stored(QByteArray(static_cast<qsizetype>(1 + firstReading.rowBytes), '\0')));
  PngReading reading;
  const std::optional<bool> read = ReadThroughLibpng(file, {1, 1}, false, reading, given, restAt);
  // A failure in what was given here is none of the file's.
  if (read == false && reading.givenUsed < reading.given.size()) return std::nullopt;
  return read;
}

// The file from its signature.
PicturePart PngPart(QIODevice& file, QSize shown) {
  const qint64 start = file.pos();
  PngReading reading;
  // libpng reads the chunks before the image data and the part's rows; where the rest of the
  // image data is as a sound file holds it, libpng reads what follows it after a row of its own,
  // and that is the file as libpng reads it to its end. Otherwise libpng reads the file again,
  // to its end.
  std::optional<bool> read = ReadThroughLibpng(file, shown, true, reading);
  if (read == true && reading.stoppedEarly) {
    const std::optional<qint64> restAt = CheckedImageData(file, reading.imageDataAt, reading);
    const std::optional<bool> rest = restAt ? ReadTail(file, reading, *restAt) : std::nullopt;
    if (!rest) {
      read = file.seek(start) ? ReadThroughLibpng(file, shown, false, reading) : std::nullopt;
    } else if (!*rest) {
      read = false;
    }
  }
  if (!read) return {};
  if (!*read) return {PicturePart::kRefused, {}};
  if (reading.tooMuchFront || (reading.width <= static_cast<png_uint_32>(shown.width()) &&
                               reading.height <= static_cast<png_uint_32>(shown.height()))) {
    return {};
  }
  // The front as libpng read it: the signature, IHDR first, and the first IDAT's length and type
  // at its end.
  const QByteArray& front = reading.front;
  constexpr int kIhdrEnd = 8 + 8 + 13 + 4;
  if (front.size() < kIhdrEnd + 8 || front.mid(12, 4) != "IHDR" || !front.endsWith("IDAT")) return {};

  QByteArray out = kPngSignature;
  QByteArray header = front.mid(16, 13);
  PutBigEndian32(header.data(), static_cast<std::uint32_t>(reading.kept.width()));
  PutBigEndian32(header.data() + 4, static_cast<std::uint32_t>(reading.kept.height()));
  header[12] = 0;  // the kept rows are stored one after another
  AppendChunk(out, "IHDR", header);
  // Palette, transparency, gamma, colour profile...: as they are, check sums included, so that
  // the decoder takes or drops each exactly as it did in the whole file.
  out.append(front.mid(kIhdrEnd, front.size() - kIhdrEnd - 8));
  AppendChunk(out, "IDAT", Stored(reading.keptRows));
  AppendChunk(out, "IEND", {});
  return {PicturePart::kPart, out};
}

// ---------------------------------------------------------------------------------------------
// BMP

// Headers, masks and palette must fit in this; a larger gap before the pixels is left to the
// whole decoder.
constexpr std::uint32_t kMaxBmpFront = 1 << 16;

// The file from its start.
PicturePart BmpPart(QIODevice& file, QSize shown) {
  const qint64 start = file.pos();
  const QByteArray head = file.peek(18);
  if (head.size() != 18) return {};
  const std::uint32_t pixelsAt = LittleEndian(head, 10, 4);
  const std::uint32_t infoSize = LittleEndian(head, 14, 4);
  // In 64 bits: a header size near 2^32 must not wrap around to a small end of the header.
  if ((infoSize != 12 && infoSize < 40) || pixelsAt < 14 + std::uint64_t{infoSize} || pixelsAt > kMaxBmpFront) {
    return {};
  }
  QByteArray front = file.read(pixelsAt);
  if (front.size() != static_cast<qsizetype>(pixelsAt)) return {};

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {  // the old core header: 16-bit sizes, rows from the bottom
    width = LittleEndian(front, 18, 2);
    height = LittleEndian(front, 20, 2);
    bits = LittleEndian(front, 24, 2);
  } else {
    width = static_cast<std::int32_t>(LittleEndian(front, 18, 4));
    height = static_cast<std::int32_t>(LittleEndian(front, 22, 4));  // negative: rows from the top
    bits = LittleEndian(front, 28, 2);
    compression = LittleEndian(front, 30, 4);
  }
  const bool fromTop = height < 0;
  const std::int64_t allRows = fromTop ? -height : height;
  // Run-length coded rows have no fixed place in the file.
  if (compression != 0 && compression != 3) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  if (width <= 0 || allRows <= 0 || (width <= shown.width() && allRows <= shown.height())) return {};
  // The whole decoder reads the bit masks and the palette in full and then the pixels from their
  // offset; where that offset lies inside them, the copy below would cut them short, so such a
  // file is left to the whole decoder.
  std::uint64_t tablesEnd = 14 + std::uint64_t{infoSize};
  // The three masks after the header: the whole decoder reads them after the 40-byte header and
  // after OS/2 2.x's of 64 bytes; the newer headers hold them.
  if ((infoSize == 40 || infoSize == 64) && compression == 3) tablesEnd += 12;
  if (bits <= 8) {
    const std::uint64_t used = infoSize == 12 ? 0 : LittleEndian(front, 46, 4);
    tablesEnd += (used != 0 ? used : std::uint64_t{1} << bits) * (infoSize == 12 ? 3 : 4);
  }
  if (pixelsAt < tablesEnd) return {};
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // A file cut short is left to the whole decoder, which says what it makes of it.
  if (static_cast<std::uint64_t>(file.size() - start) < pixelsAt + stride * static_cast<std::uint64_t>(allRows)) {
    return {};
  }
  const std::int64_t keptWidth = std::min<std::int64_t>(width, shown.width());
  const std::int64_t rows = std::min<std::int64_t>(allRows, shown.height());
  const std::uint64_t keptStride = (static_cast<std::uint64_t>(keptWidth) * bits + 31) / 32 * 4;
  const std::uint64_t size = keptStride * static_cast<std::uint64_t>(rows);
  if (size > kMaxRowData) return {};

  // The top rows are the first stored from the top, the last stored from the bottom; of each,
  // the first bytes hold the left pixels.
  const std::uint64_t firstStored = fromTop ? 0 : static_cast<std::uint64_t>(allRows - rows);
  QByteArray pixels(static_cast<qsizetype>(size), Qt::Uninitialized);
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint64_t at = pixelsAt + stride * (firstStored + static_cast<std::uint64_t>(r));
    if (!file.seek(start + static_cast<qint64>(at))) return {};
    char* to = pixels.data() + static_cast<qsizetype>(keptStride) * r;
    if (file.read(to, static_cast<qint64>(keptStride)) != static_cast<qint64>(keptStride)) return {};
  }

  PutLittleEndian(front, 2, 4, static_cast<std::uint32_t>(pixelsAt + size));  // the file's size
  if (infoSize == 12) {
    PutLittleEndian(front, 18, 2, static_cast<std::uint32_t>(keptWidth));
    PutLittleEndian(front, 20, 2, static_cast<std::uint32_t>(rows));
  } else {
    PutLittleEndian(front, 18, 4, static_cast<std::uint32_t>(keptWidth));
    PutLittleEndian(front, 22, 4, static_cast<std::uint32_t>(fromTop ? -rows : rows));
    if (LittleEndian(front, 34, 4) != 0) PutLittleEndian(front, 34, 4, static_cast<std::uint32_t>(size));
  }
  return {PicturePart::kPart, front + pixels};
}

}  // namespace

qint64 PngBytesBesideImageData(QIODevice& file) {
  const qint64 start = file.pos();
  if (file.isSequential() || file.peek(8) != kPngSignature) return 0;
  qint64 bytes = 0;
  for (qint64 at = start + 8; at + 8 <= file.size();) {
    if (!file.seek(at)) break;
    const QByteArray head = file.read(8);
    if (head.size() != 8) break;
    const qint64 length = static_cast<qint64>(static_cast<unsigned char>(head[0])) << 24 |
                          static_cast<unsigned char>(head[1]) << 16 | static_cast<unsigned char>(head[2]) << 8 |
                          static_cast<unsigned char>(head[3]);
    if (head.mid(4, 4) != "IDAT") bytes += length;
    at += 12 + length;
  }
  file.seek(start);
  return bytes;
}

PicturePart PartOfPicture(QIODevice& file, QSize shown) {
  if (file.isSequential() || shown.isEmpty()) return {};
  const QByteArray magic = file.peek(8);
  if (magic == kPngSignature) return PngPart(file, shown);
  if (magic.startsWith("BM")) return BmpPart(file, shown);
  return {};
}

}  // namespace rt
