// Kestrode: shows the header chunk of a Standard MIDI File in a message box.
#include "application.h"
#include "open_file_dialog.h"
#include "viewer.h"

int main(int argc, char** argv) {
  // The command line is only a path: Qt gets none of it, so a file named like one of Qt's own
  // options (-style, -display...) is still a file.
  const QByteArray path = kestrode::PathFromArguments(argc, argv);
  int qtArgc = 1;
  rt::Application app(qtArgc, argv, QStringLiteral("Kestrode"));
  kestrode::QtOpenFileDialog dialog;
  return kestrode::RunKestrode(path, dialog);
}
