// Rewriting a file through the filter as it is read: the new text goes to a temporary file beside
// the original, which takes the original's name in one step only once it is whole and on disk.
#pragma once

#include "line_filter.h"
#include "safe_file.h"

#include <QByteArray>

#include <optional>
#include <utility>

namespace strikel {

// The new text of a file, whole and on disk under a temporary name beside it, with the
// original's mode and owner. It removes itself unless it is given the file's name.
class PreparedFile {
 public:
  PreparedFile(QByteArray temporary, QByteArray target)
      : temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~PreparedFile();
  PreparedFile(PreparedFile&& other) noexcept;
  PreparedFile& operator=(PreparedFile&&) = delete;

  // Replaces the original with the new text in one rename.
  rt::FileStatus Replace();
  // Gives the new text the file's name when the original has been moved away; never replaces a
  // file that appeared there meanwhile (EEXIST).
  rt::FileStatus TakeFreeName();

 private:
  QByteArray temporary_;  // empty once given its name
  QByteArray target_;
};

enum class RewriteStep { Read, Filter, Write };

struct PrepareFailure {
  RewriteStep step;
  rt::FileStatus status;  // for Read and Write
};

// Reads the regular file `path` in pieces through `filter` and writes the result to a new
// temporary file beside it, flushed to disk and given the original's mode and owner. Nothing is
// changed for the original yet; on a failure no temporary file is left.
//   std::optional<PreparedFile> prepared;
//   if (!PrepareRewrite("/tmp/a.txt", filter, prepared)) prepared->Replace();
std::optional<PrepareFailure> PrepareRewrite(const QByteArray& path, StreamFilter& filter,
                                             std::optional<PreparedFile>& prepared);

}  // namespace strikel
