// A window that tells the key codes the runtime gives, for the end-to-end tests of the keyboard:
//   key_code_tool
// Shows an empty window titled "key_code_tool" and prints one line for every key pressed in it,
// "down CODE SHIFT", and flushes it at once, so that a test can press a key and read its code.
#include "runtime/forms/application.h"
#include "runtime/forms/form.h"

#include <cstdio>

namespace {

const rt::FormDesign kDesign = {
    .name = "Form1",
    .caption = "key_code_tool",
    .clientTwips = {3000, 1500},
    .border = rt::Border::Sizable,
};

class KeyCodeWindow : public rt::Form {
 public:
  KeyCodeWindow() : rt::Form(kDesign) {
    OnKeyDown([](int keyCode, int shift) {
      std::printf("down %d %d\n", keyCode, shift);
      std::fflush(stdout);
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  rt::Application app(argc, argv, QStringLiteral("key_code_tool"));
  KeyCodeWindow window;
  window.Show();
  return app.Exec();
}
