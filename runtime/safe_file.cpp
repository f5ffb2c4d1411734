// Safe file operations over the POSIX calls: no replaced file, no empty or half-written file.
#include "safe_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <utility>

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

// Closes a descriptor at the end of a scope unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now and reports the error that close() gave (a network file system reports late
  // write errors there).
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

void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the data is safe already; a folder that cannot be synced changes nothing
  ::close(fd);
}

// A new, empty file of mode 0600 beside `path` whose name begins with a dot and the target's
// name, so that a user who sees one left after a crash knows where it came from.
struct TempFile {
  QByteArray path;
  int fd = -1;
};
TempFile CreateTempBeside(const QByteArray& path) {
  QByteArray name = NameOf(path);
  if (name.size() > 200) name.truncate(200);  // room for the suffix within any name limit
  QByteArray templ = FolderOf(path) + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  return {fd >= 0 ? templ : QByteArray(), fd};
}

// Gives a temporary file written whole its mode (and the owner and group of `owner`, when given),
// syncs and closes it. Returns 0 or the errno of the step that failed. Owner first: changing the
// owner clears set-user-ID bits that the mode then restores.
int FinishTemp(FileDescriptor& fd, mode_t mode, const struct stat* owner) {
  if (owner) {
    struct stat mine;
    if (::fstat(fd.Get(), &mine) != 0) return errno;
    if ((mine.st_uid != owner->st_uid || mine.st_gid != owner->st_gid) &&
        ::fchown(fd.Get(), owner->st_uid, owner->st_gid) != 0) {
      return errno;
    }
  }
  if (::fchmod(fd.Get(), mode) != 0) return errno;
  if (::fsync(fd.Get()) != 0) return errno;
  return fd.Close();
}

// Writes `contents` whole into a new temporary file beside `path`, finishes it as FinishTemp
// does and names it in `temp`. Returns 0, or the errno of the step that failed, and then no
// temporary file is left.
int WriteTempBeside(const QByteArray& path, QByteArrayView contents, mode_t mode, const struct stat* owner,
                    QByteArray& temp) {
  TempFile file = CreateTempBeside(path);
  if (file.fd < 0) return errno;
  FileDescriptor fd(file.fd);
  int error = WriteAll(fd.Get(), contents);
  if (!error) error = FinishTemp(fd, mode, owner);
  if (error) {
    if (fd.Get() >= 0) fd.Close();
    ::unlink(file.path.constData());
    return error;
  }
  temp = file.path;
  return 0;
}

// The same file under two names: same device, same inode.
bool SameFile(const QByteArray& a, const QByteArray& b) {
  struct stat sa, sb;
  return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int RenameExclusive(const QByteArray& from, const QByteArray& to) {
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
  // A file system without the flag: a hard link cannot replace either. Folders and file systems
  // without hard links are refused rather than risk replacing something.
  if (::link(from.constData(), to.constData()) != 0) return errno == EEXIST ? EEXIST : error;
  if (::unlink(from.constData()) != 0) {
    const int unlinkError = errno;
    ::unlink(to.constData());
    return unlinkError;
  }
  return 0;
}

}  // namespace

QString FileStatus::Reason() const {
  switch (error_) {
    case 0: return {};
    case kNotRegularFile: return QStringLiteral("通常のファイルではありません。");
    case EEXIST: return QStringLiteral("同じ名前のファイルが既にあります。");
    case ENOENT: return QStringLiteral("ファイルまたはフォルダーが見つかりません。");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが拒否されました。");
    case EROFS: return QStringLiteral("読み取り専用のドライブです。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクの空き領域が足りません。");
    case EIO: return QStringLiteral("ディスクの読み書きでエラーが起きました。");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます。");
    case EINVAL: return QStringLiteral("名前が正しくありません。");
    case EILSEQ: return QStringLiteral("名前に使えない文字が含まれています。");
    case EISDIR: return QStringLiteral("ファイルではなくフォルダーです。");
    case ENOTDIR: return QStringLiteral("パスの途中にフォルダーでないものがあります。");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("ほかのプログラムが使用中です。");
    case EXDEV: return QStringLiteral("別のドライブへは移せません。");
    case ENOTEMPTY: return QStringLiteral("フォルダーが空ではありません。");
    case ELOOP: return QStringLiteral("シンボリック リンクの連なりが多すぎます。");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます。");
    case ENOMEM: return QStringLiteral("メモリが足りません。");
    default: break;
  }
  return QStringLiteral("システム エラー %1 (%2)。").arg(error_).arg(QString::fromLocal8Bit(std::strerror(error_)));
}

FileStatus RenameNoReplace(const QString& from, const QString& to) {
  const QByteArray source = Native(from), target = Native(to);
  if (source == target) return {};
  const int error = RenameExclusive(source, target);
  if (error != EEXIST || !SameFile(source, target)) return error ? FileStatus::Error(error) : FileStatus();

  // The target is this very file under another spelling: a file system that ignores case. Go
  // through a free temporary name; the second step fails only if `to` is a separate entry after
  // all (two hard links on a case-sensitive system), and then everything goes back.
  TempFile temp = CreateTempBeside(target);
  if (temp.fd < 0) return FileStatus::Error(errno);
  ::close(temp.fd);
  ::unlink(temp.path.constData());  // only the free name is wanted
  if (const int e = RenameExclusive(source, temp.path)) return FileStatus::Error(e);
  if (const int e = RenameExclusive(temp.path, target)) {
    RenameExclusive(temp.path, source);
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
  const QByteArray real(resolved);
  std::free(resolved);
  struct stat st;
  if (::stat(real.constData(), &st) != 0) return FileStatus::Error(errno);
  if (!S_ISREG(st.st_mode)) return FileStatus::Error(S_ISDIR(st.st_mode) ? EISDIR : FileStatus::kNotRegularFile);

  // The new text keeps the original's owner, group and mode; a file that would change hands by
  // the rewrite is left alone.
  QByteArray temp;
  if (const int e = WriteTempBeside(real, contents, st.st_mode & 07777, &st, temp)) return FileStatus::Error(e);
  if (::rename(temp.constData(), real.constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    return FileStatus::Error(error);
  }
  SyncFolder(FolderOf(real));
  return {};
}

PreparedFile::PreparedFile(QByteArray temporary, QByteArray target)
    : temporary_(std::move(temporary)), target_(std::move(target)) {}

PreparedFile::~PreparedFile() {
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})), target_(std::move(other.target_)) {}

FileStatus PreparedFile::Replace() {
  if (::rename(temporary_.constData(), target_.constData()) != 0) return FileStatus::Error(errno);
  temporary_.clear();
  SyncFolder(FolderOf(target_));
  return {};
}

FileStatus PreparedFile::TakeFreeName() {
  if (const int error = RenameExclusive(temporary_, target_)) return FileStatus::Error(error);
  temporary_.clear();
  SyncFolder(FolderOf(target_));
  return {};
}

std::optional<RewriteFailure> PrepareRewrite(const QString& path, RewriteFilter& filter,
                                             std::optional<PreparedFile>& prepared) {
  // Pieces large enough that the calls cost nothing and small enough to stay in the processor's
  // cache: a file of hundreds of megabytes goes through at the speed of copying it.
  constexpr qsizetype kPiece = qsizetype{1} << 20;
  auto failed = [](RewriteStep step, int error = 0) {
    return RewriteFailure{step, error ? FileStatus::Error(error) : FileStatus()};
  };
  const QByteArray target = Native(path);
  // Non-blocking, so that a named pipe cannot hang the program; it is refused below.
  FileDescriptor in(::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.Get() < 0) return failed(RewriteStep::Read, errno);
  struct stat original;
  if (::fstat(in.Get(), &original) != 0) return failed(RewriteStep::Read, errno);
  if (S_ISDIR(original.st_mode)) return failed(RewriteStep::Read, EISDIR);
  if (!S_ISREG(original.st_mode)) return failed(RewriteStep::Read, FileStatus::kNotRegularFile);

  TempFile temp = CreateTempBeside(target);
  if (temp.fd < 0) return failed(RewriteStep::Write, errno);
  FileDescriptor out(temp.fd);
  PreparedFile file(temp.path, target);  // removes the temporary file on every way out below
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
  if (const int error = FinishTemp(out, original.st_mode & 07777, &original)) return failed(RewriteStep::Write, error);
  prepared.emplace(std::move(file));
  return std::nullopt;
}

FileStatus CreateNewFile(const QString& path, QByteArrayView contents) {
  const QByteArray target = Native(path);
  if (::access(target.constData(), F_OK) == 0) return FileStatus::Error(EEXIST);
  // mkostemp makes 0600; a new file gets what the user's umask gives any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  QByteArray temp;
  if (const int e = WriteTempBeside(target, contents, 0666 & ~mask, nullptr, temp)) return FileStatus::Error(e);
  // link() never replaces: a name another program took meanwhile gives EEXIST.
  const int error = ::link(temp.constData(), target.constData()) == 0 ? 0 : errno;
  ::unlink(temp.constData());
  if (error) return FileStatus::Error(error);
  SyncFolder(FolderOf(target));
  return {};
}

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

bool PathExists(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).constData(), &st) == 0;
}

}  // namespace rt
