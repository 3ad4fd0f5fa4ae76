// The whole-move sweep against stepping at a fine move pitch: every branch
// leaves the heights that stepping leaves, within the scallop the steps
// leave between them, and exactly where both compute the same surface.
//
// The bound: a node at distance w from the path sees, in the vertical
// section along the path, the tool's section, for a ball a circle of radius
// r' = sqrt(R^2 - w^2).  Stamps s apart leave between them a scallop of at
// most r' - sqrt(r'^2 - s^2 / 4) <= s^2 / (8 r') (a little more on arcs,
// whose stamps lie on the path but whose chords bulge).  With the stock top
// below the ball's centre every cut node has r' >= R - depth, here 1, so
// stepping at s = 0.01 stays within 1.25e-5 of the envelope, and float
// rounding of heights near 10 adds 1e-6.  A flat end mill has no such
// section: its stamps reach every node within sqrt(R^2 - s^2 / 4) of the
// path, so only nodes within s^2 / (8 R) of the edge may differ.
#include "work/move_sweep.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "cut_fixture.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"

namespace korvel::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kStep = 0.01;
constexpr double kBallTolerance = kStep * kStep / 8 + 2e-6;

struct Image {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;
};

Image Take() {
  const std::uint64_t n = gWorkGrid.nodeCount;
  return {std::vector<float>(gWorkHeights.current, gWorkHeights.current + n),
          std::vector<std::uint8_t>(gWorkAttributes.current, gWorkAttributes.current + n),
          std::vector<std::int32_t>(gCutLineNumbers.data(), gCutLineNumbers.data() + n)};
}

void Restore(const Image& im) {
  std::copy(im.heights.begin(), im.heights.end(), gWorkHeights.current);
  std::copy(im.attributes.begin(), im.attributes.end(), gWorkAttributes.current);
  std::copy(im.lines.begin(), im.lines.end(), gCutLineNumbers.data());
}

// A move in the fast run's terms: the points and, for arcs, the geometry of
// CurrentMove.  plane 17, 18 or 19; the arc runs from angle a0 over the
// signed sweep in the plane's (first, second) axes.
struct Move {
  int mode = 1;
  int plane = 17;
  double start[3] = {0, 0, 0}, end[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
  double radius = 0, a0 = 0, sweep = 0;

  void AxesOf(int* first, int* second) const {
    *first = plane == 17 ? 0 : plane == 18 ? 2 : 1;
    *second = plane == 17 ? 1 : plane == 18 ? 0 : 2;
  }
  void Point(double t, double out[3]) const {
    if (mode <= 1) {
      for (int a = 0; a < 3; ++a) out[a] = start[a] + (end[a] - start[a]) * t;
      return;
    }
    int f, s;
    AxesOf(&f, &s);
    std::copy(centre, centre + 3, out);
    const double a = a0 + sweep * t;
    out[f] = centre[f] + radius * std::cos(a);
    out[s] = centre[s] + radius * std::sin(a);
  }
  double Length() const {
    if (mode <= 1) {
      double d2 = 0;
      for (int a = 0; a < 3; ++a) d2 += (end[a] - start[a]) * (end[a] - start[a]);
      return std::sqrt(d2);
    }
    return radius * std::fabs(sweep);
  }
};

Move Line(double x0, double y0, double z0, double x1, double y1, double z1) {
  Move m;
  m.mode = 1;
  m.start[0] = x0, m.start[1] = y0, m.start[2] = z0;
  m.end[0] = x1, m.end[1] = y1, m.end[2] = z1;
  return m;
}

// An arc about (cu, cv) in the plane at `level` on the normal axis.
Move Arc(int plane, int mode, double c1, double c2, double level, double radius, double a0,
         double sweep) {
  Move m;
  m.mode = mode;
  m.plane = plane;
  int f, s;
  m.AxesOf(&f, &s);
  const int n = 3 - f - s;
  m.centre[f] = c1;
  m.centre[s] = c2;
  m.centre[n] = level;
  m.radius = radius;
  m.a0 = a0;
  m.sweep = mode == 2 ? -std::fabs(sweep) : std::fabs(sweep);
  m.Point(0, m.start);
  m.Point(1, m.end);
  return m;
}

void Publish(const Move& m) {
  CurrentMove& c = gCurrentMove;
  c.motionMode = m.mode;
  c.planeCode = m.plane;
  std::copy(m.start, m.start + 3, c.moveStart);
  std::copy(m.end, m.end + 3, c.moveEnd);
  std::copy(m.centre, m.centre + 3, c.arcCentre);
  if (m.mode >= 2) {
    c.startRadius = c.endRadius = m.radius;
    for (int a = 0; a < 3; ++a) {
      c.centreToStart[a] = (m.start[a] - m.centre[a]) / m.radius;
      c.centreToEnd[a] = (m.end[a] - m.centre[a]) / m.radius;
    }
    c.arcAngle = std::fabs(m.sweep);
    c.length = m.Length();
  }
}

void Step(const Move& m, double step) {
  const int n = std::max(1, static_cast<int>(std::ceil(m.Length() / step)));
  double prev[3];
  m.Point(0, prev);
  for (int i = 1; i <= n; ++i) {
    double p[3];
    m.Point(static_cast<double>(i) / n, p);
    if (i == n) std::copy(m.end, m.end + 3, p);
    StepTo(p[0], p[1], p[2], prev[0], prev[1], prev[2], 1, i);
    std::copy(p, p + 3, prev);
  }
}

int Sweep() {
  return SweepWholeMove(CurrentCutGrid(), 1);
}

class SweepTest : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    gRunModes.fastRun = 1;
    gDefineSettings.arborCheckMode = 0;
    DefineWork(241, 221, 0.05, 10);
    gCurrentMove.linesRead = 21;
  }

  // Cuts the move both ways from the same work, the tool having arrived at
  // the start, and returns the largest height difference; cut counts the
  // nodes the sweep lowered.
  double Compare(const Move& m, double edgeExcuse = 0, int* cut = nullptr,
                 double (*distance)(const Move&, double, double) = nullptr) {
    Publish(m);
    StepTo(m.start[0], m.start[1], m.start[2], m.start[0], m.start[1], m.start[2] + 5);
    const Image before = Take();
    Publish(m);
    Step(m, kStep);
    const Image stepped = Take();
    Restore(before);
    Publish(m);
    EXPECT_EQ(Sweep(), 0);
    const Image swept = Take();
    double worst = 0;
    int lowered = 0;
    for (std::size_t i = 0; i < swept.heights.size(); ++i) {
      if (swept.heights[i] < before.heights[i]) ++lowered;
      const double diff = std::fabs(double(swept.heights[i]) - stepped.heights[i]);
      if (diff == 0) {
        EXPECT_EQ(swept.attributes[i], stepped.attributes[i]) << i;
        continue;
      }
      if (edgeExcuse > 0 && distance) {
        const double x = (i % gWorkGrid.nx) * gWorkGrid.gridPitch;
        const double y = (i / gWorkGrid.nx) * gWorkGrid.gridPitch;
        const double r = gActiveTool.geometry.upperRadius;
        if (std::fabs(distance(m, x, y) - r) <= edgeExcuse) continue;
      }
      if (diff > worst && getenv("SWEEP_DEBUG"))
        printf("node %zu,%zu before %g stepped %g swept %g\n", i % gWorkGrid.nx, i / gWorkGrid.nx,
               before.heights[i], stepped.heights[i], swept.heights[i]);
      worst = std::max(worst, diff);
    }
    if (cut) *cut = lowered;
    return worst;
  }
};

double SegmentDistance(const Move& m, double x, double y) {
  const double dx = m.end[0] - m.start[0], dy = m.end[1] - m.start[1];
  double t = ((x - m.start[0]) * dx + (y - m.start[1]) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - m.start[0] - t * dx, y - m.start[1] - t * dy);
}

struct LevelCase {
  const char* name;
  bool ball;
  double x0, y0, x1, y1, z;
  bool exact;
};

class LevelLineTest : public SweepTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelLineTest, SweptLikeSteppedAtAFinePitch) {
  const LevelCase& c = GetParam();
  if (c.ball) {
    SetBall(2);
  } else {
    SetFlat(1.5);
  }
  int cut = 0;
  const Move m = Line(c.x0, c.y0, c.z, c.x1, c.y1, c.z);
  const double worst = Compare(m, c.ball ? 0 : kStep * kStep / 8 + 1e-9, &cut, SegmentDistance);
  EXPECT_GT(cut, 100);
  if (c.exact) {
    EXPECT_EQ(worst, 0);
  } else {
    EXPECT_LE(worst, kBallTolerance);
  }
}

const LevelCase kLevelCases[] = {
    {"BallAlongPlusX", true, 2, 5, 10, 5, 9, true},
    {"BallAlongMinusY", true, 6, 9, 6, 1.5, 9, true},
    {"FlatAlongMinusX", false, 10, 4, 3, 4, 9, true},
    {"BallDiagonal", true, 2.1, 1.3, 9.7, 8.9, 9, false},
    {"BallShortDiagonal", true, 5, 5, 5.3, 5.17, 9, false},
    {"FlatDiagonalBack", false, 9.6, 8, 1.1, 3.3, 9, false},
    {"BallFromOutsideTheWork", true, -4, 3, 6, 5.5, 9, false},
    {"BallIntoOutsideAlongX", true, 6, 5, 15, 5, 9, true},
};
INSTANTIATE_TEST_SUITE_P(Lines, LevelLineTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return info.param.name; });

struct SlopedCase {
  const char* name;
  double x0, y0, z0, x1, y1, z1;
};

class SlopedLineTest : public SweepTest, public ::testing::WithParamInterface<SlopedCase> {};

TEST_P(SlopedLineTest, TheBallsEnvelopeLikeSteppedAtAFinePitch) {
  const SlopedCase& c = GetParam();
  SetBall(2);
  int cut = 0;
  const double worst = Compare(Line(c.x0, c.y0, c.z0, c.x1, c.y1, c.z1), 0, &cut);
  EXPECT_GT(cut, 100);
  // The scallop lies across the path; measured in Z it grows by the slope,
  // by L3 / Lxy.
  const double lxy = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
  const double l3 = std::hypot(lxy, c.z1 - c.z0);
  EXPECT_LE(worst, kStep * kStep / 8 * l3 / lxy + 2e-6);
}

// Short sloped moves one after another, as a finishing pass over a wave
// leaves them: each move meets the work the moves before it cut, so the
// nodes it cannot lower and the end sphere standing above the work matter.
TEST_F(SweepTest, AChainOfShortRampsOverAWaveLikeStepped) {
  SetBall(2);
  std::vector<Move> chain;
  double prev[3] = {2, 4, 9.6};
  auto to = [&](double x, double y, double z) {
    chain.push_back(Line(prev[0], prev[1], prev[2], x, y, z));
    prev[0] = x, prev[1] = y, prev[2] = z;
  };
  for (int pass = 0; pass < 4; ++pass) {
    const double y = 4 + 0.7 * pass;
    for (int j = 0; j <= 40; ++j) {
      const double x = pass % 2 ? 10 - 0.2 * j : 2 + 0.2 * j;
      to(x, y, 9.3 + 0.4 * std::sin(x) * std::cos(y));
    }
    if (pass < 3) to(prev[0], y + 0.7, prev[2]);
  }
  StepTo(chain[0].start[0], chain[0].start[1], chain[0].start[2], chain[0].start[0],
         chain[0].start[1], chain[0].start[2] + 5);
  const Image before = Take();
  for (const Move& m : chain) {
    Publish(m);
    Step(m, kStep);
  }
  const Image stepped = Take();
  Restore(before);
  for (const Move& m : chain) {
    Publish(m);
    EXPECT_EQ(Sweep(), 0);
  }
  const Image swept = Take();
  double worst = 0;
  int lowered = 0;
  for (std::size_t i = 0; i < swept.heights.size(); ++i) {
    if (swept.heights[i] < before.heights[i]) ++lowered;
    worst = std::max(worst, std::fabs(double(swept.heights[i]) - stepped.heights[i]));
  }
  EXPECT_GT(lowered, 1000);
  // The steepest ramp here rises 0.4 in 1, which widens the scallop in Z by
  // less than 1.1.
  EXPECT_LE(worst, kStep * kStep / 8 * 1.1 + 2e-6);
}

const SlopedCase kSlopedCases[] = {
    {"Descending", 2, 2, 9.8, 9, 8, 9},      {"Ascending", 9, 3, 9, 2.5, 7.5, 9.9},
    {"SteepDown", 5, 5, 9.9, 5.6, 5.3, 8.2}, {"AlongX", 2, 5, 9.9, 10, 5, 9.1},
    {"AlongYUp", 6, 9, 9, 6, 2, 9.6},        {"StartOutside", -3, 4, 9.2, 7, 6, 9},
};
INSTANTIATE_TEST_SUITE_P(Ramps, SlopedLineTest, ::testing::ValuesIn(kSlopedCases),
                         [](const auto& info) { return info.param.name; });

// Stamps s apart on an arc of radius Ra lie up to s (Ra + R) / Ra apart as
// seen from a node at the band's outer edge, which widens the scallop by the
// square of that; on a ZX or YZ arc the scallop across the path, measured in
// Z, grows by the secant of the path's slope, at most 2 on the cut parts of
// these arcs.
double ArcTolerance(double Ra, double secant) {
  const double R = gActiveTool.geometry.upperRadius;
  const double s = kStep * (Ra + R) / Ra;
  return s * s / 8 * secant + 2e-6;
}

double ArcDistance(const Move& m, double x, double y) {
  const double a = std::atan2(y - m.centre[1], x - m.centre[0]);
  double rel = (a - m.a0) / (m.sweep > 0 ? 1 : -1);
  rel = std::fmod(std::fmod(rel, 2 * kPi) + 2 * kPi, 2 * kPi);
  if (rel <= std::fabs(m.sweep))
    return std::fabs(std::hypot(x - m.centre[0], y - m.centre[1]) - m.radius);
  return std::min(std::hypot(x - m.start[0], y - m.start[1]),
                  std::hypot(x - m.end[0], y - m.end[1]));
}

// tool: the tool's radius; depth: how far its tip goes under the stock top.
struct ArcCase {
  const char* name;
  bool ball;
  int mode;
  double cx, cy, radius, a0, sweep;
  double tool = 2, depth = 1;
};

class XyArcTest : public SweepTest, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(XyArcTest, TheBandLikeSteppedAtAFinePitch) {
  const ArcCase& c = GetParam();
  if (c.ball) {
    SetBall(c.tool);
  } else {
    SetFlat(c.tool);
  }
  int cut = 0;
  const Move m = Arc(17, c.mode, c.cx, c.cy, 10 - c.depth, c.radius, c.a0, c.sweep);
  const double worst = Compare(m, c.ball ? 0 : kStep * kStep / 8 + 1e-9, &cut, ArcDistance);
  EXPECT_GT(cut, 100);
  // A ball whose centre sinks into the stock cuts, at the top, sections
  // as small as R - depth across, whose scallop grows as 1 / r'.
  EXPECT_LE(worst, ArcTolerance(c.radius, c.ball ? 1 / (c.tool - c.depth) : 1));
}

const ArcCase kArcCases[] = {
    {"QuarterCcw", true, 3, 6, 5, 4, 0.2, kPi / 2},
    {"HalfCw", true, 2, 6, 5, 3.5, 2.5, kPi},
    {"FullCircle", true, 3, 6, 5.5, 3, 1.0, 2 * kPi},
    {"SmallerThanTheBall", true, 3, 6, 5, 1.2, 0.4, 1.5 * kPi},
    {"FlatThreeQuartersCw", false, 2, 6, 5, 3, 4.0, 1.5 * kPi, 1.5},
    {"LeavingTheWork", true, 3, 9, 2, 4, 0.0, kPi},
    {"NearlyHalfCcw", true, 3, 6, 5, 2.5, 0.3, 0.9 * kPi},
    // Nearly full circles: the gap between the ends is narrower than the
    // tool, so a row can run from the band by the end through the gap past
    // the start footprint into the band again.
    {"NearlyFullCw", true, 2, 6, 5.5, 2.5, 1.0, 1.9 * kPi},
    {"NearlyFullCcw", true, 3, 6, 5.5, 2.5, 1.0, 1.9 * kPi},
    {"NearlyFullCwGapAtTheTop", true, 2, 6, 5, 3, 0.5 * kPi - 0.1 * kPi, 1.8 * kPi},
    {"NearlyFullCcwGapAtTheBottom", true, 3, 6, 5.5, 3, -0.5 * kPi + 0.05 * kPi, 1.9 * kPi},
    {"NearlyFullCwGapLeft", true, 2, 6, 5.5, 2, kPi - 0.1, 2 * kPi - 0.2},
    {"NearlyFullSmallBallCw", true, 2, 6, 5.5, 2.5, 1.0, 1.9 * kPi, 1, 0.5},
    {"NearlyFullSmallBallCcw", true, 3, 6, 5.5, 3.5, 2.2, 1.85 * kPi, 1, 0.5},
    {"NearlyFullLargeBallCcw", true, 3, 6, 5.5, 2, 4.0, 1.9 * kPi, 3, 2},
    {"GapFarSmallerThanTheBallCw", true, 2, 6, 5.5, 3, 2.0, 1.99 * kPi, 1.5, 0.5},
    {"NearlyFullSmallerThanTheBallCcw", true, 3, 6, 5.5, 1.2, 0.4, 1.9 * kPi},
    // A gap wider than the ball, lying within one row's run from the band's
    // crossing towards the centre: past the start, the run misses the end
    // disc before it meets the band again.
    {"WideGapWithinARunCcw", true, 3, 6, 5.5, 4, 0.5 * kPi + 0.65, 2 * kPi - 0.6, 1, 0.5},
    {"WideGapWithinARunCw", true, 2, 6, 5.5, 4, 0.5 * kPi + 0.05, 2 * kPi - 0.6, 1, 0.5},
    {"FlatNearlyFullCcw", false, 3, 6, 5.5, 3, 1.3, 1.9 * kPi, 1.5},
    {"FlatNearlyFullCw", false, 2, 6, 5.5, 2.5, 5.0, 1.93 * kPi, 1.5},
};
INSTANTIATE_TEST_SUITE_P(Arcs, XyArcTest, ::testing::ValuesIn(kArcCases),
                         [](const auto& info) { return info.param.name; });

struct BallArcCase {
  const char* name;
  int plane, mode;
  double c1, c2, level, radius, a0, sweep;
};

class BallArcTest : public SweepTest, public ::testing::WithParamInterface<BallArcCase> {};

// The plane's first axis is Z for G18 and Y for G19, the second X and Z.
TEST_P(BallArcTest, TheBallsEnvelopeLikeSteppedAtAFinePitch) {
  const BallArcCase& c = GetParam();
  SetBall(2);
  int cut = 0;
  const double worst =
      Compare(Arc(c.plane, c.mode, c.c1, c.c2, c.level, c.radius, c.a0, c.sweep), 0, &cut);
  EXPECT_GT(cut, 100);
  EXPECT_LE(worst, ArcTolerance(c.radius, 2));
}

const BallArcCase kBallArcCases[] = {
    // ZX: Z is the first axis, X the second; from the left over the top is
    // G03, along the bottom G02.  The ball's centre stays above the stock.
    {"ZxUpperHalf", 18, 3, 8.2, 6, 5, 3, -kPi / 2, kPi},
    {"ZxLowerPart", 18, 2, 13.5, 6, 5, 4.8, 1.15 * kPi, 0.3 * kPi},
    {"ZxUpperFilletFromOutside", 18, 3, 7.0, 3, 5, 4, -kPi / 2 + 0.3, kPi / 2},
    // YZ: Y first, Z second; the upper part from low Y to high Y is G02.
    {"YzUpperPart", 19, 2, 5, 6.1, 6, 3.5, 0.8 * kPi, 0.6 * kPi},
    {"YzLowerPart", 19, 3, 5, 13.5, 6, 4.8, 1.2 * kPi, 0.6 * kPi},
};
INSTANTIATE_TEST_SUITE_P(Arcs, BallArcTest, ::testing::ValuesIn(kBallArcCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(SweepTest, ABallArcThatTurnsBackAlongItsAxisIsRefusedBeforeAnyCut) {
  SetBall(2);
  // Through the circle's point of smallest X: not monotone in X.
  const Move m = Arc(18, 3, 9.5, 6, 5, 3, kPi * 1.2, kPi * 0.6);
  Publish(m);
  const Image before = Take();
  gCutStepResults.somethingCut = 1;
  EXPECT_EQ(Sweep(), -1);
  EXPECT_EQ(Take().heights, before.heights);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  // A ball wider than a bulging fillet: stepped as well.
  Publish(Arc(18, 3, 9.4, 6, 5, 1.0, -kPi / 2, kPi));
  EXPECT_EQ(Sweep(), -1);
  EXPECT_EQ(Take().heights, before.heights);
}

TEST_F(SweepTest, MovesAboveTheWorkOrOutsideTheGridCutNothing) {
  SetBall(2);
  const Image before = Take();
  gCutStepResults.removedVolume = 3;
  gCutStepResults.taperFlag = 1;
  gCutStepResults.clearanceContactFlag = 1;
  for (const Move& m : {Line(2, 2, 13, 9, 9, 13), Line(2, 2, 12.5, 9, 2, 12.5),
                        Arc(17, 3, 6, 5, 12.1, 3, 0, kPi), Line(-20, -20, 9, -10, -30, 9),
                        Line(20, 40, 9, 40, 40, 9), Line(5, 5, 9, 5.00001, 5.00001, 9)}) {
    Publish(m);
    EXPECT_EQ(Sweep(), 0);
  }
  EXPECT_EQ(Take().heights, before.heights);
  EXPECT_EQ(gCutStepResults.removedVolume, 0);
  EXPECT_EQ(gCutStepResults.taperFlag, 0);
  EXPECT_EQ(gCutStepResults.clearanceContactFlag, 1);  // not the sweep's to reset
  // A ZX arc counts as above only when all of it is.
  Publish(Arc(18, 2, 11.5, 6, 5, 3, 1.5 * kPi, kPi));
  EXPECT_EQ(Sweep(), 0);
  EXPECT_LT(HeightAt(120, 100), 10.0f);
}

TEST_F(SweepTest, ASweptNodeGetsThePenCodeAloneAndTheLine) {
  SetBall(2);
  gWorkAttributes.current[100 * 241 + 120] = 0x80 | 0x31;
  Publish(Line(2, 5, 9, 10, 5, 9));
  EXPECT_EQ(Sweep(), 0);
  EXPECT_EQ(AttrAt(120, 100), gActiveTool.activePenCode);
  EXPECT_EQ(gCutLineNumbers.data()[100 * 241 + 120], 21);
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
  EXPECT_EQ(gCutStepResults.removedVolume, 0);
  EXPECT_EQ(gWorkState, 2);
  // The half disc behind the start stays.
  EXPECT_EQ(HeightAt(39, 100), 10.0f);
}

TEST_F(SweepTest, TheHolderCutsAndMarksByTheHolderCheck) {
  SetFlat(1);
  AddShank(20, 3, 2, 2.5);
  gActiveTool.tool.h = 3;
  gWorkBox.topZ = 10;
  for (int mode : {2, 3}) {
    DefineWork(241, 221, 0.05, 10);
    gDefineSettings.arborCheckMode = mode;
    Publish(Line(2, 5, 5, 10, 5, 5));
    EXPECT_EQ(Sweep(), 0);
    // 2 from the path: the shoulder at 3 + (2 - 1) * 2 / 1.5 above the tip.
    EXPECT_NEAR(HeightAt(120, 140), 5 + 3 + 2.0 / 1.5, 1e-5) << mode;
    EXPECT_EQ(AttrAt(120, 140) & 1, 1) << mode;
    EXPECT_EQ(gCutStepResults.taperFlag, mode == 3 ? 1 : 0);
  }
  // Modes 0 and 1 reach only the cutter.
  DefineWork(241, 221, 0.05, 10);
  gDefineSettings.arborCheckMode = 1;
  Publish(Line(2, 5, 5, 10, 5, 5));
  Sweep();
  EXPECT_EQ(HeightAt(120, 140), 10.0f);
}

TEST_F(CutTest, FastRunSweepsTheMovesThatTheSweepCuts) {
  struct Case {
    int mode, plane, type;
    double dz, normalRise;
    int sweeps;
  } cases[] = {
      {1, 17, kToolFlat, 0, 0, 1},      {0, 17, kToolBull, 0, 0, 1},
      {1, 17, kToolFlat, -1, 0, 0},     {1, 17, kToolBall, -1, 0, 1},
      {1, 17, kToolImportDxf, 0, 0, 0}, {1, 17, kToolRadius, 0, 0, 0},
      {1, 17, kToolKegaki, 0, 0, 0},    {2, 17, kToolBull, 0, 0, 1},
      {3, 17, kToolBall, 0, 1, 0},      {2, 18, kToolBall, 0, 0, 1},
      {3, 19, kToolFlat, 0, 0, 0},      {3, 18, kToolBall, 0, 1, 0},
      {132, 17, kToolBall, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gActiveTool.tool.type = c.type;
    gCurrentMove.motionMode = c.mode;
    gCurrentMove.planeCode = c.plane;
    const int normal = c.plane == 17 ? 2 : c.plane == 18 ? 1 : 0;
    for (double& v : gCurrentMove.moveStart) v = 1;
    for (double& v : gCurrentMove.moveEnd) v = 4;
    gCurrentMove.moveEnd[2] = 1 + c.dz;
    if (c.mode >= 2) {
      gCurrentMove.moveEnd[2] = 4;
      gCurrentMove.moveEnd[normal] = 1 + c.normalRise;
    }
    EXPECT_EQ(FastRunSweepsMove(), c.sweeps) << c.mode << " " << c.plane << " " << c.type;
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// An arc of no radius, its start on its centre and its unit vectors of no
// length: nothing is read outside the arrays and no height becomes NaN (a
// ZX or YZ ball arc of no radius is the ball standing at its centre).
TEST_F(SweepTest, AnArcOfNoRadiusLeavesNoNaN) {
  SetBall(2);
  for (int plane : {17, 18, 19}) {
    for (int mode : {2, 3}) {
      CurrentMove& c = gCurrentMove;
      c.motionMode = mode;
      c.planeCode = plane;
      for (int a = 0; a < 3; ++a) {
        c.moveStart[a] = c.moveEnd[a] = c.arcCentre[a] = a == 2 ? 9 : 6;
        c.centreToStart[a] = c.centreToEnd[a] = a == 0 ? NAN : 0;
      }
      c.startRadius = c.endRadius = 0;
      c.arcAngle = 2 * kPi;
      const int result = Sweep();
      EXPECT_TRUE(result == 0 || result == -1) << plane;
    }
  }
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) {
    ASSERT_FALSE(std::isnan(gWorkHeights.current[i])) << i;
  }
}

}  // namespace
}  // namespace korvel::test
