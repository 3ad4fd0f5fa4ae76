#include "work/auto_pitch.h"

#include <algorithm>
#include <cmath>

#include "settings/ini/define_settings.h"

namespace korvel {

namespace {

constexpr double kPitchTable[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1,
                                  0.2,   0.25,  0.5,   1.0,  1.5,  2.0,   2.5,  3.0,
                                  4.0,   5.0,   6.0,   7.0,  8.0,  9.0,   10.0};

// Nodes along one side, in double so that no box can overflow the count.
double NodesAlong(double length, double pitch) {
  return std::max(2.0, std::trunc(length / pitch + 1.5));
}

}  // namespace

double PickAutoPitch(const WorkDefinitionBox& box) {
  double pitch = gPitchSettings.configuredPitch;
  if (!gPitchSettings.pitchAuto) return pitch;
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  for (double p : kPitchTable) {
    if (NodesAlong(w, p) * NodesAlong(h, p) <= gPitchSettings.autoPitchCellBudget) {
      pitch = p;
      break;
    }
  }
  if (gPitchSettings.minimumWorkPitch > 0 && !(pitch > gPitchSettings.minimumWorkPitch)) pitch = gPitchSettings.minimumWorkPitch;
  return pitch;
}

void ChooseAutoPitch() {
  gPitchSettings.configuredPitch = PickAutoPitch(gWorkDefinitionBox);
  gPitchSettings.gridPitch = gPitchSettings.configuredPitch;
  if (gPitchSettings.movePitchAuto) gPitchSettings.movePitch = gPitchSettings.movePitchFactor * gPitchSettings.gridPitch;
}

}  // namespace korvel
