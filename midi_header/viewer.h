// Kestrode's procedures: the open-file dialog loop and the message boxes around the header reading.
// There is no window; the dialog and the boxes are the runtime's, and none has an owner window.
#pragma once

#include "runtime/forms/dialogs.h"

#include <QByteArray>
#include <QString>

namespace kestrode {

// One box with the program's title, OK only, and the icon.
void ShowMessage(const QString& text, rt::MsgIcon icon);

// Shows the header chunk of the file at nativePath with the information icon, or with the
// exclamation icon "ファイルが無いです！" when it cannot be opened (or is no regular file) and
// "ファイル読み込みに失敗..." when it cannot be read.
void ShowMidiHeader(const QByteArray& nativePath);

// Asks for a MIDI file with the runtime's open-file dialog. True with the chosen file's path (in
// the system's bytes) in path; false when the user cancels, or when the dialog fails, after showing
// its error code as a number. A file chosen that cannot be opened as the one the user saw is
// refused with a box that says why, and the dialog asks again.
bool PickMidiFile(QByteArray& path);

// The path a command line names: the arguments after the program's own name, joined by single
// blanks, so a path with blanks arrives whole even when it was not quoted. Empty without any.
//
//   PathFromArguments(3, {"Kestrode", "/music/my", "song.mid"}) == "/music/my song.mid"
QByteArray PathFromArguments(int argc, const char* const* argv);

// The whole program: shows the file of a non-empty command-line path once, otherwise asks for one
// file after another until the dialog is cancelled or fails. Returns the exit code, always 0.
int RunKestrode(const QByteArray& commandLinePath);

}  // namespace kestrode
