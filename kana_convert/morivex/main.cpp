// Morivex: swaps hiragana and katakana, or translates Japanese into the play language タムゼル語 and back.
#include "runtime/forms/application.h"
#include "kana_convert/morivex/form_main.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  // The About box's names and web addresses are settings of the build (see CMakeLists.txt).
  morivex::FormMain form({QString::fromUtf8(MORIVEX_PROGRAM_AUTHOR), QString::fromUtf8(MORIVEX_PROGRAM_URL),
                          QString::fromUtf8(MORIVEX_LANGUAGE_AUTHOR), QString::fromUtf8(MORIVEX_LANGUAGE_URL)});
  form.Show();
  return app.Exec();
}
