// Runs small NC programs the way an optimising run does (each move handed
// to WriteOptimizedBlock once the tool stands at its end) and reads back
// what the writers left.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/motion_fixture.h"
#include "nc/optimized_nc_writer.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"

namespace korvel::test {

class NcOutputTest : public MotionTest {
 protected:
  void Restart() override {
    MotionTest::Restart();
    gOutputSettings.ncDir = dir_.path();
    OptimizeSettings& o = gOptimizeSettings;
    o.optNc = 1;
    o.optNcNameMode = 0;
    o.cutData = 0;
    o.optCut = 1;
    o.optAirCut = 0;
  }

  std::string OptNcPath() const { return dir_.File("OPTNC.NC"); }

  // Opens the outputs for the program text, hands every move to the writer
  // with the given kind (1 cut, 0 air), and closes the outputs.
  void Optimize(const std::string& text, const double start[3] = nullptr, int kind = 1) {
    Open(text, start);
    ASSERT_EQ(OpenNcOutputFiles(), 1);
    bool moved = false;
    for (int n = 0; n < 10000 && Step(&moved); ++n) {
      if (moved) WriteOptimizedBlock(kind, 1);
    }
    ASSERT_EQ(CloseNcOutputFiles(1), 1);
  }
};

}  // namespace korvel::test
