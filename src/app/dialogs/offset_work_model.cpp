/*
 * Gathers the offset dialog's values from two settings objects, gOffsetSettings for the direction
 * and switches and gDefineSettings for the value, and writes them back to the same places. The
 * switch setters write at once, Store on acceptance.
 */
#include "app/dialogs/offset_work_model.h"

#include <cfloat>
#include <cmath>

#include "settings/ini/define_settings.h"
#include "work/work_offset.h"

namespace korvel {

OffsetWorkModel OffsetWorkModel::FromSettings() {
  OffsetWorkModel m;
  int d = gOffsetSettings.direction;
  m.direction = d == 2 || d == 3 ? d : 1;
  m.value = gDefineSettings.offsetValue;
  m.paintedOnly = gOffsetSettings.paintedOnly;
  m.obscureBoundary = gOffsetSettings.beyondBoundary;
  return m;
}

void OffsetWorkModel::SetPaintedOnly(bool on) {
  paintedOnly = on ? 1 : 0;
  // The boundary switch has to fall with painted-only, since ObscureEnabled then disables its box
  // and it could not be cleared by hand.
  if (!paintedOnly) obscureBoundary = 0;
  gOffsetSettings.paintedOnly = paintedOnly;
  gOffsetSettings.beyondBoundary = obscureBoundary;
}

void OffsetWorkModel::SetObscureBoundary(bool on) {
  obscureBoundary = on ? 1 : 0;
  gOffsetSettings.beyondBoundary = obscureBoundary;
}

DialogProblem OffsetWorkModel::ValidateValue(double typed) const {
  // The sign is dropped for the range test, so -1e39 is refused like 1e39; infinity and NaN fail
  // the first test.
  if (!std::isfinite(typed) || std::fabs(typed) > FLT_MAX) return NotANumberProblem();
  return {};
}

void OffsetWorkModel::Store() const {
  gOffsetSettings.direction = direction;
  gDefineSettings.offsetValue = value;
}

}  // namespace korvel
