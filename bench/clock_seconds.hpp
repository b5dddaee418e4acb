// The reading of one of the system's clocks in seconds: the processor time of the process
// (CLOCK_PROCESS_CPUTIME_ID) or of the calling thread (CLOCK_THREAD_CPUTIME_ID), which a busy
// machine disturbs less than the wall clock.
#pragma once

#include <time.h>

namespace bench_clock {

inline double clock_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace bench_clock
