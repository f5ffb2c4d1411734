// How the tests print the values GoogleTest shows in a failure: a QString as readable text, with
// surrogate halves and control characters as their codes ("a\u000Db").
#pragma once

#include <QChar>
#include <QString>

#include <cstdio>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"';
  for (const QChar c : text) {
    if (c.isSurrogate() || c.unicode() < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", unsigned(c.unicode()));
      *os << code;
    } else {
      *os << QString(c).toStdString();
    }
  }
  *os << '"';
}
