// Vornick's capture: the numbered file names, the search for a free one, and what one look at the
// clipboard does.
#pragma once

#include "runtime/core/safe_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vornick {

// The file name for number n in a folder: the folder, "/SS", n with at least three digits, ".bmp",
// and then every doubled '/' made single, so that the root gives no double separator.
//   CaptureFileName("/home/u/pics", 7) == "/home/u/pics/SS007.bmp"
//   CaptureFileName("/", 1000) == "/SS1000.bmp"
QString CaptureFileName(const QString& folder, int number);

struct SaveResult {
  rt::FileStatus status;
  QString path;  // the file written, or the name whose creation failed
};

// Writes the bytes as a new file under the lowest free name of the folder, counting from SS001.bmp
// up: a name that anything (a file, a folder, a link) holds is passed over, also one another
// program takes between the search and the save. Nothing is ever replaced, also on drives without
// hard links (USB sticks), and a failed write leaves no file behind (see rt::CreateNewFile). A
// picture that a killed save left hidden beside the empty file that held its name is first put
// back under that name (rt::RecoverLeftovers).
//   SaveToFirstFreeName("/tmp/pics", bmp)  // with SS001.bmp and SS003.bmp there: writes SS002.bmp
SaveResult SaveToFirstFreeName(const QString& folder, QByteArrayView bytes);

// What the clipboard offers, as far as a bitmap goes.
enum class ClipboardState { NoBitmap, Bitmap, Unreadable };

// What emptying the clipboard came to.
enum class ClearResult {
  Cleared,  // the copy is gone
  Newer,    // a newer copy had taken the clipboard: it is left for the next look
  Kept,     // the clipboard still holds the copy
};

// What a capture needs of the clipboard: the window hands over the system's, tests a stand-in.
struct ClipboardAccess {
  // The number of the copy the clipboard holds: another for every copy made, a copy of the same
  // picture included, and the same for as long as the clipboard offers that copy, also anew (a
  // Wayland compositor's bridge offers it again as the focus moves).
  std::function<quint64()> copy;
  std::function<ClipboardState()> test;
  // Reads the bitmap of copy `copy` as the bytes of a BMP file and hands them to `done`, at once
  // or later while the event loop runs; empty bytes when none can be had.
  std::function<void(quint64 copy, std::function<void(QByteArray)> done)> readBitmap;
  // Empties the clipboard if it still holds copy `copy`.
  std::function<ClearResult(quint64 copy)> clear;
};

enum class CaptureOutcome {
  Idle,         // no bitmap on the clipboard
  Unreadable,   // the clipboard could not be read: nothing is touched
  Held,         // the bitmap that failed before, for the same folder, or one saved: not tried again
  Reading,      // the bitmap is being read: the report comes when it has been
  Saved,        // written to a file and taken off the clipboard
  ReadFailed,   // the bitmap could not be had: it stays on the clipboard
  SaveFailed,   // no file could be written: the bitmap stays on the clipboard
  ClearFailed,  // written to a file, but the clipboard kept it
};

struct CaptureReport {
  CaptureOutcome outcome = CaptureOutcome::Idle;
  QString path;           // the file written (Saved, ClearFailed) or the name that failed (SaveFailed)
  rt::FileStatus status;  // why the save failed
  // Whether the user is told that something failed.
  bool Failed() const {
    return outcome == CaptureOutcome::ReadFailed || outcome == CaptureOutcome::SaveFailed ||
           outcome == CaptureOutcome::ClearFailed;
  }
};

// The message of a failed capture: "失敗しました。" and, below it, the folder and why.
//   FailureMessage({CaptureOutcome::SaveFailed, "/usr/bin/SS001.bmp", EACCES}, "/usr/bin")
//     == "失敗しました。\n\n保存先: /usr/bin\n理由: アクセスが拒否されました。"
QString FailureMessage(const CaptureReport& report, const QString& folder);

// Whether the user may create files in a folder: it exists, is a folder, and the user has write
// and search permission there (access(2), so a read-only file system counts as not writable).
bool WritableFolder(const QString& folder);

// The folder the captures start in: the program's own folder where the user may write to it (a
// copy kept together with its pictures), else the user's pictures folder (XDG_PICTURES_DIR), else
// the home folder, which is also the answer when none of them is writable.
//   StartFolder("/usr/bin", "/home/u/画像", "/home/u")  // "/home/u/画像" for an ordinary user
QString StartFolder(const QString& programFolder, const QString& picturesFolder, const QString& homeFolder,
                    const std::function<bool(const QString&)>& writable = WritableFolder);

// Looks at the clipboard once and saves a bitmap found there into a folder, then empties the
// clipboard. The clipboard is emptied only after its bitmap is safe in a file, so a failure never
// loses the user's picture, and only while it still holds that copy: a newer one is left for the
// next look. A bitmap that failed is not tried again (which would report the same failure five
// times a second) until the clipboard changes or the folder does. Each copy is saved once, also
// when it could not be taken off the clipboard or is offered anew; the same picture copied again
// is a new copy and a new file. While a bitmap is being read, a look does nothing.
//   Capturer capturer;
//   capturer.Capture("/tmp/pics", clipboard, [](const CaptureReport& report) {...});  // Saved: SS001.bmp
class Capturer {
 public:
  using Done = std::function<void(const CaptureReport&)>;
  // The report goes to `done`, at once or once the bitmap has been read; never after the capturer
  // is gone.
  void Capture(const QString& folder, const ClipboardAccess& clipboard, Done done);
  // The same, for a clipboard that reads at once; Reading while a read is still under way.
  CaptureReport Capture(const QString& folder, const ClipboardAccess& clipboard);

 private:
  CaptureReport Finish(const QString& folder, quint64 copy, const QByteArray& bytes, const ClipboardAccess& clipboard);

  struct Failure {
    quint64 copy;
    QString folder;
  };
  std::optional<Failure> failed_;  // the bitmap that could not be read or saved
  std::optional<quint64> saved_;   // the last copy saved
  bool reading_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for reads that end after the capturer
};

}  // namespace vornick
