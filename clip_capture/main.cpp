// Vornick: saves every bitmap copied to the clipboard as SS001.bmp, SS002.bmp, ... in a folder.
#include "runtime/forms/application.h"
#include "clip_capture/form_main.h"

int main(int argc, char** argv) {
  // Under XWayland: a Wayland client sees the clipboard only while it has the keyboard focus, and
  // Vornick works minimized.
  rt::Application app(argc, argv, rt::ThisProgram(rt::CommandLine::None, rt::PreferredPlatform::X11));
  vornick::FormMain form;
  form.Show();
  return app.Exec();
}
