// The safe file operations over Windows' own file calls: wide paths of any length, a rename that
// never replaces (MoveFileExW without MOVEFILE_REPLACE_EXISTING), new files made with CREATE_NEW,
// and a rewrite through ReplaceFileW, which gives the new contents the old file's attributes, ACL
// and alternate streams; a file with a second hard link, or another user's, is rewritten in place
// after a safety copy.
// While a file is being rewritten it is held open so that no other program can write to it, and a
// file that another program holds open for writing is refused (ETXTBSY), as is one with the
// read-only attribute (EACCES). Errors the system gives are kept as the nearest errno, so that the
// reasons read as on Linux; one without such an errno is kept as kWindowsError + its code.
#include "runtime/core/safe_file.h"

#include "runtime/core/path_windows.h"

#include <QRandomGenerator>
#include <QStringList>

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace rt {

namespace {

// A Windows error without an errno of its own: this plus its code.
constexpr int kWindowsError = 1 << 20;

bool namedTemporariesOnly = false;  // Windows has no unnamed files: every temporary has a name

}  // namespace

int ErrnoFromWindows(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEV_NOT_EXIST: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS: return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD: return EPERM;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return ETXTBSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return EIO;
    default: return kWindowsError + static_cast<int>(error);
  }
}

namespace {

int ErrnoOf(DWORD error) { return ErrnoFromWindows(error); }
int LastErrno() { return ErrnoOf(GetLastError()); }
FileStatus LastError() { return FileStatus::Error(LastErrno()); }

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }
  HANDLE Get() const { return h_; }
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Opens an existing file, following links. No share mode but reading and deleting, unless
// `share` says otherwise: no other program may write to it while it is held.
HANDLE OpenExisting(const std::wstring& path, DWORD access, DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE) {
  return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What tells the file under a name apart from every other and from itself before a write.
struct Stamp {
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER changed{};
  bool SameFile(const Stamp& o) const {
    return info.dwVolumeSerialNumber == o.info.dwVolumeSerialNumber && info.nFileIndexHigh == o.info.nFileIndexHigh &&
           info.nFileIndexLow == o.info.nFileIndexLow;
  }
  bool Unchanged(const Stamp& o) const {
    return SameFile(o) && info.nFileSizeHigh == o.info.nFileSizeHigh && info.nFileSizeLow == o.info.nFileSizeLow &&
           CompareFileTime(&info.ftLastWriteTime, &o.info.ftLastWriteTime) == 0 &&
           changed.QuadPart == o.changed.QuadPart;
  }
  qint64 Size() const { return (qint64{info.nFileSizeHigh} << 32) | info.nFileSizeLow; }
};

bool StampOf(HANDLE h, Stamp& stamp) {
  if (!GetFileInformationByHandle(h, &stamp.info)) return false;
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) stamp.changed = basic.ChangeTime;
  return true;
}
bool StampOf(const std::wstring& path, Stamp& stamp) {
  Handle h(OpenExisting(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  return h.Ok() && StampOf(h.Get(), stamp);
}

// The path a handle's file has after every link and junction, in the form WindowsPath gives.
std::wstring FinalPath(HANDLE h, const std::wstring& opened) {
  const QString shown = FinalPathOf(h, opened);
  return shown.isEmpty() ? std::wstring() : WindowsPath(shown);
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// Six letters and digits, for names no other program picks.
std::wstring RandomPart() {
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring part;
  for (int i = 0; i < 6; ++i) part += kLetters[QRandomGenerator::system()->bounded(62)];
  return part;
}

// A hidden name beside `name` that marks what it holds: ".NAME.saving-" and so on, the name cut so
// that the whole stays within a file system's 255 characters.
std::wstring StemFor(const std::wstring& name, const wchar_t* marker) {
  const std::size_t room = 255 - 1 - std::wcslen(marker) - 6;
  std::wstring kept = name.substr(0, std::min(name.size(), room));
  if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF) kept.pop_back();  // half a character
  return L"." + kept + marker;
}

bool WriteAll(HANDLE h, const char* data, qint64 size) {
  while (size > 0) {
    DWORD put = 0;
    const auto chunk = static_cast<DWORD>(std::min<qint64>(size, qint64{1} << 30));
    if (!WriteFile(h, data, chunk, &put, nullptr)) return false;
    data += put;
    size -= put;
  }
  return true;
}

// Marks a file of this process's own to go when its last handle closes, or keeps it again: a
// temporary file that a kill interrupts is gone with the process.
bool MarkForDeletion(HANDLE h, bool gone) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = gone;
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// A new file of this process's own, under a fresh name from `stem` in `folder`.
int CreateFresh(const std::wstring& folder, const std::wstring& stem, Handle& handle, std::wstring& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = WindowsPath(ShownPath(folder + L"\\" + stem + RandomPart()));
    handle.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.Ok()) return 0;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return LastErrno();
  }
  return EEXIST;
}

// Copies the whole contents of `from` over `to` from their starts, cut to their length.
int CopyContents(HANDLE from, HANDLE to) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN) || !SetFilePointerEx(to, start, nullptr, FILE_BEGIN)) {
    return LastErrno();
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return LastErrno();
    if (got == 0) break;
    if (!WriteAll(to, buffer.data(), got)) return LastErrno();
  }
  if (!SetEndOfFile(to) || !FlushFileBuffers(to)) return LastErrno();
  return 0;
}

// Whether the two handles hold the same bytes.
bool SameContents(HANDLE a, HANDLE b) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(a, start, nullptr, FILE_BEGIN) || !SetFilePointerEx(b, start, nullptr, FILE_BEGIN))
    return false;
  std::vector<char> x(1 << 16), y(1 << 16);
  for (;;) {
    DWORD gotX = 0, gotY = 0;
    if (!ReadFile(a, x.data(), static_cast<DWORD>(x.size()), &gotX, nullptr) ||
        !ReadFile(b, y.data(), static_cast<DWORD>(y.size()), &gotY, nullptr) || gotX != gotY) {
      return false;
    }
    if (gotX == 0) return true;
    if (std::memcmp(x.data(), y.data(), gotX) != 0) return false;
  }
}

// Whether the two open files have one owner; also when either cannot tell.
bool SameOwner(HANDLE a, HANDLE b) {
  PSID ownerA = nullptr, ownerB = nullptr;
  PSECURITY_DESCRIPTOR da = nullptr, db = nullptr;
  bool same = true;
  if (GetSecurityInfo(a, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &ownerA, nullptr, nullptr, nullptr, &da) ==
          ERROR_SUCCESS &&
      GetSecurityInfo(b, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &ownerB, nullptr, nullptr, nullptr, &db) ==
          ERROR_SUCCESS) {
    same = ownerA && ownerB && EqualSid(ownerA, ownerB);
  }
  if (da) LocalFree(da);
  if (db) LocalFree(db);
  return same;
}

constexpr const wchar_t* kSavingMarker = L".saving-";
constexpr const wchar_t* kOriginalMarker = L".original-";
constexpr const wchar_t* kReplacingMarker = L".replacing-";

// Removes what a rewrite of the file that was cut short may have left beside it, the new contents
// (".NAME.saving-XXXXXX", which a kill half-way removes itself) or the old file after the replace
// (".NAME.replacing-XXXXXX"): those no process holds open and that have not changed for a minute.
void RemoveStaleTemporaries(const std::wstring& target) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return (quint64{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  constexpr quint64 kMinute = 60ULL * 10'000'000;  // in the 100 ns steps of FILETIME
  for (const wchar_t* marker : {kSavingMarker, kReplacingMarker}) {
    const std::wstring stem = StemFor(NameOf(target), marker);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((FolderOf(target) + L"\\" + stem + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring name = found.cFileName;
      if (name.size() != stem.size() + 6 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
          ticks(now) - ticks(found.ftLastWriteTime) < kMinute) {
        continue;
      }
      Handle stale(
          CreateFileW((FolderOf(target) + L"\\" + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (stale.Ok()) MarkForDeletion(stale.Get(), true);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
}

int MakeSafetyFolder(std::wstring& folder) {
  const QString shown = SafetyCopyFolder();
  if (shown.isEmpty()) return ENOENT;
  folder = WindowsPath(shown);
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  return LastErrno();
}

// The safety copies (".NAME.original-XXXXXX") that an earlier rewrite in place of the file left
// beside it: one that holds the file's contents is spent and goes; one that a rewrite under way
// holds gives EBUSY; any other stops the rewrite (kUnfinishedRewrite, its path in `left`).
int CheckEarlierRewrites(const std::wstring& target, HANDLE in, std::wstring& left) {
  const std::wstring stem = StemFor(NameOf(target), kOriginalMarker);
  std::vector<std::wstring> folders{FolderOf(target)};
  if (std::wstring cache; !SafetyCopyFolder().isEmpty() && (cache = WindowsPath(SafetyCopyFolder())) != folders[0]) {
    folders.push_back(cache);
  }
  for (const std::wstring& folder : folders) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + stem + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    int result = 0;
    do {
      const std::wstring name = found.cFileName;
      if (name.size() != stem.size() + 6 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      const std::wstring path = folder + L"\\" + name;
      Handle copy(CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!copy.Ok()) {
        result = GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : LastErrno();
      } else if (SameContents(in, copy.Get())) {
        copy.Reset();
        DeleteFileW(path.c_str());
        continue;
      } else {
        result = FileStatus::kUnfinishedRewrite;
      }
      left = path;
      break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (result) return result;
  }
  return 0;
}

}  // namespace

QString FileStatus::SystemReason(int errorNumber) {
  if (errorNumber >= kWindowsError) {
    // The system's own words for it, in the user's language.
    const auto code = static_cast<DWORD>(errorNumber - kWindowsError);
    wchar_t* text = nullptr;
    QString said;
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr) != 0) {
      said = QString::fromWCharArray(text).trimmed();
      LocalFree(text);
    }
    return QStringLiteral("システム エラー %1 (%2)。").arg(code).arg(said);
  }
  return QStringLiteral("システム エラー %1 (%2)。")
      .arg(errorNumber)
      .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

FileStatus RenameNoReplace(const QString& from, const QString& to) {
  const std::wstring source = WindowsPath(from), target = WindowsPath(to);
  if (source == target) return {};
  // A target that is there is refused before the move, also a second hard link of `from`, which
  // Wine would "rename" by doing nothing; the move itself refuses one made meanwhile.
  Stamp a, b;
  if (!StampOf(target, b)) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    return LastError();
  }
  // Taken, unless it is `from` itself under another letter case (Windows' file systems ignore
  // case): that goes through a name of its own.
  if (CompareStringOrdinal(source.c_str(), -1, target.c_str(), -1, TRUE) != CSTR_EQUAL || !StampOf(source, a) ||
      !a.SameFile(b)) {
    return FileStatus::Error(EEXIST);
  }
  const std::wstring stem = FolderOf(target) + L"\\" + StemFor(NameOf(target), L".renaming-");
  std::wstring between;
  DWORD moved = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && (moved == ERROR_ALREADY_EXISTS || moved == ERROR_FILE_EXISTS); ++attempt) {
    between = stem + RandomPart();
    moved = MoveFileExW(source.c_str(), between.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : GetLastError();
  }
  if (moved != ERROR_SUCCESS) return FileStatus::Error(ErrnoOf(moved));
  if (!MoveFileExW(between.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const int e = LastErrno();
    MoveFileExW(between.c_str(), source.c_str(), MOVEFILE_WRITE_THROUGH);
    return FileStatus::Error(e);
  }
  return {};
}

FileStatus ReadWholeFile(const QString& path, QByteArray& contents) {
  contents.clear();
  const std::wstring native = WindowsPath(path);
  if (IsDevicePath(native)) return FileStatus::Error(FileStatus::kNotRegularFile);
  Handle file(OpenExisting(native, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  if (!file.Ok()) return LastError();
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return FileStatus::Error(FileStatus::kNotRegularFile);
  Stamp stamp;
  if (!StampOf(file.Get(), stamp)) return LastError();
  if (stamp.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileStatus::Error(EISDIR);
  // Read into a buffer of the size the system gave; a file that grows meanwhile is read on.
  QByteArray bytes(static_cast<qsizetype>(stamp.Size()), Qt::Uninitialized);
  qsizetype filled = 0;
  char spill[65536];
  for (;;) {
    const bool inBuffer = filled < bytes.size();
    char* into = inBuffer ? bytes.data() + filled : spill;
    const auto room = static_cast<DWORD>(inBuffer ? std::min<qsizetype>(bytes.size() - filled, 1 << 30) : sizeof spill);
    DWORD got = 0;
    if (!ReadFile(file.Get(), into, room, &got, nullptr)) return LastError();
    if (got == 0) break;
    if (!inBuffer) bytes.append(spill, got);
    filled += got;
  }
  bytes.resize(filled);
  contents = std::move(bytes);
  return {};
}

FileStatus RewriteFile(const QString& path, QByteArrayView contents) {
  ReplacingFilter filter(contents);
  std::optional<PreparedFile> prepared;
  if (const std::optional<RewriteFailure> failed = PrepareRewrite(path, filter, prepared)) return failed->status;
  return prepared->Replace().status;
}

struct PreparedFile::State {
  std::wstring target;  // after every link
  Stamp original;
  Handle in;  // the original, held so that no other program writes to it
  Handle temp;
  std::wstring tempPath;
  bool inPlace = false;
  bool folderWritable = true;

  ~State() {
    if (temp.Ok()) {
      MarkForDeletion(temp.Get(), true);
    } else if (!tempPath.empty()) {
      DeleteFileW(tempPath.c_str());  // kept for a replace that then failed
    }
  }
  int CheckUnchanged() const {
    Stamp now;
    if (!StampOf(target, now))
      return GetLastError() == ERROR_FILE_NOT_FOUND ? FileStatus::kChangedMeanwhile : LastErrno();
    return now.Unchanged(original) ? 0 : FileStatus::kChangedMeanwhile;
  }
  ReplaceResult ByReplacing(const std::wstring& backup);
  ReplaceResult InPlace(const std::wstring& backup);
};

PreparedFile::PreparedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
PreparedFile::~PreparedFile() = default;
PreparedFile::PreparedFile(PreparedFile&& other) noexcept = default;

ReplaceResult PreparedFile::Replace(const QString& backup) {
  const std::wstring backupPath = backup.isEmpty() ? std::wstring() : WindowsPath(backup);
  return state_->inPlace ? state_->InPlace(backupPath) : state_->ByReplacing(backupPath);
}

// ReplaceFileW always with a backup name: without one, a failure half-way can leave the new
// contents under the temporary name and none under the file's. Where the user wants no backup
// the name is one of this process's own, removed afterwards. It is taken first by an empty file
// (CREATE_NEW), so that the replace can only ever replace that.
ReplaceResult PreparedFile::State::ByReplacing(const std::wstring& backup) {
  if (const int error = CheckUnchanged()) return {FileStatus::Error(error)};
  const bool ownBackup = backup.empty();
  std::wstring aside = backup;
  Handle holder;
  int held = 0;
  if (ownBackup) {
    held = CreateFresh(FolderOf(target), StemFor(NameOf(target), kReplacingMarker), holder, aside);
  } else {
    holder.Reset(CreateFileW(aside.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!holder.Ok()) held = LastErrno();
  }
  if (held) return {FileStatus::Error(held), !ownBackup};
  Stamp holderStamp;
  StampOf(holder.Get(), holderStamp);
  holder.Reset();
  auto dropHolder = [&] {
    Stamp now;
    if (StampOf(aside, now) && now.SameFile(holderStamp)) DeleteFileW(aside.c_str());
  };
  // The new contents on the disk with the old file's attributes, which ReplaceFileW gives them on
  // Windows and Wine's does not; kept from here on, and let go for ReplaceFileW to open.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = original.info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(temp.Get(), FileBasicInfo, &basic, sizeof basic) || !FlushFileBuffers(temp.Get()) ||
      !MarkForDeletion(temp.Get(), false)) {
    const int e = LastErrno();
    dropHolder();
    return {FileStatus::Error(e)};
  }
  temp.Reset();
  in.Reset();
  // Nothing of another program's may be lost: the moment between this check and the replace is
  // too short for a person to write anything.
  if (const int error = CheckUnchanged()) {
    dropHolder();
    return {FileStatus::Error(error)};
  }
  if (ReplaceFileW(target.c_str(), tempPath.c_str(), aside.c_str(), 0, nullptr, nullptr)) {
    tempPath.clear();
    ReplaceResult result;
    if (ownBackup && !DeleteFileW(aside.c_str())) result.leftCopy = ShownPath(aside);
    return result;
  }
  const DWORD error = GetLastError();
  ReplaceResult result{FileStatus::Error(ErrnoOf(error))};
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    // The old file went to the backup's name and the new one could not take its place: back.
    if (!MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) result.originalAt = ShownPath(aside);
  } else {
    dropHolder();
  }
  return result;
}

// The safety copy first, complete and on the disk; then the new contents over the old, and the
// old written back from the copy should that fail; then the copy goes.
ReplaceResult PreparedFile::State::InPlace(const std::wstring& backup) {
  const bool withBackup = !backup.empty();
  if (const int error = CheckUnchanged()) return {FileStatus::Error(error)};
  std::wstring folder = FolderOf(target);
  if (!folderWritable) {
    if (const int e = MakeSafetyFolder(folder)) return {FileStatus::Error(e), withBackup};
  }
  Handle copy;
  std::wstring copyPath;
  if (const int e = CreateFresh(folder, StemFor(NameOf(target), kOriginalMarker), copy, copyPath)) {
    return {FileStatus::Error(e), withBackup};
  }
  if (const int e = CopyContents(in.Get(), copy.Get())) {
    MarkForDeletion(copy.Get(), true);
    return {FileStatus::Error(e), withBackup};
  }
  // The backup: a second name of the copy (CreateHardLinkW never replaces), or a copy of its own.
  Handle ownBackup;
  if (withBackup) {
    int e = CreateHardLinkW(backup.c_str(), copyPath.c_str(), nullptr) ? 0 : LastErrno();
    if (e && e != EEXIST) {
      ownBackup.Reset(CreateFileW(backup.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      e = ownBackup.Ok() ? CopyContents(in.Get(), ownBackup.Get()) : LastErrno();
      if (e && ownBackup.Ok()) MarkForDeletion(ownBackup.Get(), true);
    }
    if (e) {
      MarkForDeletion(copy.Get(), true);
      return {FileStatus::Error(e), true};
    }
  }
  // The original, for writing now, held against other writers.
  in.Reset();
  Handle out(OpenExisting(target, GENERIC_READ | GENERIC_WRITE));
  Stamp now;
  int error = !out.Ok()                                              ? LastErrno()
              : !StampOf(out.Get(), now) || !now.Unchanged(original) ? FileStatus::kChangedMeanwhile
                                                                     : CopyContents(temp.Get(), out.Get());
  if (error) {
    ReplaceResult result{FileStatus::Error(error)};
    const bool touched = out.Ok() && error != FileStatus::kChangedMeanwhile;
    if (touched && CopyContents(copy.Get(), out.Get()) != 0) {
      result.originalAt = ShownPath(withBackup ? backup : copyPath);
      return result;
    }
    MarkForDeletion(copy.Get(), true);
    if (withBackup) {
      if (ownBackup.Ok()) {
        MarkForDeletion(ownBackup.Get(), true);
      } else {
        DeleteFileW(backup.c_str());  // the copy's second name, made above
      }
    }
    return result;
  }
  ReplaceResult result;
  copy.Reset();
  if (!DeleteFileW(copyPath.c_str())) result.leftCopy = ShownPath(copyPath);
  return result;
}

std::optional<RewriteFailure> PrepareRewrite(const QString& path, RewriteFilter& filter,
                                             std::optional<PreparedFile>& prepared) {
  constexpr qsizetype kPiece = qsizetype{1} << 20;
  auto failed = [](RewriteStep step, int error = 0) {
    return RewriteFailure{step, error ? FileStatus::Error(error) : FileStatus()};
  };
  const std::wstring given = WindowsPath(path);
  if (IsDevicePath(given)) return failed(RewriteStep::Read, FileStatus::kNotRegularFile);
  auto state = std::make_unique<PreparedFile::State>();
  // Held from here to the replace: another program that has the file open for writing makes this
  // fail (ETXTBSY), and none can open it for writing meanwhile.
  state->in.Reset(OpenExisting(given, GENERIC_READ));
  if (!state->in.Ok()) return failed(RewriteStep::Read, LastErrno());
  if (GetFileType(state->in.Get()) != FILE_TYPE_DISK) return failed(RewriteStep::Read, FileStatus::kNotRegularFile);
  Stamp& original = state->original;
  if (!StampOf(state->in.Get(), original)) return failed(RewriteStep::Read, LastErrno());
  if (original.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return failed(RewriteStep::Read, EISDIR);
  // A read-only file is one the user has said must not change.
  if (original.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return failed(RewriteStep::Write, EACCES);
  state->target = FinalPath(state->in.Get(), given);
  if (state->target.empty()) return failed(RewriteStep::Read, LastErrno());
  RemoveStaleTemporaries(state->target);
  std::wstring earlier;
  if (const int e = CheckEarlierRewrites(state->target, state->in.Get(), earlier)) {
    if (e != FileStatus::kUnfinishedRewrite) return failed(RewriteStep::Write, e);
    return RewriteFailure{RewriteStep::Unfinished, FileStatus::Error(e), ShownPath(earlier)};
  }
  // A second hard link would keep the old contents under a new file: such a file goes in place.
  // So does one in a folder the user may not add names to, its new contents waiting in the
  // user's own folder for safety copies.
  state->inPlace = original.info.nNumberOfLinks > 1;
  int error =
      CreateFresh(FolderOf(state->target), StemFor(NameOf(state->target), kSavingMarker), state->temp, state->tempPath);
  if (error == EACCES || error == EPERM) {
    state->inPlace = true;
    state->folderWritable = false;
    std::wstring cache;
    error = MakeSafetyFolder(cache);
    if (!error) error = CreateFresh(cache, StemFor(NameOf(state->target), kSavingMarker), state->temp, state->tempPath);
  }
  if (error) return failed(RewriteStep::Write, error);
  if (!MarkForDeletion(state->temp.Get(), true)) return failed(RewriteStep::Write, LastErrno());
  // ReplaceFileW gives the new contents the old file's access entries, attributes and streams, but
  // not its owner: a file another user owns, as no new file of this user's can be, goes in place.
  if (!state->inPlace && !SameOwner(state->in.Get(), state->temp.Get())) state->inPlace = true;

  LARGE_INTEGER start{};
  SetFilePointerEx(state->in.Get(), start, nullptr, FILE_BEGIN);
  for (;;) {
    char* room = filter.Room(kPiece);
    DWORD got = 0;
    if (!ReadFile(state->in.Get(), room, static_cast<DWORD>(kPiece), &got, nullptr)) {
      return failed(RewriteStep::Read, LastErrno());
    }
    const std::optional<QByteArrayView> part = got == 0 ? filter.Finish() : filter.Take(got);
    if (!part) return failed(RewriteStep::Filter);
    if (!WriteAll(state->temp.Get(), part->data(), part->size())) return failed(RewriteStep::Write, LastErrno());
    if (got == 0) break;
  }
  if (!FlushFileBuffers(state->temp.Get())) return failed(RewriteStep::Write, LastErrno());
  prepared.emplace(std::move(state));
  return std::nullopt;
}

FileStatus CreateNewFile(const QString& path, QByteArrayView contents) {
  const std::wstring target = WindowsPath(path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return FileStatus::Error(EEXIST);
  Handle temp;
  std::wstring tempPath;
  if (const int e = CreateFresh(FolderOf(target), StemFor(NameOf(target), kSavingMarker), temp, tempPath)) {
    return FileStatus::Error(e);
  }
  if (!MarkForDeletion(temp.Get(), true) || !WriteAll(temp.Get(), contents.data(), contents.size()) ||
      !FlushFileBuffers(temp.Get()) || !MarkForDeletion(temp.Get(), false)) {
    const int e = LastErrno();
    MarkForDeletion(temp.Get(), true);
    return FileStatus::Error(e);
  }
  temp.Reset();
  // Never replaces: a name another program took meanwhile gives EEXIST.
  if (!MoveFileExW(tempPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const int e = LastErrno();
    DeleteFileW(tempPath.c_str());
    return FileStatus::Error(e);
  }
  return {};
}

QString SafetyCopyFolder() {
  const QString local = qEnvironmentVariable("LOCALAPPDATA");
  if (local.isEmpty()) return {};
  return ShownPath(WindowsPath(local + QStringLiteral("\\japanese-desktop-utilities")));
}

void UseNamedTemporariesOnly(bool named) { namedTemporariesOnly = named; }

FileNameChecker::FileNameChecker(const QString& folder) : limit_(255) {
  // The folder's drive says how long a name it takes (255 UTF-16 units on NTFS and FAT's long names).
  std::wstring root(MAX_PATH + 1, L'\0');
  DWORD longest = 0;
  if (GetVolumePathNameW(WindowsPath(folder).c_str(), root.data(), static_cast<DWORD>(root.size())) &&
      GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0) {
    limit_ = static_cast<long>(longest);
  }
}

FileStatus FileNameChecker::Check(const QString& name) const {
  if (name.isEmpty() || name == u"." || name == u"..") return FileStatus::Error(EINVAL);
  for (const QChar c : name) {
    // What a Windows name cannot hold: the separators, the wildcards, the drive's colon and
    // control characters.
    if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c)) return FileStatus::Error(EINVAL);
  }
  // The system drops a last space or dot, which would name another file.
  if (name.endsWith(u' ') || name.endsWith(u'.')) return FileStatus::Error(EINVAL);
  // The names of devices, in any folder, with any extension.
  const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
  static const QStringList kDevices{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  if (kDevices.contains(stem)) return FileStatus::Error(EINVAL);
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      ++i;
    } else if (name[i].isSurrogate()) {
      return FileStatus::Error(EILSEQ);
    }
  }
  if (name.size() > limit_) return FileStatus::Error(ENAMETOOLONG);
  return {};
}

FileStatus CheckFileName(const QString& folder, const QString& name) { return FileNameChecker(folder).Check(name); }

bool PathExists(const QString& path) {
  return GetFileAttributesW(WindowsPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace rt
