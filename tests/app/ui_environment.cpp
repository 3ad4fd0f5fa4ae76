// Every test of this executable runs with the window layer on the offscreen
// platform, started once and stopped at the end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/window.h"

namespace {

class WindowLayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A desktop's own locale, as users have one; the layer must not let it
    // reach the numbers we write.
    setenv("LC_ALL", "C.UTF-8", 0);
    ASSERT_EQ(korvel::StartWindowLayer(0, nullptr, true), 1);
  }
  void TearDown() override { korvel::StopWindowLayer(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowLayerEnvironment);

}  // namespace
