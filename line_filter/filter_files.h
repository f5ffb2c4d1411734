// Strikel's filter run over dropped files: read, check, back up, rewrite, and the closing report.
#pragma once

#include "line_filter/stream_filter.h"
#include "runtime/core/safe_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace strikel {

// Why a file was not filtered.
enum class Failure {
  CannotRead,        // missing, a folder, a pipe, no read permission... (status)
  CannotWrite,       // no write permission, a read-only drive, a full disk, an I/O error (status)
  InvalidText,       // its bytes are not text in the code page
  NoRoundTrip,       // its text would not be written back as the same bytes
  UnicodeText,       // it begins with a UTF-16 or UTF-32 byte order mark (found: the encoding)
  NotText,           // NUL bytes are frequent in it (see kBytesPerNul)
  OtherLineBreak,    // no line break of the chosen kind but one of another, and the search text (found: its name)
  TooLarge,          // it does not fit in memory
  BackupExists,      // with the backup on: the backup's name is taken
  CannotBackUp,      // with the backup on: the backup could not be made (status)
  ChangedMeanwhile,  // another program changed it after it was read: it stays as that program left it
  BeingWritten,  // another program has it open for writing, or opened it meanwhile: it stays as that program leaves it
  Unfinished,    // an earlier rewrite in place was cut short (a kill): its old text is at backupPath
};

struct FileFailure {
  QString path;  // as dropped
  Failure failure;
  rt::FileStatus status;  // the system's reason, where there is one
  QString backupPath;     // the backup's path, with the backup on
  // The file's old text could not be put back under its name: it is in the backup, or in the
  // safety copy of a rewrite in place, at backupPath (also for Unfinished).
  bool onlyInBackup = false;
  QString found;  // what the check of its text found (see Failure)
};

// A file that was filtered, but whose safety copy (of a rewrite in place) could not be removed
// afterwards; the next run on the file removes it.
struct LeftCopy {
  QString path;  // as dropped
  QString copy;
};

struct RunReport {
  int filtered = 0;
  std::vector<FileFailure> failures;
  std::vector<LeftCopy> leftCopies;
};

// Filters every file of `paths` in order (see StreamFilter) and writes each back, keeping what it
// was (owner, group, mode, ACL, attributes, hard links): the file is read a piece at a time and
// its new text takes its name only once whole and on disk, or, where a new file could not be all
// that, goes over the old text after a safety copy (see rt::PreparedFile). A failing file stays
// as it was and the run goes on with the next; so does a file that another program wrote to
// meanwhile (ChangedMeanwhile) and one that an earlier run, cut short, may have left half-written
// (Unfinished, with the copy of its old text). A symbolic link is followed: the file it names is filtered, and with
// `keepBackup` the backup is that file's path with ".bak" appended, beside it. An existing backup is never replaced;
// that file is left as it is. An empty search text touches no file.
//   FilterFiles({"/tmp/a.txt"}, {u"ab", u"\r\n"}, true, rt::CodePage::Utf8)
//     filters /tmp/a.txt and leaves its old bytes in /tmp/a.txt.bak
// `progress`, where given, hears of each file before anything is done with it (`file` is its
// index in `paths`, `size` 0 until the file is found) and of its bytes as they are read; it only
// listens, and the run is the same without it.
using FilterProgress = std::function<void(qsizetype file, qint64 bytesRead, qint64 size)>;
RunReport FilterFiles(const QStringList& paths, const FilterOptions& options, bool keepBackup,
                      rt::CodePage codePage = rt::SystemCodePage(), const FilterProgress& progress = {});

// The text of the box that ends a run: "でけた" when every file was done, otherwise the files that
// were not filtered (at most kListedFailures of them), each with its reason; safety copies that
// stayed are always named.
//   ReportText({.filtered = 2}, rt::CodePage::Utf8) == u"でけた"
constexpr int kListedFailures = 20;
QString ReportText(const RunReport& report, rt::CodePage codePage);

}  // namespace strikel
