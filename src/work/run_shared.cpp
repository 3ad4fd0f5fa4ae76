/*
 * Holds the run's shared state and lets threads wait for a run to end. SignalRunEnded raises a
 * counter under the mutex and then wakes the waiters, whose wait ends when the counter differs
 * from the count they took earlier.
 */
#include "work/run_shared.h"

#include <condition_variable>
#include <mutex>

namespace korvel {

CurrentMove gCurrentMove;
CutRunState gCutRunState;
SmallMoveVolumeCorrection gSmallMoveVolumeCorrection;
CutWatchPoint gCutWatchPoint;
ToolLengthReport gToolLengthReport;
ToolLengthReportFile gToolLengthReportFile;
std::atomic<int> gCuttingMode = kNoRun;

namespace {
std::mutex gRunEndMutex;
std::condition_variable gRunEnded;
std::uint64_t gRunEndCount = 0;  // guarded by gRunEndMutex
}  // namespace

void SignalRunEnded() {
  {
    std::lock_guard lock(gRunEndMutex);
    ++gRunEndCount;
  }
  gRunEnded.notify_all();
}

std::uint64_t RunEndCount() {
  std::lock_guard lock(gRunEndMutex);
  return gRunEndCount;
}

bool WaitForRunEndAfter(std::uint64_t count, std::chrono::milliseconds most) {
  std::unique_lock lock(gRunEndMutex);
  return gRunEnded.wait_for(lock, most, [count] { return gRunEndCount != count; });
}

void ClearCutWatchPoint(std::uint64_t nodeCount) {
  // Node indices end at nodeCount - 1, so this value matches no node.
  gCutWatchPoint.nodeIndex = nodeCount + 1;
  gCutWatchPoint.lastStopLine = 0;
}

// gRunEndCount is left alone, so a count that a waiter already holds stays valid.
void ResetRunShared() {
  gCurrentMove = {};
  gCutRunState = {};
  gSmallMoveVolumeCorrection = {};
  gCutWatchPoint = {};  // no grid: node count 0 + 1
  gToolLengthReport = {};
  gToolLengthReportFile = {};
  gCuttingMode = kNoRun;
}

}  // namespace korvel
