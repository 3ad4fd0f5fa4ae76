/*
 * Scales a value by the loaded unit resolution and rounds it: at 1000 per unit, -0.0016 becomes
 * -1.6, then -2.1, and truncates to -2.
 */
#include "settings/controller/increment_rounding.h"

#include "settings/controller/controller_reader.h"
#include "settings/files/line_scan.h"

namespace korvel {

std::int32_t QuantizeToIncrement(double x) {
  double v = x * gControllerSettings.unitResolution;
  return x > 0 ? TruncateToInt(v + 0.5) : TruncateToInt(v - 0.5);
}

}  // namespace korvel
