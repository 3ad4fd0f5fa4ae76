// Every test of this executable runs with the window layer on the offscreen
// platform, started once and stopped at the end.
#include <gtest/gtest.h>

#include "platform/ui/window.h"

namespace {

class WindowLayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(korvel::StartWindowLayer(0, nullptr, true), 1); }
  void TearDown() override { korvel::StopWindowLayer(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowLayerEnvironment);

}  // namespace
