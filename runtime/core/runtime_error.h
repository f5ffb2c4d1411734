// The run-time error of the form runtime, and resume-next handling of a list of statements.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace rt {

// Error numbers as the form engine's users know them; the texts are in ErrorText().
enum ErrorNumber : int {
  kErrInvalidCall = 5,  // an argument outside what the operation accepts
  kErrOverflow = 6,     // a number does not fit the type it is converted to
  kErrOutOfMemory = 7,
  kErrSubscript = 9,  // an index outside an array
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrBadFileName = 52,
  kErrFileNotFound = 53,
  kErrFileExists = 58,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
  kErrNoSuchElement = 340,    // a control array element that is not loaded
  kErrAlreadyLoaded = 360,    // a control array element that is loaded already
  kErrInvalidProperty = 380,  // a property set to a value it cannot take (a negative width)
  kErrInvalidPicture = 481,
};

// The Japanese text of an error number, "アプリケーション定義またはオブジェクト定義のエラーです。"
// for numbers it does not know.
QString ErrorText(int number);

// A failing operation of the runtime or of a program raises this. `Number()` is one of
// ErrorNumber; `Description()` is the Japanese text shown to the user, by default ErrorText().
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number, QString description = {});

  int Number() const { return number_; }
  const QString& Description() const { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  QString description_;
  std::string what_;
};

using Statement = std::function<void()>;

// Runs the statements in order. A statement that raises a RuntimeError is abandoned where it
// failed; `onError` (when given) sees the error, then the next statement runs. Returns the last
// error raised, if any. Other exceptions pass through.
//
//   RunStatements({[&] { a.Move(0, 0, w); }, [&] { b.Move(w, 0); }});
//   // a failing first Move is skipped; the second still runs
//
// A failing condition goes on inside its block, as resume-next handling does: write the test
// as its own statement that leaves the flag set when it fails,
//   bool enter = true;
//   RunStatements({[&] { enter = Condition(); }, [&] { if (enter) Block(); }});
std::optional<RuntimeError> RunStatements(std::initializer_list<Statement> statements,
                                          const std::function<void(const RuntimeError&)>& onError = {});

// Resume-next handling: the same as RunStatements without an error handler.
inline std::optional<RuntimeError> ResumeNext(std::initializer_list<Statement> statements) {
  return RunStatements(statements);
}

}  // namespace rt
