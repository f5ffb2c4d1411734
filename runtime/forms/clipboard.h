// The system clipboard as the programs see it: test for a bitmap, get it as a picture, clear.
//
// The clipboard is shared with every other program. Under X11 its data stays with the program
// that copied it and is fetched on request, so each of these calls may ask that program; the test
// asks only which formats are offered and never moves picture data.
#pragma once

#include "runtime/picture/picture.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace rt {

// What a bitmap test found.
enum class ClipboardBitmap {
  Absent,      // the clipboard is empty or holds no picture (text, files, ...)
  Present,     // a picture is offered in a format this system can read
  Unreadable,  // the clipboard could not be asked: the program holding it did not answer
};

// Whether a bitmap is on the clipboard, judged by the formats offered; no picture data moves.
// An answer of Absent is kept until the clipboard changes (or for two seconds at most), so asking
// several times a second costs next to nothing while the clipboard holds text or nothing.
//   if (ClipboardTestBitmap() == ClipboardBitmap::Present) picture = ClipboardGetPicture();
ClipboardBitmap ClipboardTestBitmap();

// The bitmap on the clipboard; the empty picture when none can be had (the clipboard holds none,
// changed meanwhile, or its owner sent nothing readable).
Picture ClipboardGetPicture();

// Empties the clipboard: every format goes, and under X11 the program that copied stops offering
// its data. False when the clipboard still offers data afterwards, as the X server or the
// compositor tells it. In a Wayland session, XWayland included, the clipboard is held with
// nothing in it, since the compositor would otherwise offer the last copy again.
bool ClipboardClear();

// Whether the clipboard may offer data again that it has just given up: in a Wayland session,
// XWayland included, whose bridge between X11 and Wayland programs offers the last copy anew as
// the keyboard focus moves. False under X11 and the offscreen platform.
bool ClipboardMayOfferAgain();

// A number that grows whenever this program learns that the clipboard's content changed (another
// program copied something, or this one cleared it). Two equal readings mean the same content as
// far as the platform reports changes.
quint64 ClipboardChangeCount();

// What emptying the clipboard of one copy came to.
enum class ClipboardClearing {
  Cleared,  // the copy is gone
  Newer,    // a newer copy had taken the clipboard: it is left alone
  Kept,     // the clipboard still holds the copy
};

// The clipboard for a program that takes every copy made (a capturer): copies told apart one by
// one, the picture read while the event loop runs, and the clipboard emptied only while it still
// holds the copy taken. Where the compositor offers data control (sway, KDE), every copy any
// program makes is seen at once, whatever has the focus, and a copy of the same picture again is
// a new copy; elsewhere the clipboard as the functions above see it, each change Qt reports a new
// copy.
//   rt::ClipboardCopies clipboard;
//   const quint64 copy = clipboard.Copy();
//   if (clipboard.TestBitmap() == rt::ClipboardBitmap::Present)
//     clipboard.ReadPicture(copy, [&](const rt::Picture& picture) { ...; clipboard.Clear(copy); });
class ClipboardCopies {
 public:
  ClipboardCopies();
  ~ClipboardCopies();
  ClipboardCopies(const ClipboardCopies&) = delete;
  ClipboardCopies& operator=(const ClipboardCopies&) = delete;

  // The number of the copy on the clipboard now; another one for each new copy.
  quint64 Copy();
  ClipboardBitmap TestBitmap();
  // Hands the picture of copy `copy` to `done`, at once or once its owner has sent it; the empty
  // picture when none can be had within a few seconds. Never after this object is gone.
  void ReadPicture(quint64 copy, std::function<void(const Picture&)> done);
  ClipboardClearing Clear(quint64 copy);

 private:
  bool FromQt();

  struct Watch;
  std::unique_ptr<Watch> watch_;  // the platform's watch over every copy; none: Qt's clipboard
};

}  // namespace rt
