// The Windows room of the window system: virtual-key codes, the frame from the window's styles,
// and the clipboard's owner.
#include "runtime/platform/windows/windows.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <windows.h>

namespace rt::platform {

namespace {

class WindowsWindowSystem final : public WindowSystem {
 public:
  // Windows' own virtual-key codes are the programs' codes, in the layout the user has now (a
  // Japanese keyboard's ":" right of L is VK_OEM_1, 186). A key event a program made has none.
  int KeyCode(const QKeyEvent& event) const override {
    const quint32 virtualKey = event.nativeVirtualKey();
    if (virtualKey == 0 || virtualKey > 0xFE) {
      return KeyCodeOfQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
    }
    return static_cast<int>(virtualKey);
  }

  // What Windows adds around a client area of the window's styles, at the window's DPI.
  QMargins ExpectedFrame(QWidget* window) const override {
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT rect{0, 0, 0, 0};
    const UINT dpi = GetDpiForWindow(hwnd);
    const bool adjusted = dpi != 0 ? AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi)
                                   : AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    if (!adjusted) return {};
    const qreal ratio = window->windowHandle() ? window->windowHandle()->devicePixelRatio() : 1.0;
    return QMargins(qRound(-rect.left / ratio), qRound(-rect.top / ratio), qRound(rect.right / ratio),
                    qRound(rect.bottom / ratio));
  }

  bool ClipboardHeldByThisProgram(const QClipboard&) const override {
    const HWND owner = GetClipboardOwner();
    DWORD process = 0;
    return owner && GetWindowThreadProcessId(owner, &process) != 0 && process == GetCurrentProcessId();
  }
  bool ClipboardHeldByNobody(const QClipboard&) const override { return CountClipboardFormats() == 0; }
};

}  // namespace

std::unique_ptr<WindowSystem> MakeWindowsWindowSystem() { return std::make_unique<WindowsWindowSystem>(); }

}  // namespace rt::platform
