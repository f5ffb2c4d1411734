// Kuvomi: measures how fast one key can be hit over ten seconds.
#include "runtime/forms/application.h"
#include "key_mash/form_main.h"

int main(int argc, char** argv) {
  // Under XWayland: the window opens where its design places it, which a Wayland client cannot ask
  // for; its keys need nothing of Wayland's own (no text, no input method).
  rt::Application app(argc, argv, rt::ThisProgram(rt::CommandLine::None, rt::PreferredPlatform::X11));
  kuvomi::Form1 form;
  form.Show();
  return app.Exec();
}
