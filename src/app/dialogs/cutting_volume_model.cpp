/*
 * Takes the total removed volume from the settings and formats it in the chosen unit.
 */
#include "app/dialogs/cutting_volume_model.h"

#include <cstdio>

#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "work/tool_length_report.h"

namespace korvel {

CuttingVolumeModel CuttingVolumeModel::FromSettings() {
  // Any unit other than 1 means cubic millimetres.
  return {gTotalRemovedVolume, gDefineSettings.volumeUnit == 1 ? 1 : 0};
}

std::string CuttingVolumeModel::Text() const {
  char buffer[128];
  // A cubic metre is 1e9 cubic millimetres, so 2500000 shows as 0.002500.
  if (cubicMetres)
    std::snprintf(buffer, sizeof buffer, UiText("%f (立方m)", "%f (Cubic m)"), volume / 1e9);
  else
    std::snprintf(buffer, sizeof buffer, UiText("%.3f (立法mm)", "%.3f (Cubic mm)"), volume);
  return buffer;
}

}  // namespace korvel
