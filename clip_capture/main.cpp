// Vornick: saves every bitmap copied to the clipboard as SS001.bmp, SS002.bmp, ... in a folder.
#include "application.h"
#include "form_main.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, QStringLiteral("Vornick"));
  vornick::FormMain form;
  form.Show();
  return app.Exec();
}
