// The band threads of the whole-move sweep: a move whose window is large is
// split into bands of rows, and the calling thread and these threads take the
// bands, each its own share first and then whatever is left, the caller
// waiting for the last.  The threads are started on the first move that is
// split and live until StopSweepBands; between moves they watch their word
// for a short while, then park on it.  They are not the cut workers: a fast
// run leaves those idle, and its control flow stays on the calling thread.
#pragma once

namespace korvel {

// The plan for splitting a window of `nodes` nodes over `rows` rows: the
// threads that take its bands, the caller's included (1: not split), and the
// bands.  Threads come from the slices of the cut worker pool (threadnc), no
// more than the cores the process may run on; a window is split only when
// its work on one thread, as measured along the run, is worth more than
// the hand-off to them, also measured; every thread gets a few narrow bands.
inline constexpr int kMaxSweepBands = 256;  // the plan never gives more
struct SweepBandPlan {
  int threads = 1;
  int bands = 1;
};
SweepBandPlan PlanSweepBands(double nodes, double rows);

// Runs band(context, k) for every k in 0 .. bands - 1 on `threads` threads,
// the calling thread one of them, and returns when all have returned.
// Bands may run in any order and on any thread; with one thread, or when no
// thread can be started, all run on the calling thread.  The window of the
// last plan is timed, split or now and then alone, to learn the costs the
// next plans weigh: a window swept alone goes through here too.
void RunSweepBands(int threads, int bands, void (*band)(void* context, int k), void* context);

// Ends and joins the band threads (a later split starts them again).
void StopSweepBands();

// For tests and benchmarks: bands > 0 splits every window of at least
// minNodes nodes into that many bands (as far as it has rows), one thread
// each; bands 0 goes back to the settings.
void SetSweepBandsForTesting(int bands, long minNodes);

}  // namespace korvel
