/*
 * Walks a table of pitches and takes the first whose node count fits the cell budget; the
 * configured pitch stands when AUTO is off or no entry fits.
 */
#include "work/auto_pitch.h"

#include <algorithm>
#include <cmath>

#include "settings/ini/define_settings.h"
#include "work/work_backup.h"

namespace korvel {

double PickAutoPitch(const WorkDefinitionBox& box) {
  double pitch = gPitchSettings.configuredPitch;
  if (!gPitchSettings.pitchAuto) return pitch;
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  // A width of 100 at pitch 0.5 gives trunc(201.5) = 201 nodes, both ends counted.
  for (double p : kAutoPitchTable) {
    // Counted in double: a huge box must not overflow an int.
    const double nx = std::max(2.0, std::trunc(w / p + 1.5));
    const double ny = std::max(2.0, std::trunc(h / p + 1.5));
    if (nx * ny <= static_cast<double>(gPitchSettings.autoPitchCellBudget)) {
      pitch = p;
      break;
    }
  }
  if (gPitchSettings.minimumWorkPitch > 0 && !(pitch > gPitchSettings.minimumWorkPitch))
    pitch = gPitchSettings.minimumWorkPitch;
  return pitch;
}

}  // namespace korvel
