// File operations that never lose the user's data: a rename that never replaces, a whole-file
// rewrite that is atomic, a new file that never takes an existing name, and the checks of a file
// name. Every failure comes back with the system's reason, for a message in Japanese.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace rt {

// The outcome of a file operation: success, or the errno the system gave.
class FileStatus {
 public:
  // Not an errno: the path names a pipe, a device or a socket, where a file was wanted.
  static constexpr int kNotRegularFile = -1;

  FileStatus() = default;
  static FileStatus Error(int errorNumber) { return FileStatus(errorNumber); }

  bool Ok() const { return error_ == 0; }
  explicit operator bool() const { return Ok(); }
  int ErrorNumber() const { return error_; }
  // The reason in Japanese, "同じ名前のファイルが既にあります。" for EEXIST, etc.
  QString Reason() const;

 private:
  explicit FileStatus(int errorNumber) : error_(errorNumber) {}
  int error_ = 0;
};

// Renames `from` to `to` and never replaces an existing `to` (renameat2 RENAME_NOREPLACE; on a
// file system that refuses the flag, link and unlink, which cannot replace either). A target that
// exists but is the same file as `from` under another letter case (a file system that ignores
// case) is renamed through a temporary name, so a change of case alone works everywhere.
// An existing target gives EEXIST.
FileStatus RenameNoReplace(const QString& from, const QString& to);

// Reads a whole regular file; a folder gives EISDIR, a pipe or device kNotRegularFile at once.
FileStatus ReadWholeFile(const QString& path, QByteArray& contents);

// Replaces the contents of an existing file atomically: the new text is written whole into a
// temporary file in the same folder, flushed to disk, given the original's mode and owner, and
// renamed over the original; the folder is synced. On any failure the original is untouched and
// no temporary file is left. A symbolic link is followed: its target is rewritten.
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

// The new contents of a file, whole and on disk under a temporary name beside it, with the
// original's mode and owner. The temporary file removes itself unless it is given the file's name.
class PreparedFile {
 public:
  PreparedFile(QByteArray temporary, QByteArray target);
  ~PreparedFile();
  PreparedFile(PreparedFile&& other) noexcept;
  PreparedFile& operator=(PreparedFile&&) = delete;

  // Replaces the original with the new contents in one rename.
  FileStatus Replace();
  // Gives the new contents the file's name after the original has been moved away; never
  // replaces a file that appeared there meanwhile (EEXIST).
  FileStatus TakeFreeName();

 private:
  QByteArray temporary_;  // empty once given its name
  QByteArray target_;
};

enum class RewriteStep { Read, Filter, Write };
struct RewriteFailure {
  RewriteStep step;
  FileStatus status;  // for Read and Write
};

// Reads the regular file `path` a piece at a time through `filter` and writes what it gives to a
// new temporary file beside it, flushed to disk and given the original's mode and owner (left
// alone, with EPERM, when they cannot be kept). A file of any size needs only the filter's
// memory. The original is not touched yet; on a failure no temporary file is left. A pipe or
// device is refused at once (kNotRegularFile), a folder with EISDIR.
//   std::optional<PreparedFile> prepared;
//   if (!PrepareRewrite(path, filter, prepared)) status = prepared->Replace();
std::optional<RewriteFailure> PrepareRewrite(const QString& path, RewriteFilter& filter,
                                             std::optional<PreparedFile>& prepared);

// Creates a file that must not exist yet, with these contents. The contents are written to a
// temporary file and linked to `path`, so an existing file is never replaced (EEXIST, also when
// another program creates `path` meanwhile) and no half-written file ever appears under `path`.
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

// Whether something of this name exists (a dangling symbolic link counts).
bool PathExists(const QString& path);

}  // namespace rt
