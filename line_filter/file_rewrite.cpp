// Rewriting a file through the filter: read in pieces, written to a temporary file, synced, renamed.
//
// The file is read and written a piece at a time instead of whole, so that a file of hundreds of
// megabytes is filtered at the speed of copying it, in a small buffer that stays in the
// processor's cache, instead of being paged into memory twice.
#include "file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace strikel {

namespace {

using rt::FileStatus;

// The size of the pieces read: large enough that the calls cost nothing, small enough to stay
// in the processor's cache.
constexpr qsizetype kPiece = qsizetype{1} << 20;

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  if (slash == 0) return "/";
  return path.left(slash);
}

// Makes the folder's new entry durable; the data is on disk already, so a failure changes nothing.
void SyncFolder(const QByteArray& path) {
  const int fd = ::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; a network file system may report a late write error only here.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, QByteArrayView bytes) {
  const char* p = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, p, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += written;
    left -= written;
  }
  return 0;
}

}  // namespace

PreparedFile::~PreparedFile() {
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})), target_(std::move(other.target_)) {}

FileStatus PreparedFile::Replace() {
  if (::rename(temporary_.constData(), target_.constData()) != 0) return FileStatus::Error(errno);
  temporary_.clear();
  SyncFolder(target_);
  return {};
}

FileStatus PreparedFile::TakeFreeName() {
  if (::renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD, target_.constData(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return FileStatus::Error(error);
    // Without the flag, a second name cannot replace anything either.
    if (::link(temporary_.constData(), target_.constData()) != 0) return FileStatus::Error(errno);
    ::unlink(temporary_.constData());
  }
  temporary_.clear();
  SyncFolder(target_);
  return {};
}

std::optional<PrepareFailure> PrepareRewrite(const QByteArray& path, StreamFilter& filter,
                                             std::optional<PreparedFile>& prepared) {
  auto failed = [](RewriteStep step, int error = 0) {
    return PrepareFailure{step, error ? FileStatus::Error(error) : FileStatus()};
  };
  // Non-blocking, so that a named pipe cannot hang the program; it is refused below.
  Descriptor in(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.Get() < 0) return failed(RewriteStep::Read, errno);
  struct stat original;
  if (::fstat(in.Get(), &original) != 0) return failed(RewriteStep::Read, errno);
  if (S_ISDIR(original.st_mode)) return failed(RewriteStep::Read, EISDIR);
  if (!S_ISREG(original.st_mode)) return failed(RewriteStep::Read, FileStatus::kNotRegularFile);

  // Mode 0600 while it is written; named after the file, so that one left by a crash is known.
  QByteArray name = path.mid(path.lastIndexOf('/') + 1);
  if (name.size() > 200) name.truncate(200);
  QByteArray temporary = FolderOf(path) + "/." + name + ".XXXXXX";
  Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.Get() < 0) return failed(RewriteStep::Write, errno);
  PreparedFile file(temporary, path);  // removes the temporary file on every way out below

  for (;;) {
    char* room = filter.Room(kPiece);
    ssize_t got;
    do {
      got = ::read(in.Get(), room, static_cast<size_t>(kPiece));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return failed(RewriteStep::Read, errno);
    const std::optional<QByteArrayView> part = got == 0 ? filter.Finish() : filter.Take(got);
    if (!part) return failed(RewriteStep::Filter);
    if (const int error = WriteAll(out.Get(), *part)) return failed(RewriteStep::Write, error);
    if (got == 0) break;
  }
  // Owner first: changing it clears set-user-ID bits, which the mode then restores. A file that
  // would change hands by the rewrite (someone else's, for a user who may not give it back) is
  // left alone.
  struct stat mine;
  if (::fstat(out.Get(), &mine) != 0) return failed(RewriteStep::Write, errno);
  if ((mine.st_uid != original.st_uid || mine.st_gid != original.st_gid) &&
      ::fchown(out.Get(), original.st_uid, original.st_gid) != 0) {
    return failed(RewriteStep::Write, errno);
  }
  if (::fchmod(out.Get(), original.st_mode & 07777) != 0) return failed(RewriteStep::Write, errno);
  if (::fsync(out.Get()) != 0) return failed(RewriteStep::Write, errno);
  if (const int error = out.Close()) return failed(RewriteStep::Write, error);
  prepared.emplace(std::move(file));
  return std::nullopt;
}

}  // namespace strikel
