// The part of the cutting run's state that settings itself reads, kept here
// because settings is the lowest subsystem that touches it.  Where every
// field of the run state lives is tabled in work/run_shared.h.
#pragma once

namespace korvel {

// What kind of run is cutting: both change the tool's clearance margins.
struct RunModes {
  int fastRun = 0;            // FastRun: a fast run cuts whole moves on this thread
  int optimizeCutActive = 0;  // OptimizeCutActive: an optimising run is cutting
};
extern RunModes gRunModes;

// The tool position, program coordinates: ControlPoint of the current step
// and PreviousControlPoint of the one before it (the move's start for the
// first step); between moves, where the tool stands.  The settings give its
// start value, the run loop writes it before each step, the interpreter
// moves it with a new work origin, the kernels, the reload's tool drawing
// and the work backup read it.
struct ToolPosition {
  double controlPoint[3] = {0, 0, 0};
  double previousControlPoint[3] = {0, 0, 0};
};
extern ToolPosition gToolPosition;

void ResetSettingsRunState();

}  // namespace korvel
