// The offset of a height field by a ball (or a flat disc) of radius R rolled
// over it: a positive R adds material, a negative R removes it.  The rows of
// the grid are split into bands, one per offset worker thread; the starters
// return at once and the main window polls the workers until all have ended.
//
// Workers read only the source arrays and the kernel and write only the
// destination nodes of their own band, so a node's result does not depend
// on the number of workers.  A stop request is honoured between rows and
// the worker is then joined; progress is counted per row with atomics and
// handed to the progress service by the poll, on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel {

// OffsetDirection, OffsetPaintedOnly, OffsetBeyondBoundary.  The distance is
// [Define] OFFSET VALUE (DefineSettings::offsetValue).
enum OffsetDirectionCode : int { kOffsetNormal = 1, kOffsetZAxis = 2, kOffsetHorizontal = 3 };
struct OffsetSettings {
  int direction = kOffsetNormal;  // the ball for 1, the flat disc for any value but 2
  int paintedOnly = 0;
  int beyondBoundary = 0;  // painted form: painted nodes change unpainted neighbours too
};
extern OffsetSettings gOffsetSettings;

// Built per operation from R and the direction; released by FreeOffsetKernel.
struct OffsetKernel {
  float radius = 0;                  // R
  double radiusSq = 0;               // R squared in single precision
  std::int32_t reach = 0;            // n = trunc(|R| / pitch), at most the grid's width
  std::int32_t size = 0;             // n + 1
  std::int64_t m = 0;                // trunc(R squared / pitch squared)
  std::vector<std::int32_t> hi, lo;  // row half-widths for row distances 0..n
  // T[dy][dx]: the height of the ball above (below, for a negative R) its
  // centre at dx columns and dy rows; 0 for the flat disc.
  std::vector<float> table;
  // The same rows over dx from -n to n, so that a row is read in one run.
  std::vector<float> rowTable;
  int built = 0;
};
extern OffsetKernel gOffsetKernel;

// Builds the kernel for R and the direction on the current grid's pitch.
// 1; 0 for R of 0 or a pitch of nothing; -9 when the tables cannot be had.
int BuildOffsetKernel(float radius, int direction);
void FreeOffsetKernel();

struct OffsetBand {
  std::int32_t firstRow = 0;
  std::int32_t endRow = 0;  // excluded
};

// The band of worker i of count over ny rows.
OffsetBand OffsetBandOf(int i, int count, std::int32_t ny);

// Start the offset of the whole grid (nodes without material stay) or of the
// painted nodes (the painted form also sets WorkMarksState to 0), over
// distinct source and destination arrays of the current grid, and return at
// once.  The worker count is [Define] MULTI THREAD (at least one).  1 when
// the workers run; 0 when another offset still runs or the arguments name no
// job; -9 when memory runs out.  Nothing is shown.
int StartOffsetWorkers(const float* sourceHeights, float radius, float* destinationHeights);
int StartPaintedOffsetWorkers(const float* sourceHeights, const std::uint8_t* sourceAttributes,
                              float radius, float* destinationHeights,
                              std::uint8_t* destinationAttributes);
// As StartOffsetWorkers with a direction of the caller's.
int StartOffsetWorkersWithDirection(const float* sourceHeights, float radius,
                                    float* destinationHeights, int direction);

// The thread procedures; each returns 0.
int OffsetRowsWorker(OffsetBand band);
int PaintedOffsetRowsWorker(OffsetBand band);

// Workers still running; ended workers are joined and their status becomes
// their exit code.  Progress counted since the last poll goes to the
// progress service when [Define] PROGRESS BAR is on.
int PollOffsetWorkers();
// Per worker: 259 while it runs, then its exit code.
std::vector<int> OffsetWorkerStatuses();
// Asks every running worker to stop after its current row and joins it; what
// the workers wrote stays.
void StopOffsetWorkers();
// Joins every worker (the batch form of the poll).
void WaitForOffsetWorkers();
int OffsetWorkersRunning();

// The work offset command after SaveWorkBackup: nothing for a distance of 0
// or a horizontal offset of untouched stock; the Z shift for stock or the Z
// direction; otherwise the workers start on the work.  Gives 0 when nothing
// was done, 1 when the work was shifted at once, 2 when the workers run (the
// caller greys the menus, polls and then calls FinishWorkOffset), -1 when the
// distance was refused (larger than the work) and -9 when memory ran out,
// both with a message and the work as it was.
int BeginWorkOffset();
// The end of the work offset once no worker runs: kernel and copies
// released, attributes and line numbers cleared (whole grid), WorkBox top,
// bottom and lowest Z renewed, WorkMarksState 0.
void FinishWorkOffset();

void ResetWorkOffset();

}  // namespace korvel
