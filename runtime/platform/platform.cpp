// The window system chosen once from the platform Qt started on, and what every window system
// shares unless it knows better: the US keyboard's codes, no frame known before the first show,
// and the clipboard as Qt reports it.
#include "runtime/platform/platform.h"

#ifdef _WIN32
#include "runtime/platform/windows/windows.h"
#else
#include "runtime/platform/wayland/data_control.h"
#include "runtime/platform/wayland/wayland.h"
#include "runtime/platform/x11/x11.h"
#endif

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

#include <memory>

namespace rt::platform {

int WindowSystem::KeyCode(const QKeyEvent& event) const {
  // Qt on Linux gives the X key code as the native scan code, under X11 and Wayland alike, and a
  // key event a program made has none.
  const quint32 scan = event.nativeScanCode();
  if (scan == 0 || scan > 255) return KeyCodeOfQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
  return KeyCodeOfPhysicalKey(scan, LayoutOf(event));
}

KeyLayout WindowSystem::LayoutOf(const QKeyEvent&) const { return KeyLayout::Us; }

QMargins WindowSystem::ExpectedFrame(QWidget*) const { return {}; }

bool WindowSystem::ClipboardHeldByThisProgram(const QClipboard& clipboard) const { return clipboard.ownsClipboard(); }

bool WindowSystem::ClipboardHeldByNobody(const QClipboard& clipboard) const {
  const QMimeData* data = clipboard.mimeData();
  return !data || data->formats().isEmpty();
}

QString WindowSystem::QtPlatformName() const { return QGuiApplication::platformName(); }

namespace {

// The offscreen platform of headless tests, and any platform without a room of its own here.
class Fallback final : public WindowSystem {};

std::unique_ptr<WindowSystem> Choose() {
  const QString name = QGuiApplication::platformName();
#ifdef _WIN32
  if (name == u"windows") return MakeWindowsWindowSystem();
#else
  if (name == u"xcb") return MakeX11WindowSystem();
  if (name == u"wayland") return MakeWaylandWindowSystem();
#endif
  return std::make_unique<Fallback>();
}

}  // namespace

#ifdef _WIN32
std::unique_ptr<CopyWatch> WatchCopies() { return nullptr; }
#else
std::unique_ptr<CopyWatch> WatchCopies() { return DataControlClipboard::Connect(); }
#endif

const WindowSystem& Current() {
  // Chosen again for a new application object (tests make several), whose platform may differ.
  static std::unique_ptr<WindowSystem> current;
  static QPointer<QCoreApplication> chosenFor;
  if (!current || chosenFor != QCoreApplication::instance()) {
    current.reset();  // the old one first: a backend may hold objects of the old application
    current = Choose();
    chosenFor = QCoreApplication::instance();
  }
  return *current;
}

}  // namespace rt::platform
