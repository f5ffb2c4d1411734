// Vornick's capture: the numbered file names, the search for a free one, and what one look at the
// clipboard does.
#pragma once

#include "runtime/core/safe_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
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

// What a capture needs of the clipboard: the window hands over the system's, tests a stand-in.
struct ClipboardAccess {
  std::function<ClipboardState()> test;
  // The bitmap as the bytes of a BMP file; empty when none can be had.
  std::function<QByteArray()> bitmapFile;
  // False when the clipboard still holds its data afterwards.
  std::function<bool()> clear;
  // Grows whenever the clipboard's content changes.
  std::function<quint64()> changeCount;
  // Whether the clipboard may offer a picture again that it has just given up (a Wayland
  // compositor's bridge does as the focus moves): then the last picture saved is never saved
  // again until another one has been, since a new copy of it cannot be told from such an offer.
  bool offersAgain = false;
};

enum class CaptureOutcome {
  Idle,         // no bitmap on the clipboard
  Unreadable,   // the clipboard could not be read: nothing is touched
  Held,         // the bitmap that failed before, for the same folder: not tried again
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
// loses the user's picture; and a bitmap that failed is not tried again (which would report the
// same failure five times a second) until the clipboard changes or the folder does. A bitmap that
// was saved but could not be taken off the clipboard is reported once and not saved again, also
// when it is offered anew, until another picture has been saved; the clipboard is then emptied
// again without a word. Where the clipboard offers pictures again (ClipboardAccess::offersAgain),
// so is every picture saved.
//   Capturer capturer;
//   capturer.Capture("/tmp/pics", clipboard).outcome  // Saved: /tmp/pics/SS001.bmp
class Capturer {
 public:
  CaptureReport Capture(const QString& folder, const ClipboardAccess& clipboard);

 private:
  struct Failure {
    quint64 changeCount;
    QString folder;
  };
  // A picture already in a file that the clipboard could not be rid of, or may offer again: its
  // change count, and its bytes' digest, by which the same picture offered again (a Wayland
  // compositor's bridge offers it anew as the focus moves) is known and never saved a second time.
  struct Kept {
    quint64 changeCount;
    QByteArray digest;
  };
  std::optional<Failure> failed_;  // the bitmap that could not be read or saved
  std::optional<Kept> savedButNotCleared_;
};

}  // namespace vornick
