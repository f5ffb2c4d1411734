// What the form engine asks of the window system it runs on, in one place: the engine asks
// Current(), which was chosen once from the platform Qt started on (X11, Wayland, or the offscreen
// fallback that headless tests and unknown platforms get). Nothing outside runtime/platform/ asks
// Qt which platform it is on or speaks a window system's protocol; a new window system is a new
// folder here with a WindowSystem of its own, and one line in platform.cpp.
#pragma once

#include "runtime/core/key_codes.h"

#include <QByteArray>
#include <QMargins>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QClipboard;
class QKeyEvent;
class QWidget;

namespace rt::platform {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The program's code of the key of a key event (see key_codes.h): the same key whatever Shift
  // does, read from the key's place on the keyboard in the layout the user has now. A key event
  // without a key code of its own (one a program made) is read by Qt's key.
  //   KeyCode(the key left of 1 on a jp keyboard) == 0xF4 (半角/全角)
  virtual int KeyCode(const QKeyEvent& event) const;

  // Whether a key's release is held back until it is known not to be half of a held key's
  // repeat (key_releases.h): X11 sends a held key as releases and presses.
  virtual bool HoldsBackKeyReleases() const { return false; }

  // The frame, in Qt's pixels, that the window manager will put around `window`, not yet shown;
  // empty where none is known before the first show. May create the native window.
  //   ExpectedFrame(a window under a manager with a 20-pixel title bar and 1-pixel borders)
  //     == QMargins(1, 21, 1, 1)
  virtual QMargins ExpectedFrame(QWidget* window) const;

  // Whether the clipboard, once nobody holds it, may be offered again with the last copy (a
  // Wayland compositor, or its bridge between XWayland and its Wayland clients, does so): then it
  // is emptied by holding it with nothing to offer.
  virtual bool ClipboardMayOfferAgain() const { return false; }
  // Whether this program holds the clipboard now, and whether nobody does, as the window system
  // itself says (Qt's own idea of it can lag behind another program's copy).
  virtual bool ClipboardHeldByThisProgram(const QClipboard& clipboard) const;
  virtual bool ClipboardHeldByNobody(const QClipboard& clipboard) const;

  // Whether the files of a drag can be read while it is under way, before the drop. On Wayland
  // they are read once and only at the drop: the XWayland bridge of a compositor (mutter, KWin)
  // gives an X11 program's list at the drop only, with nothing or no answer before it, and Qt
  // keeps the first answer for the whole drag. Everywhere else they are read as the drag enters.
  //   DragFilesBeforeTheDrop() == false   // on Wayland
  virtual bool DragFilesBeforeTheDrop() const { return true; }

  // What the platform Qt started on is called, for the notes a program prints at its start
  // ("xcb", "wayland", "offscreen"...).
  virtual QString QtPlatformName() const;

 protected:
  // The layout of the keyboard a key event came from; the US layout where nothing says otherwise.
  virtual KeyLayout LayoutOf(const QKeyEvent& event) const;
};

// What emptying the clipboard came to.
enum class CopyClearing {
  Cleared,  // the copy is gone, and nothing else is offered in its place
  Newer,    // a newer copy took the clipboard first: it is left as it is
  Kept,     // the clipboard could not be emptied
};

// The clipboard as a clipboard manager sees it: every copy any program makes, told apart one by
// one whatever has the keyboard focus, read while the event loop runs, and emptied only while it
// still holds the copy taken. A compositor's data control protocol gives this (sway, KWin).
class CopyWatch : public QObject {
 public:
  // The number of the copy the clipboard holds: each new copy, one of the same picture included,
  // gets the next number; emptying gets one too.
  virtual quint64 Copy() = 0;
  // The types the copy can be had in ("image/png", "text/plain;charset=utf-8"...); none when the
  // clipboard is empty.
  virtual QStringList Types() = 0;
  // Reads copy `copy` in `type` and hands the bytes to `done` once its owner has sent them all;
  // nothing when it is no longer the copy, or its owner sends nothing for `timeoutMs`. `done` is
  // never called after the watch is gone.
  //   watch->Read(watch->Copy(), "image/png", 5000, [](std::optional<QByteArray> png) {...});
  virtual void Read(quint64 copy, const QString& type, int timeoutMs,
                    std::function<void(std::optional<QByteArray>)> done) = 0;
  // Empties the clipboard if it still holds copy `copy`.
  virtual CopyClearing Clear(quint64 copy) = 0;
};

// A watch over every copy, where the session has a way to give one (a Wayland compositor's data
// control, whether Qt runs on Wayland or under XWayland); nothing elsewhere.
std::unique_ptr<CopyWatch> WatchCopies();

// The window system of the running application, chosen at the first call after the application
// object exists; set up from then on (Wayland listens for the compositor's keymap). Made anew for a
// new application object, as tests make them.
const WindowSystem& Current();

}  // namespace rt::platform
