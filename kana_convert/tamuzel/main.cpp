// Tamuzel: translates Japanese kana into the play language タムゼル語 and back.
#include "kana_convert/tamuzel/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  tamuzel::FormMain form;
  form.Show();
  return app.Exec();
}
