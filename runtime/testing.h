// Helpers for the headless window tests: the scripted boxes, End's count, typing and keys.
#pragma once

#include "dialogs.h"

#include <QString>
#include <QTest>
#include <QWidget>

namespace rt::testing {

// The boxes shown so far and the answers queued for the next ones.
ScriptedDialogs& Boxes();
// How often End() was called.
int& EndCount();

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

}  // namespace rt::testing
