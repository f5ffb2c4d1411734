// Times one start of a program in a sway session: from the fork until the compositor maps its
// first window.
//   wayland_startup_timer [--cwd DIR] [--title TITLE] [--timeout SECONDS] PROGRAM [ARGS...]
// Prints one line "mapped_ms=... shell=xdg_shell|xwayland title=..." and ends the program.
//
// "Mapped" is sway's window event "new", sent when a window of the started process first shows
// content; with --title, the window must be so named (a "title" event of an already mapped window
// counts too). The events come through sway's IPC socket ($SWAYSOCK). A window under XWayland
// is mapped the same way as a Wayland client's, so both platforms are timed alike; shell says
// which one the program chose.
#include "bench/startup/timed_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::uint32_t kSubscribe = 2;

bool SendMessage(int fd, std::uint32_t type, const std::string& payload) {
  std::string message(kMagic, 6);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message += payload;
  return write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
}

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// One message from sway: its type (events have the high bit set) and its JSON text.
bool ReadMessage(int fd, std::uint32_t& type, std::string& payload) {
  char header[14];
  if (!ReadAll(fd, header, sizeof header) || std::memcmp(header, kMagic, 6) != 0) return false;
  std::uint32_t length;
  std::memcpy(&length, header + 6, 4);
  std::memcpy(&type, header + 10, 4);
  payload.resize(length);
  return ReadAll(fd, payload.data(), length);
}

// The text just after `"key":` and any blanks in a JSON text, from `from` on; npos when absent.
std::size_t ValueOf(const std::string& json, const std::string& key, std::size_t from = 0) {
  const std::size_t at = json.find("\"" + key + "\"", from);
  if (at == std::string::npos) return at;
  std::size_t i = json.find(':', at + key.size() + 2);
  if (i == std::string::npos) return i;
  ++i;
  while (i < json.size() && (json[i] == ' ' || json[i] == '\n')) ++i;
  return i;
}

long NumberOf(const std::string& json, const std::string& key) {
  const std::size_t at = ValueOf(json, key);
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at, nullptr, 10);
}

// A JSON string value with its escapes undone (sway writes text as UTF-8, escaping only a few).
std::string StringOf(const std::string& json, const std::string& key) {
  std::size_t at = ValueOf(json, key);
  std::string text;
  if (at == std::string::npos || json[at] != '"') return text;
  for (++at; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] == '\\' && at + 1 < json.size()) ++at;
    text += json[at];
  }
  return text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: wayland_startup_timer [--cwd DIR] [--title TITLE] [--timeout SECONDS] PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  timed_start::Options options;
  if (!timed_start::ReadOptions(argc, argv, false, options)) return Usage();
  const char* title = options.title;
  const double timeoutMs = options.timeoutMs;
  const int first = options.first;

  const char* path = std::getenv("SWAYSOCK");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!path || std::strlen(path) >= sizeof address.sun_path) {
    std::fprintf(stderr, "wayland_startup_timer: SWAYSOCK names no sway session\n");
    return 1;
  }
  std::strcpy(address.sun_path, path);
  const int ipc = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ipc < 0 || connect(ipc, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "wayland_startup_timer: cannot reach sway at %s\n", path);
    return 1;
  }
  std::uint32_t type;
  std::string reply;
  if (!SendMessage(ipc, kSubscribe, "[\"window\"]") || !ReadMessage(ipc, type, reply) ||
      reply.find("true") == std::string::npos) {
    std::fprintf(stderr, "wayland_startup_timer: sway refused the subscription: %s\n", reply.c_str());
    return 1;
  }

  const double start = timed_start::NowMs();
  const pid_t child = timed_start::StartProgram(argv, first, options.cwd, ipc);
  if (child < 0) return 1;

  double mapped = -1;
  std::string shell, name;
  while (mapped < 0) {
    const double left = start + timeoutMs - timed_start::NowMs();
    if (left <= 0) break;
    pollfd fd{ipc, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left < 50 ? left : 50) + 1) <= 0) {
      int status;
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "wayland_startup_timer: %s ended before its window showed (status %d)\n", argv[first],
                     status);
        return 1;
      }
      continue;
    }
    std::string event;
    if (!ReadMessage(ipc, type, event)) {
      std::fprintf(stderr, "wayland_startup_timer: the connection to sway broke\n");
      timed_start::Stop(child);
      return 1;
    }
    const double now = timed_start::NowMs();
    const std::string change = StringOf(event, "change");
    if ((change != "new" && change != "title") || NumberOf(event, "pid") != child) continue;
    name = StringOf(event, "name");
    if (title && name != title) continue;
    mapped = now - start;
    shell = StringOf(event, "shell");
  }
  timed_start::Stop(child);
  if (mapped < 0) {
    std::fprintf(stderr, "wayland_startup_timer: no window of %s showed within %.0f s\n", argv[first],
                 timeoutMs / 1000);
    return 1;
  }
  std::printf("mapped_ms=%.1f shell=%s title=%s\n", mapped, shell.c_str(), name.c_str());
  return 0;
}
