// Reading a file's first bytes with the system's own calls: open, fstat, one read, close.
#include "midi_header/midi_file.h"

#include "midi_header/midi_header.h"

#ifdef _WIN32
#include "runtime/core/path_windows.h"

#include <QFile>

#include <io.h>
#include <windows.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kestrode {

namespace {

// Closes the file however the reading ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

#ifndef _WIN32
bool IsRegularFile(const struct stat& st) { return S_ISREG(st.st_mode); }
#endif

}  // namespace

#ifdef _WIN32
// The bytes of the path are those of the ANSI code page, as QFile::encodeName gives them. Windows
// opens a device (NUL, COM1, CON) by its name in any folder: such names are refused before they
// are opened, and whatever was opened is read only when the system says it is a file on a drive.
HeaderRead ReadHeaderBytes(const QByteArray& nativePath) {
  using Status = HeaderRead::Status;
  if (nativePath.isEmpty() || nativePath.contains('\0')) return {Status::CannotOpen, {}};
  const QString path = QFile::decodeName(nativePath);
  if (QFile::encodeName(path) != nativePath) return {Status::CannotOpen, {}};
  const std::wstring wide = rt::WindowsPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (rt::IsDevicePath(wide) || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {Status::CannotOpen, {}};
  }
  FileDescriptor file(::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.Get() < 0) return {errno == ENOENT ? Status::CannotOpen : Status::ReadFailed, {}};
  if (GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(file.Get()))) != FILE_TYPE_DISK) {
    return {Status::CannotOpen, {}};
  }
  QByteArray bytes(kHeaderBytes, '\0');
  const int got = ::_read(file.Get(), bytes.data(), kHeaderBytes);
  if (got < 0) return {Status::ReadFailed, {}};
  bytes.truncate(got);
  return {Status::Ok, bytes};
}
#else

HeaderRead ReadHeaderBytes(const QByteArray& nativePath) {
  using Status = HeaderRead::Status;
  // Opening a device can have effects of its own (a tape rewinds), so look before opening.
  struct stat st{};
  if (nativePath.isEmpty() || nativePath.contains('\0') || ::stat(nativePath.constData(), &st) != 0 ||
      !IsRegularFile(st)) {
    return {Status::CannotOpen, {}};
  }
  // O_NONBLOCK: should the name have become a named pipe since, opening it does not wait for a
  // writer; fstat then refuses it.
  FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) {
    // The file is there (stat saw it) unless it went away since: one the user may not read, or
    // one the system cannot open now, cannot be read, and "no file" would send the user looking
    // for a typing mistake.
    return {errno == ENOENT || errno == ENOTDIR ? Status::CannotOpen : Status::ReadFailed, {}};
  }
  if (::fstat(file.Get(), &st) != 0 || !IsRegularFile(st)) return {Status::CannotOpen, {}};

  QByteArray bytes(kHeaderBytes, '\0');
  ssize_t got;
  do {
    got = ::read(file.Get(), bytes.data(), kHeaderBytes);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {Status::ReadFailed, {}};
  bytes.truncate(got);
  return {Status::Ok, bytes};
}
#endif

}  // namespace kestrode
