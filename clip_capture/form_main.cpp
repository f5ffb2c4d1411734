// Vornick's window: its design, the folder list that fills it, and the capture on every tick.
#include "clip_capture/form_main.h"

#include "runtime/forms/clipboard.h"
#include "runtime/forms/dialogs.h"
#include "runtime/picture/picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace vornick {

namespace {

// clang-format off
const rt::FormDesign kDesign = {
    .name = "FormMain", .caption = "Vornick", .clientTwips = {4680, 3090},
    .border = rt::Border::Sizable, .minButton = true, .maxButton = true,
    .windowState = rt::WindowState::Minimized,
};
// clang-format on

}  // namespace

ClipboardAccess SystemClipboard(rt::ClipboardCopies& copies) {
  return {
      .copy = [&copies] { return copies.Copy(); },
      .test =
          [&copies] {
            switch (copies.TestBitmap()) {
              case rt::ClipboardBitmap::Present: return ClipboardState::Bitmap;
              case rt::ClipboardBitmap::Unreadable: return ClipboardState::Unreadable;
              case rt::ClipboardBitmap::Absent: break;
            }
            return ClipboardState::NoBitmap;
          },
      .readBitmap =
          [&copies](quint64 copy, std::function<void(QByteArray)> done) {
            copies.ReadPicture(
                copy, [done = std::move(done)](const rt::Picture& picture) { done(rt::BmpFromPicture(picture)); });
          },
      .clear =
          [&copies](quint64 copy) {
            switch (copies.Clear(copy)) {
              case rt::ClipboardClearing::Cleared: return ClearResult::Cleared;
              case rt::ClipboardClearing::Newer: return ClearResult::Newer;
              case rt::ClipboardClearing::Kept: break;
            }
            return ClearResult::Kept;
          },
  };
}

FormMain::FormMain() : rt::Form(kDesign), clipboard_(SystemClipboard(copies_)) {
  // clang-format off
  Dir1 = Add<rt::DirListBox>({.name = "Dir1", .rect = {0, 0, 1935, 1770}});
  Timer1 = AddTimer({.name = "Timer1", .interval = 200, .enabled = true});
  // clang-format on
  Dir1->SetAccessibleName(QStringLiteral("保存先フォルダー"));

  OnLoad([this] { Form_Load(); });
  OnResize([this] { Form_Resize(); });
  Timer1->OnTimer([this] { Timer1_Timer(); });
}

// The folder that holds the program file, where the user may write to it: installed in /usr/bin,
// the pictures go to the user's pictures folder, or else the home folder.
void FormMain::Form_Load() {
  Dir1->SetPath(StartFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath()));
}

// Resizing never shows a message: whatever fails here is skipped.
void FormMain::Form_Resize() {
  rt::ResumeNext({[this] { Dir1->Move(0, 0, ScaleWidth(), ScaleHeight()); }});
}

void FormMain::Timer1_Timer() {
  const QString folder = Dir1->Path();
  // While the picture is read the window goes on drawing; the report comes when it has been.
  capturer_.Capture(folder, clipboard_, [folder](const CaptureReport& report) {
    if (report.Failed()) rt::MsgBox(FailureMessage(report, folder));
  });
}

}  // namespace vornick
