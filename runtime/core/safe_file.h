// File operations that never lose the user's data: a rename that never replaces, a whole-file
// rewrite that keeps the file what it was (owner, links, attributes), a new file that never takes
// an existing name, and the checks of a file name. Every failure comes back with the system's
// reason, for a message in Japanese.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace rt {

// The outcome of a file operation: success, or the errno the system gave.
class FileStatus {
 public:
  // Not an errno: the path names a pipe, a device or a socket, where a file was wanted.
  static constexpr int kNotRegularFile = -1;
  // Not an errno: another program wrote to the file (or replaced it) after it was read, so the new
  // contents would lose what it wrote; the file is left as that program left it.
  static constexpr int kChangedMeanwhile = -2;
  // Not an errno: an earlier rewrite in place of the file was cut short (a kill, a crash), so the
  // file may be half-written; it is left alone (see RewriteStep::Unfinished).
  static constexpr int kUnfinishedRewrite = -3;
  // Not an errno: another program has the file open for writing, or opened it while it was being
  // rewritten (where the drive can tell: see PreparedFile); it is left as that program leaves it.
  static constexpr int kBeingWritten = -4;

  FileStatus() = default;
  static FileStatus Error(int errorNumber) { return FileStatus(errorNumber); }

  bool Ok() const { return error_ == 0; }
  explicit operator bool() const { return Ok(); }
  int ErrorNumber() const { return error_; }
  // The reason in Japanese, "同じ名前のファイルが既にあります。" for EEXIST, etc.
  QString Reason() const;

 private:
  explicit FileStatus(int errorNumber) : error_(errorNumber) {}
  // An error Reason() has no words of its own for, in the system's words (each system's file).
  static QString SystemReason(int errorNumber);
  int error_ = 0;
};

// Renames `from` to `to` and never replaces an existing `to` (renameat2 RENAME_NOREPLACE; on a
// file system that refuses the flag, link and unlink, which cannot replace either; where there are
// no hard links either (FAT through FUSE, some network shares), `to` is first taken by a new empty
// file or folder of this process, which no other program can hold at the same time, and the rename
// replaces only that). A target that
// exists but is the same file as `from` under another letter case (a file system that ignores
// case) is renamed through a temporary name, so a change of case alone works everywhere.
// An existing target gives EEXIST.
FileStatus RenameNoReplace(const QString& from, const QString& to);

// Reads a whole regular file; a folder gives EISDIR, a pipe or device kNotRegularFile at once.
FileStatus ReadWholeFile(const QString& path, QByteArray& contents);

// Replaces the contents of an existing file, as PrepareRewrite and PreparedFile::Replace do.
// A symbolic link is followed: its target is rewritten.
FileStatus RewriteFile(const QString& path, QByteArrayView contents);

// What a rewrite in pieces (PrepareRewrite) feeds the file's bytes through.
class RewriteFilter {
 public:
  virtual ~RewriteFilter() = default;
  // Room for the next `size` bytes read; what the filter gave before may be gone after this.
  virtual char* Room(qsizetype size) = 0;
  // Takes `count` bytes read into Room(). Gives the bytes of the new contents known now, valid
  // until the next call, or nothing to stop the rewrite.
  virtual std::optional<QByteArrayView> Take(qsizetype count) = 0;
  // The file has ended: the rest of the new contents, or nothing to stop the rewrite.
  virtual std::optional<QByteArrayView> Finish() = 0;
};

// The filter of a rewrite that puts `contents` in place of whatever the file held, as RewriteFile
// does; `contents` must outlive the rewrite.
//   ReplacingFilter filter("new\n");
//   PrepareRewrite(path, filter, prepared);  // prepared->Replace() then writes "new\n"
class ReplacingFilter final : public RewriteFilter {
 public:
  explicit ReplacingFilter(QByteArrayView contents) : contents_(contents) {}
  char* Room(qsizetype size) override {
    scratch_.resize(size);
    return scratch_.data();
  }
  std::optional<QByteArrayView> Take(qsizetype) override { return QByteArrayView(); }
  std::optional<QByteArrayView> Finish() override { return contents_; }

 private:
  QByteArrayView contents_;
  QByteArray scratch_;  // where the old contents are read, and dropped
};

struct ReplaceResult {
  FileStatus status;
  bool backupFailed = false;  // the backup could not be made (EEXIST: its name is taken)
  // Where the old contents are when they could not be put back under the file's own name (the
  // backup, or the safety copy of a rewrite in place); empty when the file is as it was.
  QString originalAt;
  // After a rewrite in place that succeeded: its safety copy, which could not be removed. The next
  // rewrite of the file removes it.
  QString leftCopy;
  bool Ok() const { return status.Ok(); }
};

// The new contents of a file, whole, ready to take the place of the old ones. Two ways:
// - replacing: the new contents are a new file beside the original with its owner, group, mode,
//   ACL and extended attributes, renamed over it in one step. The usual way.
// - in place, where a new file would lose something of the file that the user cannot give it:
//   an owner or group not the user's, a second hard link, an attribute that cannot be copied,
//   or a folder the user may not write or where names can only be added (chattr +a). A complete,
//   synced safety copy comes first (".NAME.original-XXXXXX" beside the file, or in the user's
//   cache folder), then the new contents go over the original's and are synced, then the copy
//   goes; on a failure the original is written back from the copy. A kill leaves the copy; the
//   next rewrite of the file removes it when the file holds its old or its whole new contents,
//   and otherwise stops (RewriteStep::Unfinished).
// Before the new contents take the place of the old, the file must still be the one that was
// read: same file, size, modification and change times, and, where those times cannot show a
// write made since the read (coarse times), the same contents as read. Otherwise nothing is
// changed and the status is FileStatus::kChangedMeanwhile. A rewrite in place checks the size once
// more before the file is cut to its new length (what another program appended stays), and reads
// the file back before the copy goes. Where the drive has leases and the file is the user's, a
// read lease from the read to the end refuses a file that another program has open for writing
// or opens for writing meanwhile, by any name, and a write lease holds every other program's open
// while the file is rewritten in place: FileStatus::kBeingWritten, and the file is as it was.
// Nothing is left behind: the new contents wait in an unnamed file (O_TMPFILE) that has a name only
// for the moment of the rename. Where the file system has no unnamed files, they wait under
// ".NAME.saving-XXXXXX"; a later rewrite removes such a name that no live process holds.
class PreparedFile {
 public:
  struct State;
  explicit PreparedFile(std::unique_ptr<State> state);
  ~PreparedFile();
  PreparedFile(PreparedFile&& other) noexcept;
  PreparedFile& operator=(PreparedFile&&) = delete;

  // Puts the new contents in the place of the old. With `backup`, the old contents stay under
  // that name, which must be free and in the file's folder: as the original file itself when
  // replacing (a second name of it, or the file moved aside on a drive without hard links), as a
  // full copy with the file's mode and times when rewriting in place. On a failure the file keeps
  // its old contents and no backup is left, unless `originalAt` says otherwise.
  ReplaceResult Replace(const QString& backup = {});

 private:
  std::unique_ptr<State> state_;
};

// Unfinished: an earlier rewrite in place of the file was cut short and left its safety copy,
// which holds the file's contents from before it (originalAt); the file may be half-written and
// is left alone, as is the copy, until the user has seen to them.
enum class RewriteStep { Read, Filter, Write, Unfinished };
struct RewriteFailure {
  RewriteStep step;
  FileStatus status;   // for Read, Write and Unfinished
  QString originalAt;  // for Unfinished
};

// Reads the regular file `path` a piece at a time through `filter` and writes what it gives to a
// new temporary file (see PreparedFile). A file of any size needs only the filter's memory and two
// pieces of a megabyte, which a file of more than one piece is written from on a thread of its own
// while the next is read and filtered. The original is not touched yet; on a failure nothing is
// left. A pipe or device is refused at once (kNotRegularFile), a folder with EISDIR, a file the
// user may not write with EACCES.
//   std::optional<PreparedFile> prepared;
//   if (!PrepareRewrite(path, filter, prepared)) status = prepared->Replace().status;
std::optional<RewriteFailure> PrepareRewrite(const QString& path, RewriteFilter& filter,
                                             std::optional<PreparedFile>& prepared);

// The folder where a rewrite in place keeps its safety copy when the file's own folder may not be
// written: "japanese-desktop-utilities" in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache), made on first use, readable by the user alone.
QString SafetyCopyFolder();

// For tests: every temporary file gets a name, as on the drives (FAT, network shares) that
// cannot make unnamed ones.
void UseNamedTemporariesOnly(bool named);
// For tests: no lease is taken, as on the drives (network drives, FUSE) that have none.
void UseNoLeases(bool none);
// For tests: file times are never seen to move, as on a drive whose times are coarser than the
// moments between a read and a write: only a file's size and contents can show that it changed.
void UseFrozenTimes(bool frozen);

// Creates a file that must not exist yet, with these contents and the mode any new file of the
// user gets. The contents are written to a temporary file and linked to `path`, so an existing file
// is never replaced (EEXIST, also when another program creates `path` meanwhile) and no
// half-written file ever appears under `path`. On a drive without hard links the temporary file
// is renamed without replacing (see RenameNoReplace). A drive that keeps no permissions (FAT) is
// no obstacle.
FileStatus CreateNewFile(const QString& path, QByteArrayView contents);

// Whether `name` can be the name of a file in `folder`: not empty, not "." or "..", no '/' and no
// NUL (EINVAL), not broken UTF-16 (EILSEQ), and not longer than the folder's file system allows
// (ENAMETOOLONG).
FileStatus CheckFileName(const QString& folder, const QString& name);

// CheckFileName for many names in one folder: the folder's file system is asked for its longest
// name once, not for every name.
//   const FileNameChecker names(folder);  ...  if (FileStatus s = names.Check(name); !s) ...
class FileNameChecker {
 public:
  explicit FileNameChecker(const QString& folder);
  FileStatus Check(const QString& name) const;

 private:
  long limit_;  // in bytes of the file system's encoding
};

// What a run cut short (a kill) left in a folder under a name of its own: the user's file half-way
// through a change of case on a drive that ignores case, or new contents beside the empty file
// that held their name, on a drive without hard links or a rename that never replaces (FAT through
// FUSE, see RenameNoReplace).
struct Leftover {
  QString path;       // where it was found
  QString putBackAs;  // the name it has again, or empty when another file holds that name
};

// Looks through `folder` for the leftovers of runs that were killed, of every name there: a file
// under ".NAME.renaming-XXXXXX" goes back to NAME where NAME is free or held only by the empty file
// that a killed run made for it (an empty such file beside NAME was only that, and goes); new
// contents under ".NAME.saving-XXXXXX" take NAME where an empty file of a killed run holds it.
// Every empty file is checked to be still empty right before it is replaced. A leftover whose name
// another file holds stays where it is and is listed, for the user to see to; what a live run
// holds (it is locked) is left alone and not listed. Other temporary files of killed runs are left
// to the next write of their file (see PreparedFile).
//   for (const Leftover& left : RecoverLeftovers("/media/usb"))  ... left.putBackAs.isEmpty() ...
std::vector<Leftover> RecoverLeftovers(const QString& folder);

// Whether something of this name exists (a dangling symbolic link counts).
bool PathExists(const QString& path);

}  // namespace rt
