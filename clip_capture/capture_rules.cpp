// Vornick's capture: names SS001.bmp upwards, the first free one, and one look at the clipboard.
#include "clip_capture/capture_rules.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vornick {

QString CaptureFileName(const QString& folder, int number) {
  QString name = folder + QStringLiteral("/SS") + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) +
                 QStringLiteral(".bmp");
  // A folder given with a trailing slash needs this: "/a/" first yields "/a//SS003.bmp".
  return name.replace(QStringLiteral("//"), QStringLiteral("/"));
}

SaveResult SaveToFirstFreeName(const QString& folder, QByteArrayView bytes) {
  // A picture that a save cut short by a kill left beside the empty file holding its name takes
  // that name first (a drive without hard links, see rt::RecoverLeftovers).
  rt::RecoverLeftovers(folder);
  for (int number = 1;; ++number) {
    const QString path = CaptureFileName(folder, number);
    if (!rt::PathExists(path)) {
      const rt::FileStatus status = rt::CreateNewFile(path, bytes);
      // EEXIST: another program took the name after the search; the next number is free for us.
      if (status.ErrorNumber() != EEXIST) return {status, path};
    }
    if (number == INT_MAX) return {rt::FileStatus::Error(EEXIST), path};
  }
}

void Capturer::Capture(const QString& folder, const ClipboardAccess& clipboard, Done done) {
  if (reading_) return done({CaptureOutcome::Reading});
  const quint64 copy = clipboard.copy();
  switch (clipboard.test()) {
    case ClipboardState::NoBitmap: return done({CaptureOutcome::Idle});
    case ClipboardState::Unreadable: return done({CaptureOutcome::Unreadable});
    case ClipboardState::Bitmap: break;
  }
  if (failed_ && failed_->copy == copy && failed_->folder == folder) return done({CaptureOutcome::Held});
  if (saved_ == copy) return done({CaptureOutcome::Held});

  reading_ = true;
  const std::weak_ptr<int> alive = alive_;
  clipboard.readBitmap(copy, [this, alive, folder, copy, clipboard, done](const QByteArray& bytes) {
    if (alive.expired()) return;
    reading_ = false;
    done(Finish(folder, copy, bytes, clipboard));
  });
}

CaptureReport Capturer::Capture(const QString& folder, const ClipboardAccess& clipboard) {
  // A read that ends later writes into a report nobody reads any more.
  const auto report = std::make_shared<CaptureReport>(CaptureReport{CaptureOutcome::Reading});
  Capture(folder, clipboard, [report](const CaptureReport& done) { *report = done; });
  return *report;
}

CaptureReport Capturer::Finish(const QString& folder, quint64 copy, const QByteArray& bytes,
                               const ClipboardAccess& clipboard) {
  if (bytes.isEmpty()) {
    failed_ = Failure{copy, folder};
    return {CaptureOutcome::ReadFailed};
  }
  const SaveResult saved = SaveToFirstFreeName(folder, bytes);
  if (!saved.status.Ok()) {
    failed_ = Failure{copy, folder};
    return {CaptureOutcome::SaveFailed, saved.path, saved.status};
  }
  failed_.reset();
  saved_ = copy;
  // A newer copy that took the clipboard meanwhile is no failure: the next look saves it.
  if (clipboard.clear(copy) == ClearResult::Kept) return {CaptureOutcome::ClearFailed, saved.path};
  return {CaptureOutcome::Saved, saved.path};
}

QString FailureMessage(const CaptureReport& report, const QString& folder) {
  QString reason;
  switch (report.outcome) {
    case CaptureOutcome::ReadFailed: reason = QStringLiteral("クリップボードの画像を読み取れませんでした。"); break;
    case CaptureOutcome::SaveFailed: reason = report.status.Reason(); break;
    case CaptureOutcome::ClearFailed:
      reason = QStringLiteral("%1 に保存しましたが、クリップボードを空にできませんでした。")
                   .arg(QDir::toNativeSeparators(report.path));
      break;
    default: break;
  }
  // Both values go in with one arg() call, so a "%2" inside a folder name is not taken for a
  // placeholder.
  return QStringLiteral("失敗しました。\n\n保存先: %1\n理由: %2").arg(QDir::toNativeSeparators(folder), reason);
}

bool WritableFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString StartFolder(const QString& programFolder, const QString& picturesFolder, const QString& homeFolder,
                    const std::function<bool(const QString&)>& writable) {
  for (const QString& folder : {programFolder, picturesFolder}) {
    // An empty name is skipped before `writable` is asked, so a caller's own check never receives
    // one.
    if (!folder.isEmpty() && writable(folder)) return folder;
  }
  return homeFolder;
}

}  // namespace vornick
