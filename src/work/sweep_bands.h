// The band threads of the whole-move sweep: a move whose window is large is
// split into bands of rows, and the calling thread and these threads take the
// bands one at a time until none are left, the caller waiting for the last.
// The threads are started on the first move that is split and live until
// StopSweepBands; between moves they watch their word for a short while,
// then park on it.  They are not the cut workers: a fast run leaves those
// idle, and its control flow stays on the calling thread.
#pragma once

namespace korvel {

// How many bands a move may be split into now: the slices of the cut worker
// pool (threadnc), 1 when there are none, or the count set for tests.
int SweepBandLimit();

// The fewest window nodes a move needs to be split (or the count set for
// tests).
long SweepBandMinNodes();

// Runs band(context, k) for every k in 0 .. count - 1 and returns when all
// have returned.  Bands may run in any order and on any thread; with count 1,
// or when no thread can be started, all run on the calling thread.
void RunSweepBands(int count, void (*band)(void* context, int k), void* context);

// Ends and joins the band threads (a later split starts them again).
void StopSweepBands();

// For tests and benchmarks: bands > 0 fixes the band limit (threads are
// started for bands - 1 helpers) and minNodes the split threshold; bands 0
// goes back to the settings.
void SetSweepBandsForTesting(int bands, long minNodes);

}  // namespace korvel
