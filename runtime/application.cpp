// Start-up of a program (locale, fonts, translation), End, and the guard around user handlers.
#include "application.h"

#include "dialogs.h"
#include "runtime_error.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

std::function<void()>& EndAction() {
  static std::function<void()> action;
  return action;
}

}  // namespace

void InstallJapaneseFonts() {
  // The designs name the Windows Japanese faces, which this system does not have; without a
  // substitute Qt would fall back to a Latin font. IPA fonts first, Noto CJK where they are missing.
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                             {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
  QFont::insertSubstitutions(QStringLiteral("MS PGothic"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  QFont::insertSubstitutions(QStringLiteral("MS Gothic"),
                             {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPointSize(9);
  QApplication::setFont(font);
}

bool InstallQtTranslation() {
  // Every program speaks Japanese, whatever the session's language: Qt's own buttons and
  // dialogs too (OK, キャンセル, はい(&Y), いいえ(&N), the file dialog).
  static QTranslator translator;
  if (!translator.isEmpty()) return true;
  if (!translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(&translator);
  return true;
}

Application::Application(int& argc, char** argv, const QString& programName) {
  // QApplication also takes the user's locale (setlocale) for text and file names.
  app_ = std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(programName);
  QApplication::setQuitOnLastWindowClosed(false);  // the forms decide when the program ends
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  InstallJapaneseFonts();
  InstallQtTranslation();
}

Application::~Application() = default;

namespace {
bool running = false;
}  // namespace

int Application::Exec() {
  running = true;
  const int code = QApplication::exec();
  running = false;
  return code;
}

bool Application::Running() { return running; }

void SetEndAction(std::function<void()> action) { EndAction() = std::move(action); }

void End() {
  if (EndAction()) {
    EndAction()();
    return;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

double ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() * 15.0 : 0;
}

double ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() * 15.0 : 0;
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const RuntimeError& error) {
    MsgBox(QStringLiteral("実行時エラー '%1':\r\n\r\n%2").arg(error.Number()).arg(error.Description()), MsgButtons::Ok,
           MsgIcon::Critical);
  } catch (const std::bad_alloc&) {
    MsgBox(QStringLiteral("実行時エラー '%1':\r\n\r\n%2").arg(kErrOutOfMemory).arg(ErrorText(kErrOutOfMemory)),
           MsgButtons::Ok, MsgIcon::Critical);
  }
}

}  // namespace rt
