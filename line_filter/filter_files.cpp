// Strikel's filter run: each file checked before anything changes, the backup made so that the
// text is always under the file's own name or the backup's, and the closing report.
#include "line_filter/filter_files.h"

#include <QFile>

#ifdef _WIN32
#include "runtime/core/path_windows.h"

#include <QDir>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>

namespace strikel {

namespace {

using rt::FileStatus;

#ifdef _WIN32
// A path in a message: Windows writes its separators as backslashes.
QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }
#else
QByteArray Native(const QString& path) { return QFile::encodeName(path); }
const QString& Shown(const QString& path) { return path; }
#endif

// Reached only after the filter stopped a rewrite, so None is not expected here; it shares the
// InvalidText result with InvalidBytes rather than leaving the function without a value. Without a
// default case, a compiler can warn when a new TextProblem is not handled.
Failure TextFailure(TextProblem problem) {
  switch (problem) {
    case TextProblem::NoRoundTrip: return Failure::NoRoundTrip;
    case TextProblem::UnicodeBom: return Failure::UnicodeText;
    case TextProblem::TooManyNuls: return Failure::NotText;
    case TextProblem::OtherLineBreak: return Failure::OtherLineBreak;
    case TextProblem::None:
    case TextProblem::InvalidBytes: break;
  }
  return Failure::InvalidText;
}

// Tells how many bytes of a file have gone through the filter it wraps.
class CountingFilter : public rt::RewriteFilter {
 public:
  CountingFilter(rt::RewriteFilter& filter, qint64 size, const std::function<void(qint64, qint64)>& read)
      : filter_(filter), size_(size), read_(read) {}
  char* Room(qsizetype size) override { return filter_.Room(size); }
  std::optional<QByteArrayView> Take(qsizetype count) override {
    // The count goes up before the wrapped filter sees the piece, so progress shows bytes read
    // rather than bytes accepted: a piece that the filter then refuses has already been told.
    done_ += count;
    read_(done_, size_);
    return filter_.Take(count);
  }
  std::optional<QByteArrayView> Finish() override { return filter_.Finish(); }

 private:
  rt::RewriteFilter& filter_;
  const qint64 size_;
  qint64 done_ = 0;
  const std::function<void(qint64, qint64)>& read_;
};

class OneFile {
 public:
  // `read` hears of the file's size once found, and of the bytes read so far.
  OneFile(const QString& path, const FilterOptions& options, bool keepBackup, rt::CodePage codePage,
          const std::function<void(qint64 bytesRead, qint64 size)>& read)
      : options_(options),
        keepBackup_(keepBackup),
        codePage_(codePage),
        read_(read),
        failure_{path, Failure::CannotRead, {}, {}} {}

  std::optional<FileFailure> Run() {
#ifdef _WIN32
    // The file a link or junction names is the one to filter, by the system's own path to it, and
    // its backup goes beside it. A file with the read-only attribute is one not to change.
    const rt::FileFacts facts = rt::FileFactsOf(failure_.path);
    if (facts.error) return Fail(Failure::CannotRead, FileStatus::Error(facts.error));
    if (facts.folder) return Fail(Failure::CannotRead, FileStatus::Error(EISDIR));
    if (!facts.disk) return Fail(Failure::CannotRead, FileStatus::Error(FileStatus::kNotRegularFile));
    target_ = facts.finalPath.toUtf8();
    const struct {
      qint64 st_size;
    } st{facts.size};  // what the rest takes from stat on Linux
    read_(0, st.st_size);
    if (facts.readOnly) return Fail(Failure::CannotWrite, FileStatus::Error(EACCES));
    if (keepBackup_) {
      failure_.backupPath = facts.finalPath + QStringLiteral(".bak");
      if (rt::PathExists(failure_.backupPath)) return Fail(Failure::BackupExists);
    }
#else
    // The file a symbolic link names is the one to filter, and its backup goes beside it.
    char* resolved = ::realpath(Native(failure_.path).constData(), nullptr);
    if (!resolved) return Fail(Failure::CannotRead, FileStatus::Error(errno));
    target_ = resolved;
    std::free(resolved);
    struct stat st;
    if (::stat(target_.constData(), &st) != 0) return Fail(Failure::CannotRead, FileStatus::Error(errno));
    if (S_ISDIR(st.st_mode)) return Fail(Failure::CannotRead, FileStatus::Error(EISDIR));
    if (!S_ISREG(st.st_mode)) return Fail(Failure::CannotRead, FileStatus::Error(FileStatus::kNotRegularFile));
    read_(0, st.st_size);
    // The rewrite replaces the file through its folder, which a read-only file would not stop.
    if (::access(target_.constData(), W_OK) != 0) return Fail(Failure::CannotWrite, FileStatus::Error(errno));
    if (keepBackup_) {
      backup_ = target_ + ".bak";
      failure_.backupPath = QFile::decodeName(backup_);
      if (rt::PathExists(failure_.backupPath)) return Fail(Failure::BackupExists);
    }
#endif

    try {
      StreamFilter filter(options_, codePage_);
      CountingFilter counted(filter, st.st_size, read_);
      std::optional<rt::PreparedFile> prepared;
      if (const std::optional<rt::RewriteFailure> failed = rt::PrepareRewrite(Target(), counted, prepared)) {
        switch (failed->step) {
          case rt::RewriteStep::Read: return Fail(Failure::CannotRead, failed->status);
          case rt::RewriteStep::Write:
            if (failed->status.ErrorNumber() == FileStatus::kBeingWritten) return Fail(Failure::BeingWritten);
            return Fail(Failure::CannotWrite, failed->status);
          case rt::RewriteStep::Unfinished:
            failure_.onlyInBackup = true;
            failure_.backupPath = failed->originalAt;
            return Fail(Failure::Unfinished);
          case rt::RewriteStep::Filter: break;
        }
        failure_.found = filter.Found();
        return Fail(TextFailure(filter.Problem()));
      }
      const rt::ReplaceResult replaced = prepared->Replace(keepBackup_ ? failure_.backupPath : QString());
      if (replaced.Ok()) {
        leftCopy_ = replaced.leftCopy;
        return std::nullopt;
      }
      if (replaced.status.ErrorNumber() == FileStatus::kChangedMeanwhile) return Fail(Failure::ChangedMeanwhile);
      if (replaced.status.ErrorNumber() == FileStatus::kBeingWritten) return Fail(Failure::BeingWritten);
      if (!replaced.originalAt.isEmpty()) {
        failure_.onlyInBackup = true;
        failure_.backupPath = replaced.originalAt;
      }
      if (!replaced.backupFailed) return Fail(Failure::CannotWrite, replaced.status);
      if (replaced.status.ErrorNumber() == EEXIST) return Fail(Failure::BackupExists);
      return Fail(Failure::CannotBackUp, replaced.status);
    } catch (const std::bad_alloc&) {
      return Fail(Failure::TooLarge);  // a line longer than the memory can hold
    }
  }

  // The file after every link.
#ifdef _WIN32
  QString Target() const { return QString::fromUtf8(target_); }
#else
  QString Target() const { return QFile::decodeName(target_); }
#endif

  // After a run that succeeded: the safety copy that could not be removed, or empty.
  const QString& LeftCopy() const { return leftCopy_; }

 private:
  std::optional<FileFailure> Fail(Failure failure, FileStatus status = {}) {
    failure_.failure = failure;
    failure_.status = status;
    return failure_;
  }

  const FilterOptions& options_;
  const bool keepBackup_;
  const rt::CodePage codePage_;
  // A reference, not a copy: the function passed to the constructor must outlive this object, and
  // so must the options.
  const std::function<void(qint64, qint64)>& read_;
  // Keeps the path as dropped for the report, while the work is done on target_, the resolved one.
  // Its first Failure value is only a placeholder until Fail sets the real one.
  FileFailure failure_;
  QByteArray target_;
  QByteArray backup_;
  QString leftCopy_;
};

QString CodePageName(rt::CodePage codePage) {
  return codePage == rt::CodePage::Cp932 ? QStringLiteral("Shift_JIS (CP932)") : QStringLiteral("UTF-8");
}

QString Reason(const FileFailure& f, rt::CodePage codePage) {
  switch (f.failure) {
    case Failure::CannotRead: return QStringLiteral("読み込めません：") + f.status.Reason();
    case Failure::CannotWrite: {
      QString reason = QStringLiteral("書き込めません：") + f.status.Reason();
      if (f.onlyInBackup) reason += QStringLiteral("元の内容は %1 にあります。").arg(Shown(f.backupPath));
      return reason;
    }
    case Failure::InvalidText:
      return QStringLiteral("文字コード %1 のテキストとして正しくないバイト列があります。").arg(CodePageName(codePage));
    case Failure::NoRoundTrip:
      return QStringLiteral("文字コード %1 で書き戻すと元と違うバイト列になる文字があります。")
          .arg(CodePageName(codePage));
    case Failure::UnicodeText:
      return QStringLiteral("%1 のテキストです（先頭にバイト順マークがあります）。").arg(f.found);
    case Failure::NotText: return QStringLiteral("NUL バイトが多く、テキスト ファイルではないようです。");
    case Failure::OtherLineBreak:
      return QStringLiteral("改行コードが違います。このファイルの改行は %1 で、選んだ改行コードは一つもありません。")
          .arg(f.found);
    case Failure::TooLarge: return QStringLiteral("大きすぎて読み込めません。");
    case Failure::BackupExists: return QStringLiteral("バックアップ %1 が既にあります。").arg(Shown(f.backupPath));
    case Failure::CannotBackUp: return QStringLiteral("バックアップを作れません：") + f.status.Reason();
    case Failure::ChangedMeanwhile:
      return QStringLiteral(
          "読み込んだ後でほかのプログラムが変更しました。その変更を消さないよう、そのままにしました。");
    case Failure::BeingWritten:
      return QStringLiteral("ほかのプログラムが書き込み中です。その書き込みを消さないよう、そのままにしました。");
    case Failure::Unfinished:
      return QStringLiteral("前回の書き換えが途中で終わっています。書き換える前の内容は %1 にあります。")
          .arg(Shown(f.backupPath));
  }
  return {};
}

// The safety copies that stayed beside files that were filtered, or nothing.
QString LeftCopiesText(const RunReport& report) {
  if (report.leftCopies.empty()) return {};
  const QString crlf = QStringLiteral("\r\n");
  QString text = crlf + crlf +
                 QStringLiteral(
                     "次のファイルは処理しましたが、書き換える前の内容のコピーを削除できませんでした。"
                     "次にそのファイルを処理するときに削除します。");
  for (const LeftCopy& left : report.leftCopies) {
    text += crlf + Shown(left.path) + crlf + QStringLiteral("　") + Shown(left.copy);
  }
  return text;
}

}  // namespace

RunReport FilterFiles(const QStringList& paths, const FilterOptions& options, bool keepBackup, rt::CodePage codePage,
                      const FilterProgress& progress) {
  RunReport report;
  if (options.search.isEmpty()) return report;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString& path = paths[i];
    // Must be a named std::function: OneFile keeps a reference to it, and a lambda passed directly
    // would become a temporary that is gone before Run() is called. Capturing `i` by reference is
    // fine because the function lives no longer than this turn of the loop.
    const std::function<void(qint64, qint64)> read = [&](qint64 bytesRead, qint64 size) {
      if (progress) progress(i, bytesRead, size);
    };
    // Told before any check, so even a missing file gets its one call.
    read(0, 0);
    OneFile file(path, options, keepBackup, codePage, read);
    if (std::optional<FileFailure> failure = file.Run()) {
      report.failures.push_back(std::move(*failure));
    } else {
      ++report.filtered;
      if (!file.LeftCopy().isEmpty()) report.leftCopies.push_back({path, file.LeftCopy()});
    }
  }
  return report;
}

QString ReportText(const RunReport& report, rt::CodePage codePage) {
  if (report.failures.empty()) return QStringLiteral("でけた") + LeftCopiesText(report);
  const QString crlf = QStringLiteral("\r\n");
  QString text = QStringLiteral("次のファイルは処理できませんでした。") + crlf;
  bool allUnchanged = true;
  int listed = 0;
  for (const FileFailure& f : report.failures) {
    allUnchanged = allUnchanged && !f.onlyInBackup;
    // A file now found only under its backup's name is always named.
    if (listed >= kListedFailures && !f.onlyInBackup) continue;
    text += crlf + Shown(f.path) + crlf + QStringLiteral("　") + Reason(f, codePage);
    ++listed;
  }
  const int unlisted = static_cast<int>(report.failures.size()) - listed;
  if (unlisted > 0) text += crlf + QStringLiteral("ほか %1 件").arg(unlisted);
  text += crlf;
  if (allUnchanged) text += crlf + QStringLiteral("これらのファイルは元のままです。");
  if (report.filtered > 0) text += crlf + QStringLiteral("ほかの %1 件のファイルは処理しました。").arg(report.filtered);
  return text + LeftCopiesText(report);
}

}  // namespace strikel
