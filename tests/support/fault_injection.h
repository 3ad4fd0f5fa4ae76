// Faults a user's machine meets, made on purpose: a full disk (a file-size
// limit in a child process), processes that are gone, and the super-user, for
// whom most permission checks of the system do not hold.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>

namespace korvel::test {

// Runs body in a forked child and gives its result (0 to 255), or -1 when
// the child did not end normally.  With a limit, the child cannot make any
// file larger than that many bytes: a write beyond it fails as on a full disk
// (EFBIG, the signal being ignored).  The child's state dies with it; what it
// wrote to files stays.
int RunInChild(const std::function<int()>& body, rlim_t fileSizeLimit = RLIM_INFINITY);

// The id of a process that has ended.
pid_t EndedProcessId();

bool RunningAsSuperUser();

}  // namespace korvel::test
