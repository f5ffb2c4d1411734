// The top rows of a PNG or BMP file as a file of their own. Both formats store the picture row by
// row, and a row depends on no row below it (a PNG filter looks only at the row above), so a file
// with the same headers, a smaller height and only those rows' data decodes to exactly those rows.
#include "runtime/forms/picture_rows.h"

#include <QIODevice>

#include <zlib.h>

#include <cstdint>

namespace rt {

namespace {

// Beyond this much pixel data for the rows asked for, the file is left to the whole decoder (and
// its own allocation limit) rather than copied here.
constexpr std::uint64_t kMaxRowData = 64 << 20;

std::uint32_t BigEndian32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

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

struct Chunk {
  QByteArray type;
  QByteArray data;
};

std::uint32_t ChunkCrc(const QByteArray& type, const QByteArray& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.constData()), static_cast<uInt>(type.size()));
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

// Reads the next chunk; false at one that is cut short or fails its check sum.
bool ReadChunk(QIODevice& file, Chunk& chunk) {
  const QByteArray head = file.read(8);
  if (head.size() != 8) return false;
  const std::uint32_t length = BigEndian32(head.constData());
  if (length > 0x7fffffffu || length > static_cast<std::uint64_t>(file.bytesAvailable())) return false;
  chunk.type = head.mid(4);
  chunk.data = file.read(length);
  const QByteArray crc = file.read(4);
  return chunk.data.size() == static_cast<qsizetype>(length) && crc.size() == 4 &&
         BigEndian32(crc.constData()) == ChunkCrc(chunk.type, chunk.data);
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  const QByteArray typeBytes(type, 4);
  char word[4];
  PutBigEndian32(word, static_cast<std::uint32_t>(data.size()));
  out.append(word, 4).append(typeBytes).append(data);
  PutBigEndian32(word, ChunkCrc(typeBytes, data));
  out.append(word, 4);
}

// Ends the inflation however the reading ends.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool Ok() const { return ok_; }
  z_stream& Stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// The file after its signature.
QByteArray PngTopRows(QIODevice& file, int rows) {
  Chunk chunk;
  if (!ReadChunk(file, chunk) || chunk.type != "IHDR" || chunk.data.size() != 13) return {};
  QByteArray header = chunk.data;
  const std::uint32_t width = BigEndian32(header.constData());
  const std::uint32_t height = BigEndian32(header.constData() + 4);
  const int depth = static_cast<unsigned char>(header[8]);
  const int colourType = static_cast<unsigned char>(header[9]);
  const int interlace = static_cast<unsigned char>(header[12]);
  // Adam7 spreads the top rows over the whole file.
  if (interlace != 0 || width == 0 || height <= static_cast<std::uint32_t>(rows)) return {};
  int channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return {};
  }
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return {};
  const std::uint64_t rowBytes = (std::uint64_t{width} * static_cast<unsigned>(channels * depth) + 7) / 8;
  const std::uint64_t needed = static_cast<std::uint64_t>(rows) * (1 + rowBytes);  // a filter byte a row
  if (needed > kMaxRowData) return {};

  QByteArray out = kPngSignature;
  PutBigEndian32(header.data() + 4, static_cast<std::uint32_t>(rows));
  AppendChunk(out, "IHDR", header);

  Inflater inflater;
  if (!inflater.Ok()) return {};
  z_stream& z = inflater.Stream();
  QByteArray data(static_cast<qsizetype>(needed), Qt::Uninitialized);
  z.next_out = reinterpret_cast<Bytef*>(data.data());
  z.avail_out = static_cast<uInt>(needed);
  bool inImageData = false;
  while (z.avail_out > 0) {
    if (!ReadChunk(file, chunk)) return {};
    if (chunk.type != "IDAT") {
      // Palette, transparency, gamma, colour profile... all come before the image data.
      if (inImageData || chunk.type == "IEND") return {};
      AppendChunk(out, chunk.type.constData(), chunk.data);
      continue;
    }
    inImageData = true;
    z.next_in = reinterpret_cast<Bytef*>(chunk.data.data());
    z.avail_in = static_cast<uInt>(chunk.data.size());
    while (z.avail_in > 0 && z.avail_out > 0) {
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status == Z_STREAM_END && z.avail_out > 0) return {};  // fewer rows than the header says
      if (status != Z_OK && status != Z_STREAM_END) return {};
      if (status == Z_STREAM_END) break;
    }
  }

  // The rest is not decoded, but its chunks are read to the end and checked: a file cut short or
  // damaged further on goes to the whole decoder, which refuses it or shows it as it always did.
  while (chunk.type != "IEND") {
    if (!ReadChunk(file, chunk)) return {};
  }

  // Stored without compression: the data is small, and storing it costs no time.
  uLongf packedSize = compressBound(static_cast<uLong>(needed));
  QByteArray packed(static_cast<qsizetype>(packedSize), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(data.constData()),
                static_cast<uLong>(needed), Z_NO_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.truncate(static_cast<qsizetype>(packedSize));
  AppendChunk(out, "IDAT", packed);
  AppendChunk(out, "IEND", {});
  return out;
}

// ---------------------------------------------------------------------------------------------
// BMP

// Headers, masks and palette must fit in this; a larger gap before the pixels is left to the
// whole decoder.
constexpr std::uint32_t kMaxBmpFront = 1 << 16;

// The file from its start.
QByteArray BmpTopRows(QIODevice& file, int rows) {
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
  if (width <= 0 || allRows <= rows) return {};
  // The whole decoder reads the bit masks and the palette in full and then the pixels from their
  // offset; where that offset lies inside them, the copy below would cut them short, so such a
  // file is left to the whole decoder.
  std::uint64_t tablesEnd = 14 + std::uint64_t{infoSize};
  if (infoSize == 40 && compression == 3) tablesEnd += 12;  // the three masks after the header
  if (bits <= 8) {
    const std::uint64_t used = infoSize == 12 ? 0 : LittleEndian(front, 46, 4);
    tablesEnd += (used != 0 ? used : std::uint64_t{1} << bits) * (infoSize == 12 ? 3 : 4);
  }
  if (pixelsAt < tablesEnd) return {};
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t size = stride * static_cast<std::uint64_t>(rows);
  if (size > kMaxRowData) return {};
  // A file cut short is left to the whole decoder, which says what it makes of it.
  if (static_cast<std::uint64_t>(file.size() - start) < pixelsAt + stride * static_cast<std::uint64_t>(allRows)) {
    return {};
  }

  // The top rows are the first stored from the top, the last stored from the bottom.
  const std::uint64_t firstStored = fromTop ? 0 : static_cast<std::uint64_t>(allRows - rows);
  if (!file.seek(start + pixelsAt + static_cast<qint64>(stride * firstStored))) return {};
  const QByteArray pixels = file.read(static_cast<qint64>(size));
  if (pixels.size() != static_cast<qsizetype>(size)) return {};

  PutLittleEndian(front, 2, 4, static_cast<std::uint32_t>(pixelsAt + size));  // the file's size
  if (infoSize == 12) {
    PutLittleEndian(front, 20, 2, static_cast<std::uint32_t>(rows));
  } else {
    PutLittleEndian(front, 22, 4, static_cast<std::uint32_t>(fromTop ? -rows : rows));
    if (LittleEndian(front, 34, 4) != 0) PutLittleEndian(front, 34, 4, static_cast<std::uint32_t>(size));
  }
  return front + pixels;
}

}  // namespace

QByteArray TopRowsOfPicture(QIODevice& file, int rows) {
  if (file.isSequential() || rows <= 0) return {};
  const QByteArray magic = file.peek(8);
  if (magic == kPngSignature) {
    file.read(8);
    return PngTopRows(file, rows);
  }
  if (magic.startsWith("BM")) return BmpTopRows(file, rows);
  return {};
}

}  // namespace rt
