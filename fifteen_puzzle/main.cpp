// Slidora: the sliding fifteen puzzle with the pictures 1.bmp to 15.bmp of the current folder.
#include "fifteen_puzzle/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  slidora::FormMain form;
  form.Show();
  // Without its pictures the window has told the user why and closed before it was shown.
  if (!form.IsLoaded()) return 1;
  return app.Exec();
}
