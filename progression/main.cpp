// Progression: lists the terms of an arithmetic progression from its first term, common
// difference and number of terms.
#include "progression/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  progression::FormMain form;
  form.Show();
  return app.Exec();
}
