// Kestrode's procedures: ShowMessage, ShowMidiHeader, PickMidiFile and the loop around them.
#include "midi_header/viewer.h"

#include "midi_header/midi_file.h"
#include "midi_header/midi_header.h"
#include "runtime/core/codepage.h"

#include <QFile>

namespace kestrode {

namespace {

const QString kTitle = QStringLiteral("Kestrode");

}  // namespace

void ShowMessage(const QString& text, rt::MsgIcon icon) { rt::MsgBox(text, rt::MsgButtons::Ok, icon, kTitle); }

void ShowMidiHeader(const QByteArray& nativePath) {
  const HeaderRead read = ReadHeaderBytes(nativePath);
  switch (read.status) {
    case HeaderRead::Status::CannotOpen:
      ShowMessage(QStringLiteral("ファイルが無いです！"), rt::MsgIcon::Exclamation);
      return;
    case HeaderRead::Status::ReadFailed:
      ShowMessage(QStringLiteral("ファイル読み込みに失敗..."), rt::MsgIcon::Exclamation);
      return;
    case HeaderRead::Status::Ok:
      ShowMessage(HeaderMessage(read.bytes, rt::SystemCodePage()), rt::MsgIcon::Information);
      return;
  }
}

bool PickMidiFile(QByteArray& path) {
  for (;;) {
    path.clear();
    const rt::OpenFileOutcome outcome =
        rt::ShowOpenFile({.title = QStringLiteral("ファイルを開く"), .filter = QStringLiteral("MIDI ファイル(*.mid)")});
    if (outcome.path) {
      path = QFile::encodeName(*outcome.path);
      return true;
    }
    // A file that cannot be opened as the one chosen is reported as any file that cannot be
    // opened is: a box, then the dialog again.
    if (outcome.refused.isEmpty()) {
      if (outcome.errorCode != 0) ShowMessage(QString::number(outcome.errorCode), rt::MsgIcon::Exclamation);
      return false;
    }
    ShowMessage(outcome.refused, rt::MsgIcon::Exclamation);
  }
}

QByteArray PathFromArguments(int argc, const char* const* argv) {
  QByteArray path;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) path += ' ';
    path += argv[i];
  }
  return path;
}

int RunKestrode(const QByteArray& commandLinePath) {
  if (!commandLinePath.isEmpty()) {
    ShowMidiHeader(commandLinePath);
    return 0;
  }
  QByteArray path;
  while (PickMidiFile(path)) ShowMidiHeader(path);
  return 0;
}

}  // namespace kestrode
