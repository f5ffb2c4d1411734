// Start and end of a program: the application object, the Japanese fonts and translation, End.
#pragma once

#include "runtime/platform/platform_choice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QApplication;

namespace rt {

// What a program takes on its command line besides --help and --version.
enum class CommandLine {
  None,      // nothing: any argument is refused
  FilePath,  // one path, which the shell may have split at blanks: the program joins the arguments
};

// A program as its command line and its --help describe it.
struct ProgramInfo {
  QString name;
  QString summaryJa;
  QString summaryEn;
  CommandLine arguments = CommandLine::None;
  // The window system it runs on in a Wayland session, unless the user sets QT_QPA_PLATFORM.
  PreferredPlatform platform = PreferredPlatform::Wayland;
};

// The program being built, as its add_utility() call in CMake describes it.
#ifdef SUITE_PROGRAM_NAME
inline ProgramInfo ThisProgram(CommandLine arguments = CommandLine::None) {
  return {QStringLiteral(SUITE_PROGRAM_NAME), QString::fromUtf8(SUITE_PROGRAM_SUMMARY_JA),
          QString::fromUtf8(SUITE_PROGRAM_SUMMARY_EN), arguments, SUITE_PROGRAM_PLATFORM};
}
#endif

// The suite's version, "0.1.0".
QString SuiteVersion();

// Sets up everything a program of the suite expects before its first window: the user's locale
// for text and files, the program's name (the default title of its boxes), the Japanese
// substitutes for the Windows font names, the default font, and Qt's Japanese translation of
// its standard buttons and dialogs.
//   int main(int argc, char** argv) {
//     rt::Application app(argc, argv, rt::ThisProgram());
//     FormMain form;
//     form.Show();
//     return app.Exec();
//   }
// Before any of that it answers the command line: --help prints a short usage in Japanese and
// English and --version the version, both on standard output, and the program ends with exit
// code 0 without needing a display. An argument the program does not take ends it with exit
// code 2, and a display that cannot be reached with exit code 1, each with a Japanese message on
// standard error instead of Qt's abort. Qt sees none of the arguments, so a file named like one
// of Qt's own options (-style, -display...) is still a file.
// In a Wayland session the program starts on the platform its ProgramInfo prefers, and on the
// other one where that cannot start; it then says so once in Japanese, naming the package that
// is missing. Where no platform starts for want of Qt's plugin, the message names its package.
class Application {
 public:
  Application(int& argc, char** argv, const ProgramInfo& program);
  // For tools and benchmarks that read their own arguments: nothing on the command line is
  // looked at, Qt's options included.
  Application(int& argc, char** argv, const QString& programName);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until the last window closes; returns the exit code.
  int Exec();
  // Whether Exec() is running: only then does closing the last window end it.
  static bool Running();

 private:
  void Start(int& qtArgc, char** qtArgv, const QString& programName,
             std::optional<PreferredPlatform> preferred = std::nullopt);

  int qtArgc_ = 1;
  QByteArray platformOption_ = QByteArrayLiteral("-platform");
  QByteArray platforms_;  // what -platform names, in a Wayland session
  char* qtArgv_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<QApplication> app_;
};

// The answer to a command line, for Application and its tests: what to print where, and the exit
// code; nothing when the program is to start. `arguments` are those after the program's name.
struct CommandLineAnswer {
  QString standardOutput;
  QString standardError;
  int exitCode = 0;
};
std::optional<CommandLineAnswer> AnswerCommandLine(const ProgramInfo& program, const QStringList& arguments);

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
