#include "nc/canned_cycle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "nc/interpreter_state.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/nc_shared.h"

namespace korvel {

CannedCycleSteps gCannedCycleSteps;

namespace {

// A peck that reaches the bottom within this is the last one, so rounding of
// R - k Q does not add a hair-thin extra peck.
constexpr double kLevelTolerance = 1e-9;

bool IsHeidenhain(int family) {
  return family == kFamilyHeidenhain;
}

// Writes steps in the filling pass and counts them in both.
struct StepWriter {
  int fill = 0;
  CannedCycleSteps* out = nullptr;
  int count = 0;
  double hole[3] = {0, 0, 0};
  int normal = 2;
  double height = 0;  // where the tool stands on the tool axis

  // The filling pass leaves room for the final retract steps; the counting
  // pass stops just past the limit, which is all the caller needs to know.
  bool Exhausted() const {
    if (fill) return count > out->capacity - 5;
    return count > kMaxCycleSteps;
  }
  void Step(int flag, double value) {
    if (fill && out && count < out->capacity) {
      out->flags[count] = flag;
      out->values[count] = value;
      std::array<double, 3>& p = out->points[count];
      for (int a = 0; a < 3; ++a) p[a] = hole[a];
      p[normal] = value;
    }
    ++count;
    height = value;
  }
  // The last step goes to the bottom instead of past it.
  void SetLastValue(double value) {
    if (fill && out && count > 0 && count <= out->capacity) {
      out->values[count - 1] = value;
      out->points[count - 1][normal] = value;
    }
    height = value;
  }
};

// The HEIDENHAIN retract and re-approach distances grow with the peck.
double HeidenhainPeckClearance(double q) {
  const double a = std::fabs(q);
  return a <= 30 ? 0.6 : std::min(7.0, a / 50.0);
}

bool DrillsInOneStep(int cycle, int family) {
  if (IsHeidenhain(family) && cycle >= 200) {
    return cycle == 201 || cycle == 202 || cycle == 206 || cycle == 207 || cycle == 209;
  }
  return cycle == 74 || cycle == 76 || cycle == 81 || cycle == 82 || (cycle >= 84 && cycle <= 199);
}

bool RetractsByRapid(int cycle) {
  return cycle == 73 || cycle == 76 || cycle == 81 || cycle == 82 || cycle == 83 || cycle == 86 ||
         (cycle >= 200 && cycle <= 203);
}

void PeckG73(StepWriter& w, const CannedCycleInput& in, double r, double b) {
  const double q = in.peck;
  const bool oneStep = in.cuttingMode == kSkipCutting || in.cuttingMode == kResultCutting;
  // Without a positive peck depth there is no peck to repeat: the hole is
  // drilled in one feed step.
  if (!(q > 0)) {
    w.Step(kLinearMotion, b);
    return;
  }
  const double back = IsHeidenhain(in.family) ? HeidenhainPeckClearance(q) : in.retract73;
  for (int k = 1;; ++k) {
    const double v = r - k * q;
    w.Step(kLinearMotion, v);
    if (oneStep || b >= v - kLevelTolerance || w.Exhausted()) break;
    w.Step(kRapidMotion, v + back);
  }
  w.SetLastValue(b);
}

void PeckG83(StepWriter& w, const CannedCycleInput& in, double r, double b) {
  const double q = in.peck;
  const bool oneStep = in.cuttingMode == kSkipCutting || in.cuttingMode == kResultCutting;
  if (!(q > 0)) {
    w.Step(kLinearMotion, b);
    return;
  }
  const double again = IsHeidenhain(in.family) ? HeidenhainPeckClearance(q) : in.reapproach83;
  for (int k = 1;; ++k) {
    const double v = r - k * q;
    w.Step(kLinearMotion, v);
    if (oneStep || b >= v - kLevelTolerance || w.Exhausted()) break;
    w.Step(kRapidMotion, r);
    w.Step(kRapidMotion, v + again);
  }
  w.SetLastValue(b);
}

// Chip-breaking pecks of depth I, with a full retract every J.
void PeckG83ChipBreak(StepWriter& w, const CannedCycleInput& in, double r, double b) {
  const double i = in.peckI;
  const double j = in.retractJ;
  const bool oneStep = in.cuttingMode == kSkipCutting || in.cuttingMode == kResultCutting;
  if (!(i > 0)) return;
  double c = r;
  for (;;) {
    bool retract = false;
    for (int k = 1;; ++k) {
      const double v = c - k * i;
      w.Step(kLinearMotion, v);
      if (!oneStep && b < v - kLevelTolerance && !w.Exhausted()) {
        if (j > 0 && v <= c - j) {
          c = v;
          retract = true;
          break;
        }
        w.Step(kRapidMotion, v + in.retract73);
        continue;
      }
      break;
    }
    if (!retract) {
      w.SetLastValue(b);
      return;
    }
    w.Step(kRapidMotion, r);
    w.Step(kRapidMotion, c + in.reapproach83);
  }
}

}  // namespace

int ExpandCannedCycle(int fill, const CannedCycleInput& in, CannedCycleSteps* steps, int* status) {
  if (status) *status = 0;
  StepWriter w;
  w.fill = fill && steps ? 1 : 0;
  w.out = steps;
  if (w.fill) {
    // The writer never goes past what the arrays hold.
    const int held = static_cast<int>(
        std::min({steps->flags.size(), steps->values.size(), steps->points.size()}));
    if (steps->capacity > held) steps->capacity = held;
  }
  const int normal = in.normalAxis >= 0 && in.normalAxis <= 2 ? in.normalAxis : 2;
  const int p1 = in.firstAxis >= 0 && in.firstAxis <= 2 ? in.firstAxis : 0;
  const int p2 = in.secondAxis >= 0 && in.secondAxis <= 2 ? in.secondAxis : 1;
  w.normal = normal;
  w.height = in.blockStart[normal];

  double r = 0, b = 0;
  if (IsHeidenhain(in.family)) {
    r = in.initialLevel;
    b = r - in.rLevel + in.bottom;
  } else if (in.incremental) {
    r = in.initialLevel + in.rLevel;
    b = r + in.bottom;
  } else {
    r = in.rLevel;
    b = in.bottom;
  }
  double h = r;
  if (in.returnMode == 1) h = in.initialLevel;
  if (in.returnMode == 2) h = in.secondLevel;

  double start[3], end[3];
  for (int a = 0; a < 3; ++a) {
    start[a] = in.blockStart[a];
    end[a] = in.blockEnd[a];
  }
  const int repeats = in.repeat < 2 ? 1 : in.repeat;
  for (int rep = 0; rep < repeats && !w.Exhausted(); ++rep) {
    for (int a = 0; a < 3; ++a) w.hole[a] = end[a];
    if (start[p1] != end[p1] || start[p2] != end[p2]) w.Step(kRapidMotion, w.height);
    if (in.repeat == 0) break;
    if (w.height != r) w.Step(kRapidMotion, r);
    if (in.clearance > 0 && !IsHeidenhain(in.family)) w.Step(kRapidMotion, r - in.clearance);

    if (in.cycle == 73) {
      PeckG73(w, in, r, b);
    } else if (in.cycle == 83 && in.peckForm) {
      PeckG83ChipBreak(w, in, r, b);
    } else if (in.cycle == 83) {
      PeckG83(w, in, r, b);
    } else if (DrillsInOneStep(in.cycle, in.family)) {
      w.Step(kLinearMotion, b);
    }

    if (!RetractsByRapid(in.cycle)) {
      w.Step(kLinearMotion, r);
      if (in.returnMode != 0) w.Step(kRapidMotion, h);
    } else {
      w.Step(kRapidMotion, h);
    }

    // In G91 the next repetition is the next hole along the block's
    // increment; in G90 the same hole is drilled again.
    if (in.incremental) {
      for (const int a : {p1, p2}) {
        const double step = end[a] - start[a];
        start[a] = end[a];
        end[a] += step;
      }
    } else {
      for (const int a : {p1, p2}) start[a] = end[a];
    }
  }
  if (steps) steps->count = w.fill ? std::min(w.count, steps->capacity) : w.count;
  return w.count;
}

int GrowCannedCycleSteps(int capacity) {
  CannedCycleSteps& s = gCannedCycleSteps;
  // Ten beyond the largest cycle, so the filling pass never cuts one short.
  if (capacity > kMaxCycleSteps + 10) capacity = kMaxCycleSteps + 10;
  if (capacity < 0) capacity = 0;
  try {
    if (static_cast<int>(s.flags.size()) < capacity) {
      s.flags.resize(capacity);
      s.values.resize(capacity);
      s.points.resize(capacity);
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  s.capacity = std::max(s.capacity, capacity);
  return 1;
}

CannedCycleInput CannedCycleInputFromState() {
  const InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const CurrentMove& mv = gCurrentMove;
  CannedCycleInput in;
  in.cycle = m.CannedCycle;
  in.family = c.controllerFamily;
  for (int a = 0; a < 3; ++a) {
    in.blockStart[a] = mv.blockStart[a];
    in.blockEnd[a] = mv.blockEnd[a];
  }
  if (in.family == kFamilyHeidenhain) {
    const HeidenhainCycleParameters& p = m.HeidenhainParameters;
    in.rLevel = p.clearance;
    in.bottom = p.depth;
    in.peck = p.plunge;
    in.dwell = p.dwell;
  } else {
    in.rLevel = m.CycleRPoint;
    in.bottom = m.CycleBottom;
    in.peck = m.CycleQ;
    in.dwell = m.DwellTime;
  }
  in.repeat = m.CycleRepeat;
  in.incremental = m.CycleIncremental;
  in.returnMode = m.ReturnLevelMode;
  in.initialLevel = m.CycleInitialLevel;
  in.secondLevel = m.OspSecondLevel;
  in.firstAxis = m.PlaneAxis1;
  in.secondAxis = m.PlaneAxis2;
  in.normalAxis = m.NormalAxis;
  in.peckForm = in.family == kFamilyOsp && in.cycle == 83 && m.OspCycle.ijGiven ? 1 : 0;
  in.peckI = m.OspCycle.i;
  in.retractJ = m.OspCycle.j;
  if (in.cycle >= 70 && in.cycle < 70 + kCycleClearanceCount) {
    in.clearance = c.cycleClearances[in.cycle - 70];
  }
  in.retract73 = c.g73RetractAmount;
  in.reapproach83 = c.g83RetractAmount;
  // The OSP K word gives the G73 retract or the G83 clearance of the block.
  if (in.family == kFamilyOsp && m.OspCycle.kGiven) {
    if (in.cycle == 73) in.retract73 = m.OspCycle.k;
    if (in.cycle == 83) in.reapproach83 = m.OspCycle.k;
  }
  in.cuttingMode = gCuttingMode;
  return in;
}

void ResetCannedCycles() {
  gCannedCycleSteps = CannedCycleSteps{};
  GrowCannedCycleSteps(kInitialCycleCapacity);
}

}  // namespace korvel
