// PNG files put together chunk by chunk, for the faults a decoder meets only in their rows: a
// fault below a tile, with every check sum true where it is not itself the fault.
#pragma once

#include "runtime/testing/picture_files.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace rt::testing {

inline QByteArray PngChunk(const char* type, const QByteArray& data) {
  Bytes length;
  const auto size = static_cast<quint32>(data.size());
  length.U8(static_cast<int>(size >> 24))
      .U8(static_cast<int>(size >> 16))
      .U8(static_cast<int>(size >> 8))
      .U8(static_cast<int>(size));
  const QByteArray body = QByteArray(type, 4) + data;
  const auto crc =
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size())));
  Bytes sum;
  sum.U8(static_cast<int>(crc >> 24))
      .U8(static_cast<int>(crc >> 16))
      .U8(static_cast<int>(crc >> 8))
      .U8(static_cast<int>(crc));
  return length.Data() + body + sum.Data();
}

inline QByteArray PngHeader(int width, int height, int colourType = 2, int interlace = 0) {
  Bytes h;
  for (int v : {width, height}) h.U8(v >> 24).U8(v >> 16).U8(v >> 8).U8(v);
  h.U8(8).U8(colourType).U8(0).U8(0).U8(interlace);
  return PngChunk("IHDR", h.Data());
}

// The rows of an 8-bit RGB picture, each with its filter byte (0 to 4 in turn) and noise.
inline QByteArray PngRows(int width, int height, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  QByteArray raw;
  for (int y = 0; y < height; ++y) {
    raw.append(static_cast<char>(y % 5));
    for (int i = 0; i < width * 3; ++i) raw.append(static_cast<char>(random()));
  }
  return raw;
}

inline QByteArray Deflated(const QByteArray& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  QByteArray packed(static_cast<qsizetype>(size), '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
                      static_cast<uLong>(raw.size()), 6),
            Z_OK);
  packed.truncate(static_cast<qsizetype>(size));
  return packed;
}

// The rows deflated as other writers may: with a window of 2^`windowBits` bytes, at `level`,
// and flushed to a byte boundary after every `flushEvery` bytes (0: never), so that the stream
// ends with an empty block.
inline QByteArray DeflatedAs(const QByteArray& raw, int windowBits, int level, qsizetype flushEvery = 0) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray packed;
  const auto run = [&](const char* data, qsizetype size, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    char buffer[4096];
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      status = deflate(&z, flush);
      packed.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
    return status;
  };
  if (flushEvery > 0) {
    for (qsizetype at = 0; at < raw.size(); at += flushEvery) {
      run(raw.constData() + at, std::min(flushEvery, raw.size() - at), Z_SYNC_FLUSH);
    }
  } else {
    run(raw.constData(), raw.size(), Z_NO_FLUSH);
  }
  EXPECT_EQ(run(nullptr, 0, Z_FINISH), Z_STREAM_END);
  deflateEnd(&z);
  return packed;
}

inline const QByteArray kPngStart("\x89PNG\r\n\x1a\n", 8);

}  // namespace rt::testing
