// The platform a program starts on in a Wayland session, and its notes about it.
#include "runtime/platform/platform_choice.h"

#include <cstdio>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rt {

namespace {

// Qt's words when it has no plugin for a platform (qt.qpa.plugin), or cannot start one it has.
bool PluginMissing(const QStringList& said, QLatin1StringView platform) {
  const QString missing = QStringLiteral("Could not find the Qt platform plugin \"%1\"").arg(platform);
  for (const QString& line : said) {
    if (line.contains(missing)) return true;
  }
  return false;
}

// The X server's reason for refusing a client that brought no cookie or a wrong one, as the X
// library writes it: "Authorization required, but no authorization protocol specified" (Xwayland,
// Xvfb and Xorg alike) and "Invalid MIT-MAGIC-COOKIE-1 key".
bool IsXAuthorizationReason(const QString& line) {
  return line.startsWith(u"Authorization required") || line.startsWith(u"Invalid MIT-MAGIC-COOKIE-1 key");
}

// A line about trying a platform: Qt's plugin lookup and X11 or Wayland connection, the X
// server's reason for refusing it, and the blank line the X library writes after that reason.
bool AboutPlatforms(const QString& line) {
  return line.startsWith(u"qt.qpa.plugin:") || line.startsWith(u"qt.qpa.xcb:") || line.startsWith(u"qt.qpa.wayland:") ||
         line.contains(u"Failed to create wl_display") || IsXAuthorizationReason(line) || line.isEmpty();
}

}  // namespace

QByteArray PlatformsToTry(PreferredPlatform preferred, const PlatformEnvironment& environment) {
  if (!environment.qtPlatform.isEmpty() || environment.waylandDisplay.isEmpty()) return {};
  if (environment.display.isEmpty()) return QByteArrayLiteral("wayland");
  return preferred == PreferredPlatform::X11 ? QByteArrayLiteral("xcb;wayland") : QByteArrayLiteral("wayland;xcb");
}

QStringList StartNote(const QString& program, PreferredPlatform preferred, const QString& platform,
                      const QStringList& said) {
  const bool onWayland = platform == u"wayland";
  const bool onX11 = platform == u"xcb";
  QString note;
  if (preferred == PreferredPlatform::Wayland && onX11 && PluginMissing(said, QLatin1StringView("wayland"))) {
    note = QStringLiteral("%1: Qt の Wayland 用プラグイン（パッケージ qt6-wayland）が無いため、XWayland で動きます。");
  } else if (preferred == PreferredPlatform::X11 && onWayland && PluginMissing(said, QLatin1StringView("xcb"))) {
    note = QStringLiteral(
        "%1: Qt の X11 用プラグイン（パッケージ qt6-qpa-plugins）が無いため、XWayland を使わずに動きます。");
  } else if (preferred == PreferredPlatform::X11 && onWayland && XAuthorizationRefused(said)) {
    note = QStringLiteral(
        "%1: XWayland が接続を断ったため（X の認証が通りません。環境変数 XAUTHORITY）、"
        "XWayland を使わずに動きます。");
  } else if (preferred == PreferredPlatform::X11 && onWayland) {
    note = QStringLiteral(
        "%1: XWayland に接続できないため（環境変数 DISPLAY、パッケージ xwayland）、"
        "XWayland を使わずに動きます。");
  }
  if (note.isEmpty()) return said;
  QStringList lines{note.arg(program)};
  for (const QString& line : said) {
    if (!AboutPlatforms(line)) lines.append(line);
  }
  return lines;
}

bool XAuthorizationRefused(const QStringList& said) {
  for (const QString& line : said) {
    if (IsXAuthorizationReason(line)) return true;
  }
  return false;
}

// Standard error goes into a file in memory while the catch lasts; `read` is how far it was taken.
// On Windows, where no X library writes there, nothing is caught.
struct StandardErrorCatch::Caught {
  int own = -1;     // the program's standard error, put back at the end
  int memory = -1;  // where fd 2 points meanwhile
  qint64 read = 0;
  QByteArray partial;  // the start of a line not finished yet
};

#ifdef _WIN32
StandardErrorCatch::StandardErrorCatch() : caught_(std::make_unique<Caught>()) {}
StandardErrorCatch::~StandardErrorCatch() = default;
QStringList StandardErrorCatch::Take() { return {}; }
QStringList StandardErrorCatch::End() { return {}; }
#else
StandardErrorCatch::StandardErrorCatch() : caught_(std::make_unique<Caught>()) {
  std::fflush(stderr);
  caught_->memory = memfd_create("standard-error", MFD_CLOEXEC);
  caught_->own = caught_->memory < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (caught_->own < 0 || dup2(caught_->memory, STDERR_FILENO) < 0) {
    // Nothing is caught: the lines go where they always go.
    if (caught_->memory >= 0) close(caught_->memory);
    if (caught_->own >= 0) close(caught_->own);
    caught_->memory = caught_->own = -1;
  }
}

StandardErrorCatch::~StandardErrorCatch() { End(); }

QStringList StandardErrorCatch::Take() {
  QStringList lines;
  if (caught_->memory < 0) return lines;
  std::fflush(stderr);
  char buffer[4096];
  ssize_t got;
  while ((got = pread(caught_->memory, buffer, sizeof buffer, caught_->read)) > 0) {
    caught_->read += got;
    caught_->partial.append(buffer, got);
  }
  qsizetype newline;
  while ((newline = caught_->partial.indexOf('\n')) >= 0) {
    lines.append(QString::fromLocal8Bit(caught_->partial.left(newline)));
    caught_->partial.remove(0, newline + 1);
  }
  return lines;
}

QStringList StandardErrorCatch::End() {
  if (caught_->memory < 0) return {};
  QStringList lines = Take();
  if (!caught_->partial.isEmpty()) lines.append(QString::fromLocal8Bit(caught_->partial));
  caught_->partial.clear();
  dup2(caught_->own, STDERR_FILENO);
  close(caught_->own);
  close(caught_->memory);
  caught_->memory = caught_->own = -1;
  return lines;
}
#endif

QString MissingPlatformPlugin(const PlatformEnvironment& environment, const QStringList& said) {
  if (!environment.waylandDisplay.isEmpty() && PluginMissing(said, QLatin1StringView("wayland"))) {
    return QStringLiteral(
        "Wayland の画面に出るための Qt のプラグインがありません。"
        "パッケージ qt6-wayland を入れてください。");
  }
  if (!environment.display.isEmpty() && PluginMissing(said, QLatin1StringView("xcb"))) {
    return QStringLiteral(
        "X11 の画面に出るための Qt のプラグインがありません。"
        "パッケージ qt6-qpa-plugins を入れてください。");
  }
  return {};
}

QString DisplayProblem(const PlatformEnvironment& environment, const QStringList& said) {
  const bool unreachable = said.join(u'\n').contains(QStringLiteral("could not connect to display"));
  const QByteArray& platform = environment.qtPlatform;
  const QByteArray& display = environment.display;
  const QByteArray& wayland = environment.waylandDisplay;
  if (const QString missing = MissingPlatformPlugin(environment, said); !missing.isEmpty()) {
    return missing;
  }
  if (!display.isEmpty() && XAuthorizationRefused(said)) {
    return QStringLiteral(
               "ディスプレイ「%1」（環境変数 DISPLAY）の X サーバーが接続を断りました。"
               "X の認証が通りません（環境変数 XAUTHORITY）。")
        .arg(QString::fromLocal8Bit(display));
  }
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) {
    return QStringLiteral("画面の種類「%1」（環境変数 QT_QPA_PLATFORM）を使えません。")
        .arg(QString::fromLocal8Bit(platform));
  }
  if (display.isEmpty() && wayland.isEmpty()) {
    return QStringLiteral(
        "画面が見つかりません。環境変数 DISPLAY も WAYLAND_DISPLAY も設定されていません。"
        "デスクトップの中から起動してください。");
  }
  if (!unreachable) {
    return QStringLiteral("画面を使う準備ができませんでした（Qt のプラットフォーム プラグインを読み込めません）。");
  }
  if (!display.isEmpty()) {
    return QStringLiteral("ディスプレイ「%1」（環境変数 DISPLAY）に接続できません。")
        .arg(QString::fromLocal8Bit(display));
  }
  return QStringLiteral("ディスプレイ「%1」（環境変数 WAYLAND_DISPLAY）に接続できません。")
      .arg(QString::fromLocal8Bit(wayland));
}

}  // namespace rt
