// Safe file operations over the POSIX calls: no replaced file, no empty or half-written file, no
// file that loses its owner, links or attributes by a rewrite, and nothing left behind by a kill.
#include "runtime/core/safe_file.h"

#include <QCryptographicHash>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace rt {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// The folder part of a native path, "." for a bare name.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  if (slash == 0) return "/";
  return path.left(slash);
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Closes a descriptor at the end of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and reports the error that close() gave (a network file system reports late
  // write errors there).
  int Close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, QByteArrayView bytes) {
  const char* p = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, p, static_cast<size_t>(std::min<qsizetype>(left, 1 << 30)));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += written;
    left -= written;
  }
  return 0;
}

// Copies the whole contents of `from` over the start of `to`, both from offset 0 whatever their
// positions, and gives the number of bytes copied. Returns 0 or the errno; `before`, where given,
// is asked before each piece and stops the copy with what it returns when that is not 0.
int CopyContents(int from, int to, off_t* copied = nullptr, const std::function<int()>& before = {}) {
  std::vector<char> buffer(std::size_t{1} << 20);
  off_t at = 0;
  for (;;) {
    if (before) {
      if (const int stop = before()) return stop;
    }
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), at + done);
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
    at += got;
  }
  if (copied) *copied = at;
  return 0;
}

void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the data is safe already; a folder that cannot be synced changes nothing
  ::close(fd);
}

// The same file under two names: same device, same inode.
bool SameFile(const QByteArray& a, const QByteArray& b) {
  struct stat sa, sb;
  return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether the folder lists an entry of exactly this name, byte for byte.
bool ListsExactly(const QByteArray& folder, const QByteArray& name) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (name == entry->d_name) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Whether `to`, which exists, is the file `from` itself under another letter case, on a file
// system that ignores case: the same inode, or, where the file system numbers each spelling of
// a name apart (FUSE), no entry spelt as `to` while the two names differ only in case.
bool SameFileInAnotherCase(const QByteArray& from, const QByteArray& to) {
  if (SameFile(from, to)) return true;
  return FolderOf(from) == FolderOf(to) && !ListsExactly(FolderOf(to), NameOf(to)) &&
         QFile::decodeName(NameOf(from)).compare(QFile::decodeName(NameOf(to)), Qt::CaseInsensitive) == 0;
}

bool IsOpenFile(const QByteArray& path, int fd) {
  struct stat named, open;
  return ::lstat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// The errors of link() that mean the file system takes no second name for a file (FAT, exFAT).
bool NoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS; }

// The errors of renameat2() that mean the file system does not know RENAME_NOREPLACE.
bool NoNoReplace(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

std::atomic<bool> namedTemporariesOnly{false};
std::atomic<bool> leasesOff{false};

// Takes a lease of `type` (F_RDLCK, F_WRLCK) on `fd`: the kernel then tells of every other
// program that opens the file for writing (a read lease) or at all (a write lease), through any of
// its names, and holds that program's open until the lease is let go (or for lease-break-time, 45
// s). Returns 0, EAGAIN when another program has the file open already (for writing, or at all),
// or another errno where the drive has no leases (network drives, FUSE) or the file is not the
// user's.
int TakeLease(int fd, int type) {
  if (leasesOff.load()) return ENOSYS;
  // A break is told with SIGIO, which would end the program; nothing here listens for it, since
  // LeaseHeld() asks.
  static const bool quiet = [] {
    struct sigaction old{};
    if (::sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGIO, SIG_IGN);
    return true;
  }();
  (void)quiet;
  return ::fcntl(fd, F_SETLEASE, type) == 0 ? 0 : errno;
}

// Whether the lease of `type` on `fd` is still whole: no other program has opened the file since.
bool LeaseHeld(int fd, int type) { return ::fcntl(fd, F_GETLEASE) == type; }

// Unnamed files need O_TMPFILE of the file system and /proc to link them in by.
bool UnnamedTemporaries() {
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  return proc && !namedTemporariesOnly.load();
}

QByteArray RandomPart() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  QByteArray part(6, Qt::Uninitialized);
  for (char& c : part) c = kLetters[pick(engine)];
  return part;
}
constexpr qsizetype kRandomLength = 6;

// A name made from a file's name and a marker, cut short (at the start of a character) so that
// the marker and a random part fit within any file system's limit. The marker tells a user who
// finds one what it was for.
QByteArray StemFor(const QByteArray& name, const char* marker) {
  qsizetype keep = std::min<qsizetype>(name.size(), 200);
  while (keep > 0 && keep < name.size() && (static_cast<uchar>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.left(keep) + marker;
}
constexpr char kSavingMarker[] = ".saving-";
constexpr char kRenamingMarker[] = ".renaming-";
// The same, hidden, for a name beside the file.
QByteArray HiddenStem(const QByteArray& name, const char* marker) { return "." + StemFor(name, marker); }
// New contents not yet under their name; nothing else ever goes under this marker, so a stale
// one may go (RemoveStaleTemporaries).
QByteArray TemporaryStem(const QByteArray& name) { return HiddenStem(name, kSavingMarker); }

// A file left by a process that was killed is locked by no one; it has also not changed for a
// minute, which covers the moment between the creation of a temporary file and its lock.
constexpr time_t kStaleAfterSeconds = 60;

// Removes the temporary files for `name` in `folder` that this user's processes left when they
// were killed: on a drive without unnamed files, or in the moment an unnamed one has a name.
void RemoveStaleTemporaries(const QByteArray& folder, const QByteArray& name) {
  const QByteArray stem = TemporaryStem(name);
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const qsizetype length = static_cast<qsizetype>(std::strlen(entry->d_name));
    if (length != stem.size() + kRandomLength || std::memcmp(entry->d_name, stem.constData(), stem.size()) != 0) {
      continue;
    }
    FileDescriptor fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat open, named;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &open) != 0 || !S_ISREG(open.st_mode) || open.st_uid != ::geteuid() ||
        open.st_mtime > now - kStaleAfterSeconds || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// Renames `from` to `to` where the file system has neither RENAME_NOREPLACE nor hard links: `to`
// is first taken by a new empty file (or folder) of this process, which no other program can hold
// at the same time, and the rename replaces only that. The placeholder is locked for its life, so
// that a later run knows a live one (RecoverLeftovers), and right before the rename it must still
// be this process's own, empty: a program that wrote to it meanwhile keeps what it wrote (EEXIST).
// Returns 0 or the errno.
int RenameOverPlaceholder(const QByteArray& from, const QByteArray& to, bool folder) {
  struct stat placeholder;
  FileDescriptor fd;
  if (folder) {
    if (::mkdir(to.constData(), 0700) != 0) return errno;
    fd.Reset(::open(to.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (::lstat(to.constData(), &placeholder) != 0) return errno;
  } else {
    fd.Reset(::open(to.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.Get() < 0 || ::fstat(fd.Get(), &placeholder) != 0) return errno;
  }
  if (fd.Get() >= 0) ::flock(fd.Get(), LOCK_EX | LOCK_NB);
  auto ours = [&] {
    struct stat now, open;
    return ::lstat(to.constData(), &now) == 0 && now.st_dev == placeholder.st_dev && now.st_ino == placeholder.st_ino &&
           (folder || (now.st_size == 0 && fd.Get() >= 0 && ::fstat(fd.Get(), &open) == 0 && open.st_size == 0));
  };
  if (!ours()) return EEXIST;
  if (::rename(from.constData(), to.constData()) == 0) return 0;
  int error = errno;
  if (ours()) {
    folder ? ::rmdir(to.constData()) : ::unlink(to.constData());
    // A file system whose rename never replaces a name (Debian 13's fusefat answers EEXIST): with
    // the placeholder gone the name is free, and such a rename cannot replace what another program
    // may make there meanwhile either.
    if (error == EEXIST) {
      if (::rename(from.constData(), to.constData()) == 0) return 0;
      error = errno;
    }
  }
  return error;
}

int RenameExclusive(const QByteArray& from, const QByteArray& to) {
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (!NoNoReplace(error)) return error;
  // A file system without the flag: a hard link cannot replace either.
  struct stat st;
  if (::lstat(from.constData(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.constData(), to.constData()) == 0) {
      if (::unlink(from.constData()) == 0) return 0;
      const int unlinkError = errno;
      ::unlink(to.constData());
      return unlinkError;
    }
    if (errno == EEXIST || !NoHardLinks(errno)) return errno;
  }
  return RenameOverPlaceholder(from, to, S_ISDIR(st.st_mode));
}

// A new file in the making: unnamed (O_TMPFILE) until it is linked in, or, where the drive has
// no unnamed files, under a temporary name that goes again unless the file gets its own. Locked
// for as long as it is open, so that a later run knows it for a live one.
class Temp {
 public:
  Temp() = default;
  ~Temp() { Discard(); }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;

  int Fd() const { return fd_; }

  // Opens a new file in `folder` for the file `name` there, with `mode` less the umask. Returns 0
  // or the errno.
  int Open(const QByteArray& folder, const QByteArray& name, mode_t mode = 0600) {
    RemoveStaleTemporaries(folder, name);
    if (UnnamedTemporaries()) {
      fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        ::flock(fd_, LOCK_EX | LOCK_NB);  // for the moment it has a name (NameForRename)
        return 0;
      }
      // Without O_TMPFILE on this drive (or in this kernel, which sees a folder opened for writing).
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    const QByteArray stem = folder + "/" + TemporaryStem(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QByteArray path = stem + RandomPart();
      const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      ::flock(fd, LOCK_EX | LOCK_NB);  // a drive without locks only keeps its stale files
      fd_ = fd;
      name_ = path;
      return 0;
    }
    return EEXIST;
  }

  // Gives the file the name `path`, never replacing anything there (EEXIST). Returns 0 or the errno.
  // An unnamed file is linked in. A named one is linked and its temporary name removed; where
  // the drive has no hard links, renamed without replacing (RenameExclusive).
  int GiveName(const QByteArray& path) {
    if (name_.isEmpty()) {
      const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
      return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    if (::link(name_.constData(), path.constData()) == 0) {
      if (::unlink(name_.constData()) == 0) {
        name_.clear();
        return 0;
      }
      // The temporary name cannot go: rather than leave the file a hidden second name, take the
      // new name back and move the temporary one instead.
      const int error = errno;
      if (!IsOpenFile(path, fd_) || ::unlink(path.constData()) != 0) return error;
    } else if (errno == EEXIST || !NoHardLinks(errno)) {
      return errno;
    }
    if (const int error = RenameExclusive(name_, path)) return error;
    name_.clear();
    return 0;
  }

  // Gives the file a free name that begins with `stem`. Returns 0 or the errno.
  int GiveFreeName(const QByteArray& stem, QByteArray& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      path = stem + RandomPart();
      const int error = GiveName(path);
      if (error != EEXIST) return error;
    }
    return EEXIST;
  }

  // An unnamed file gets a temporary name, for a rename over another file.
  int NameForRename(const QByteArray& folder, const QByteArray& name) {
    if (!name_.isEmpty()) return 0;
    QByteArray path;
    if (const int error = GiveFreeName(folder + "/" + TemporaryStem(name), path)) return error;
    name_ = path;
    return 0;
  }
  const QByteArray& Name() const { return name_; }
  // The temporary name has been renamed to the file's own.
  void Named() { name_.clear(); }

  void Discard() {
    if (!name_.isEmpty()) ::unlink(name_.constData());
    name_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  QByteArray name_;  // empty while unnamed, and once the file has its own name
};

// The names of a file's extended attributes (ACLs among them), or nothing when they cannot be
// listed. A file system without attributes has none.
std::optional<std::vector<QByteArray>> AttributeNames(int fd) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<QByteArray>();
      return std::nullopt;
    }
    QByteArray list(size, Qt::Uninitialized);
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), static_cast<size_t>(size));
    if (got < 0) {
      if (errno == ERANGE) continue;  // grew meanwhile
      return std::nullopt;
    }
    std::vector<QByteArray> names;
    for (const QByteArray& name : list.left(got).split('\0')) {
      if (!name.isEmpty()) names.push_back(name);
    }
    return names;
  }
}

std::optional<QByteArray> AttributeValue(int fd, const QByteArray& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
    if (size < 0) return std::nullopt;
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value.data(), static_cast<size_t>(size));
    if (got >= 0) return value.left(got);
    if (errno != ERANGE) return std::nullopt;
  }
}

// Gives `to` exactly the extended attributes of `from`: those it has (an ACL the folder hands
// down to new files) go unless `from` has them too. False when one cannot be given or removed.
bool CopyAttributes(int from, int to) {
  const std::optional<std::vector<QByteArray>> wanted = AttributeNames(from), present = AttributeNames(to);
  if (!wanted || !present) return false;
  for (const QByteArray& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && ::fremovexattr(to, name.constData()) != 0) {
      return false;
    }
  }
  for (const QByteArray& name : *wanted) {
    const std::optional<QByteArray> value = AttributeValue(from, name);
    if (!value || ::fsetxattr(to, name.constData(), value->constData(), static_cast<size_t>(value->size()), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Gives a new file what the user sees of the original besides its contents: owner and group
// (owner first: changing it clears set-user-ID bits that the mode then restores), mode, ACL and
// extended attributes. False when any of them cannot be given, as an owner not the user's.
bool GiveIdentity(int fd, const struct stat& original, int originalFd) {
  struct stat mine;
  if (::fstat(fd, &mine) != 0) return false;
  if ((mine.st_uid != original.st_uid || mine.st_gid != original.st_gid) &&
      ::fchown(fd, original.st_uid, original.st_gid) != 0) {
    return false;
  }
  // A drive that refuses modes (FAT) gives every file the same one.
  if ((mine.st_mode & 07777) != (original.st_mode & 07777) && ::fchmod(fd, original.st_mode & 07777) != 0) {
    return false;
  }
  return CopyAttributes(originalFd, fd);
}

// Makes (once) and gives the folder of safety copies, SafetyCopyFolder(). Returns 0 or the errno.
int MakeSafetyFolder(QByteArray& folder) {
  folder = Native(SafetyCopyFolder());
  if (folder.isEmpty()) return ENOENT;
  const QByteArray cache = FolderOf(folder);
  if (::mkdir(cache.constData(), 0700) != 0 && errno != EEXIST) return errno;
  if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

// Whether a folder keeps every name it is given: one with the append-only attribute (chattr +a),
// where files can be created but neither removed nor renamed away.
bool KeepsEveryName(const QByteArray& folder) {
  struct statx st;
  if (::statx(AT_FDCWD, folder.constData(), 0, STATX_BASIC_STATS, &st) != 0) return false;
  return (st.stx_attributes_mask & STATX_ATTR_APPEND) && (st.stx_attributes & STATX_ATTR_APPEND);
}

std::atomic<bool> frozenTimes{false};

// The same file, with the same size, modification and change times: nothing has written to it
// since, unless it wrote within the granule of the drive's times (see Racy()).
bool Unchanged(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         (frozenTimes.load() || (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
                                 a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec));
}

bool NotBefore(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Whether a write after the read might leave the file's times as they were ("racy" times, as
// version control systems call them): the file changed last no earlier than `stamp`, the time
// that a new file `stampFd` of the same drive got when it was made, which the drive's clock and
// granularity (whole seconds on FAT through FUSE, on ext4 with small inodes, a clock tick
// elsewhere) gave it as they give any write. Without such a file, the last two seconds.
bool Racy(const struct stat& original, int stampFd) {
  if (frozenTimes.load()) return true;
  struct stat made;
  struct timespec stamp;
  if (::fstat(stampFd, &made) == 0 && made.st_dev == original.st_dev) {
    stamp = made.st_mtim;
  } else {
    ::clock_gettime(CLOCK_REALTIME, &stamp);
    stamp.tv_sec -= 2;
  }
  return NotBefore(original.st_mtim, stamp) || NotBefore(original.st_ctim, stamp);
}

// A digest of the contents of an open file, whole or its first `limit` bytes; empty when they
// cannot be read.
QByteArray DigestOf(int fd, off_t limit = -1) {
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  std::vector<char> buffer(std::size_t{1} << 20);
  for (off_t at = 0;;) {
    const size_t want =
        limit < 0 ? buffer.size() : static_cast<size_t>(std::min<off_t>(off_t(buffer.size()), limit - at));
    if (want == 0) break;
    const ssize_t got = ::pread(fd, buffer.data(), want, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (got == 0) break;
    hash.addData(QByteArrayView(buffer.data(), got));
    at += got;
  }
  return hash.result().toHex();
}

// Whether two open files hold the same bytes; with `limit`, whether their first `limit` bytes are
// the same ones.
bool SameContents(int a, int b, off_t limit = -1) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  if (limit < 0 ? sa.st_size != sb.st_size : sa.st_size < limit || sb.st_size < limit) return false;
  const off_t end = limit < 0 ? sa.st_size : limit;
  std::vector<char> left(std::size_t{1} << 20), right(left.size());
  for (off_t at = 0; at < end;) {
    const ssize_t got = ::pread(a, left.data(), static_cast<size_t>(std::min<off_t>(off_t(left.size()), end - at)), at);
    if (got <= 0) return false;
    for (ssize_t done = 0; done < got;) {
      const ssize_t other = ::pread(b, right.data() + done, static_cast<size_t>(got - done), at + done);
      if (other <= 0) return false;
      done += other;
    }
    if (std::memcmp(left.data(), right.data(), static_cast<size_t>(got)) != 0) return false;
    at += got;
  }
  return true;
}

// The file open as `fd`, opened again for reading. What this process wrote is read back through a
// descriptor of its own: some drives (Debian 12's fusefat) give zeros to a read through the one
// that wrote the data, even after fsync. Gives `fd` itself where /proc cannot open it again.
int Reopen(int fd, FileDescriptor& fresh) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  fresh.Reset(::open(self.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fresh.Get() >= 0 ? fresh.Get() : fd;
}

// A digest of what was written to `fd`, as it is on the drive.
QByteArray DigestOfWritten(int fd) {
  FileDescriptor fresh;
  return DigestOf(Reopen(fd, fresh));
}

// What a safety copy records of the rewrite in place it was made for: the file it holds the old
// contents of (its full name, device and inode), and the size and digest of the new contents that
// go over them, so that a later run knows whether the file was rewritten whole. Kept as an
// extended attribute of the copy, or, on a drive without them (an NFSv3 home, tmpfs before Linux
// 6.6, ramfs), in a small file beside it, ".record" after the copy's name.
//   "2 DEVICE INODE SIZE DIGEST NAME-IN-HEX"    (version 1 had no name)
constexpr char kRecordAttribute[] = "user.japanese-desktop-utilities.rewrite";
constexpr char kRecordFileSuffix[] = ".record";
constexpr char kOriginalMarker[] = ".original-";
constexpr qsizetype kLongestRecord = 1024;

struct RewriteRecord {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  QByteArray digest;
  QByteArray name;  // empty in a record of version 1
};

QByteArray RecordText(const struct stat& original, const QByteArray& name, off_t size, const QByteArray& digest) {
  return "2 " + QByteArray::number(qulonglong(original.st_dev)) + ' ' +
         QByteArray::number(qulonglong(original.st_ino)) + ' ' + QByteArray::number(qlonglong(size)) + ' ' + digest +
         ' ' + name.toHex();
}

std::optional<RewriteRecord> ParseRecord(const QByteArray& text) {
  const QList<QByteArray> fields = text.split(' ');
  const bool one = fields.size() == 5 && fields[0] == "1", two = fields.size() == 6 && fields[0] == "2";
  if (!one && !two) return std::nullopt;
  bool ok[3] = {};
  RewriteRecord record{
      static_cast<dev_t>(fields[1].toULongLong(&ok[0])), static_cast<ino_t>(fields[2].toULongLong(&ok[1])),
      static_cast<off_t>(fields[3].toLongLong(&ok[2])), fields[4], two ? QByteArray::fromHex(fields[5]) : QByteArray()};
  if (!ok[0] || !ok[1] || !ok[2] || (two && record.name.isEmpty())) return std::nullopt;
  return record;
}

// Gives the copy `copyFd`, named `copyPath`, its record, synced. Returns 0 or the errno.
int Record(int copyFd, const QByteArray& copyPath, const QByteArray& record) {
  if (::fsetxattr(copyFd, kRecordAttribute, record.constData(), static_cast<size_t>(record.size()), 0) == 0) {
    return ::fsync(copyFd) == 0 ? 0 : errno;
  }
  const QByteArray path = copyPath + kRecordFileSuffix;
  FileDescriptor fd(::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd.Get() < 0) return errno;
  int error = WriteAll(fd.Get(), record);
  if (!error && ::fsync(fd.Get()) != 0) error = errno;
  if (!error) error = fd.Close();
  if (error) {
    ::unlink(path.constData());
    return error;
  }
  SyncFolder(FolderOf(copyPath));
  return 0;
}

// The record of the copy `copyFd`, named `name` in the folder `dirFd`: its attribute, else the
// record file beside it, if that is a regular file of this user.
std::optional<RewriteRecord> RecordOf(int dirFd, const char* name, int copyFd) {
  char value[kLongestRecord];
  const ssize_t size = ::fgetxattr(copyFd, kRecordAttribute, value, sizeof value);
  if (size > 0) return ParseRecord(QByteArray(value, size));
  const QByteArray file = QByteArray(name) + kRecordFileSuffix;
  FileDescriptor fd(::openat(dirFd, file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    return std::nullopt;
  }
  const ssize_t got = ::pread(fd.Get(), value, sizeof value, 0);
  if (got <= 0 || got == static_cast<ssize_t>(sizeof value)) return std::nullopt;
  return ParseRecord(QByteArray(value, got));
}

// Removes the copy's record file, where it has one.
void RemoveRecordFile(const QByteArray& copyPath) { ::unlink((copyPath + kRecordFileSuffix).constData()); }

// Looks for the safety copies that earlier rewrites in place of the file `target` (open as `fd`,
// `st`) left when they were cut short: hidden beside it, or in the cache folder. A copy is this
// file's when its record names this file, by its full name, device and inode (the copy's own name
// holds only the first 200 bytes of the file's); beside the file, a copy without any record (of
// an older version) is taken for the file's only where its name is not cut short. A spent copy
// goes: the file holds its old contents, or the whole new ones. Gives 0 when no other is left,
// EBUSY when one belongs to a rewrite under way right now (it is locked), and kUnfinishedRewrite
// with the copy's path in `copy` otherwise.
int CheckEarlierRewrites(const QByteArray& target, int fd, const struct stat& st, QByteArray& copy) {
  struct Place {
    QByteArray folder;
    QByteArray stem;
    bool byRecord;  // only copies whose record names this file are its own
  };
  const QByteArray name = NameOf(target);
  const bool nameCut = StemFor(name, "") != name;
  std::vector<Place> places = {{FolderOf(target), HiddenStem(name, kOriginalMarker), nameCut}};
  const QByteArray cache = Native(SafetyCopyFolder());
  if (!cache.isEmpty()) places.push_back({cache, StemFor(name, kOriginalMarker), true});
  for (const Place& place : places) {
    DIR* dir = ::opendir(place.folder.constData());
    if (!dir) continue;
    const int dirFd = ::dirfd(dir);
    int found = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const qsizetype length = static_cast<qsizetype>(std::strlen(entry->d_name));
      if (length != place.stem.size() + kRandomLength ||
          std::memcmp(entry->d_name, place.stem.constData(), place.stem.size()) != 0) {
        continue;
      }
      FileDescriptor copyFd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      struct stat open, named;
      if (copyFd.Get() < 0 || ::fstat(copyFd.Get(), &open) != 0 || !S_ISREG(open.st_mode) ||
          open.st_uid != ::geteuid()) {
        continue;
      }
      const std::optional<RewriteRecord> record = RecordOf(dirFd, entry->d_name, copyFd.Get());
      const bool recordsThis = record && record->device == st.st_dev && record->inode == st.st_ino &&
                               (record->name.isEmpty() ? !nameCut : record->name == name);
      if (record ? !recordsThis : place.byRecord) continue;
      if (::flock(copyFd.Get(), LOCK_SH | LOCK_NB) != 0) {
        found = EBUSY;
        break;
      }
      const bool spent = (recordsThis && st.st_size == record->size && DigestOf(fd) == record->digest) ||
                         SameContents(fd, copyFd.Get());
      const QByteArray copyPath = place.folder + "/" + entry->d_name;
      if (!spent) {
        copy = copyPath;
        found = FileStatus::kUnfinishedRewrite;
        break;
      }
      // A copy that is also the backup keeps that name, without the record.
      if (open.st_nlink > 1) ::fremovexattr(copyFd.Get(), kRecordAttribute);
      if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
          named.st_ino == open.st_ino) {
        ::unlinkat(dirFd, entry->d_name, 0);
      }
      RemoveRecordFile(copyPath);
    }
    ::closedir(dir);
    if (found) return found;
  }
  return 0;
}

}  // namespace

QString FileStatus::SystemReason(int errorNumber) {
  return QStringLiteral("システム エラー %1 (%2)。")
      .arg(errorNumber)
      .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

FileStatus RenameNoReplace(const QString& from, const QString& to) {
  const QByteArray source = Native(from), target = Native(to);
  if (source == target) return {};
  const int error = RenameExclusive(source, target);
  if (error != EEXIST || !SameFileInAnotherCase(source, target)) {
    return error ? FileStatus::Error(error) : FileStatus();
  }

  // The target is this very file under another spelling: a file system that ignores case. Go
  // through a free temporary name; the second step fails only if `to` is a separate entry after
  // all (two hard links on a case-sensitive system), and then everything goes back.
  // A name of its own marker: the user's file itself stands there for a moment, and nothing may
  // take it for a stale temporary file.
  const QByteArray stem = FolderOf(target) + "/" + HiddenStem(NameOf(target), kRenamingMarker);
  // Locked while it is under that name, so that a later run knows a live rename (RecoverLeftovers).
  FileDescriptor lock(::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (lock.Get() >= 0) ::flock(lock.Get(), LOCK_EX | LOCK_NB);
  QByteArray between;
  int moved = EEXIST;
  for (int attempt = 0; attempt < 100 && moved == EEXIST; ++attempt) {
    between = stem + RandomPart();
    moved = RenameExclusive(source, between);
  }
  if (moved) return FileStatus::Error(moved);
  if (const int e = RenameExclusive(between, target)) {
    RenameExclusive(between, source);
    return FileStatus::Error(e);
  }
  return {};
}

FileStatus ReadWholeFile(const QString& path, QByteArray& contents) {
  contents.clear();
  // Non-blocking, so that a named pipe without a writer cannot hang the program; refused below.
  FileDescriptor fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) return FileStatus::Error(errno);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) return FileStatus::Error(errno);
  if (S_ISDIR(st.st_mode)) return FileStatus::Error(EISDIR);
  if (!S_ISREG(st.st_mode)) return FileStatus::Error(FileStatus::kNotRegularFile);

  // Read into a buffer of the size fstat gave; a file that grows meanwhile is read on in pieces,
  // so a large file never needs twice its size in memory.
  QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
  qsizetype filled = 0;
  char spill[65536];
  for (;;) {
    const bool inBuffer = filled < bytes.size();
    char* into = inBuffer ? bytes.data() + filled : spill;
    const size_t room =
        inBuffer ? static_cast<size_t>(std::min<qsizetype>(bytes.size() - filled, 1 << 30)) : sizeof spill;
    const ssize_t got = ::read(fd.Get(), into, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileStatus::Error(errno);
    }
    if (got == 0) break;
    if (!inBuffer) bytes.append(spill, got);
    filled += got;
  }
  bytes.resize(filled);
  contents = std::move(bytes);
  return {};
}

FileStatus RewriteFile(const QString& path, QByteArrayView contents) {
  // Follow a symbolic link: the file it names is the one the user means.
  char* resolved = ::realpath(Native(path).constData(), nullptr);
  if (!resolved) return FileStatus::Error(errno);
  const QString real = QFile::decodeName(resolved);
  std::free(resolved);
  ReplacingFilter filter(contents);
  std::optional<PreparedFile> prepared;
  if (const std::optional<RewriteFailure> failed = PrepareRewrite(real, filter, prepared)) return failed->status;
  return prepared->Replace().status;
}

struct PreparedFile::State {
  QByteArray target;
  struct stat original{};
  FileDescriptor in;  // the original, open for reading
  Temp temp;          // the new contents
  bool inPlace = false;
  bool folderWritable = true;
  bool readLease = false;        // `in` holds a read lease: no other program has opened the file for writing
  QByteArray exchangedOriginal;  // where the original is when it could not take its name back
  QByteArray readDigest;         // where the file's times may not show a write: the digest of what was read
  bool leased = false;           // in place: the file is under a write lease while it is overwritten
  off_t newSize = 0;             // in place: the new contents' size

  ReplaceResult ByRename(const QByteArray& backup);
  ReplaceResult InPlace(const QByteArray& backup);
  int CheckUnchanged(int readFd = -1) const;
  int RenameOver();
  int FillCopy(Temp& copy, bool asBackup);
  int Overwrite(int copyFd, bool& restored);
  bool HoldsNewContents(int out) const;
  int ReadBack(int out, FileDescriptor& fresh) const;
  bool PutBack(int copyFd, int out, bool cut) const;
};

PreparedFile::PreparedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
PreparedFile::~PreparedFile() = default;
PreparedFile::PreparedFile(PreparedFile&& other) noexcept = default;

ReplaceResult PreparedFile::Replace(const QString& backup) {
  const QByteArray backupPath = backup.isEmpty() ? QByteArray() : Native(backup);
  ReplaceResult result = state_->inPlace ? state_->InPlace(backupPath) : state_->ByRename(backupPath);
  state_->temp.Discard();
  return result;
}

// 0 when the file under the target's name is still the one that was read, unchanged;
// kChangedMeanwhile when another program has written to it, replaced or removed it since.
// Where the file's times may not show a write (Racy()), its contents must also be what was read:
// read through `readFd`, else opened anew.
int PreparedFile::State::CheckUnchanged(int readFd) const {
  struct stat now;
  if (::stat(target.constData(), &now) != 0) return errno == ENOENT ? FileStatus::kChangedMeanwhile : errno;
  if (!Unchanged(now, original)) return FileStatus::kChangedMeanwhile;
  if (readDigest.isEmpty()) return 0;
  FileDescriptor fresh;
  if (readFd < 0) {
    fresh.Reset(::open(target.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    readFd = fresh.Get();
  }
  return readFd >= 0 && DigestOf(readFd) == readDigest ? 0 : FileStatus::kChangedMeanwhile;
}

// The new file takes the original's name in one rename; an unnamed one has a name of its own
// only for that moment.
// Under a read lease the two files change places (RENAME_EXCHANGE), and the lease is asked once
// more: a program that looked the file up before and waits in its open (for writing) would
// otherwise write to the old file after it had gone. Then the old file takes its place back, and
// that program goes on with the file as it was (kBeingWritten).
int PreparedFile::State::RenameOver() {
  if (const int error = temp.NameForRename(FolderOf(target), NameOf(target))) return error;
  if (readLease) {
    if (!LeaseHeld(in.Get(), F_RDLCK)) return FileStatus::kBeingWritten;
    if (::renameat2(AT_FDCWD, temp.Name().constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
      if (!LeaseHeld(in.Get(), F_RDLCK)) {
        // The old file goes back; the new contents, under the temporary name again, go with it.
        if (::renameat2(AT_FDCWD, temp.Name().constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
          exchangedOriginal = temp.Name();
          temp.Named();
        }
        return FileStatus::kBeingWritten;
      }
      ::unlink(temp.Name().constData());  // the old file, under the temporary name
      temp.Named();
      SyncFolder(FolderOf(target));
      return 0;
    }
    if (!NoNoReplace(errno)) return errno;
  }
  if (::rename(temp.Name().constData(), target.constData()) != 0) return errno;
  temp.Named();
  SyncFolder(FolderOf(target));
  return 0;
}

ReplaceResult PreparedFile::State::ByRename(const QByteArray& backup) {
  // Nothing of another program's that wrote to the file meanwhile may be lost; the moment between
  // this check and the rename is too short for a person to write anything.
  if (const int error = CheckUnchanged()) return {FileStatus::Error(error)};
  if (readLease && !LeaseHeld(in.Get(), F_RDLCK)) return {FileStatus::Error(FileStatus::kBeingWritten)};
  if (backup.isEmpty()) {
    if (const int error = RenameOver()) {
      return {FileStatus::Error(error), false, QFile::decodeName(exchangedOriginal)};
    }
    return {};
  }
  // The backup is a second name of the file as it is (link() never replaces a name), and the new
  // file then takes the file's own name in one rename: at every moment the old contents are under
  // one of the two names, and the backup keeps the old file's mode, owner and times.
  if (::link(target.constData(), backup.constData()) == 0) {
    if (const int error = RenameOver()) {
      // Nothing changed, so the backup goes again; not if it no longer is the file itself.
      if (SameFile(target, backup)) ::unlink(backup.constData());
      return {FileStatus::Error(error), false, exchangedOriginal.isEmpty() ? QString() : QFile::decodeName(backup)};
    }
    return {};
  }
  const int error = errno;
  if (error == EEXIST || !NoHardLinks(error)) return {FileStatus::Error(error), true};

  // A drive without second names: the file moves aside, the new one takes its name, and the old
  // one moves back if that fails.
  if (const int moved = RenameExclusive(target, backup)) return {FileStatus::Error(moved), true};
  if (const int named = temp.GiveName(target)) {
    ReplaceResult result{FileStatus::Error(named)};
    if (RenameExclusive(backup, target) != 0) result.originalAt = QFile::decodeName(backup);
    return result;
  }
  SyncFolder(FolderOf(target));
  return {};
}

// A copy of the original, whole and synced: private to the user as a safety copy, with the
// original's mode, times and what it can keep of the owner and attributes as a backup.
int PreparedFile::State::FillCopy(Temp& copy, bool asBackup) {
  if (const int error = CopyContents(in.Get(), copy.Fd())) return error;
  if (asBackup) {
    ::fchown(copy.Fd(), original.st_uid, original.st_gid);  // root only; the user's otherwise
    CopyAttributes(in.Get(), copy.Fd());
    if (::fchmod(copy.Fd(), original.st_mode & 0777) != 0) return errno;
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    ::futimens(copy.Fd(), times);
  }
  return ::fsync(copy.Fd()) == 0 ? 0 : errno;
}

// Writes the new contents over the original's, synced, and reads them back. On a failure the
// original's are written back from the copy; `restored` says whether the file is as it was.
// Where the drive has leases, a write lease keeps every other program out meanwhile: one that
// opens the file by any of its names waits, the old contents go back, and then it goes on with
// the file as it was (kBeingWritten). Elsewhere, right before the file is cut to its new length,
// its size must be what this rewrite made it: a program that appended meanwhile (through another
// name) keeps what it wrote, after the old contents put back (kChangedMeanwhile).
int PreparedFile::State::Overwrite(int copyFd, bool& restored) {
  restored = true;
  if (readLease && !LeaseHeld(in.Get(), F_RDLCK)) return FileStatus::kBeingWritten;
  in.Reset(-1);  // a write lease needs the only descriptor of the file
  FileDescriptor out(::open(target.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (out.Get() < 0 && errno == EACCES)
    out.Reset(::open(target.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (out.Get() < 0) return errno == EWOULDBLOCK ? FileStatus::kBeingWritten : errno;
  leased = TakeLease(out.Get(), F_WRLCK) == 0;
  struct stat now;
  if (::fstat(out.Get(), &now) != 0) return errno;
  FileDescriptor fresh;
  if (!Unchanged(now, original) || CheckUnchanged(ReadBack(out.Get(), fresh)) != 0) {
    return FileStatus::kChangedMeanwhile;
  }

  const off_t oldSize = original.st_size;
  auto stillAlone = [&] { return !leased || LeaseHeld(out.Get(), F_WRLCK) ? 0 : FileStatus::kBeingWritten; };
  FileDescriptor newContents;
  off_t size = 0;
  int error = CopyContents(Reopen(temp.Fd(), newContents), out.Get(), &size, stillAlone);
  if (!error) error = stillAlone();
  if (!error && !leased) {
    // Nothing but this rewrite may have changed the size: what another program appended stays.
    if (::fstat(out.Get(), &now) != 0) {
      error = errno;
    } else if (now.st_size != std::max(size, oldSize)) {
      restored = size <= oldSize && PutBack(copyFd, out.Get(), false);
      return FileStatus::kChangedMeanwhile;
    }
  }
  if (!error && ::ftruncate(out.Get(), size) != 0) error = errno;
  if (!error && ::fsync(out.Get()) != 0) error = errno;
  // Before the copy may go, the file must hold exactly the new contents, as the drive gives them
  // to a new reader: a drive that keeps something else (zeros) says nothing of it when writing.
  if (!error && !HoldsNewContents(out.Get())) error = EIO;
  if (!error) return 0;
  restored = PutBack(copyFd, out.Get(), true);
  return error;
}

// Whether the file, read anew, holds the new contents whole: their size and bytes. What follows
// them can only be what another program appended after the rewrite (where no lease kept it out),
// and is its own.
// Compared byte for byte with the new contents, read anew too: as exact as their digest in the
// record, and quicker than computing it again.
bool PreparedFile::State::HoldsNewContents(int out) const {
  FileDescriptor fresh, written;
  const int fd = ReadBack(out, fresh);
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= newSize &&
         SameContents(fd, Reopen(temp.Fd(), written), newSize);
}

// A descriptor to read the file anew. Not under a write lease, which any open breaks, this
// process's own too: there the writing descriptor `out` reads what the kernel holds of the file,
// as any other would (drives with leases are the kernel's own).
int PreparedFile::State::ReadBack(int out, FileDescriptor& fresh) const {
  if (leased && (::fcntl(out, F_GETFL) & O_ACCMODE) == O_RDWR) return out;
  fresh.Reset(::open(target.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fresh.Get();
}

// Writes the old contents back from the safety copy, synced, and checks them as read anew. With
// `cut`, the file is cut to their length; without, what follows them (another program's) stays.
bool PreparedFile::State::PutBack(int copyFd, int out, bool cut) const {
  FileDescriptor fresh;
  const int old = Reopen(copyFd, fresh);
  off_t oldSize = 0;
  if (CopyContents(old, out, &oldSize) != 0 || (cut && ::ftruncate(out, oldSize) != 0) || ::fsync(out) != 0) {
    return false;
  }
  FileDescriptor again;
  const int check = ReadBack(out, again);
  return check >= 0 && (cut ? SameContents(check, old) : DigestOf(check, oldSize) == DigestOf(old));
}

ReplaceResult PreparedFile::State::InPlace(const QByteArray& backup) {
  const bool withBackup = !backup.isEmpty();
  // The safety copy, hidden beside the file or in the cache folder, with the record of this
  // rewrite. With a backup it is the backup too, with the file's mode and times.
  QByteArray folder = FolderOf(target);
  QByteArray stem = HiddenStem(NameOf(target), kOriginalMarker);
  if (!folderWritable) {
    if (const int e = MakeSafetyFolder(folder)) return {FileStatus::Error(e), withBackup};
    stem = StemFor(NameOf(target), kOriginalMarker);
  }
  Temp copy;
  QByteArray copyPath;
  if (const int e = copy.Open(folder, NameOf(target))) return {FileStatus::Error(e), withBackup};
  if (const int e = FillCopy(copy, withBackup)) return {FileStatus::Error(e), withBackup};
  if (const int e = copy.GiveFreeName(folder + "/" + stem, copyPath)) return {FileStatus::Error(e), withBackup};
  // The record, synced before anything goes over the file: a kill from here on leaves a copy that
  // the next run knows for this file's.
  struct stat written;
  if (::fstat(temp.Fd(), &written) != 0) return {FileStatus::Error(errno), withBackup};
  newSize = written.st_size;
  const QByteArray newDigest = DigestOfWritten(temp.Fd());
  const int recorded =
      newDigest.isEmpty() ? EIO : Record(copy.Fd(), copyPath, RecordText(original, NameOf(target), newSize, newDigest));
  if (recorded) {
    ::unlink(copyPath.constData());
    return {FileStatus::Error(recorded), withBackup};
  }
  // The backup is a second name of the copy; where it can have none (another drive, no hard
  // links), a copy of its own.
  Temp ownBackup;
  if (withBackup) {
    int e = ::link(copyPath.constData(), backup.constData()) == 0 ? 0 : errno;
    if (e && e != EEXIST) {
      e = ownBackup.Open(FolderOf(backup), NameOf(backup));
      if (!e) e = FillCopy(ownBackup, true);
      if (!e) e = ownBackup.GiveName(backup);
    }
    if (e) {
      ::unlink(copyPath.constData());
      RemoveRecordFile(copyPath);
      return {FileStatus::Error(e), true};
    }
  }
  bool restored = true;
  if (const int error = Overwrite(copy.Fd(), restored)) {
    ReplaceResult result{FileStatus::Error(error)};
    if (!restored) {
      result.originalAt = QFile::decodeName(withBackup ? backup : copyPath);
      return result;
    }
    // As it was: the copy goes, and so does the backup, if it is still the one made here.
    ::unlink(copyPath.constData());
    RemoveRecordFile(copyPath);
    if (withBackup && (IsOpenFile(backup, copy.Fd()) || (ownBackup.Fd() >= 0 && IsOpenFile(backup, ownBackup.Fd())))) {
      ::unlink(backup.constData());
    }
    return result;
  }
  // Done: the copy goes; the backup stays, without the record.
  ReplaceResult result;
  if (::unlink(copyPath.constData()) != 0) {
    result.leftCopy = QFile::decodeName(copyPath);
  } else {
    RemoveRecordFile(copyPath);
  }
  if (withBackup) ::fremovexattr(copy.Fd(), kRecordAttribute);
  SyncFolder(FolderOf(copyPath));
  return result;
}

namespace {

// Writes the new contents on a thread of its own, so that the next piece is read, checked and
// filtered while the last one goes into the drive's cache: the two take about as long, and one
// after the other they took twice as long as either. Each piece is copied into one of two buffers
// first, since what a filter gives lasts only until its next call. Without `threaded` (a file of
// one piece, where nothing would overlap), or where no thread can be started, the pieces are
// written at once.
class BackgroundWriter {
 public:
  BackgroundWriter(int fd, bool threaded) : fd_(fd) {
    if (!threaded) return;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  ~BackgroundWriter() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Hands `bytes` to the thread. Returns 0, or the errno of a write that failed before.
  int Write(QByteArrayView bytes) {
    if (bytes.isEmpty()) return 0;
    if (!thread_.joinable()) return error_ = WriteAll(fd_, bytes);
    // A part far larger than a piece (a long line, which the filter holds whole) is written here
    // once the thread has written what it has: a copy would take its size a second time.
    if (bytes.size() > kLargestCopy) {
      if (const int error = Finish()) return error;
      const int error = WriteAll(fd_, bytes);
      std::lock_guard lock(mutex_);
      written_ += bytes.size();  // the thread waits for a full slot meanwhile
      return error_ = error;
    }
    Slot& slot = slots_[next_];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !slot.full || error_ != 0; });
      if (error_) return error_;
    }
    // The thread does not touch a slot that is not full.
    slot.bytes.resize(bytes.size());
    std::memcpy(slot.bytes.data(), bytes.data(), static_cast<size_t>(bytes.size()));
    {
      std::lock_guard lock(mutex_);
      slot.full = true;
    }
    changed_.notify_all();
    next_ ^= 1;
    return 0;
  }

  // Waits until everything handed over is written. Returns 0 or the errno of the first write
  // that failed.
  int Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (!slots_[0].full && !slots_[1].full) || error_ != 0; });
    return error_;
  }

 private:
  struct Slot {
    QByteArray bytes;
    bool full = false;
  };

  void Run() {
    for (int at = 0;; at ^= 1) {
      Slot& slot = slots_[at];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.full || stop_; });
        // Stopped once all was written, or when the rewrite was given up, and then what is left
        // does not matter.
        if (stop_) return;
      }
      const int error = WriteAll(fd_, slot.bytes);
      // The drive starts on each piece as soon as it is written, here beside the reading, rather
      // than all of them in the fsync at the end. The fsync still waits for every piece.
      if (!error) ::sync_file_range(fd_, written_, slot.bytes.size(), SYNC_FILE_RANGE_WRITE);
      written_ += slot.bytes.size();
      {
        std::lock_guard lock(mutex_);
        slot.full = false;
        if (error && error_ == 0) error_ = error;
      }
      changed_.notify_all();
      if (error) return;
    }
  }

  static constexpr qsizetype kLargestCopy = qsizetype{4} << 20;

  const int fd_;
  off_t written_ = 0;  // where the next piece goes
  Slot slots_[2];
  int next_ = 0;  // the slot the next piece goes into
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace

std::optional<RewriteFailure> PrepareRewrite(const QString& path, RewriteFilter& filter,
                                             std::optional<PreparedFile>& prepared) {
  // Pieces large enough that the calls cost nothing and small enough to stay in the processor's
  // cache: a file of hundreds of megabytes goes through at the speed of copying it.
  constexpr qsizetype kPiece = qsizetype{1} << 20;
  auto failed = [](RewriteStep step, int error = 0) {
    return RewriteFailure{step, error ? FileStatus::Error(error) : FileStatus()};
  };
  auto state = std::make_unique<PreparedFile::State>();
  state->target = Native(path);
  // Non-blocking, so that a named pipe cannot hang the program; it is refused below.
  state->in.Reset(::open(state->target.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (state->in.Get() < 0) return failed(RewriteStep::Read, errno);
  struct stat& original = state->original;
  if (::fstat(state->in.Get(), &original) != 0) return failed(RewriteStep::Read, errno);
  if (S_ISDIR(original.st_mode)) return failed(RewriteStep::Read, EISDIR);
  if (!S_ISREG(original.st_mode)) return failed(RewriteStep::Read, FileStatus::kNotRegularFile);
  // Replacing goes through the folder, which a read-only file would not stop.
  if (::access(state->target.constData(), W_OK) != 0) return failed(RewriteStep::Write, errno);
  // A read lease for the whole run, where the drive has leases: refused while another program has
  // the file open for writing (a logger that appends now and then), and broken when one opens it.
  if (const int lease = TakeLease(state->in.Get(), F_RDLCK); lease == EAGAIN) {
    return failed(RewriteStep::Write, FileStatus::kBeingWritten);
  } else {
    state->readLease = lease == 0;
  }
  // An earlier rewrite in place that was cut short may have left the file half-written.
  QByteArray earlier;
  if (const int e = CheckEarlierRewrites(state->target, state->in.Get(), original, earlier)) {
    if (e != FileStatus::kUnfinishedRewrite) return failed(RewriteStep::Write, e);
    return RewriteFailure{RewriteStep::Unfinished, FileStatus::Error(e), QFile::decodeName(earlier)};
  }

  // A folder the user may not write, or one that keeps every name (where a temporary name could
  // never go again): the new contents wait in the user's cache folder and go over the original's
  // in place.
  const QByteArray name = NameOf(state->target);
  int error = KeepsEveryName(FolderOf(state->target)) ? EPERM : state->temp.Open(FolderOf(state->target), name);
  if (error == EACCES || error == EPERM) {
    state->inPlace = true;
    state->folderWritable = false;
    QByteArray cache;
    error = MakeSafetyFolder(cache);
    if (!error) error = state->temp.Open(cache, name);
  }
  if (error) return failed(RewriteStep::Write, error);

  // Where the file's times may not show a later write, what was read is kept as its digest.
  std::optional<QCryptographicHash> asRead;
  if (Racy(original, state->temp.Fd())) asRead.emplace(QCryptographicHash::Blake2b_256);
  const int out = state->temp.Fd();
  BackgroundWriter writer(out, original.st_size > kPiece);
  for (;;) {
    char* room = filter.Room(kPiece);
    ssize_t got;
    do {
      got = ::read(state->in.Get(), room, static_cast<size_t>(kPiece));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return failed(RewriteStep::Read, errno);
    if (state->readLease && !LeaseHeld(state->in.Get(), F_RDLCK)) {
      return failed(RewriteStep::Write, FileStatus::kBeingWritten);
    }
    if (asRead) asRead->addData(QByteArrayView(room, got));
    const std::optional<QByteArrayView> part = got == 0 ? filter.Finish() : filter.Take(got);
    if (!part) return failed(RewriteStep::Filter);
    if (const int e = writer.Write(*part)) return failed(RewriteStep::Write, e);
    if (got == 0) break;
  }
  if (const int e = writer.Finish()) return failed(RewriteStep::Write, e);
  if (asRead) state->readDigest = asRead->result().toHex();
  // After the writing, which clears set-user-ID bits: a new file that cannot be all that the old
  // one was (another owner, a second link, an attribute the user may not set) goes in place.
  if (!state->inPlace) state->inPlace = original.st_nlink > 1 || !GiveIdentity(out, original, state->in.Get());
  if (!state->inPlace && ::fsync(out) != 0) return failed(RewriteStep::Write, errno);
  prepared.emplace(std::move(state));
  return std::nullopt;
}

FileStatus CreateNewFile(const QString& path, QByteArrayView contents) {
  const QByteArray target = Native(path);
  if (::access(target.constData(), F_OK) == 0) return FileStatus::Error(EEXIST);
  // A new file gets what the user's umask (or the folder's default ACL) gives any new file, from
  // the start: a drive that keeps no permissions refuses fchmod.
  Temp temp;
  int error = temp.Open(FolderOf(target), NameOf(target), 0666);
  if (!error) error = WriteAll(temp.Fd(), contents);
  if (!error && ::fsync(temp.Fd()) != 0) error = errno;
  // Never replaces: a name another program took meanwhile gives EEXIST.
  if (!error) error = temp.GiveName(target);
  if (error) return FileStatus::Error(error);
  SyncFolder(FolderOf(target));
  return {};
}

QString SafetyCopyFolder() {
  QByteArray cache = qgetenv("XDG_CACHE_HOME");
  if (!cache.startsWith('/')) {
    const QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) return {};
    cache = home + "/.cache";
  }
  return QFile::decodeName(cache + "/japanese-desktop-utilities");
}

void UseNamedTemporariesOnly(bool named) { namedTemporariesOnly = named; }
void UseNoLeases(bool none) { leasesOff = none; }
void UseFrozenTimes(bool frozen) { frozenTimes = frozen; }

FileNameChecker::FileNameChecker(const QString& folder) {
  limit_ = ::pathconf(Native(folder).constData(), _PC_NAME_MAX);
  if (limit_ <= 0) limit_ = NAME_MAX;
}

FileStatus FileNameChecker::Check(const QString& name) const {
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0))) {
    return FileStatus::Error(EINVAL);
  }
  const QByteArray native = Native(name);
  if (QFile::decodeName(native) != name) return FileStatus::Error(EILSEQ);
  if (native.size() > limit_) return FileStatus::Error(ENAMETOOLONG);
  return {};
}

FileStatus CheckFileName(const QString& folder, const QString& name) { return FileNameChecker(folder).Check(name); }

namespace {

// A file or folder of this user under `name` in `dirFd`, opened and locked (so that no live run
// holds it), or -1.
int OpenUnheld(int dirFd, const QByteArray& name, struct stat& st) {
  FileDescriptor fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
      !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    return -1;
  }
  const int open = fd.Get();
  fd.Release();
  return open;
}

bool EmptyFolder(int fd) {
  const int copy = ::dup(fd);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!dir) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// Whether `fd` (`st`) is a placeholder that a killed run left for a leftover of kind `kind`: an
// empty file, or an empty folder for a folder, still the one under `name` in `dirFd`.
bool StillPlaceholder(int dirFd, const QByteArray& name, int fd, const struct stat& st, bool forFolder) {
  struct stat now, open;
  if (::fstatat(dirFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino || ::fstat(fd, &open) != 0) {
    return false;
  }
  if (forFolder) return S_ISDIR(open.st_mode) && EmptyFolder(fd);
  return S_ISREG(open.st_mode) && open.st_size == 0 && now.st_size == 0;
}

}  // namespace

std::vector<Leftover> RecoverLeftovers(const QString& folderPath) {
  const QByteArray folder = Native(folderPath);
  std::vector<Leftover> found;
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return found;
  std::vector<QByteArray> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') names.emplace_back(entry->d_name);
  }
  // In the order of their names, whatever order the drive lists them in, so that a box names them
  // the same way every time.
  std::sort(names.begin(), names.end());
  const int dirFd = ::dirfd(dir);
  auto random = [](const QByteArray& part) {
    return part.size() == kRandomLength &&
           std::all_of(part.begin(), part.end(), [](char c) { return std::isalnum(static_cast<uchar>(c)); });
  };
  for (const QByteArray& left : names) {
    if (left.size() <= 1 + kRandomLength) continue;
    const QByteArray marker = left.chopped(kRandomLength).endsWith(kRenamingMarker) ? kRenamingMarker : kSavingMarker;
    const bool renaming = marker == kRenamingMarker;
    if (left.size() <= 1 + marker.size() + kRandomLength || !left.chopped(kRandomLength).endsWith(marker) ||
        !random(left.right(kRandomLength))) {
      continue;
    }
    const QByteArray name = left.mid(1, left.size() - 1 - marker.size() - kRandomLength);
    struct stat leftSt, nameSt;
    FileDescriptor leftFd(OpenUnheld(dirFd, left, leftSt));
    if (leftFd.Get() < 0 || (!renaming && !S_ISREG(leftSt.st_mode))) continue;
    const QByteArray leftPath = folder + "/" + left, namePath = folder + "/" + name;
    // A name cut short (StemFor) is not the whole name of the file.
    const bool whole = StemFor(name, "") == name && name.size() < 197;
    const bool nameExists = ::fstatat(dirFd, name.constData(), &nameSt, AT_SYMLINK_NOFOLLOW) == 0;
    FileDescriptor nameFd(nameExists ? OpenUnheld(dirFd, name, nameSt) : -1);
    const bool placeholder =
        nameFd.Get() >= 0 && StillPlaceholder(dirFd, name, nameFd.Get(), nameSt, S_ISDIR(leftSt.st_mode));
    if (renaming && nameExists && S_ISREG(leftSt.st_mode) && leftSt.st_size == 0 && !placeholder) {
      // Only the empty file that held the temporary name: the rename was killed before it began.
      ::unlinkat(dirFd, left.constData(), 0);
      continue;
    }
    if (!renaming && !placeholder) continue;
    Leftover leftover{QFile::decodeName(leftPath), {}};
    if (whole && !nameExists) {
      if (RenameExclusive(leftPath, namePath) == 0) leftover.putBackAs = QFile::decodeName(namePath);
    } else if (whole && placeholder && StillPlaceholder(dirFd, name, nameFd.Get(), nameSt, S_ISDIR(leftSt.st_mode))) {
      if (::renameat(dirFd, left.constData(), dirFd, name.constData()) == 0) {
        leftover.putBackAs = QFile::decodeName(namePath);
      }
    }
    found.push_back(leftover);
  }
  ::closedir(dir);
  if (!found.empty()) SyncFolder(folder);
  return found;
}

bool PathExists(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).constData(), &st) == 0;
}

}  // namespace rt
