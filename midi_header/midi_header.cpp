// Decoding and showing the header chunk of a Standard MIDI File.
#include "midi_header/midi_header.h"

#include <array>
#include <cstdint>

namespace kestrode {

HeaderChunk DecodeHeaderChunk(QByteArrayView bytes) {
  std::array<std::uint8_t, kHeaderBytes> b{};
  for (qsizetype i = 0; i < kHeaderBytes && i < bytes.size(); ++i) b[i] = static_cast<std::uint8_t>(bytes[i]);

  HeaderChunk header;
  qsizetype typeLength = 0;
  while (typeLength < kHeaderBytes && b[typeLength] != 0) ++typeLength;
  header.chunkType = QByteArray(reinterpret_cast<const char*>(b.data()), typeLength);
  const std::uint32_t length = std::uint32_t(b[4]) << 24 | std::uint32_t(b[5]) << 16 | std::uint32_t(b[6]) << 8 | b[7];
  header.dataLength = static_cast<qint32>(length);  // modulo 2^32, as a signed 32-bit number prints
  header.format = b[8] * 256 + b[9];
  header.tracks = b[10] * 256 + b[11];
  header.division = b[12] * 256 + b[13];
  return header;
}

QString HeaderMessage(QByteArrayView bytesRead, rt::CodePage codePage) {
  const HeaderChunk h = DecodeHeaderChunk(bytesRead);
  // One substitution for all five: a chunk type such as "%2" stays as it is.
  QString text =
      QStringLiteral("チャンクタイプ：%1\nデータ長：%2バイト\nフォーマット：%3\nトラック数：%4\n時間単位：%5")
          .arg(rt::DecodeForDisplay(h.chunkType, codePage), QString::number(h.dataLength), QString::number(h.format),
               QString::number(h.tracks), QString::number(h.division));
  // A file this short is no MIDI file; the user should not take the zeros for what it holds.
  if (bytesRead.size() < kHeaderBytes) {
    text += QStringLiteral("\n（ファイルが %1 バイトしかないため、足りない部分は 0 として表示しています）")
                .arg(bytesRead.size());
  }
  return text;
}

}  // namespace kestrode
