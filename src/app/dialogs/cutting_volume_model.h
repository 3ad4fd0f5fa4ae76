// The removed-volume dialog's model: the volume in the configured unit.
#pragma once

#include <string>

namespace korvel {

struct CuttingVolumeModel {
  double volume = 0;  // TotalRemovedVolume, cubic millimetres
  int cubicMetres = 0;

  static CuttingVolumeModel FromSettings();
  std::string Text() const;
};

}  // namespace korvel
