// Strikel: removes from the text files dropped on it every line that contains a given text.
#include "line_filter/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  strikel::FormMain form;
  form.Show();
  return app.Exec();
}
