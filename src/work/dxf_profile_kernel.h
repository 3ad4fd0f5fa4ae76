// The kernel of a tool whose shape is an imported (DXF) profile: its chain of
// line and arc segments, radial distance against height above the tip, with
// a class per segment (1 cutting, 2 shank, 3 holder, 0 a stray shank type).
#pragma once

#include <memory>

#include "settings/tools/tool_table.h"
#include "work/cut_step.h"

namespace korvel {

// The profile's height and class at radial distance rho: the first segment
// in chain order that runs outward and reaches rho (its end height when it
// ends exactly there).  Class -1 and height 1000000 when none reaches rho.
void GetDxfProfileHeight(int n, const ToolProfileSegment* segments, double rho, int* segmentClass,
                         float* height);

inline constexpr float kDxfNoProfileHeight = 1000000.0f;
inline constexpr int kDxfLookupSize = 300;

// The same answer by a search over radius: of the outward segments only
// those that reach farther than every one before them can be the first to
// reach a radius, and their ends rise strictly, so a binary search finds
// it.  Built once per profile, never per step.
struct DxfProfileLookup {
  std::shared_ptr<const ToolProfile> profile;
  int segmentCount = 0;
  int recordCount = 0;
  int record[kDxfLookupSize] = {};  // segment indices
  double recordEnd[kDxfLookupSize] = {};
  // The profile never falls with the radius beyond this (-1: nowhere falls).
  double risingFrom = -1;

  // Makes the lookup for this profile (no work when it already is).
  void Prepare(const std::shared_ptr<const ToolProfile>& p, int n);
  float Height(double rho, int* segmentClass) const;
};

// One step of an imported-profile tool (ToolType 990), with the step's side
// code.  Resets the step results itself; returns WorkState.
int CutWithDxfProfileTool(const CutStepArguments& a, int side);

}  // namespace korvel
