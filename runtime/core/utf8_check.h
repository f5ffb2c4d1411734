// Checks that bytes are valid UTF-8, fast enough for text files of hundreds of megabytes.
#pragma once

#include <QByteArrayView>

namespace rt {

// Whether `bytes` are valid UTF-8 under the strict rules of the code page: no overlong forms, no
// surrogates, nothing beyond U+10FFFF, no sequence cut short at the end. Where the processor has
// AVX2 it checks 32 bytes at a time (after Keiser and Lemire's lookup method), some twenty times
// faster on Japanese text than one character at a time.
//   IsValidUtf8("\xe3\x81\x82") == true;  IsValidUtf8("\xed\xa0\x80") == false  // a surrogate
bool IsValidUtf8(QByteArrayView bytes);

// The number of leading bytes that form valid UTF-8, one character at a time.
//   ValidUtf8Prefix("ab\xff") == 2
qsizetype ValidUtf8Prefix(QByteArrayView bytes);

}  // namespace rt
