/*
 * Checks that QuantizeToIncrement scales a value by unitResolution and rounds to the nearest whole
 * increment, for either sign.
 */
#include "settings/controller/increment_rounding.h"

#include <gtest/gtest.h>

#include "settings/controller/controller_reader.h"
#include "settings/services/settings_state.h"

namespace korvel {
namespace {

TEST(IncrementRounding, QuantizeToIncrementFollowsTheController) {
  ResetSettingsState();
  EXPECT_EQ(QuantizeToIncrement(0.0125), 13);
  EXPECT_EQ(QuantizeToIncrement(-0.0125), -13);
  EXPECT_EQ(QuantizeToIncrement(0.0), 0);
  // 1.23456 * 10000 is 12345.6, which rounds up to 12346.
  gControllerSettings.unitResolution = 10000;
  EXPECT_EQ(QuantizeToIncrement(1.23456), 12346);
  gControllerSettings.unitResolution = 100;
  EXPECT_EQ(QuantizeToIncrement(-1.234), -123);
  ResetSettingsState();
}

}  // namespace
}  // namespace korvel
