// Prints the CPU time each named process has used so far, all its threads, in nanoseconds.
//   cpu_time PID...
// /proc/PID/stat counts in clock ticks of 10 ms: over ten idle seconds one tick is 0.1 % of a
// core, a third of the goal. The process's CPU clock reads to the nanosecond.
#include <time.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cpu_time PID...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    clockid_t clock;
    timespec t;
    if (clock_getcpuclockid(std::atoi(argv[i]), &clock) != 0 || clock_gettime(clock, &t) != 0) {
      std::fprintf(stderr, "cpu_time: cannot read the CPU clock of process %s\n", argv[i]);
      return 1;
    }
    std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
  }
  return 0;
}
