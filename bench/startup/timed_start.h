// What the start-up timers (X11 and Wayland) share: the clock, their command line, and starting and
// stopping the program they time.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace timed_start {

// Milliseconds of the monotonic clock.
inline double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Options {
  const char* cwd = nullptr;    // --cwd DIR: the folder the program starts in
  const char* title = nullptr;  // --title TITLE: the window that counts
  double timeoutMs = 30000;     // --timeout SECONDS
  bool list = false;            // --list, where the timer takes it
  int first = 1;                // argv[first] is the program, the rest its arguments
};

// Reads the options before the program; false on an unknown one or without a program.
//   {"timer", "--timeout", "5", "/bin/Tamuzel"} gives timeoutMs 5000 and first 3
inline bool ReadOptions(int argc, char** argv, bool takesList, Options& options) {
  int& first = options.first;
  for (first = 1; first < argc && argv[first][0] == '-'; ++first) {
    const std::string option = argv[first];
    if (takesList && option == "--list") {
      options.list = true;
    } else if (first + 1 < argc && option == "--cwd") {
      options.cwd = argv[++first];
    } else if (first + 1 < argc && option == "--title") {
      options.title = argv[++first];
    } else if (first + 1 < argc && option == "--timeout") {
      options.timeoutMs = std::atof(argv[++first]) * 1000;
    } else {
      return false;
    }
  }
  return first < argc;
}

// Starts argv[first] with its arguments in `cwd`, its output (Qt's chatter) away from the figures;
// `closeInChild` is a descriptor of the timer's own that the program must not inherit (or -1).
// The child's pid, or -1 when fork failed.
inline pid_t StartProgram(char** argv, int first, const char* cwd, int closeInChild) {
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return -1;
  }
  if (child == 0) {
    if (closeInChild >= 0) close(closeInChild);
    if (cwd && chdir(cwd) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execv(argv[first], argv + first);
    _exit(127);
  }
  return child;
}

// The program gets SIGTERM and, if it is still there after three seconds, SIGKILL.
inline void Stop(pid_t child) {
  kill(child, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace timed_start
