// Start-up of a program (locale, fonts, translation), End, and the guard around user handlers.
#include "runtime/forms/application.h"

#include "runtime/core/codepage.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_choice.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QTranslator>

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

QString SuiteVersion() { return QStringLiteral(SUITE_VERSION); }

std::optional<CommandLineAnswer> AnswerCommandLine(const ProgramInfo& program, const QStringList& arguments) {
  const QString& name = program.name;
  if (arguments.size() == 1 && arguments[0] == u"--version") {
    return CommandLineAnswer{QStringLiteral("%1 %2\n").arg(name, SuiteVersion()), {}, 0};
  }
  const bool takesPath = program.arguments == CommandLine::FilePath;
  if (arguments.size() == 1 && arguments[0] == u"--help") {
    const QString usage = takesPath ? QStringLiteral("%1 [ファイル]").arg(name) : name;
    const QString usageEn = takesPath ? QStringLiteral("%1 [FILE]").arg(name) : name;
    QString text = QStringLiteral("使い方: %1\n  %2\n").arg(usage, program.summaryJa);
    if (takesPath) {
      text += QStringLiteral("  ファイルのパスは空白を含んでいてもそのまま書けます（引数は空白一つでつなげます）。\n");
    }
    text += QStringLiteral("\nUsage: %1\n  %2\n").arg(usageEn, program.summaryEn);
    if (takesPath)
      text += QStringLiteral("  A path with blanks needs no quotes: the arguments are joined with single blanks.\n");
    text += QStringLiteral(
        "\n  --help     この説明を表示して終了します / show this help and exit\n"
        "  --version  バージョンを表示して終了します / show the version and exit\n");
    return CommandLineAnswer{text, {}, 0};
  }
  if (takesPath || arguments.isEmpty()) return std::nullopt;
  return CommandLineAnswer{{},
                           QStringLiteral("%1: 引数「%2」は使えません。このプログラムは引数を取りません。\n"
                                          "使い方は「%1 --help」で表示できます。\n")
                               .arg(name, arguments[0]),
                           2};
}

namespace {

// Qt ends a program whose display it cannot reach with an abort and an English message. What Qt
// says while the application object is being made is held back here: on a fatal message the
// program ends with the user's reason in Japanese (and Qt's words below it), else it is passed on.
// What the X library writes on standard error itself meanwhile (the X server's reason for refusing
// the connection) is held among them, in the order it came.
struct StartMessages {
  QString programName;
  QStringList held;
  QtMessageHandler previous = nullptr;
  StandardErrorCatch* written = nullptr;
};
StartMessages* startMessages = nullptr;

PlatformEnvironment CurrentPlatformEnvironment() {
  return {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
}

// Qt 6.8 switches a locale whose character set is not UTF-8 (the bare C locale of a machine where
// none is set, a Shift_JIS one) to UTF-8 for itself and says so in four lines. The program has
// taken the user's code page before (TakeUserLocale), so the switch changes nothing it does, and
// the notice would only alarm: it is the one thing Qt says at start that is not passed on.
bool IsQtLocaleSwitchNotice(const QString& message) {
  return message.startsWith(u"Detected locale \"") && message.contains(u"Qt depends on a UTF-8 locale");
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  startMessages->held.append(startMessages->written->Take());
  if (type != QtFatalMsg) {
    if (!IsQtLocaleSwitchNotice(message)) startMessages->held.append(qFormatLogMessage(type, context, message));
    return;
  }
  startMessages->held.append(qFormatLogMessage(type, context, message));
  startMessages->held.append(startMessages->written->End());
  QString text =
      QStringLiteral("%1: 起動できません。%2\n")
          .arg(startMessages->programName, DisplayProblem(CurrentPlatformEnvironment(), startMessages->held));
  text += QStringLiteral("Qt の報告:\n");
  for (const QString& line : std::as_const(startMessages->held)) {
    if (!line.isEmpty()) text += QStringLiteral("  %1\n").arg(line);
  }
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

// Qt's table of compose sequences (dead keys, the Compose key) is read, at the first key or focus,
// for the locale named by LC_ALL, LC_CTYPE or LANG, the first one set. libxkbcommon has no table
// for a Shift_JIS locale's name (ja_JP.WINDOWS-31J), and then both it and Qt say so on standard
// error and the keys compose nothing. The table gives Unicode text whatever the code page, so a
// Shift_JIS user gets the table of the same language in UTF-8, as a UTF-8 session has. Called
// once the application object exists: the process's own locale was set from the user's before
// and does not change; only the name Qt reads later does, and no program starts another.
//   LC_ALL=ja_JP.WINDOWS-31J  ->  LC_ALL=ja_JP.UTF-8 (LC_CTYPE and LANG left as they are)
void NameUtf8LocaleForCompose() {
  if (SystemCodePage() == CodePage::Utf8) return;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    QByteArray name = qgetenv(variable);
    if (name.isEmpty()) continue;
    // language[_territory][.codeset][@modifier]
    const qsizetype modifier = name.indexOf('@');
    const QByteArray tail = modifier < 0 ? QByteArray() : name.mid(modifier);
    if (modifier >= 0) name.truncate(modifier);
    if (const qsizetype dot = name.indexOf('.'); dot >= 0) name.truncate(dot);
    qputenv(variable, name + ".UTF-8" + tail);
    return;
  }
}

}  // namespace

Application::Application(int& argc, char** argv, const ProgramInfo& program) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  if (const std::optional<CommandLineAnswer> answer = AnswerCommandLine(program, arguments)) {
    std::fputs(answer->standardOutput.toLocal8Bit().constData(), stdout);
    std::fputs(answer->standardError.toLocal8Bit().constData(), stderr);
    std::fflush(nullptr);
    std::_Exit(answer->exitCode);
  }
  qtArgv_[0] = argv[0];
  platforms_ = PlatformsToTry(program.platform, CurrentPlatformEnvironment());
  if (!platforms_.isEmpty()) {
    qtArgv_[1] = platformOption_.data();
    qtArgv_[2] = platforms_.data();
    qtArgc_ = 3;
  }
  Start(qtArgc_, qtArgv_, program.name, program.platform);
  // The launcher entry the program's windows belong to (NAME.desktop), so that desktops show its
  // name and icon in their window lists and docks: a Wayland client's app id, an X11 window's
  // desktop-file property.
  QGuiApplication::setDesktopFileName(program.name);
}

Application::Application(int& argc, char** argv, const QString& programName) { Start(argc, argv, programName); }

void Application::Start(int& qtArgc, char** qtArgv, const QString& programName,
                        std::optional<PreferredPlatform> preferred) {
  StandardErrorCatch written;
  StartMessages messages{programName, {}, nullptr, &written};
  startMessages = &messages;
  messages.previous = qInstallMessageHandler(HoldStartMessage);
  // The user's locale and its code page, taken before Qt makes the character type UTF-8.
  TakeUserLocale();
  app_ = std::make_unique<QApplication>(qtArgc, qtArgv);
  NameUtf8LocaleForCompose();
  qInstallMessageHandler(messages.previous);
  messages.held.append(written.End());
  startMessages = nullptr;
  // Chosen now, before any key is pressed: on Wayland the keymap comes a moment after this.
  const platform::WindowSystem& windowSystem = platform::Current();
  const QStringList said =
      preferred ? StartNote(programName, *preferred, windowSystem.QtPlatformName(), messages.held) : messages.held;
  for (const QString& line : said) std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  QCoreApplication::setApplicationName(programName);
  // Nothing a program does is kept in the user's configuration: it starts from its design every
  // time. Qt's own dialogs keep their history, last folder and view in the settings of the user
  // scope (~/.config/QtProject.conf), which would outlive the program and even its package, so
  // that scope points where no file can be made; what a dialog keeps lasts as long as the run.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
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
