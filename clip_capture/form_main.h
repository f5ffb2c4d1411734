// Vornick's window: the folder to save into, and the clipboard looked at five times a second.
#pragma once

#include "clip_capture/capture_rules.h"
#include "runtime/forms/clipboard.h"
#include "runtime/forms/controls/dir_list.h"
#include "runtime/forms/form.h"

namespace vornick {

class FormMain : public rt::Form {
 public:
  FormMain();

  rt::DirListBox* Dir1;
  rt::Timer* Timer1;

 private:
  void Form_Load();
  void Form_Resize();
  void Timer1_Timer();

  rt::ClipboardCopies copies_;
  Capturer capturer_;
  ClipboardAccess clipboard_;
};

// The system clipboard as the capture sees it, through `copies`.
ClipboardAccess SystemClipboard(rt::ClipboardCopies& copies);

}  // namespace vornick
