// Pelvaro: solves systems of linear equations in 2 to 10 unknowns, one after another.
#include "equations/module1.h"
#include "runtime/forms/application.h"

int main(int argc, char** argv) {
  rt::Application app(argc, argv, rt::ThisProgram());
  pelvaro::Module1 module;
  module.Main();  // ends the program itself
  return 0;
}
