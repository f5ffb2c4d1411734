// Vornick's window: its design, the folder list that fills it, and the capture on every tick.
#include "form_main.h"

#include "clipboard.h"
#include "dialogs.h"
#include "picture.h"

#include <QCoreApplication>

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

ClipboardAccess SystemClipboard() {
  return {
      .test =
          [] {
            switch (rt::ClipboardTestBitmap()) {
              case rt::ClipboardBitmap::Present: return ClipboardState::Bitmap;
              case rt::ClipboardBitmap::Unreadable: return ClipboardState::Unreadable;
              case rt::ClipboardBitmap::Absent: break;
            }
            return ClipboardState::NoBitmap;
          },
      .bitmapFile = [] { return rt::BmpFromPicture(rt::ClipboardGetPicture()); },
      .clear = [] { return rt::ClipboardClear(); },
      .changeCount = [] { return rt::ClipboardChangeCount(); },
  };
}

FormMain::FormMain() : rt::Form(kDesign), clipboard_(SystemClipboard()) {
  // clang-format off
  Dir1 = Add<rt::DirListBox>({.name = "Dir1", .rect = {0, 0, 1935, 1770}});
  Timer1 = AddTimer({.name = "Timer1", .interval = 200, .enabled = true});
  // clang-format on
  Dir1->SetAccessibleName(QStringLiteral("保存先フォルダー"));

  OnLoad([this] { Form_Load(); });
  OnResize([this] { Form_Resize(); });
  Timer1->OnTimer([this] { Timer1_Timer(); });
}

// The folder that holds the program file.
void FormMain::Form_Load() { Dir1->SetPath(QCoreApplication::applicationDirPath()); }

// Resizing never shows a message: whatever fails here is skipped.
void FormMain::Form_Resize() {
  rt::ResumeNext({[this] { Dir1->Move(0, 0, ScaleWidth(), ScaleHeight()); }});
}

void FormMain::Timer1_Timer() {
  if (capturer_.Capture(Dir1->Path(), clipboard_).Failed()) rt::MsgBox(QStringLiteral("失敗しました。"));
}

}  // namespace vornick
