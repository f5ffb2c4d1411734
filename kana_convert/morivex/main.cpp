// Morivex: swaps hiragana and katakana, or translates Japanese into the play language タムゼル語 and back.
#include "kana_convert/morivex/form_main.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  // The About box names the suite's authors and its home page, as the build has them (see
  // CMakeLists.txt); an empty home page shows no address.
  const QString authors = QString::fromUtf8(SUITE_AUTHORS), homepage = QString::fromUtf8(SUITE_HOMEPAGE);
  morivex::FormMain form({authors, homepage, authors, homepage});
  form.Show();
  return app.Exec();
}
