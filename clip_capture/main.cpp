// Vornick: saves every bitmap copied to the clipboard as SS001.bmp, SS002.bmp, ... in a folder.
#include "clip_capture/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  vornick::FormMain form;
  form.Show();
  return app.Exec();
}
