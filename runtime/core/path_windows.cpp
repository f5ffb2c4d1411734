// Paths for Windows' wide file calls: absolute, long ones prefixed; and their shown form.
#include "runtime/core/path_windows.h"

#include <QDir>

#include <windows.h>

#include <algorithm>

namespace rt {

namespace {
// The plain form holds MAX_PATH characters, a folder's 12 fewer (room for an 8.3 name in it).
constexpr std::size_t kPlainLimit = MAX_PATH - 12;
}  // namespace

std::wstring WindowsPath(const QString& path) {
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  // An empty path has no absolute form, and one already carrying a prefix must not get a second.
  if (native.empty() || native.starts_with(L"\\\\?\\") || native.starts_with(L"\\\\.\\")) return native;
  std::wstring full(native.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return native;  // the call that takes it says what is wrong with it
    // On success the count leaves out the terminating null, so it is below the buffer size; when
    // the buffer is too small, it is the size needed, null included, and the loop asks again.
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  // With MAX_PATH at 260 the limit is 248: a path of 247 characters stays plain, one of 248 gets
  // the prefix. Device paths also begin with two backslashes, so they must leave before the share
  // test.
  if (full.size() < kPlainLimit || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Expects the result of WindowsPath(): a bare NUL does not match until the system has made it
// \\.\NUL.
bool IsDevicePath(const std::wstring& windowsPath) { return windowsPath.starts_with(L"\\\\.\\"); }

QString FinalPathOf(void* handle, const std::wstring& opened) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (n > 0 && n < path.size()) {
      path.resize(n);
      return ShownPath(path);
    }
    // Windows gives the length it needs; Wine gives 0 and ERROR_MORE_DATA.
    if (n == 0 && GetLastError() != ERROR_MORE_DATA && GetLastError() != ERROR_NOT_ENOUGH_MEMORY) return {};
    // When n is 0 the doubling alone makes the buffer grow: 260, 520, 1040 and so on, up to 33280
    // on the eighth try.
    path.resize(std::max<std::size_t>(n + 1, path.size() * 2));
  }
  const DWORD attributes = GetFileAttributesW(opened.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return {};
  }
  return ShownPath(opened);
}

FileFacts FileFactsOf(const QString& path) {
  FileFacts facts;
  const std::wstring native = WindowsPath(path);
  if (IsDevicePath(native)) {
    facts.finalPath = ShownPath(native);
    return facts;
  }
  // Asking only for attributes and sharing everything lets files in use by others be opened; the
  // backup flag is what allows a folder to be opened.
  const HANDLE h =
      CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    facts.error = ErrnoFromWindows(GetLastError());
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  facts.finalPath = FinalPathOf(h, native);
  if (facts.finalPath.isEmpty() || !GetFileInformationByHandle(h, &info)) {
    facts.error = ErrnoFromWindows(GetLastError());
  } else {
    facts.folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    facts.disk = GetFileType(h) == FILE_TYPE_DISK;
    facts.readOnly = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    // Widened before the shift, so high 1 and low 5 give 4294967301.
    facts.size = (qint64{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  CloseHandle(h);
  return facts;
}

QString ShownPath(const std::wstring& windowsPath) {
  QString shown = QString::fromStdWString(windowsPath);
  // Tested first, as the shorter prefix matches shares too.
  if (shown.startsWith(u"\\\\?\\UNC\\")) return QStringLiteral("\\\\") + shown.mid(8);
  if (shown.startsWith(u"\\\\?\\")) return shown.mid(4);
  return QDir::toNativeSeparators(shown);
}

}  // namespace rt
