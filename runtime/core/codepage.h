// The system code page: the character set of the user's locale, in which the programs read and
// write text files and show bytes from files.
//
// UTF-8 on today's desktops (and in the bare C or POSIX locale); CP932 where the locale names a
// Shift_JIS set (SJIS, SHIFT_JIS, CP932, WINDOWS-31J). Conversion goes through glibc's iconv and
// is strict: bytes that are not valid in the code page are an error, never a silent replacement.
// On Windows the code page is the ANSI one (GetACP): CP932 where it is 932, else UTF-8; the
// conversion is the system's own, as strict, and refuses what glibc's refuses.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace rt {

enum class CodePage { Utf8, Cp932 };

// The code page of the user's locale: the one TakeUserLocale() found, or, where it was not
// called (tests of the logic), that of LC_CTYPE as it is now.
CodePage SystemCodePage();
// Takes the user's locale for the C library (setlocale(LC_ALL, "")) and keeps its code page for
// SystemCodePage(). Qt 6 works in UTF-8: from Qt 6.8 it switches a character type of another set
// to UTF-8 while the QApplication is made, after which nl_langinfo no longer tells the user's code
// page. Called once at start, before the QApplication is made.
//   under LANG=ja_JP.SJIS, also after Qt's switch: SystemCodePage() == CodePage::Cp932
void TakeUserLocale();
// The code page a locale character set name stands for: "SJIS", "shift_jis", "CP932" and
// "WINDOWS-31J" give Cp932, everything else Utf8.
CodePage CodePageFromCharset(QByteArrayView charset);

// Decodes bytes strictly; nullopt when some byte sequence is not valid in the code page.
//   DecodeStrict("\x82\xa0", CodePage::Cp932) == u"あ"
std::optional<QString> DecodeStrict(QByteArrayView bytes, CodePage codePage = SystemCodePage());
// Decodes bytes for display: every byte that does not start a valid sequence becomes U+FFFD.
QString DecodeForDisplay(QByteArrayView bytes, CodePage codePage = SystemCodePage());
// Encodes text strictly; nullopt when a character has no encoding in the code page.
std::optional<QByteArray> EncodeStrict(QStringView text, CodePage codePage = SystemCodePage());
// Whether decoding and encoding again gives back exactly these bytes. CP932 maps some byte
// sequences onto others (the NEC-selected rows come back as IBM rows), so a program that rewrites
// a file checks this before changing anything.
bool RoundTrips(QByteArrayView bytes, CodePage codePage = SystemCodePage());

// How far bytes are CP932 text that encoding its decoded text would give back byte for byte.
struct Cp932Scan {
  enum class Stop {
    End,          // all of the bytes are such text
    Invalid,      // at `length` a byte sequence is not valid CP932
    NoRoundTrip,  // at `length` a character would come back as other bytes (an NEC-selected one)
    CutShort,     // the bytes end in the first byte of a two-byte character
  };
  qsizetype length = 0;  // the bytes of whole, valid, round-tripping characters before the stop
  Stop stop = Stop::End;
};
// Scans CP932 bytes by tables made once from iconv's own mapping, some ten times faster than
// converting them to and fro; what it accepts is what RoundTrips accepts.
//   ScanCp932("a\x82\xa0\x82").stop == Cp932Scan::Stop::CutShort, with length 3
Cp932Scan ScanCp932(QByteArrayView bytes);

// Whether a byte may lead a two-byte CP932 character (81..9F, E0..FC). A second byte is never
// below 40, so a byte below 40 always stands for itself.
constexpr bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace rt
