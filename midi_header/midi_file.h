// Reading the first bytes of the file Kestrode is asked to show (QtCore only).
#pragma once

#include <QByteArray>

namespace kestrode {

struct HeaderRead {
  enum class Status {
    Ok,          // bytes holds what one read gave: 14 bytes, or fewer for a shorter file
    CannotOpen,  // missing, or not a regular file (a folder, a named pipe, a device)
    ReadFailed,  // a regular file that could not be opened (no right to read it) or read
  };
  Status status = Status::CannotOpen;
  QByteArray bytes;
};

// Reads up to 14 bytes from the start of the file at nativePath (the bytes of a path as the system
// takes them) with one read call, for reading only, so a read-only file or medium works too.
// Anything but a regular file is refused before it is opened, so a named pipe or a device can
// never block or be disturbed. The file is closed on every path.
//
//   ReadHeaderBytes("/music/song.mid") == {Ok, "MThd\0\0\0\x06..."}
//   ReadHeaderBytes("/tmp") == {CannotOpen, ""}
HeaderRead ReadHeaderBytes(const QByteArray& nativePath);

}  // namespace kestrode
