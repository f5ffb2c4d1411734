// Times one start of a program under X: from the fork until its first top-level window is mapped.
//   startup_timer [--cwd DIR] [--title TITLE] [--timeout SECONDS] [--list] PROGRAM [ARGS...]
// Prints one line "mapped_ms=... answered_ms=... iconic=0|1 title=..." and ends the program.
//
// "Mapped" is the MapNotify of a window that is a child of the root, not override-redirect (menus
// and tooltips are), made by the started process (_NET_WM_PID) and, with --title, so named. With
// no window manager on the server nothing intercepts the map, so a window that asks to start
// iconic is mapped as well; iconic=1 says it asked, so that it can be compared with a bare
// window that asks the same. "Answered" is the reply to a _NET_WM_PING sent right after the map:
// the server queued the window's first Expose before the ping, so the reply comes once the
// program's event loop runs and has painted the window for the first time. --list prints every
// top-level map seen, for finding a program's titles.
#include "bench/startup/timed_start.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Atoms {
  Atom netWmName, utf8String, netWmPid, wmProtocols, netWmPing;
};

std::string WindowName(Display* display, Window window, const Atoms& atoms) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, atoms.netWmName, 0, 1024, False, atoms.utf8String, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return name;
  }
  char* plain = nullptr;
  if (XFetchName(display, window, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

long CardinalProperty(Display* display, Window window, Atom property, long otherwise) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long value = otherwise;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (count == 1 && format == 32) value = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return value;
}

bool TakesPing(Display* display, Window window, const Atoms& atoms) {
  Atom* protocols = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (int i = 0; i < count; ++i) takes = takes || protocols[i] == atoms.netWmPing;
    XFree(protocols);
  }
  return takes;
}

bool AsksIconic(Display* display, Window window) {
  XWMHints* hints = XGetWMHints(display, window);
  if (!hints) return false;
  const bool iconic = (hints->flags & StateHint) && hints->initial_state == IconicState;
  XFree(hints);
  return iconic;
}

int Usage() {
  std::fprintf(stderr,
               "usage: startup_timer [--cwd DIR] [--title TITLE] [--timeout SECONDS] [--list] PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  timed_start::Options options;
  if (!timed_start::ReadOptions(argc, argv, true, options)) return Usage();
  const char* title = options.title;
  const double timeoutMs = options.timeoutMs;
  const bool list = options.list;
  const int first = options.first;

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_timer: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Atoms atoms{XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
                    XInternAtom(display, "_NET_WM_PID", False), XInternAtom(display, "WM_PROTOCOLS", False),
                    XInternAtom(display, "_NET_WM_PING", False)};
  // The root's substructure events are the maps of the top-level windows; Qt sends its ping
  // replies to the root for structure (and redirect) listeners.
  XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
  XSync(display, False);

  const double start = timed_start::NowMs();
  const pid_t child = timed_start::StartProgram(argv, first, options.cwd, ConnectionNumber(display));
  if (child < 0) return 1;

  double mapped = -1, answered = -1;
  bool iconic = false;
  Window window = 0;
  std::string name;
  const long pingStamp = 0x5354;  // recognises our own ping among client messages
  std::vector<std::string> seen;
  while (answered < 0) {
    // A program whose window is up but whose event loop never turns gets five seconds, not the
    // whole timeout: its mapped time is still worth printing.
    const double deadline = mapped < 0 ? start + timeoutMs : mapped + 5000;
    const double left = deadline - timed_start::NowMs();
    if (left <= 0) break;
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left < 50 ? left : 50) + 1);
      int status;
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "startup_timer: %s ended before its window showed (status %d)\n", argv[first], status);
        return 1;
      }
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    const double now = timed_start::NowMs();
    if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect && mapped < 0) {
      const Window w = event.xmap.window;
      const std::string wname = WindowName(display, w, atoms);
      const long pid = CardinalProperty(display, w, atoms.netWmPid, -1);
      if (list) std::printf("map %.1f ms pid %ld: %s\n", now - start, pid, wname.c_str());
      seen.push_back(wname);
      if (pid != child || (title && wname != title)) continue;
      mapped = now;
      window = w;
      name = wname;
      iconic = AsksIconic(display, w);
      if (!TakesPing(display, w, atoms)) break;
      XEvent ping{};
      ping.xclient.type = ClientMessage;
      ping.xclient.window = w;
      ping.xclient.message_type = atoms.wmProtocols;
      ping.xclient.format = 32;
      ping.xclient.data.l[0] = static_cast<long>(atoms.netWmPing);
      ping.xclient.data.l[1] = pingStamp;
      ping.xclient.data.l[2] = static_cast<long>(w);
      XSendEvent(display, w, False, NoEventMask, &ping);
      XFlush(display);
    } else if (event.type == ClientMessage && mapped >= 0 && event.xclient.message_type == atoms.wmProtocols &&
               static_cast<Atom>(event.xclient.data.l[0]) == atoms.netWmPing && event.xclient.data.l[1] == pingStamp &&
               static_cast<Window>(event.xclient.data.l[2]) == window) {
      answered = now;
    }
  }
  timed_start::Stop(child);
  XCloseDisplay(display);
  if (mapped < 0) {
    std::fprintf(stderr,
                 "startup_timer: no window%s%s%s of %s was mapped within %.0f s; mapped:", title ? " named \"" : "",
                 title ? title : "", title ? "\"" : "", argv[first], timeoutMs / 1000);
    for (const std::string& s : seen) std::fprintf(stderr, " \"%s\"", s.c_str());
    std::fprintf(stderr, "\n");
    return 1;
  }
  char answer[32] = "none";
  if (answered >= 0) std::snprintf(answer, sizeof answer, "%.2f", answered - start);
  std::printf("mapped_ms=%.2f answered_ms=%s iconic=%d title=%s\n", mapped - start, answer, iconic ? 1 : 0,
              name.c_str());
  return 0;
}
