// Which window system a program of the suite starts on, and what it tells the user about that.
//
// In a Wayland session (GNOME and KDE start one by default) a program can be a Wayland client of
// its own or an X11 client of the compositor's XWayland. Wayland serves most programs best (sharp
// on HiDPI screens, drops from Wayland file managers, input methods), but it withholds two things
// from its clients: reading the clipboard while another window has the keyboard focus, and placing
// one's own window. A program whose job needs one of them prefers X11. The user's own choice
// (QT_QPA_PLATFORM) always wins, and outside a Wayland session nothing changes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace rt {

enum class PreferredPlatform {
  Wayland,  // a Wayland client where the session is Wayland
  X11,      // an X11 client, through XWayland in a Wayland session
};

// What the choice looks at: the environment variables of the same names.
struct PlatformEnvironment {
  QByteArray qtPlatform;      // QT_QPA_PLATFORM: the user's own choice
  QByteArray waylandDisplay;  // WAYLAND_DISPLAY
  QByteArray display;         // DISPLAY: XWayland's (or an X server's)
};

// The platforms for Qt to try in turn, as Qt's -platform option takes them ("xcb;wayland"), or
// empty where Qt is left to choose as always: the user named a platform, or the session is not
// Wayland.
//   PlatformsToTry(PreferredPlatform::X11, {"", "wayland-0", ":1"}) == "xcb;wayland"
//   PlatformsToTry(PreferredPlatform::Wayland, {"", "wayland-0", ":1"}) == "wayland;xcb"
//   PlatformsToTry(PreferredPlatform::X11, {"", "wayland-0", ""}) == "wayland"   // no XWayland
QByteArray PlatformsToTry(PreferredPlatform preferred, const PlatformEnvironment& environment);

// What a program says on standard error after a start that worked, from what Qt said meanwhile
// (`said`, one line each) and the platform it runs on ("wayland", "xcb"). A start on the platform
// it prefers says what Qt said, which is nothing on a sound system. A start on the other one, for
// want of a plugin or of XWayland, says so once in Japanese and names the package; Qt's own lines
// about the platform that was missing are then left out.
//   StartNote("Tamuzel", PreferredPlatform::Wayland, "xcb",
//             {"qt.qpa.plugin: Could not find the Qt platform plugin \"wayland\" in \"\""})
//     == {"Tamuzel: Qt の Wayland 用プラグイン（パッケージ qt6-wayland）が無いため、XWayland で動きます。"}
QStringList StartNote(const QString& program, PreferredPlatform preferred, const QString& platform,
                      const QStringList& said);

// Whether the X server refused the connection for want of X authorization, by the reason it gave
// (which the X library writes on standard error itself, so a StandardErrorCatch brings it among
// `said`): a client without the cookie (XAUTHORITY unset) or with another one. Qt itself says only
// that it "could not connect to display", as it does when no X server is there.
//   XAuthorizationRefused({"Authorization required, but no authorization protocol specified"}) == true
//   XAuthorizationRefused({"qt.qpa.xcb: could not connect to display :1"}) == false
bool XAuthorizationRefused(const QStringList& said);

// What is written straight on standard error while the catch lasts, past Qt's own messages: the
// X library writes the X server's reason for refusing a connection there. The lines are taken in
// the order they were written; what End() does not return was taken before. Standard error is the
// program's own again at End(), or when the catch is destroyed (which drops what was not taken).
//   StandardErrorCatch caught;
//   std::fputs("Invalid MIT-MAGIC-COOKIE-1 key\nhalf", stderr);
//   caught.Take() == {"Invalid MIT-MAGIC-COOKIE-1 key"};  caught.End() == {"half"}
class StandardErrorCatch {
 public:
  StandardErrorCatch();
  ~StandardErrorCatch();
  StandardErrorCatch(const StandardErrorCatch&) = delete;
  StandardErrorCatch& operator=(const StandardErrorCatch&) = delete;
  // The whole lines written since the last Take.
  QStringList Take();
  // Gives standard error back and returns the lines not yet taken, an unfinished last one too.
  QStringList End();

 private:
  struct Caught;
  std::unique_ptr<Caught> caught_;
};

// Why no platform could be started, when Qt gave up for want of its plugin for a platform the
// session needs; empty when the lines Qt said tell of no missing plugin.
//   MissingPlatformPlugin({"", "wayland-0", ""}, {"...Could not find the Qt platform plugin \"wayland\"..."})
//     == "Wayland の画面に出るための Qt のプラグインがありません。パッケージ qt6-wayland を入れてください。"
QString MissingPlatformPlugin(const PlatformEnvironment& environment, const QStringList& said);

// Why Qt could not start, in the user's terms, from the environment and what Qt said meanwhile
// (a missing plugin, an X server that refused the connection, no display at all...).
//   DisplayProblem({"", "", ""}, {})
//     == "画面が見つかりません。環境変数 DISPLAY も WAYLAND_DISPLAY
//     も設定されていません。デスクトップの中から起動してください。"
QString DisplayProblem(const PlatformEnvironment& environment, const QStringList& said);

}  // namespace rt
