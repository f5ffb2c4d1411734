// Kestrode: shows the header chunk of a Standard MIDI File in a message box.
#include "midi_header/viewer.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  // The command line is only a path (or --help, --version): Qt gets none of it.
  rt::Application app(argc, argv, rt::ThisProgram(rt::CommandLine::FilePath));
  return kestrode::RunKestrode(kestrode::PathFromArguments(argc, argv));
}
