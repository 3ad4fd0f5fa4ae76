// Canned drilling cycles: a cycle block becomes the rapid and feed steps
// along the tool axis that the machine makes at the hole (and at each
// repetition of it).  The expansion runs twice, a counting pass and a filling
// pass, so the step arrays can be grown to fit before they are written.
#pragma once

#include <array>
#include <vector>

#include "work/run_shared.h"

namespace korvel {

// Above this many steps a cycle is refused (NC error), never cut short.
inline constexpr int kMaxCycleSteps = 50000;
inline constexpr int kInitialCycleCapacity = 1000;

// What one cycle block asks for, taken from the interpreter state.
struct CannedCycleInput {
  int cycle = 81;
  int family = 0;
  double blockStart[3] = {0, 0, 0};  // the tool-axis value is the current height
  double blockEnd[3] = {0, 0, 0};    // the hole position in the plane
  double bottom = 0;
  double rLevel = 0;
  double peck = 0;
  double dwell = 0;
  int repeat = 1;
  int incremental = 0;
  int returnMode = 1;  // 0 R level, 1 initial level, 2 the OSP second level
  double initialLevel = 0;
  double secondLevel = 0;
  int firstAxis = 0, secondAxis = 1, normalAxis = 2;
  // The G83 form with a peck depth I and a full-retract depth J.
  int peckForm = 0;
  double peckI = 0, retractJ = 0;
  double clearance = 0;       // the cycle's own CLEARANCE line
  double retract73 = 0.1;     // CYCLE(D) d1
  double reapproach83 = 0.1;  // CYCLE(D) d2
  int cuttingMode = kNoRun;   // skip and result cutting drill in one feed step
};

struct CannedCycleSteps {
  std::vector<int> flags;      // kRapidMotion or kLinearMotion
  std::vector<double> values;  // tool-axis target of each step
  // Every step's full target: a repeated cycle drills each hole where it is.
  std::vector<std::array<double, 3>> points;
  int count = 0;
  int capacity = 0;
};
extern CannedCycleSteps gCannedCycleSteps;

// fill 0 only counts (the count stops just above kMaxCycleSteps, so the
// counting pass is always bounded); fill 1 also writes up to the capacity.
// Returns the step count; *status is set to 0.
int ExpandCannedCycle(int fill, const CannedCycleInput& in, CannedCycleSteps* steps, int* status);

// Grows the step arrays to hold capacity steps (grow only, at most ten
// beyond kMaxCycleSteps).  1 ok, 0 when memory is short.
int GrowCannedCycleSteps(int capacity);

// The cycle of the current block as the interpreter state describes it.
CannedCycleInput CannedCycleInputFromState();

void ResetCannedCycles();

}  // namespace korvel
