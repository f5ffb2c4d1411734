// Helpers for the window tests: the scripted boxes, End's count, typing, and for the tests under a
// real X server the tools that drive it.
#pragma once

#include "runtime/forms/dialogs.h"
#include "runtime/forms/form.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace rt::testing {

// The boxes shown so far and the answers queued for the next ones.
ScriptedDialogs& Boxes();
// How often End() was called.
int& EndCount();

// Shows the window and makes it the active one, as the user's click on it would; false when it
// never became active. ASSERT_TRUE(ShowActive(form)) in a fixture's SetUp.
inline bool ShowActive(Form& form) {
  form.Show();
  form.Window()->activateWindow();
  return QTest::qWaitForWindowActive(form.Window());
}

// Types text into a widget one character at a time, as a keyboard would (QTest::keyClicks
// cannot send characters outside ASCII). "\n" presses Return.
inline void Type(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    if (ch == u'\n')
      QTest::keyClick(widget, Qt::Key_Return);
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// Runs a tool (xdotool, xclip...) to its end, at most ten seconds, while this program goes on
// answering the X server: xclip asks this program for the clipboard it owns. Gives its output.
inline QString RunTool(const QString& tool, const QStringList& args) {
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  process.start(tool, args);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// What a screen reader would say wrong about a window's controls, one line per fault: a control
// called by its design name ("txtJapanese", "picPanel(3)"), or one that takes the focus and has
// no name at all. Empty when every control is named by what the user sees.
//   EXPECT_EQ(SpokenNameFaults(form), QStringList());
inline QStringList SpokenNameFaults(const Form& form) {
  QStringList faults;
  for (QWidget* widget : form.Client()->findChildren<QWidget*>()) {
    const QString design = widget->objectName();
    if (design.isEmpty() || design.startsWith(QStringLiteral("qt_")) || !widget->isVisibleTo(form.Window())) continue;
    const QString name = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    if (name == design || name.startsWith(design + u'(')) {
      faults << QStringLiteral("%1 is called by its design name").arg(design);
    } else if (name.isEmpty() && widget->focusPolicy() != Qt::NoFocus) {
      faults << QStringLiteral("%1 has no name").arg(design);
    }
  }
  return faults;
}

// Lets the program handle its events for this long.
inline void Wait(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace rt::testing
