// Nadelix: renames the files dropped on its window by cutting, adding and replacing characters
// of their names and changing their letter case.
#include "renamer/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  nadelix::FormMain form;
  form.Show();
  return app.Exec();
}
