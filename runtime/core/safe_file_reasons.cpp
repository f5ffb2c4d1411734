// What a file operation that failed says to the user, in Japanese: the same words on every system,
// whichever implementation of safe_file.h gave the error.
#include "runtime/core/safe_file.h"

#include <cerrno>

namespace rt {

// The errno values and the class's own k-codes share this one switch, so two codes with the same
// value would not compile.
QString FileStatus::Reason() const {
  switch (error_) {
    // Success gives an empty string, so check for an error before showing the result.
    case 0: return {};
    case kNotRegularFile: return QStringLiteral("通常のファイルではありません。");
    case kChangedMeanwhile: return QStringLiteral("読み込んだ後でほかのプログラムが変更しました。");
    case kUnfinishedRewrite: return QStringLiteral("前回の書き換えが途中で終わっています。");
    case kBeingWritten: return QStringLiteral("ほかのプログラムが書き込み中です。");
    case EEXIST: return QStringLiteral("同じ名前のファイルが既にあります。");
    case ENOENT: return QStringLiteral("ファイルまたはフォルダーが見つかりません。");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが拒否されました。");
    case EROFS: return QStringLiteral("読み取り専用のドライブです。");
    case ENOSPC:
#ifdef EDQUOT
    // Standard C++ does not promise this macro, hence the guard; a used-up quota reads like a full
    // disk.
    case EDQUOT:
#endif
      return QStringLiteral("ディスクの空き領域が足りません。");
    case EIO: return QStringLiteral("ディスクの読み書きでエラーが起きました。");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます。");
    case EINVAL: return QStringLiteral("名前が正しくありません。");
    case EILSEQ: return QStringLiteral("名前に使えない文字が含まれています。");
    case EISDIR: return QStringLiteral("ファイルではなくフォルダーです。");
    case ENOTDIR: return QStringLiteral("パスの途中にフォルダーでないものがあります。");
    // On Windows, EBUSY comes from a safety copy that cannot be opened because it is in use,
    // ETXTBSY from a sharing or lock violation.
    case EBUSY:
    case ETXTBSY: return QStringLiteral("ほかのプログラムが使用中です。");
    case EXDEV: return QStringLiteral("別のドライブへは移せません。");
    case ENOTEMPTY: return QStringLiteral("フォルダーが空ではありません。");
    case ELOOP: return QStringLiteral("シンボリック リンクの連なりが多すぎます。");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます。");
    case ENOMEM: return QStringLiteral("メモリが足りません。");
    default: break;
  }
  // Windows errors without an errno arrive here as 1048576 plus their code: 1049693 is taken back
  // to 1117 and worded by the system.
  return SystemReason(error_);
}

}  // namespace rt
