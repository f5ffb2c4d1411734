// Kuvomi: measures how fast one key can be hit over ten seconds.
#include "key_mash/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  kuvomi::Form1 form;
  form.Show();
  return app.Exec();
}
