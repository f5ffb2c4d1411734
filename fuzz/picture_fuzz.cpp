// Mutates small PNG, BMP and JPEG files made by Qt and compares, for each, the tiles that
// LoadPicturePart makes with Qt's whole decode: a tile must be shown exactly when the whole
// picture is, with its pixels. Files where they disagree are written to the folder as fault-*,
// and a spread of the others as sample-*, ready to be kept as a corpus.
//   picture_fuzz FOLDER [COUNT [SEED [SAMPLES]]]      e.g. picture_fuzz /tmp/fuzz 20000 1 40
//   picture_fuzz --check FILE...                       what each tile and the whole decode make
// Test builds build it (and CTest runs a fixed series); others on request: cmake --build build --target picture_fuzz
#include "runtime/core/runtime_error.h"
#include "runtime/picture/picture_parts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Random = std::mt19937;

// The tiles compared: the design tile, one pixel, and a tall, narrow one.
const QSize kTiles[] = {{104, 104}, {1, 1}, {30, 110}};
constexpr double kTwipsPerPixel = 15;

struct Seed {
  const char* name;
  const char* extension;
  QByteArray bytes;
};

QImage Gradient(QSize size, QImage::Format format, std::uint32_t seed) {
  Random random(seed);
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int noise = static_cast<int>(random() % 8);
      image.setPixel(x, y, qRgba((x * 2 + noise) % 256, (y * 2 + noise) % 256, (x + y) % 256, 160 + noise * 8));
    }
  }
  return format == QImage::Format_Indexed8 || format == QImage::Format_Mono
             ? image.convertToFormat(format, Qt::ThresholdDither)
             : image.convertToFormat(format);
}

QByteArray Written(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (progressive) writer.setProgressiveScanWrite(true);
  if (QByteArray(format) == "jpeg") writer.setQuality(85);
  if (!writer.write(image)) std::fprintf(stderr, "picture_fuzz: Qt cannot write %s\n", format);
  return bytes;
}

// An interlaced PNG, which Qt's writer does not make: libpng's own writer.
void AppendPngBytes(png_structp png, png_bytep data, std::size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}
void NoFlush(png_structp) {}

QByteArray InterlacedPng(const QImage& rgb) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPngBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const QImage image = rgb.convertToFormat(QImage::Format_RGB888);
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height(); ++y) rows.push_back(const_cast<png_bytep>(image.constScanLine(y)));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<Seed> Seeds() {
  const QSize size(120, 108);
  return {
      {"png-rgb", "png", Written(Gradient(size, QImage::Format_RGB32, 1), "png")},
      {"png-rgba", "png", Written(Gradient(size, QImage::Format_ARGB32, 2), "png")},
      {"png-palette", "png", Written(Gradient(size, QImage::Format_Indexed8, 3), "png")},
      {"png-grey16", "png", Written(Gradient(size, QImage::Format_Grayscale16, 4), "png")},
      {"png-mono", "png", Written(Gradient(size, QImage::Format_Mono, 5), "png")},
      {"png-interlaced", "png", InterlacedPng(Gradient({112, 106}, QImage::Format_RGB32, 6))},
      {"bmp-8", "bmp", Written(Gradient(size, QImage::Format_Indexed8, 7), "bmp")},
      {"bmp-1", "bmp", Written(Gradient(size, QImage::Format_Mono, 8), "bmp")},
      {"bmp-24", "bmp", Written(Gradient({40, 120}, QImage::Format_RGB32, 9), "bmp")},
      {"jpeg", "jpg", Written(Gradient(size, QImage::Format_RGB32, 10), "jpeg")},
      {"jpeg-grey", "jpg", Written(Gradient(size, QImage::Format_Grayscale8, 11), "jpeg")},
      {"jpeg-progressive", "jpg", Written(Gradient(size, QImage::Format_RGB32, 12), "jpeg", true)},
  };
}

// ---------------------------------------------------------------------------------------------
// Mutations

std::uint32_t Big32(const QByteArray& b, qsizetype at) {
  const auto* u = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

void PutBig32(QByteArray& b, qsizetype at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
  QByteArray out(4, '\0');
  PutBig32(out, 0, static_cast<std::uint32_t>(data.size()));
  out += type + data + QByteArray(4, '\0');
  const QByteArray body = type + data;
  PutBig32(out, out.size() - 4,
           static_cast<std::uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  return out;
}

struct PngChunk {
  qsizetype at;
  QByteArray type;
  QByteArray data;
};

// The chunks of a PNG as far as they can be told apart.
std::vector<PngChunk> Chunks(const QByteArray& png) {
  std::vector<PngChunk> chunks;
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = Big32(png, at);
    if (length > static_cast<std::uint32_t>(png.size() - at - 12)) break;
    chunks.push_back({at, png.mid(at + 4, 4), png.mid(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

QByteArray FromChunks(const std::vector<PngChunk>& chunks) {
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  for (const PngChunk& c : chunks) out += Chunk(c.type, c.data);
  return out;
}

// The seeds' image data inflates to about 100 KB; a mutant's may claim far more, and what it
// gives beyond this is not needed to mutate it.
constexpr qsizetype kMaxInflated = 16 << 20;

QByteArray Inflated(const QByteArray& packed) {
  QByteArray out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = static_cast<uInt>(packed.size());
  char buffer[65536];
  int status = Z_OK;
  while (status == Z_OK && out.size() < kMaxInflated) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  return out;
}

// Packs the rows as writers do: mostly with zlib's defaults, else with a window of 512 bytes to
// 16 KB, stored without compressing, or flushed to a byte boundary after every `flushEvery`
// bytes (a row, where there are a few thousand at most), the stream then ending with an empty
// block.
QByteArray Deflated(const QByteArray& raw, Random& random, qsizetype flushEvery) {
  const auto way = random() % 6;
  z_stream z{};
  const int windowBits = way == 1 ? 9 + static_cast<int>(random() % 6) : 15;
  if (deflateInit2(&z, way == 2 ? 0 : 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out;
  const auto run = [&](qsizetype at, qsizetype size, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData() + at));
    z.avail_in = static_cast<uInt>(size);
    char buffer[65536];
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  };
  if (way == 3 && flushEvery > 0 && raw.size() / flushEvery <= 4096) {
    for (qsizetype at = 0; at < raw.size(); at += flushEvery)
      run(at, std::min(flushEvery, raw.size() - at), Z_SYNC_FLUSH);
    run(raw.size(), 0, Z_FINISH);
  } else {
    run(0, raw.size(), Z_FINISH);
  }
  deflateEnd(&z);
  return out;
}

// Changes the inflated image data of a PNG and packs it again into one IDAT with true check
// sums: the faults a decoder meets only in the rows.
QByteArray WithImageData(const QByteArray& png, Random& random) {
  std::vector<PngChunk> chunks = Chunks(png);
  QByteArray packed;
  std::vector<PngChunk> kept;
  bool placed = false;
  for (const PngChunk& c : chunks) {
    if (c.type == "IDAT") {
      packed += c.data;
      if (!placed) kept.push_back({0, "IDAT", {}});
      placed = true;
    } else {
      kept.push_back(c);
    }
  }
  if (!placed || chunks.empty() || chunks[0].data.size() != 13) return png;
  QByteArray raw = Inflated(packed);
  if (raw.isEmpty()) return png;
  const QByteArray& header = chunks[0].data;
  const std::uint32_t width = Big32(header, 0);
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  const int colourType = static_cast<unsigned char>(header[9]);
  const int bits = colourType <= 6 ? channels[colourType] * static_cast<unsigned char>(header[8]) : 8;
  // A width set anew earlier (WithSize: up to 2^32 - 1) claims rows of gigabytes; the rows
  // mutated here are at most the data there is, so that every mutant stays about the seed's size.
  const qsizetype rowBytes = std::min<qsizetype>(1 + (static_cast<qsizetype>(width) * bits + 7) / 8, raw.size());
  const qsizetype rows = rowBytes > 1 ? raw.size() / rowBytes : 0;
  // Mostly below the tiles, where only reading on finds the fault.
  const qsizetype row = rows > 0 ? rows - 1 - static_cast<qsizetype>(random() % std::min<qsizetype>(rows, 8)) : 0;
  QByteArray packedAgain;
  switch (random() % 7) {
    case 0: raw[row * rowBytes] = static_cast<char>(5 + random() % 251); break;  // a filter byte
    case 1: raw.truncate(raw.size() - 1 - static_cast<qsizetype>(random() % (2 * rowBytes))); break;
    case 2: raw.append(QByteArray(1 + static_cast<qsizetype>(random() % (2 * rowBytes)), '\x01')); break;
    case 3: raw[static_cast<qsizetype>(random() % raw.size())] ^= static_cast<char>(1 + random() % 255); break;
    default: break;
  }
  packedAgain = Deflated(raw, random, rowBytes);
  const auto op = random() % 8;
  if (op == 4) packedAgain[packedAgain.size() - 1 - static_cast<qsizetype>(random() % 4)] ^= 0x10;  // Adler-32
  if (op == 5) packedAgain.chop(1 + static_cast<qsizetype>(random() % 6));                          // no end
  std::vector<PngChunk> out;
  for (PngChunk& c : kept) {
    if (c.type != "IDAT") {
      out.push_back(c);
      continue;
    }
    if (op == 6) {  // split, maybe with a chunk between the parts
      const qsizetype half = packedAgain.size() / 2;
      out.push_back({0, "IDAT", packedAgain.left(half)});
      if (random() % 2) out.push_back({0, "tEXt", "a\0b"});
      out.push_back({0, "IDAT", packedAgain.mid(half)});
    } else if (op == 7) {  // in chunks of a few hundred bytes, the Adler-32 alone in the last
      const qsizetype size = 1 + static_cast<qsizetype>(random() % 600);
      for (qsizetype at = 0; at < packedAgain.size() - 4; at += size) {
        out.push_back({0, "IDAT", packedAgain.mid(at, std::min(size, packedAgain.size() - 4 - at))});
      }
      out.push_back({0, "IDAT", packedAgain.right(4)});
    } else {
      out.push_back({0, "IDAT", packedAgain});
    }
  }
  return FromChunks(out);
}

// A chunk inserted between two others, critical or not, in or out of its place.
QByteArray WithChunk(const QByteArray& png, Random& random) {
  std::vector<PngChunk> chunks = Chunks(png);
  if (chunks.size() < 2) return png;
  static const char* const kTypes[] = {"PLTE", "IHDR", "IDAT", "IEND", "ABCD", "abCD", "tEXt", "tRNS", "gAMA", "sBIT"};
  const QByteArray type = kTypes[random() % std::size(kTypes)];
  QByteArray data(static_cast<qsizetype>(random() % 16), '\0');
  for (char& c : data) c = static_cast<char>(random());
  if (type == "PLTE") data = QByteArray(3 * static_cast<qsizetype>(1 + random() % 4), '\x40');
  const auto at = 1 + random() % (chunks.size() - 1);
  chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), {0, type, data});
  return FromChunks(chunks);
}

QByteArray FixedCrcs(const QByteArray& png) {
  QByteArray out = png;
  for (const PngChunk& c : Chunks(png)) {
    const QByteArray body = c.type + c.data;
    PutBig32(out, c.at + 8 + c.data.size(),
             static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  }
  return out;
}

// A size field of the format's header set anew: the small, the large and the absurd.
QByteArray WithSize(QByteArray bytes, const char* extension, Random& random) {
  static const std::uint32_t kSizes[] = {0, 1, 103, 105, 2000, 5000, 30000, 65535, 1u << 20, 0x7fffffff, 0xffffffff};
  const std::uint32_t v = random() % 2 ? kSizes[random() % std::size(kSizes)] : static_cast<std::uint32_t>(random());
  const bool height = random() % 2;
  const QByteArray ext(extension);
  if (ext == "png" && bytes.size() > 24) {
    PutBig32(bytes, height ? 20 : 16, v);
    return random() % 4 ? FixedCrcs(bytes) : bytes;
  }
  if (ext == "bmp" && bytes.size() > 26) {
    for (int i = 0; i < 4; ++i)
      bytes[(height ? 22 : 18) + i] = static_cast<char>((height && random() % 2 ? -v : v) >> (8 * i));
    return bytes;
  }
  // JPEG: the frame header's lines and samples per line, 16 bits each.
  for (qsizetype at = 2; at + 9 < bytes.size();) {
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    const int length = static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      const qsizetype field = at + (height ? 5 : 7);
      bytes[field] = static_cast<char>(v >> 8);
      bytes[field + 1] = static_cast<char>(v);
      break;
    }
    at += 2 + length;
  }
  return bytes;
}

QByteArray Mutated(const Seed& seed, Random& random) {
  QByteArray bytes = seed.bytes;
  const QByteArray ext(seed.extension);
  const int steps = 1 + static_cast<int>(random() % 3);
  for (int step = 0; step < steps && !bytes.isEmpty(); ++step) {
    const auto op = random() % 10;
    const auto at = static_cast<qsizetype>(random() % bytes.size());
    // Most faults in the second half: below the tiles.
    const auto late = bytes.size() / 2 + static_cast<qsizetype>(random() % (bytes.size() - bytes.size() / 2));
    switch (op) {
      case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
      case 1: bytes[late] = static_cast<char>(random()); break;
      case 2: bytes.truncate(late); break;
      case 3: bytes.remove(late, 1 + static_cast<qsizetype>(random() % 8)); break;
      case 4:
        bytes.insert(late, QByteArray(1 + static_cast<qsizetype>(random() % 8), static_cast<char>(random())));
        break;
      case 5: bytes = WithSize(bytes, seed.extension, random); break;
      case 6:
        bytes[static_cast<qsizetype>(random() % std::min<qsizetype>(bytes.size(), 64))] = static_cast<char>(random());
        break;
      default:
        if (ext == "png") {
          bytes = op == 7 ? WithImageData(bytes, random) : op == 8 ? WithChunk(bytes, random) : FixedCrcs(bytes);
        } else {
          bytes[late] = static_cast<char>(bytes[late] ^ (1 << (random() % 8)));
        }
    }
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Comparison

std::optional<QImage> Whole(const QString& path) {
  try {
    return rt::LoadPicture(path).Image();
  } catch (const rt::RuntimeError&) {
    return std::nullopt;
  }
}

std::optional<QImage> Tile(const QString& path, QSize tile) {
  try {
    return rt::LoadPicturePart(path, tile.width() * kTwipsPerPixel, tile.height() * kTwipsPerPixel).Image();
  } catch (const rt::RuntimeError&) {
    return std::nullopt;
  }
}

// Empty where every tile agrees with the whole decode, otherwise what differs.
std::string Disagreement(const QString& path) {
  const std::optional<QImage> whole = Whole(path);
  for (const QSize& tile : kTiles) {
    const std::optional<QImage> part = Tile(path, tile);
    const std::string where = " at " + std::to_string(tile.width()) + "x" + std::to_string(tile.height());
    if (whole.has_value() != part.has_value()) return (whole ? "refused, whole shown" : "shown, whole refused") + where;
    if (whole && *part != whole->copy(QRect(QPoint(0, 0), tile).intersected(whole->rect()))) return "pixels" + where;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: picture_fuzz FOLDER [COUNT [SEED [SAMPLES]]]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (QByteArray(argv[1]) == "--check") {
    for (int i = 2; i < argc; ++i) {
      const QString file = QString::fromLocal8Bit(argv[i]);
      const std::optional<QImage> whole = Whole(file);
      std::printf("%s: whole %s", argv[i], whole ? "shown" : "refused");
      if (whole) std::printf(" %dx%d format %d", whole->width(), whole->height(), static_cast<int>(whole->format()));
      for (const QSize& tile : kTiles) {
        const std::optional<QImage> part = Tile(file, tile);
        std::printf("; %dx%d %s", tile.width(), tile.height(), part ? "shown" : "refused");
        if (!part || !whole) continue;
        const QImage want = whole->copy(QRect(QPoint(0, 0), tile).intersected(whole->rect()));
        std::printf(" %dx%d format %d", part->width(), part->height(), static_cast<int>(part->format()));
        int differ = 0;
        for (int y = 0; y < std::min(want.height(), part->height()); ++y) {
          for (int x = 0; x < std::min(want.width(), part->width()); ++x)
            differ += want.pixel(x, y) != part->pixel(x, y);
        }
        std::printf(", %d pixels differ%s", differ, *part == want ? "" : ", images differ");
      }
      std::printf("\n");
    }
    return 0;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const long count = argc > 2 ? std::atol(argv[2]) : 2000;
  Random random(argc > 3 ? static_cast<std::uint32_t>(std::atol(argv[3])) : 1);
  const long samples = argc > 4 ? std::atol(argv[4]) : 0;
  QDir().mkpath(folder);
  QTemporaryDir scratch;
  const QString path = scratch.filePath(QStringLiteral("picture.bmp"));  // the content decides
  const std::vector<Seed> seeds = Seeds();
  std::map<std::string, long> faults;
  long shown = 0;
  long kept = 0;
  for (long i = 0; i < count; ++i) {
    const Seed& seed = seeds[static_cast<std::size_t>(i) % seeds.size()];
    const QByteArray bytes = Mutated(seed, random);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
    file.close();
    // Claims of more than a few million pixels cost a whole decode of them; they are fuzzed but
    // not kept as samples, which the sanitizer build runs.
    QImageReader header(path);
    const QSize claimed = header.size();
    const bool cheap = !claimed.isValid() || qint64{claimed.width()} * claimed.height() <= 4'000'000;
    const std::string fault = Disagreement(path);
    if (Whole(path)) ++shown;
    QString name;
    if (!fault.empty()) {
      name = QStringLiteral("fault-%1-%2").arg(QString::fromLatin1(seed.name)).arg(i);
      ++faults[fault.substr(0, fault.find(" at "))];
      std::printf("%s: %s\n", qPrintable(name), fault.c_str());
    } else if (cheap && kept < samples && random() % std::max<long>(1, count / (2 * std::max<long>(samples, 1))) == 0) {
      name = QStringLiteral("sample-%1-%2").arg(QString::fromLatin1(seed.name)).arg(i);
      ++kept;
    }
    if (!name.isEmpty()) {
      QFile out(QDir(folder).filePath(name + QLatin1Char('.') + QLatin1String(seed.extension)));
      if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
    }
  }
  long total = 0;
  for (const auto& [what, n] : faults) total += n;
  std::printf("%ld files, %ld shown whole, %ld disagreeing", count, shown, total);
  for (const auto& [what, n] : faults) std::printf("; %s: %ld", what.c_str(), n);
  std::printf("\n");
  return total == 0 ? 0 : 1;
}
