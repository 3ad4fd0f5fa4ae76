/*
 * Runs tool strokes through the NC writer and compares the text it puts out. The fixture turns
 * plain vectors into the view the writer takes; tool position and controller settings are globals,
 * so a test sets them before it writes. The result is 1 for a written program, 0 for no points and
 * -1 for a failure.
 */
#include "nc/stroke_nc_writer.h"

#include <fstream>
#include <string>
#include <vector>

#include "settings/controller/controller_reader.h"
#include "settings/services/run_state.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel::test {
namespace {

class StrokeNcTest : public ProgramStart {
 protected:
  // Points as X, Y, Z triples with the flag of each (0: the stroke ends).
  int Write(const std::vector<float>& points, const std::vector<std::uint8_t>& flags) {
    StrokeLogView v;
    v.points = points.data();
    v.flags = flags.data();
    // The count comes from the flags, so points must hold three floats for each flag.
    v.count = static_cast<int>(flags.size());
    return WriteStrokeNcProgram(path_, v);
  }
  void ToolAt(double x, double y, double z) {
    gToolPosition.controlPoint[0] = x;
    gToolPosition.controlPoint[1] = y;
    gToolPosition.controlPoint[2] = z;
  }
  TempDir dir_;
  // The initializer uses dir_, so dir_ must stay declared above it.
  std::string path_ = dir_.File("korvel");
};

// With a resolution of 1000 the approach stops 5 above the first point: (-1 + 5) x 1000 gives
// Z4000. The retract goes back to the tool's own height of 50.
TEST_F(StrokeNcTest, OneStrokeOfTwoPoints) {
  ToolAt(0, 0, 50);
  ASSERT_EQ(Write({0, 0, -1, 10, 0, -1}, {1, 0}), 1);
  EXPECT_EQ(ReadWholeFile(path_),
            "G92X0Y0Z50000\n"
            "G00X0Y0\n"
            "Z4000\n"
            "G01X0Y0Z-1000\n"
            "X10000Y0Z-1000\n"
            "G00Z50000\n"
            "X0Y0\n");
}

TEST_F(StrokeNcTest, ASecondStrokeGoesUpBeforeMovingOverAndTheStartCharacterFrames) {
  gControllerSettings.endOfRecordChar = '%';
  // Here the second stroke's approach is (-0.5 + 5) x 100 = 450.
  gControllerSettings.unitResolution = 100;
  ToolAt(0, 0, 20);
  ASSERT_EQ(Write({1, 1, 0, 2, 1, 0, 5, 5, -0.5f, -0.0005f, 5, -0.5f}, {1, 0, 1, 0}), 1);
  EXPECT_EQ(ReadWholeFile(path_),
            "%\n"
            "G92X0Y0Z2000\n"
            "G00X100Y100\n"
            "Z500\n"
            "G01X100Y100Z0\n"
            "X200Y100Z0\n"
            "G00Z2000\n"
            "X500Y500\n"
            "Z450\n"
            "G01X500Y500Z-50\n"
            "X0Y500Z-50\n"  // -0.0005 truncates toward zero
            "G00Z2000\n"
            "X0Y0\n"
            "%\n");
}

TEST_F(StrokeNcTest, TheToolNeedNotStandOverTheOrigin) {
  // G92 declares where the tool really stands, so the strokes replay where
  // they were made, and the program ends back there.
  ToolAt(30, -20, 50);
  ASSERT_EQ(Write({0, 0, -1}, {0}), 1);
  EXPECT_EQ(ReadWholeFile(path_),
            "G92X30000Y-20000Z50000\n"
            "G00X0Y0\n"
            "Z4000\n"
            "G01X0Y0Z-1000\n"
            "G00Z50000\n"
            "X30000Y-20000\n");
}

TEST_F(StrokeNcTest, NoPointsWriteNothingAndAFailureKeepsTheOldFile) {
  EXPECT_EQ(Write({}, {}), 0);
  EXPECT_FALSE(std::ifstream(path_).good());
  dir_.Write("korvel", "old\n");
  // The parent is an ordinary file, so the write must fail. One box in total shows that the empty
  // write raised none.
  path_ = dir_.Write("blocker", "x") + "/korvel";
  EXPECT_EQ(Write({0, 0, 0}, {0}), -1);
  EXPECT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(ReadWholeFile(dir_.File("korvel")), "old\n");
}

}  // namespace
}  // namespace korvel::test
