#include "platform/termination.h"

#include <atomic>

namespace korvel {

namespace {
// Lock-free, so that the signal handler may write it.
std::atomic<bool> gTerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void NoteTerminationRequest() noexcept {
  gTerminationRequested.store(true, std::memory_order_relaxed);
}

bool TerminationRequested() noexcept {
  return gTerminationRequested.load(std::memory_order_relaxed);
}

void ClearTerminationRequest() noexcept {
  gTerminationRequested.store(false, std::memory_order_relaxed);
}

}  // namespace korvel
