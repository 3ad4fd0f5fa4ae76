/*
 * Forks short-lived children, so that a test can meet a size limit or a dead process while the
 * test runner stays unharmed.
 */
#include "support/fault_injection.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace korvel::test {

int RunInChild(const std::function<int()>& body, rlim_t fileSizeLimit) {
  // Fork copies output still waiting in stdio buffers; flushing first keeps the child from holding
  // a second copy of it.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {
        fileSizeLimit, fileSizeLimit
      };
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(254);
    }
    const int result = body();
    // No exit handlers: they belong to the parent (the test runner's output).
    ::_exit(result & 0xFF);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

pid_t EndedProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  // Waiting also reaps the child: as a zombie its id would still count as existing.
  if (pid > 0) ::waitpid(pid, &status, 0);
  return pid;
}

bool RunningAsSuperUser() {
  return ::geteuid() == 0;
}

}  // namespace korvel::test
