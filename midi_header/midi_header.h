// The header chunk of a Standard MIDI File, decoded from the file's first 14 bytes, and the text
// Kestrode shows for it (QtCore only).
#pragma once

#include "runtime/core/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrode {

// How many bytes of a file make its header chunk.
inline constexpr qsizetype kHeaderBytes = 14;

// The five fields, big-endian. Nothing is checked: any 14 bytes decode as a header.
struct HeaderChunk {
  QByteArray chunkType;   // bytes 0 up to the first zero byte within the 14, "MThd" in a MIDI file
  qint32 dataLength = 0;  // bytes 4-7 as an unsigned number read as signed: FF FF FF FF is -1
  int format = 0;         // bytes 8-9
  int tracks = 0;         // bytes 10-11
  int division = 0;       // bytes 12-13, the time unit, not split into its kinds
};

// The header chunk of bytes; bytes past the end of a shorter input count as zero, bytes after
// the 14th are ignored.
//
//   DecodeHeaderChunk("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0") == {"MThd", 6, 1, 2, 480}
HeaderChunk DecodeHeaderChunk(QByteArrayView bytes);

// What the message box shows for the bytes read from the start of a file: the five fields, the
// chunk type decoded in the code page (a byte not valid there shows as U+FFFD). When the file had
// fewer than 14 bytes, the missing ones count as zero and a last line says so.
//
//   HeaderMessage(<the 14 bytes above>, CodePage::Utf8)
//     == u"チャンクタイプ：MThd\nデータ長：6バイト\nフォーマット：1\nトラック数：2\n時間単位：480"
QString HeaderMessage(QByteArrayView bytesRead, rt::CodePage codePage);

}  // namespace kestrode
