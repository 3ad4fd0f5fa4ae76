// Holds the process to two of the cores it may use for a scope, for checks
// of what a process confined by taskset or a container does.
#pragma once

#include <sched.h>

namespace korvel::test {

class ScopedTwoCores {
 public:
  ScopedTwoCores() {
    if (sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c) {
      if (CPU_ISSET(c, &before_)) {
        CPU_SET(c, &two);
        ++n;
      }
    }
    held_ = CPU_COUNT(&two) == 2 && sched_setaffinity(0, sizeof two, &two) == 0;
  }
  ~ScopedTwoCores() { Release(); }
  ScopedTwoCores(const ScopedTwoCores&) = delete;
  ScopedTwoCores& operator=(const ScopedTwoCores&) = delete;

  // False when the process may use fewer than two cores.
  bool held() const { return held_; }
  void Release() {
    if (held_) sched_setaffinity(0, sizeof before_, &before_);
    held_ = false;
  }

 private:
  cpu_set_t before_{};
  bool held_ = false;
};

}  // namespace korvel::test
