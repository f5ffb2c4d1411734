// The name rules of the batch renamer, over names as UTF-16 text.
#include "renamer/rename_rules.h"

#include "runtime/core/numbers.h"
#include "runtime/core/runtime_error.h"

#include <algorithm>

namespace nadelix {

namespace {

// No name comes near this many characters; a larger count cuts the same as this one.
constexpr double kCountCap = 9007199254740992.0;  // 2^53, still exact in a double

bool SeparatesWords(QChar ch) {
  switch (ch.unicode()) {
    case u' ':
    case u'\u3000':  // Japanese users type the full-width space between words
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\0': return true;
    default: return false;
  }
}

}  // namespace

std::optional<qint64> CountFromText(QStringView text) {
  double value;
  try {
    value = rt::IntegerPart(rt::NumberFromText(text));
  } catch (const rt::RuntimeError&) {
    return std::nullopt;  // beyond the range of a double
  }
  if (!(value > 0)) return 0;
  return static_cast<qint64>(std::min(value, kCountCap));
}

QString CapitalizeWords(const QString& name, const QLocale& locale) {
  const QString lower = locale.toLower(name);
  QString result;
  result.reserve(lower.size());
  bool wordStart = true;
  for (qsizetype i = 0; i < lower.size();) {
    // A character outside the BMP is two units; its case is changed as one character.
    const qsizetype units = lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate() ? 2 : 1;
    const QString character = lower.mid(i, units);
    result += wordStart ? locale.toUpper(character) : character;
    wordStart = SeparatesWords(lower[i]);
    i += units;
  }
  return result;
}

QString NewName(const QString& name, const RenameSettings& settings) {
  QString result = name;
  if (settings.cutFirst && settings.cutFirstCount > 0) {
    result = settings.cutFirstCount >= result.size() ? QString() : result.mid(settings.cutFirstCount);
  }
  if (settings.cutLast && settings.cutLastCount > 0) {
    result = settings.cutLastCount >= result.size() ? QString() : result.left(result.size() - settings.cutLastCount);
  }
  if (settings.addFront && !settings.frontText.isEmpty()) result.prepend(settings.frontText);
  if (settings.addEnd && !settings.endText.isEmpty()) result.append(settings.endText);
  // An empty replacement would delete the text sought; the rule never deletes.
  if (settings.replace && !settings.searchText.isEmpty() && !settings.replacementText.isEmpty()) {
    result.replace(settings.searchText, settings.replacementText, Qt::CaseSensitive);
  }
  switch (settings.letterCase) {
    case LetterCase::Keep: break;
    case LetterCase::Capitalize: result = CapitalizeWords(result, settings.locale); break;
    case LetterCase::Upper: result = settings.locale.toUpper(result); break;
    case LetterCase::Lower: result = settings.locale.toLower(result); break;
  }
  return result;
}

}  // namespace nadelix
