// The platform a program starts on in a Wayland session, and its notes about it.
#include "runtime/platform/platform_choice.h"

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

// A line of Qt's about trying a platform: the plugin lookup, and the X11 or Wayland connection.
bool AboutPlatforms(const QString& line) {
  return line.startsWith(u"qt.qpa.plugin:") || line.startsWith(u"qt.qpa.xcb:") ||
         line.startsWith(u"qt.qpa.wayland:") || line.contains(u"Failed to create wl_display");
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
    note = QStringLiteral("%1: Qt の X11 用プラグイン（パッケージ qt6-qpa-plugins）が無いため、XWayland を使わずに動きます。");
  } else if (preferred == PreferredPlatform::X11 && onWayland) {
    note = QStringLiteral("%1: XWayland に接続できないため（環境変数 DISPLAY、パッケージ xwayland）、"
                          "XWayland を使わずに動きます。");
  }
  if (note.isEmpty()) return said;
  QStringList lines{note.arg(program)};
  for (const QString& line : said) {
    if (!AboutPlatforms(line)) lines.append(line);
  }
  return lines;
}

QString MissingPlatformPlugin(const PlatformEnvironment& environment, const QStringList& said) {
  if (!environment.waylandDisplay.isEmpty() && PluginMissing(said, QLatin1StringView("wayland"))) {
    return QStringLiteral("Wayland の画面に出るための Qt のプラグインがありません。"
                          "パッケージ qt6-wayland を入れてください。");
  }
  if (!environment.display.isEmpty() && PluginMissing(said, QLatin1StringView("xcb"))) {
    return QStringLiteral("X11 の画面に出るための Qt のプラグインがありません。"
                          "パッケージ qt6-qpa-plugins を入れてください。");
  }
  return {};
}

}  // namespace rt
