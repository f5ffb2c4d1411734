// The Windows room of the window system: key codes from the virtual key Windows gives each key
// event, the frame Windows puts around a window of its style, and the clipboard's owner as
// Windows says. The only code of the runtime that speaks the Win32 window calls.
#pragma once

#include "runtime/platform/platform.h"

#include <memory>

namespace rt::platform {

std::unique_ptr<WindowSystem> MakeWindowsWindowSystem();

}  // namespace rt::platform
