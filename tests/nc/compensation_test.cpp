// Cutter radius compensation as move lists, worked out by hand from the
// offset lines (D1 = 5 unless said otherwise): the tool centre beside the
// contour, the corner steps at outside corners, the meeting points at inside
// corners, start-up and cancel.
#include "nc/compensation.h"

#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nc/motion_fixture.h"
#include "nc/run_statistics.h"
#include "platform/file_io.h"

namespace korvel::test {
namespace {

// One point the path reaches: mode, end, arc centre (arcs), feed.
struct To {
  int mode;
  double x, y, z;
  double cx = 0, cy = 0, feed = 100;
};

std::vector<Move> Path(const double start[3], const std::vector<To>& points) {
  std::vector<Move> out;
  double at[3] = {start[0], start[1], start[2]};
  for (const To& p : points) {
    Move m;
    m.mode = p.mode;
    for (int a = 0; a < 3; ++a) m.start[a] = at[a];
    m.end[0] = p.x, m.end[1] = p.y, m.end[2] = p.z;
    m.centre[0] = p.cx, m.centre[1] = p.cy, m.centre[2] = p.z;
    m.feed = p.feed;
    out.push_back(m);
    at[0] = p.x, at[1] = p.y, at[2] = p.z;
  }
  return out;
}

const double kS = 5 / std::sqrt(2.0);  // 5 along a diagonal, per axis
const double kTan225 = 5 * std::tan(3.14159265358979323846 / 8);

struct CompCase {
  const char* name;
  std::function<void()> setup;
  double start[3];
  const char* program;
  std::vector<To> path;
  int error = 0;
};

void D5() {
  gToolOffsetTables.dValue[1] = 5;
}

const std::vector<CompCase>& Cases() {
  static const std::vector<CompCase> cases = {
      // A square run clockwise: G41 keeps the tool outside, every corner an
      // outside one of 90 degrees with one corner point 5 along the tangent.
      {"LeftOnASquare", D5, {-10, 0, 0},
       "G41 D1 G01 X0 Y0 F100\nY20\nX20\nY0\nX0\nG40 X-10 Y0\n",
       {{1, -5, 0, 0},
        {1, -5, 20, 0},
        {1, -5, 25, 0},
        {1, 0, 25, 0},
        {1, 20, 25, 0},
        {1, 25, 25, 0},
        {1, 25, 20, 0},
        {1, 25, 0, 0},
        {1, 25, -5, 0},
        {1, 20, -5, 0},
        {1, 0, -5, 0},
        {1, -10, 0, 0}}},
      // G42 on the same square keeps the tool inside: each corner is an
      // inside one, trimmed where the offset lines meet.
      {"RightOnASquare", D5, {-10, 0, 0},
       "G42 D1 G01 X0 Y0 F100\nY20\nX20\nY0\nX0\nG40 X-10 Y0\n",
       {{1, 5, 0, 0},
        {1, 5, 15, 0},
        {1, 15, 15, 0},
        {1, 15, 5, 0},
        {1, 0, 5, 0},
        {1, -10, 0, 0}}},
      // A rectangle whose corner is an arc of radius 10: the arc joins its
      // neighbours tangentially (nothing inserted) and is cut 15 from its
      // centre.
      {"RectangleWithACornerArc", D5, {-10, 0, 0},
       "G41 D1 G01 X0 Y0 F100\nY10\nG02 X10 Y20 R10\nG01 X30\nY0\nX0\nG40 X-10 Y0\n",
       {{1, -5, 0, 0},
        {1, -5, 10, 0},
        {2, 10, 25, 0, 10, 10},
        {1, 30, 25, 0},
        {1, 35, 25, 0},
        {1, 35, 20, 0},
        {1, 35, 0, 0},
        {1, 35, -5, 0},
        {1, 30, -5, 0},
        {1, 0, -5, 0},
        {1, -10, 0, 0}}},
      // An outside turn of 45 degrees: one point where the offset lines meet,
      // tan(22.5 degrees) x 5 along the tangent.
      {"OutsideCornerBelow90", D5, {-10, 0, 0}, "G41 D1 G01 X0 F100\nX20\nX30 Y-10\nG40 X40\n",
       {{1, 0, 5, 0},
        {1, 20, 5, 0},
        {1, 20 + kTan225, 5, 0},
        {1, 20 + kS, kS, 0},
        {1, 30 + kS, -10 + kS, 0},
        {1, 40, -10, 0}}},
      // An outside turn of 135 degrees: two points, 5 past each offset end.
      {"OutsideCornerAbove90", D5, {-10, 0, 0}, "G41 D1 G01 X0 F100\nX20\nX10 Y-10\nG40 X0\n",
       {{1, 0, 5, 0},
        {1, 20, 5, 0},
        {1, 25, 5, 0},
        {1, 20 + 2 * kS, 0, 0},
        {1, 20 + kS, -kS, 0},
        {1, 10 + kS, -10 - kS, 0},
        {1, 0, -10, 0}}},
      {"InsideCornerBelow90", D5, {-10, 0, 0}, "G42 D1 G01 X0 F100\nX20\nX30 Y-10\nG40 X40\n",
       {{1, 0, -5, 0}, {1, 25 - 2 * kS, -5, 0}, {1, 30 - kS, -10 - kS, 0}, {1, 40, -10, 0}}},
      {"InsideCornerAbove90", D5, {-10, 0, 0}, "G42 D1 G01 X0 F100\nX20\nX10 Y-10\nG40 X0\n",
       {{1, 0, -5, 0}, {1, 15 - 2 * kS, -5, 0}, {1, 10 - kS, -10 + kS, 0}, {1, 0, -10, 0}}},
      // G39 rounds the outside corner with an arc about the corner point.
      {"CornerArc", D5, {-10, 0, 0}, "G41 D1 G01 X0 F100\nX20\nG39\nY-20\nG40 X30\n",
       {{1, 0, 5, 0},
        {1, 20, 5, 0},
        {2, 25, 0, 0, 20, 0},
        {1, 25, -20, 0},
        {1, 30, -20, 0}}},
      // Radius 3 offset inward by 5 reverses the arc (radius -2), cut
      // silently, at the feed of the inner radius.
      {"ReversedArc", D5, {-10, 0, 0}, "G42 D1 G01 X0 Y0 F100\nG02 X6 Y0 R3\nG01 X20\nG40 X30\n",
       {{1, 5, 0, 0},
        {2, 1, 0, 0, 3, 0, 100 * 2.0 / 3.0},
        {1, 1, -5, 0},
        {1, 6, -5, 0},
        {1, 20, -5, 0},
        {1, 30, 0, 0}}},
      {"ReversedArcIsAnErrorWhenChecked",
       [] {
         D5();
         gControllerSettings.checkReverseArc = 1;
       },
       {-10, 0, 0},
       "G42 D1 G01 X0 Y0 F100\nG02 X6 Y0 R3\nG01 X20\nG40 X30\n",
       {},
       kNcErrorOverOffset},
      // On the centre side of an arc the feed drops with the radius, so the
      // contour keeps its feed; KEEP switches that off.
      {"ConcaveArcFeed", D5, {-10, 0, 0}, "G41 D1 G01 X0 Y0 F100\nG03 X20 Y0 R10\nG40 G01 X30\n",
       {{1, 5, 0, 0}, {3, 15, 0, 0, 10, 0, 50}, {1, 30, 0, 0}}},
      {"ConcaveArcFeedKept",
       [] {
         D5();
         gControllerSettings.concaveArcFeed = 0;
       },
       {-10, 0, 0},
       "G41 D1 G01 X0 Y0 F100\nG03 X20 Y0 R10\nG40 G01 X30\n",
       {{1, 5, 0, 0}, {3, 15, 0, 0, 10, 0, 100}, {1, 30, 0, 0}}},
      // A G40 block without plane motion: OFFSET waits for the next plane
      // move, RESET cancels at once.
      {"CancelWithOnlyG40Offset", D5, {-10, 0, 0}, "G41 D1 G01 X0 Y0 F100\nX20\nG40\nY-10\n",
       {{1, 0, 5, 0}, {1, 20, 5, 0}, {1, 20, -10, 0}}},
      {"CancelWithOnlyG40Reset",
       [] {
         D5();
         gControllerSettings.onlyG40Mode = 2;
       },
       {-10, 0, 0},
       "G41 D1 G01 X0 Y0 F100\nX20\nG40\nY-10\n",
       {{1, 0, 5, 0}, {1, 20, 5, 0}, {1, 20, 0, 0}, {1, 20, -10, 0}}},
      // The program ends while the cancel waits: the cancel is still made.
      {"CancelPendingAtTheProgramEnd", D5, {-10, 0, 0}, "G41 D1 G01 X0 Y0 F100\nX20\nG40\n",
       {{1, 0, 5, 0}, {1, 20, 5, 0}, {1, 20, 0, 0}}},
      {"ProgramEndsWhileCompensated", D5, {-10, 0, 0}, "G41 D1 G01 X0 Y0 F100\nX20\n",
       {{1, 0, 5, 0}, {1, 20, 5, 0}}},
      // A G41 block without motion: the next block with any motion starts
      // compensation and ends at the offset start of the first plane move.
      {"StartUpFromAToolAxisMove", D5, {0, 0, 0}, "G41 D1\nG01 Z-5 F100\nX20\nG40 X30\n",
       {{1, 0, 5, -5}, {1, 20, 5, -5}, {1, 30, 0, -5}}},
      // A tool-axis move between two plane moves waits until the first is
      // cut; the corner points follow at its height.
      {"ToolAxisMoveBetweenPlaneMoves", D5, {-10, 0, 0},
       "G41 D1 G01 X0 Y0 F100\nX20\nZ-5\nY-20\nG40 X30\n",
       {{1, 0, 5, 0},
        {1, 20, 5, 0},
        {1, 20, 5, -5},
        {1, 25, 5, -5},
        {1, 25, 0, -5},
        {1, 25, -20, -5},
        {1, 30, -20, -5}}},
      // A slot 3 wide for a tool of radius 5: the offset lines do not meet
      // inside the segments, so each corner gets a connection step.
      {"InsideCornerTooTight", D5, {-10, 0, 0},
       "G42 D1 G01 X0 Y0 F100\nY20\nX3\nY0\nG40 X-10\n",
       {{1, 5, 0, 0},
        {1, 5, 20, 0},
        {1, 0, 15, 0},
        {1, 3, 15, 0},
        {1, -2, 20, 0},
        {1, -2, 0, 0},
        {1, -10, 0, 0}}},
      // A rapid under compensation is not split.
      {"RapidUnderCompensationIsNotSplit",
       [] {
         D5();
         gControllerSettings.g00Mode = 1;
       },
       {-10, 0, 0},
       "G41 D1 G00 X0 Y0\nX20 Y10\nG40 X30 Y10\n",
       {{0, -std::sqrt(5.0), 2 * std::sqrt(5.0), 0, 0, 0, 0},
        {0, 20 - std::sqrt(5.0), 10 + 2 * std::sqrt(5.0), 0, 0, 0, 0},
        {0, 30, 10, 0, 0, 0, 0}}},
  };
  return cases;
}

class CompensationTable : public MotionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CompensationTable, ProducesExactlyTheseMoves) {
  const CompCase& c = Cases()[GetParam()];
  c.setup();
  // The line offsets are worked out in single precision.
  ExpectMoves(Run(c.program, c.start), Path(c.start, c.path), 2e-5);
  EXPECT_EQ(gNcErrorCode, c.error);
}

INSTANTIATE_TEST_SUITE_P(Compensation, CompensationTable,
                         ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

// Corner and connection steps are marked as compensation steps for the
// kernels; the contour moves themselves are not.
TEST_F(MotionTest, CornerStepsAreMarked) {
  gToolOffsetTables.dValue[1] = 5;
  const double start[3] = {-10, 0, 0};
  Open("G41 D1 G01 X0 Y0 F100\nY20\nX20\nG40 X30\n", start);
  std::vector<int> marks;
  bool moved = false;
  while (Step(&moved)) {
    if (moved) marks.push_back(gCurrentMove.compensationStep);
  }
  EXPECT_EQ(marks, (std::vector<int>{0, 0, 1, 1, 0, 0}));
}

// The words of each block reach the run with that block's own move (or its
// own call, when it goes nowhere), though compensation read it ahead: the
// tool and spindle of a later block are not the run's before its turn.
TEST_F(MotionTest, BlocksReadAheadGoOutWithTheirOwnWords) {
  struct Out {
    int moved, t, m, s, selected;
    double speed;
    bool operator==(const Out&) const = default;
  };
  struct Case {
    const char* name;
    const char* program;
    std::vector<Out> want;
  };
  const std::vector<Case> cases = {
      {"HeldBetweenPlaneMoves",
       "G41 D1 G01 X0 Y0 F100 S100 M03\nT3 M06\nZ-5 S200\nX20 M08\nG40 X30\n",
       {{1, 0, 3, 100, 0, 100},
        {0, 3, 6, 0, 3, 100},
        {1, 0, -1, 200, 3, 200},
        {1, 0, 8, 0, 3, 200},
        {1, 0, -1, 0, 3, 200}}},
      {"BeforeTheStartUp",
       "G41 D1 S300\nT4\nG01 X0 Y0 F100\nG40 X10\n",
       {{0, 0, -1, 300, 0, 300},
        {0, 4, -1, 0, 4, 300},
        {1, 0, -1, 0, 4, 300},
        {1, 0, -1, 0, 4, 300}}},
      // The last blocks, met at the end of the program, still go out.
      {"AtTheProgramEnd",
       "G41 D1 G01 X0 Y0 F100\nX20\nT5\nM30\n",
       {{1, 0, -1, 0, 0, 0}, {1, 0, -1, 0, 0, 0}, {0, 5, -1, 0, 5, 0}, {0, 0, 30, 0, 5, 0}}},
  };
  gToolOffsetTables.dValue[1] = 5;
  const double start[3] = {-10, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.program, start);
    const InterpreterModalState& m = gInterpreterModalState;
    std::vector<Out> got;
    bool moved = false;
    for (int n = 0; n < 100 && Step(&moved); ++n) {
      if (!moved && m.ProgrammedTool == 0 && m.CurrentMCode == -1 && m.SCode == 0) continue;
      got.push_back({moved ? 1 : 0, m.ProgrammedTool, m.CurrentMCode, m.SCode, m.SelectedTool,
                     m.SpindleSpeed});
    }
    EXPECT_EQ(gNcErrorCode, 0);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      const Out& g = got[k];
      EXPECT_EQ(g, c.want[k]) << "call " << k << ": moved " << g.moved << " T" << g.t << " M" << g.m
                              << " S" << g.s << " selected " << g.selected << " speed " << g.speed;
    }
  }
}

// The alarm list is written in the current folder through a temporary file
// and put in place when it is closed.
class AlarmListTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    previous_ = CurrentDirectory();
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    gToolOffsetTables.dValue[1] = 5;
    gControllerSettings.radiusOffsetCheckOn = 1;
    gControllerSettings.radiusOffsetListMode = 1;
  }
  void TearDown() override {
    CloseAlarmList();
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    MotionTest::TearDown();
  }
  static constexpr const char* kTightSlot = "G42 D1 G01 X0 Y0 F100\nY20\nX3\nY0\nG40 X-10\n";
  std::string previous_;
};

TEST_F(AlarmListTest, TwoInterferencesGiveTwoEntriesAfterOneHeader) {
  const double start[3] = {-10, 0, 0};
  Open(kTightSlot, start);
  std::vector<int> alarms;
  bool moved = false;
  while (Step(&moved)) {
    if (moved) alarms.push_back(gRadiusOffsetAlarmActive);
  }
  // Set with the move and the connection step it came with.
  EXPECT_EQ(alarms, (std::vector<int>{0, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(AlarmListOpen(), 1);
  EXPECT_FALSE(FileExists("alarm.txt"));
  CloseAlarmList();
  EXPECT_EQ(gRadiusOffsetAlarmActive, 0);
  EXPECT_EQ(ReadWholeFile("alarm.txt"),
            "<<< ALARM INFORMATION >>>\n--------------"
            "\nINTERFERENCE IN RADIUS(-5.000) OFFSET\n3:X3\n"
            "\nINTERFERENCE IN RADIUS(-5.000) OFFSET\n4:Y0\n");
}

TEST_F(AlarmListTest, NothingIsListedInTheCheckPassOrWithoutTheCheck) {
  const double start[3] = {-10, 0, 0};
  for (int variant = 0; variant < 2; ++variant) {
    gCheckPassActive = variant == 0 ? 1 : 0;
    gControllerSettings.radiusOffsetCheckOn = variant == 0 ? 1 : 0;
    const std::vector<Move> moves = Run(kTightSlot, start);
    EXPECT_EQ(moves.size(), 7u);
    EXPECT_EQ(AlarmListOpen(), 0);
    CloseAlarmList();
    EXPECT_FALSE(FileExists("alarm.txt"));
  }
}

TEST_F(AlarmListTest, TheNcProgramIsNeverOverwritten) {
  const std::string program = kTightSlot;
  const std::string path = dir_.Write("alarm.txt", program);
  file_.reset(std::fopen(path.c_str(), "rb"));
  ASSERT_TRUE(file_);
  SetNcProgramPath(path);
  gNcReadState.NcFile = file_.get();
  gToolPosition.controlPoint[0] = -10;
  ResetInterpreter();
  bool moved = false;
  while (Step(&moved)) {
  }
  EXPECT_EQ(AlarmListOpen(), 0);
  CloseAlarmList();
  EXPECT_EQ(ReadWholeFile(path), program);
}

// Segment meetings in the plane: line-line, line-arc in both orders and
// arc-arc, with parameters along each.
TEST(IntersectSegments, LinesAndArcs) {
  auto line = [](double x0, double y0, double x1, double y1) {
    PlaneSegment s;
    s.kind = 1;
    s.start[0] = x0, s.start[1] = y0, s.end[0] = x1, s.end[1] = y1;
    return s;
  };
  // Counter-clockwise quarter of radius 10 about the origin from (10, 0).
  PlaneSegment arc;
  arc.kind = 3;
  arc.start[0] = 10, arc.end[1] = 10, arc.radius = 10, arc.angle = 3.14159265358979323846 / 2;
  int count = 0, status = 0;
  double t = 0, s = 0, p[3], q[3];

  IntersectSegments(line(0, 0, 10, 10), line(0, 10, 10, 0), 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_DOUBLE_EQ(s, 0.5);
  EXPECT_DOUBLE_EQ(p[0], 5);

  IntersectSegments(line(0, 0, 1, 1), line(0, 10, 10, 0), 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, -1);
  IntersectSegments(line(0, 0, 1, 1), line(0, 1, 1, 2), 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(status, -2);

  // The diagonal meets the arc at 45 degrees: halfway along the arc.
  IntersectSegments(line(0, 0, 10, 10), arc, 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(t, 1 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(s, 0.5, 1e-12);
  IntersectSegments(arc, line(0, 0, 10, 10), 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_NEAR(t, 0.5, 1e-12);
  EXPECT_NEAR(p[1], 10 / std::sqrt(2.0), 1e-12);
  // Through the circle but past the quarter.
  IntersectSegments(line(0, 0, -10, -10), arc, 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(status, -1);

  // Two circles of radius 10, centres 10 apart, meet at 60 degrees on the
  // first and 120 on the second (a half from its top, counter-clockwise).
  PlaneSegment other = arc;
  other.kind = 3;
  other.centre[0] = 10;
  other.start[0] = 10, other.start[1] = 10;
  other.radius = 10;
  other.angle = 3.14159265358979323846;
  IntersectSegments(arc, other, 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(p[0], 5, 1e-12);
  EXPECT_NEAR(p[1], 10 * std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(t, 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(s, 1.0 / 6.0, 1e-12);
  PlaneSegment same = arc;
  IntersectSegments(arc, same, 0, 1, &count, &t, &s, p, q, &status);
  EXPECT_EQ(status, -2);
}

}  // namespace
}  // namespace korvel::test
