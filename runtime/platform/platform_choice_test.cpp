// The platform a program starts on in a Wayland session, and what it says about it.
#include "runtime/platform/platform_choice.h"

#include "runtime/testing/test_printing.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rt {
namespace {

TEST(PlatformChoice, AWaylandSessionGetsThePreferredPlatformFirstAndTheUsersChoiceWins) {
  struct Case {
    PreferredPlatform preferred;
    PlatformEnvironment environment;
    const char* expected;
  };
  const Case cases[] = {
      // A Wayland session with XWayland: the preferred one first, the other if it cannot start.
      {PreferredPlatform::Wayland, {"", "wayland-0", ":1"}, "wayland;xcb"},
      {PreferredPlatform::X11, {"", "wayland-0", ":1"}, "xcb;wayland"},
      // Without XWayland there is only Wayland.
      {PreferredPlatform::X11, {"", "wayland-0", ""}, "wayland"},
      {PreferredPlatform::Wayland, {"", "/run/user/1000/wayland-0", ""}, "wayland"},
      // The user's choice, and an X11 session, are Qt's business as always.
      {PreferredPlatform::X11, {"wayland", "wayland-0", ":1"}, ""},
      {PreferredPlatform::Wayland, {"xcb", "wayland-0", ":1"}, ""},
      {PreferredPlatform::Wayland, {"", "", ":0"}, ""},
      {PreferredPlatform::X11, {"", "", ""}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformsToTry(c.preferred, c.environment), QByteArray(c.expected))
        << c.environment.qtPlatform.constData() << " / " << c.environment.waylandDisplay.constData() << " / "
        << c.environment.display.constData();
  }
}

TEST(PlatformChoice, AStartOnTheOtherPlatformSaysWhyOnceInJapanese) {
  const QString noWaylandPlugin =
      QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"wayland\" in \"\"");
  const QString noXcbPlugin = QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"xcb\" in \"\"");
  const QString noX = QStringLiteral("qt.qpa.xcb: could not connect to display ");
  const QString notLoaded =
      QStringLiteral("qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.");
  const QString other = QStringLiteral("qt.qpa.fonts: something else");
  // What the X library writes itself when the X server refuses a client without the cookie
  // (XAUTHORITY unset) or with another one, measured with Xvfb -auth; Qt adds only noX.
  const QString noCookie = QStringLiteral("Authorization required, but no authorization protocol specified");
  const QString wrongCookie = QStringLiteral("Invalid MIT-MAGIC-COOKIE-1 key");
  const QStringList refused{
      QStringLiteral("Tamuzel: XWayland が接続を断ったため（X の認証が通りません。"
                     "環境変数 XAUTHORITY）、XWayland を使わずに動きます。")};
  struct Case {
    PreferredPlatform preferred;
    const char* platform;
    QStringList said;
    QStringList expected;
  };
  const Case cases[] = {
      // A normal start says nothing, and what Qt says about anything else is passed on.
      {PreferredPlatform::Wayland, "wayland", {}, {}},
      {PreferredPlatform::X11, "xcb", {}, {}},
      {PreferredPlatform::Wayland, "wayland", {other}, {other}},
      // No Wayland plugin: XWayland instead, and Qt's own English line is not repeated.
      {PreferredPlatform::Wayland,
       "xcb",
       {noWaylandPlugin, other},
       {QStringLiteral(
            "Tamuzel: Qt の Wayland 用プラグイン（パッケージ qt6-wayland）が無いため、XWayland で動きます。"),
        other}},
      // A program that prefers X11 without XWayland, or without Qt's X11 plugin.
      {PreferredPlatform::X11,
       "wayland",
       {noX, notLoaded},
       {QStringLiteral("Tamuzel: XWayland に接続できないため（環境変数 DISPLAY、パッケージ xwayland）、"
                       "XWayland を使わずに動きます。")}},
      // XWayland refused the connection: the cause is X authorization, not DISPLAY or a package.
      {PreferredPlatform::X11, "wayland", {noCookie, QString(), noX, notLoaded}, refused},
      {PreferredPlatform::X11, "wayland", {wrongCookie, noX, notLoaded, other}, refused + QStringList{other}},
      // A start on X11 as preferred passes on whatever was written, the X library's lines too.
      {PreferredPlatform::X11, "xcb", {wrongCookie, other}, {wrongCookie, other}},
      {PreferredPlatform::X11,
       "wayland",
       {noXcbPlugin},
       {QStringLiteral("Tamuzel: Qt の X11 用プラグイン（パッケージ qt6-qpa-plugins）が無いため、"
                       "XWayland を使わずに動きます。")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartNote(QStringLiteral("Tamuzel"), c.preferred, QString::fromLatin1(c.platform), c.said), c.expected)
        << c.platform << ": " << c.said.join(u'|').toStdString();
  }
}

TEST(PlatformChoice, AStartThatFailsForWantOfAPluginNamesItsPackage) {
  const QStringList noWayland{
      QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"wayland\" in \"\""),
      QStringLiteral("qt.qpa.xcb: could not connect to display "),
      QStringLiteral("This application failed to start because no Qt platform plugin could be initialized.")};
  EXPECT_EQ(MissingPlatformPlugin({"", "wayland-0", ""}, noWayland),
            QStringLiteral(
                "Wayland の画面に出るための Qt のプラグインがありません。パッケージ qt6-wayland を入れてください。"));
  const QStringList noXcb{QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"xcb\" in \"\"")};
  EXPECT_EQ(MissingPlatformPlugin({"", "", ":0"}, noXcb),
            QStringLiteral(
                "X11 の画面に出るための Qt のプラグインがありません。パッケージ qt6-qpa-plugins を入れてください。"));
  // A display that cannot be reached is not a missing plugin.
  EXPECT_EQ(MissingPlatformPlugin({"", "", ":0"}, {QStringLiteral("qt.qpa.xcb: could not connect to display :0")}),
            QString());
}

#ifndef _WIN32
TEST(PlatformChoice, WhatIsWrittenStraightOnStandardErrorIsCaughtInOrderAndStandardErrorComesBack) {
  struct stat before{};
  ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
  {
    StandardErrorCatch caught;
    std::fputs("Invalid MIT-MAGIC-COOKIE-1 key\n", stderr);
    ASSERT_EQ(write(STDERR_FILENO, "first\nsec", 9), 9);
    EXPECT_EQ(caught.Take(), (QStringList{"Invalid MIT-MAGIC-COOKIE-1 key", "first"}));
    EXPECT_EQ(caught.Take(), QStringList());
    ASSERT_EQ(write(STDERR_FILENO, "ond\n\nhalf", 9), 9);
    EXPECT_EQ(caught.End(), (QStringList{"second", "", "half"}));
    EXPECT_EQ(caught.End(), QStringList());
  }
  struct stat after{};
  ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
  EXPECT_EQ(after.st_dev, before.st_dev);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Destroyed without End: standard error is given back all the same.
  {
    StandardErrorCatch caught;
  }
  ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}
#endif

}  // namespace
}  // namespace rt
