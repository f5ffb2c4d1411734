// Reading a file's first bytes with the system's own calls: open, fstat, one read, close.
#include "midi_header/midi_file.h"

#include "midi_header/midi_header.h"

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

bool IsRegularFile(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

HeaderRead ReadHeaderBytes(const QByteArray& nativePath) {
  using Status = HeaderRead::Status;
  // Opening a device can have effects of its own (a tape rewinds), so look before opening.
  struct stat st {};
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

}  // namespace kestrode
