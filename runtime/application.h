// Start and end of a program: the application object, the Japanese fonts and translation, End.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QApplication;

namespace rt {

// Sets up everything a program of the suite expects before its first window: the user's locale
// for text and files, the program's name (the default title of its boxes), the Japanese
// substitutes for the Windows font names, the default font, and Qt's Japanese translation of
// its standard buttons and dialogs.
//   int main(int argc, char** argv) {
//     rt::Application app(argc, argv, "Tamuzel");
//     FormMain form;
//     form.Show();
//     return app.Exec();
//   }
class Application {
 public:
  Application(int& argc, char** argv, const QString& programName);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until the last window closes; returns the exit code.
  int Exec();
  // Whether Exec() is running: only then does closing the last window end it.
  static bool Running();

 private:
  std::unique_ptr<QApplication> app_;
};

// The parts of the set-up that also apply to an application made elsewhere (the test main).
void InstallJapaneseFonts();
bool InstallQtTranslation();

// Stops the program at once with exit code 0: no Unload handler runs and nothing after the call.
// Under a test's end action (SetEndAction) it runs that action and returns instead, so callers
// that go on after End() should return right after it.
void End();
void SetEndAction(std::function<void()> action);

// The size of the whole screen, in twips.
double ScreenWidth();
double ScreenHeight();

// Runs a handler started by the user: a RuntimeError it lets escape is reported in a message
// box ("実行時エラー 'N':" and its text) and the program goes on with the next event.
void RunHandler(const std::function<void()>& handler);

}  // namespace rt
