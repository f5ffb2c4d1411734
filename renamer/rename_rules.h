// The name rules of the batch renamer: what a file's name becomes under the window's settings.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace nadelix {

enum class LetterCase { Keep, Capitalize, Upper, Lower };

// The window's settings for one drop. A rule acts only when it is switched on and has something
// to do: a count above 0, a text that is not empty.
struct RenameSettings {
  bool cutFirst = false;  // delete the first cutFirstCount characters
  qint64 cutFirstCount = 0;
  bool cutLast = false;  // delete the last cutLastCount characters
  qint64 cutLastCount = 0;
  bool addFront = false;  // put frontText before the name
  QString frontText;
  bool addEnd = false;  // put endText after the name, behind the extension
  QString endText;
  bool replace = false;  // every searchText (exact case) becomes replacementText
  QString searchText;
  QString replacementText;
  LetterCase letterCase = LetterCase::Keep;
  QLocale locale = QLocale::system();  // the letter case follows the user's language
};

// The count typed into a rule's box: the whole part of the number its text begins with.
//   CountFromText(u"2.9") == 2;  CountFromText(u"2abc") == 2
//   CountFromText(u"0.7"), (u"-3"), (u""), (u"abc") == 0, which cuts nothing
// A count larger than any name is as good as the name's length, so huge counts are capped
// (CountFromText(u"1e300") == 2^53). A number beyond the range of a double gives nothing.
std::optional<qint64> CountFromText(QStringView text);

// The new name of a file whose current name is `name`. The rules run in a fixed order: cut the
// first characters, cut the last ones, add at the front, add at the end, replace, and the letter
// case comes last, over the added texts too. The extension is part of the name.
//   NewName(u"IMG_0001.JPG", {.cutFirst = true, .cutFirstCount = 4}) == u"0001.JPG"
//   NewName(u"photo.jpg", {.cutLast = true, .cutLastCount = 4, .addEnd = true, .endText = ".png"})
//       == u"photo.png"
// A cut of at least the name's length leaves nothing of it; lengths count UTF-16 units.
QString NewName(const QString& name, const RenameSettings& settings);

// The name with every word begun in upper case and the rest in lower case. Words are separated
// by blanks: the space, the full-width space U+3000 that Japanese text uses between words, and
// tab, line feed, vertical tab, form feed, carriage return and NUL; dots, hyphens, underscores
// and digits are part of a word.
//   CapitalizeWords(u"my FILE.TXT", locale) == u"My File.txt"
//   CapitalizeWords(u"旅行　hokkaido.JPG", locale) == u"旅行　Hokkaido.jpg"
QString CapitalizeWords(const QString& name, const QLocale& locale);

}  // namespace nadelix
