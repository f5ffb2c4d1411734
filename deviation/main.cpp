// Deviation: collects named numbers and shows their statistics and deviation scores (偏差値).
#include "deviation/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  deviation::FormMain form;
  form.Show();
  return app.Exec();
}
