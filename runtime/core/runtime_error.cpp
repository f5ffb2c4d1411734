// Texts of the run-time errors and the resume-next statement runner.
#include "runtime/core/runtime_error.h"

namespace rt {

// Supplies the default text for the RuntimeError constructor below. It takes a plain int, so an
// enumerator added without a case here gets the generic text as well.
QString ErrorText(int number) {
  switch (number) {
    case kErrInvalidCall: return QStringLiteral("プロシージャの呼び出し、または引数が不正です。");
    case kErrOverflow: return QStringLiteral("オーバーフローしました。");
    case kErrOutOfMemory: return QStringLiteral("メモリが不足しています。");
    case kErrSubscript: return QStringLiteral("インデックスが有効範囲にありません。");
    case kErrDivisionByZero: return QStringLiteral("0 で除算しました。");
    case kErrTypeMismatch: return QStringLiteral("型が一致しません。");
    case kErrBadFileName: return QStringLiteral("ファイル名または番号が不正です。");
    case kErrFileNotFound: return QStringLiteral("ファイルが見つかりません。");
    case kErrFileExists: return QStringLiteral("既に同名のファイルが存在しています。");
    case kErrPermissionDenied: return QStringLiteral("書き込みできません。");
    case kErrPathFileAccess: return QStringLiteral("パス名が無効です。");
    case kErrPathNotFound: return QStringLiteral("パスが見つかりません。");
    case kErrNoSuchElement: return QStringLiteral("コントロール配列の要素が存在しません。");
    case kErrAlreadyLoaded: return QStringLiteral("オブジェクトは既に読み込まれています。");
    case kErrInvalidProperty: return QStringLiteral("プロパティの値が不正です。");
    case kErrInvalidPicture: return QStringLiteral("ピクチャが不正です。");
    default: return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
  }
}

// An empty description counts as none given, so an error cannot carry an empty text.
RuntimeError::RuntimeError(int number, QString description)
    : number_(number), description_(description.isEmpty() ? ErrorText(number) : std::move(description)) {
  // Uses the members because the parameter may have been moved from by now. The string is kept so
  // that the pointer from what() lasts as long as the object.
  what_ = "run-time error " + std::to_string(number_) + ": " + description_.toStdString();
}

std::optional<RuntimeError> RunStatements(std::initializer_list<Statement> statements,
                                          const std::function<void(const RuntimeError&)>& onError) {
  std::optional<RuntimeError> last;
  for (const Statement& statement : statements) {
    try {
      statement();
    } catch (const RuntimeError& error) {
      // Copied because the caught exception ends with its handler. A later failure overwrites it:
      // errors 380, then 6, leave 6.
      last = error;
      // An exception thrown by the handler itself leaves the loop, and the remaining statements do
      // not run.
      if (onError) onError(error);
    }
  }
  return last;
}

}  // namespace rt
