// Paths for Windows' wide file calls, and paths as a Windows user reads them (Windows only).
#pragma once

#include <QString>

#include <string>

namespace rt {

// The path as the wide file calls take it: made absolute by the system's own rules (the current
// folder, "." and ".."), with backslashes, and with the \\?\ prefix (\\?\UNC\ for a share) where it
// is too long for the plain form, so that a path of any length can be opened.
//   WindowsPath("C:/data/a.txt") == L"C:\\data\\a.txt"
std::wstring WindowsPath(const QString& path);
// Whether the system takes the path for a device (NUL, COM1, a pipe) rather than a file.
bool IsDevicePath(const std::wstring& windowsPath);
// A path as the user reads it in a message: backslashes, without the \\?\ prefix.
//   ShownPath(L"\\\\?\\UNC\\server\\share\\a.txt") == u"\\\\server\\share\\a.txt"
QString ShownPath(const std::wstring& windowsPath);

// The system's own path to the file open as `handle` (a HANDLE), after every link and junction,
// shown the Windows way; empty when it cannot tell (GetLastError() says why). Wine tells no path
// longer than MAX_PATH: there it is `opened`, the path the file was opened by, unless that names a
// link itself.
QString FinalPathOf(void* handle, const std::wstring& opened);

// The nearest errno to a Windows error code (GetLastError()), for FileStatus.
int ErrnoFromWindows(unsigned long error);

// What the system says of the file a path names, after every link.
struct FileFacts {
  int error = 0;      // an errno (ErrnoFromWindows) when it cannot be opened; the rest is unset then
  QString finalPath;  // the system's own path to it, shown the Windows way
  bool folder = false;
  bool disk = false;      // a file on a drive: no device, pipe or console
  bool readOnly = false;  // the read-only attribute
  qint64 size = 0;
};
FileFacts FileFactsOf(const QString& path);

}  // namespace rt
