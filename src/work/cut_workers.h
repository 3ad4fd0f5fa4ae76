// The cut worker pool: worker threads that live for a cutting run and, with
// the calling thread, take the bands (slices) of the footprint's rows at
// every tool position one at a time.  Idle workers watch their own state
// word for a little longer than a step takes, then park on it; they never
// sleep or get terminated.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "work/row_kernel.h"

namespace korvel {

struct CutWorkerPool {
  int sliceCount = 0;                          // threadnc
  int threadCount = 0;                         // sliceCount - 1 (0 without slices)
  std::unique_ptr<CutWorkerRecord[]> records;  // one per slice
  CutWorkerRecord single;                      // the rows on the calling thread alone
  int started = 0;
  // Columns for which the slices' deferred-mark rows are sized.
  int markColumns = 0;
};
extern CutWorkerPool gCutWorkerPool;

// Threads shared by the cut workers and the offset workers, and their exit
// statuses: as many as the larger of the two counts.
extern std::vector<std::thread> gWorkerThreadHandles;
extern std::vector<int> gWorkerExitStatuses;

// A hand-off costs about a microsecond to a worker that is awake and tens of
// microseconds to a parked one, so a step hands out one worker per this many
// footprint nodes at most; a small footprint is cut
// slice by slice on the calling thread alone.  The workers handed the step
// and the calling thread then take its slices one at a time until none are
// left.  The slices and their combination are the same whoever runs them.
inline constexpr long kNodesPerWorker = 6000;

// At start-up after the settings are read (slice count from
// gDefineSettings.cutSlices, offset workers from offsetWorkerCount).
// Returns 1, or -9 when memory runs out (no slices then).
int AllocateCutThreadBuffers();
void FreeCutThreadBuffers();

// At the start and end of a normal run.  A thread that cannot be created
// leaves its slice to the calling thread.
void StartCutWorkers();
void StopCutWorkers();

// Makes the slices' mark rows wide enough for nx columns.  Returns false when
// memory runs out (the step then runs as one slice).
bool EnsureSliceMarkRows(int nx);

// Cuts rows iy0 .. iy1 of the published step (gCutStepSnapshot), split into
// slices when there are any and this is not a fast run, and combines the
// slices' results into the step's shared results.
void RunCutRows(int iy0, int iy1);

// Runs rows iy0 .. iy1 of the published step through rows (a kernel's row
// walker) as one slice on the calling thread, and combines its results into
// the step's shared results.
void RunRowsOnCallingThread(int iy0, int iy1, int (*rows)(CutWorkerRecord&));

// Slice bounds: slice 0 starts at iy0, slice i at the end of slice i - 1
// plus one, and slice i of s ends at
// iy0 + floor((i + 1) (iy1 - iy0) / s).
void ComputeSliceBounds(int iy0, int iy1, int sliceCount, int* first, int* last);

void ResetCutWorkers();

}  // namespace korvel
