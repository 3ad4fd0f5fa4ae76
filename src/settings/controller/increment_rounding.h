// Rounding to the controller's increments, which depends on the loaded
// controller definition's UNIT.
#pragma once

#include <cstdint>

namespace korvel {

// x in controller increments (UnitResolution per unit), halves away from zero.
std::int32_t QuantizeToIncrement(double x);

}  // namespace korvel
