// A fast check that bytes are valid UTF-8, for text files of hundreds of megabytes (QtCore only).
#pragma once

#include <QByteArrayView>

namespace strikel {

// Whether `bytes` are valid UTF-8 under the strict rules of the system code page: no overlong
// forms, no surrogates, nothing beyond U+10FFFF, no sequence cut short at the end. The same
// answer as rt::RoundTrips(bytes, rt::CodePage::Utf8), many times faster on Japanese text where
// the processor has AVX2 (32 bytes at a time, after Keiser and Lemire's lookup method).
//   IsValidUtf8("\xe3\x81\x82") == true;  IsValidUtf8("\xed\xa0\x80") == false  // a surrogate
bool IsValidUtf8(QByteArrayView bytes);

}  // namespace strikel
