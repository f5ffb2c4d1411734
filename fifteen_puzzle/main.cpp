// Slidora: the sliding fifteen puzzle with the pictures 1.bmp to 15.bmp of the current folder.
#include "runtime/forms/application.h"
#include "fifteen_puzzle/form_main.h"

int main(int argc, char** argv) {
  // Under XWayland: the window stands in the middle of the screen, which a Wayland client cannot
  // ask for.
  rt::Application app(argc, argv, rt::ThisProgram(rt::CommandLine::None, rt::PreferredPlatform::X11));
  slidora::FormMain form;
  form.Show();
  // Without its pictures the window has told the user why and closed before it was shown.
  if (!form.IsLoaded()) return 1;
  return app.Exec();
}
