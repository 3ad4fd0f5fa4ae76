// The tools with kernels of their own: the radius mill's recess and torus,
// the imported profile's chain of segments with its classes, and the
// scribing tool's line below the surface the work had before the run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cut_fixture.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "work/dxf_profile_kernel.h"
#include "work/move_sweep.h"
#include "work/work_backup.h"

namespace korvel::test {
namespace {

// Float rounding of heights around 10.
constexpr double kTol = 4e-6;

// A radius mill of diameter D, corner radius R and recess flat f above the
// tip; e is where the flat meets the lip.
void SetRadiusMill(double D, double R, double f) {
  SetPlainTool(kToolRadius, D, R, R);
  ActiveTool& t = gActiveTool;
  ActiveToolGeometry& g = t.geometry;
  const double c = std::fabs(D / 2 - R) < 0.001 ? 0 : D / 2 - R;
  const double e = f >= R ? D / 2 - 2 * R : c - std::sqrt(R * R - (R - f) * (R - f));
  t.tool.e = static_cast<float>(e);
  t.tool.f = static_cast<float>(f);
  g.cornerCentreRadius = c;
  g.bottomTangentRadius = c;
  g.bottomTangentRadiusSq = c * c;
  g.recessRadiusSq = static_cast<float>(e * e);
}

double RadiusMillRise(double D, double R, double f, double r) {
  const double c = std::fabs(D / 2 - R) < 0.001 ? 0 : D / 2 - R;
  const double e = f >= R ? D / 2 - 2 * R : c - std::sqrt(R * R - (R - f) * (R - f));
  if (r > D / 2) return NAN;
  if (r <= e) return f;
  return R - std::sqrt(std::max(0.0, R * R - (c - r) * (c - r)));
}

void ExpectPlunge(double x, double y, double z0, double top, double (*rise)(double)) {
  int cut = 0;
  for (int iy = 0; iy < gWorkGrid.ny; ++iy) {
    for (int ix = 0; ix < gWorkGrid.nx; ++ix) {
      const double dx = x - ix * gWorkGrid.gridPitch, dy = y - iy * gWorkGrid.gridPitch;
      const double h = rise(std::sqrt(dx * dx + dy * dy));
      double expected = top;
      if (!std::isnan(h) && z0 + h < top) {
        expected = z0 + h;
        ++cut;
      }
      ASSERT_NEAR(HeightAt(ix, iy), expected, kTol) << "node " << ix << "," << iy;
    }
  }
  EXPECT_GT(cut, 50);
}

TEST_F(CutTest, RadiusMillPlungeLeavesItsRecessAndTorus) {
  DefineWork(201, 201, 0.1, 10);
  SetRadiusMill(10, 2, 0.5);
  StepTo(10.03, 9.97, 8.5, 10.03, 9.97, 20);
  ExpectPlunge(10.03, 9.97, 8.5, 10, [](double r) { return RadiusMillRise(10, 2, 0.5, r); });
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
  EXPECT_EQ(gWorkState, 2);
}

TEST_F(CutTest, RadiusMillOfTwiceItsRadiusCutsLikeABall) {
  DefineWork(21, 21, 1, 10);
  SetRadiusMill(6, 3, 0);
  StepTo(10, 10, 5, 10, 10, 20);
  EXPECT_EQ(HeightAt(10, 10), 5.0f);  // the recess shrinks to the axis
  EXPECT_NEAR(HeightAt(13, 10), 8.0, kTol);
  EXPECT_NEAR(HeightAt(12, 10), 5 + 3 - std::sqrt(9 - 4), kTol);
  // A node exactly at the recess radius takes the flat.
  DefineWork(21, 21, 1, 10);
  SetRadiusMill(10, 2, 0.5);
  gActiveTool.tool.e = 2;
  gActiveTool.geometry.recessRadiusSq = 4;
  StepTo(10, 10, 5, 10, 10, 20);
  EXPECT_EQ(HeightAt(12, 10), 5.5f);
}

TEST_F(CutTest, RadiusMillRecessContactByTheChipCheck) {
  SetRadiusMill(10, 2, 0.5);
  // OUTPUT: the material under the recess stands, untouched, and its height
  // above the flat is the centre height.
  DefineWork(21, 21, 1, 10);
  gDefineSettings.chipWidthCheckMode = 1;
  gCurrentMove.linesRead = 9;
  StepTo(10, 10, 8, 10, 10, 20);
  EXPECT_EQ(HeightAt(10, 10), 10.0f);
  EXPECT_EQ(AttrAt(10, 10), 0);
  EXPECT_EQ(gCutLineNumbers.data()[10 * 21 + 10], 0);
  EXPECT_DOUBLE_EQ(gToolLengthReport.centreHeight, 1.5);
  EXPECT_NEAR(HeightAt(14, 10), 8 + 2 - std::sqrt(4 - 1), kTol);  // the lip cuts
  EXPECT_EQ(gCutStepResults.overChipFlag, 0);
  // YES: cut to the flat, flagged and painted.
  DefineWork(21, 21, 1, 10);
  gDefineSettings.chipWidthCheckMode = 2;
  StepTo(10, 10, 8, 10, 10, 20);
  EXPECT_EQ(HeightAt(10, 10), 8.5f);
  EXPECT_EQ(gCutStepResults.overChipFlag, 1);
  EXPECT_EQ(AttrAt(10, 10) & 1, 1);
  EXPECT_EQ(gWorkMarksState, 2);
}

TEST_F(CutTest, RadiusMillOverLengthAboveItsCornerRadius) {
  DefineWork(21, 21, 1, 10);
  SetRadiusMill(10, 2, 0.5);
  gDefineSettings.heightCheckMode = 2;
  StepTo(10, 10, 8.5, 10, 10, 20);  // 1.5 of material: below R
  EXPECT_EQ(gCutStepResults.overLengthFlag, 0);
  StepTo(10, 10, 7.5, 10, 10, 8.5);  // 2.5 above the tip at the lip
  EXPECT_EQ(gCutStepResults.overLengthFlag, 1);
}

// A straight +X step walks only the band from the previous position on; a
// node beside the path, farther than the circle of centres, sees the lip at
// its distance from the path.
TEST_F(CutTest, RadiusMillStepAlongXSeesTheLipAtTheDistanceFromThePath) {
  DefineWork(41, 41, 0.5, 10);
  SetRadiusMill(10, 2, 0.5);
  StepTo(10, 10, 8, 10, 10, 20);
  StepTo(12, 10, 8, 10, 10, 8);
  EXPECT_EQ(gCutStepParameters.firstColumn, 20);  // X - sx = 10
  // Node (11, 14): 4 from the path, 4.12 from the tool now.
  EXPECT_NEAR(HeightAt(22, 28), 8 + 2 - std::sqrt(4 - 1), kTol);
}

TEST_F(CutTest, RadiusMillAboveTheWorkResetsButCutsNothing) {
  DefineWork(21, 21, 1, 10);
  SetRadiusMill(10, 2, 0.5);
  gCutStepResults.somethingCut = 1;
  gScreenDamageRect.maxX = 5;
  StepTo(10, 10, 11, 10, 10, 20);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  EXPECT_EQ(gScreenDamageRect.maxX, kDamageEmptyMax);
  EXPECT_EQ(HeightAt(10, 10), 10.0f);
}

// ---- imported profiles ----

ToolProfileSegment Line(double x1, double y1, double x2, double y2, int cls) {
  ToolProfileSegment s;
  s.kind = 1;
  s.startX = x1;
  s.startY = y1;
  s.endX = x2;
  s.endY = y2;
  s.segmentClass = cls;
  return s;
}
ToolProfileSegment Arc(int kind, double x1, double y1, double x2, double y2, double cx, double cy,
                       int cls) {
  ToolProfileSegment s = Line(x1, y1, x2, y2, cls);
  s.kind = kind;
  s.centreX = cx;
  s.centreY = cy;
  s.radius = std::hypot(x1 - cx, y1 - cy);
  return s;
}

// An imported tool with its profile; without a length record the profile
// is the whole tool.  U is the cutter's top radius, outer the assembly's.
void SetDxfTool(std::vector<ToolProfileSegment> chain, double U, double outer, int kind = 0) {
  SetPlainTool(kToolImportDxf, 2 * U, 0, 30);
  ActiveTool& t = gActiveTool;
  t.length.kind = kind;
  t.tool.profileSegmentCount = static_cast<int>(chain.size());
  t.tool.profile = std::make_shared<const ToolProfile>(std::move(chain));
  ActiveToolGeometry& g = t.geometry;
  g.shankRadius = g.outerRadius = outer;
  g.shankRadiusSq = g.outerRadiusSq = outer * outer;
}

// Ball-like arc to (3, 3), a cone to (6, 6), a vertical side (not outward),
// a shank step and a holder flat.
std::vector<ToolProfileSegment> SampleChain() {
  return {Arc(3, 0, 0, 3, 3, 0, 3, 1), Line(3, 3, 6, 6, 1), Line(6, 6, 6, 12, 2),
          Line(6, 12, 8, 14, 2), Line(8, 14, 12, 14, 3)};
}

double SampleRise(double r) {
  if (r <= 3) return 3 - std::sqrt(9 - r * r);
  if (r <= 6) return r;
  if (r <= 8) return 12 + (r - 6);
  if (r <= 12) return 14;
  return NAN;
}

TEST(DxfProfile, LookupByRadiusGivesTheChainSearchAnswer) {
  // Backward, vertical and overlapping segments among outward ones.
  std::vector<ToolProfileSegment> chain = {
      Line(0, 0, 2, 1, 1),         Line(2, 1, 1.5, 2, 1),
      Line(1.5, 2, 3, 2.5, 0),     Line(3, 2.5, 3, 4, 2),
      Arc(2, 3, 4, 5, 4, 4, 4, 2), Line(5, 4, 4, 6, 3),
      Line(4, 6, 5, 6.5, 3),       Arc(3, 5, 6.5, 7, 6.5, 6, 7.5, 3),
      Line(7, 6.5, 9, 9, 3)};
  auto profile = std::make_shared<const ToolProfile>(chain);
  DxfProfileLookup lookup;
  lookup.Prepare(profile, static_cast<int>(chain.size()));
  std::vector<double> radii;
  for (int i = -10; i <= 1000; ++i) radii.push_back(i * 0.01);
  for (const ToolProfileSegment& s : chain) {
    radii.push_back(s.endX);
    radii.push_back(std::nextafter(s.endX, 0.0));
    radii.push_back(std::nextafter(s.endX, 100.0));
  }
  for (double r : radii) {
    int c1, c2;
    float h1, h2;
    GetDxfProfileHeight(static_cast<int>(chain.size()), chain.data(), r, &c1, &h1);
    h2 = lookup.Height(r, &c2);
    ASSERT_EQ(c1, c2) << r;
    ASSERT_EQ(h1, h2) << r;
  }
  int c;
  float h;
  GetDxfProfileHeight(static_cast<int>(chain.size()), chain.data(), 9.5, &c, &h);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(h, kDxfNoProfileHeight);
  // The profile falls on the upper arc's outer half (4 .. 5) and on the
  // lower arc's inner half (5 .. 6), and rises beyond 6.
  EXPECT_DOUBLE_EQ(lookup.risingFrom, 6);
}

class DxfTest : public CutTest, public ::testing::WithParamInterface<int> {};

// Both ways of working (profile only, and profile with a length record) cut
// the profile's heights inside the cutter, at the joins too.
TEST_P(DxfTest, PlungeLeavesTheChainsHeights) {
  DefineWork(201, 201, 0.1, 10);
  const int kind = GetParam();
  SetDxfTool(SampleChain(), kind ? 6 : 6, kind ? 6 : 12, kind);
  gDefineSettings.arborCheckMode = 2;  // the shank and holder segments cut
  StepTo(10.03, 9.97, 2, 10.03, 9.97, 20);
  ExpectPlunge(10.03, 9.97, 2, 10, [](double r) { return r <= 6 ? SampleRise(r) : NAN; });
}

INSTANTIATE_TEST_SUITE_P(Ways, DxfTest, ::testing::Values(0, 1));

TEST_F(CutTest, DxfLineProfileCutsItsConeInBothWays) {
  for (int kind : {0, 1}) {
    DefineWork(21, 21, 1, 20);
    SetDxfTool({Line(0, 0, 5, 5, 1)}, 5, 5, kind);
    StepTo(10, 10, 10, 10, 10, 30);
    EXPECT_EQ(HeightAt(12, 10), 12.0f) << kind;
    EXPECT_EQ(HeightAt(13, 14), 15.0f) << kind;  // exactly at the end radius: its end height
    EXPECT_EQ(HeightAt(16, 10), 20.0f) << kind;  // beyond the profile
  }
}

TEST_F(CutTest, DxfProfileClassesByTheChecks) {
  const std::vector<ToolProfileSegment> chain = {Line(0, 0, 2, 0, 0), Line(2, 0, 4, 0, 1),
                                                 Line(4, 1, 6, 1, 2), Line(6, 2, 8, 2, 3)};
  auto plunge = [&](int arborMode, int chipMode) {
    DefineWork(21, 21, 1, 10);
    SetDxfTool(chain, 4, 8);
    gDefineSettings.arborCheckMode = arborMode;
    gDefineSettings.chipWidthCheckMode = chipMode;
    gCurrentToolNumber = 1;
    gToolTable.limits[1].kind = kLimit;  // the volume is counted
    gCurrentMove.linesRead = 4;
    StepTo(10, 10, 8.5, 10, 10, 20);
  };
  if (!gToolTable.IsSlot(1)) AllocToolTable(5);
  // Holder segment, mode 2: cut, painted and recorded, no flag.
  plunge(2, 0);
  EXPECT_EQ(HeightAt(17, 10), 10.0f);  // the holder flat at 2 is at 10.5, above the stock
  plunge(2, 0);
  StepTo(10, 10, 7, 10, 10, 8.5);
  EXPECT_EQ(HeightAt(17, 10), 9.0f);
  EXPECT_EQ(AttrAt(17, 10) & 1, 1);
  EXPECT_EQ(gCutStepResults.holderFlag, 0);
  EXPECT_NEAR(gInterferenceExtent.largestDistance, 8, 1e-12);
  plunge(3, 0);
  StepTo(10, 10, 7, 10, 10, 8.5);
  EXPECT_EQ(gCutStepResults.holderFlag, 1);
  EXPECT_EQ(gCutStepResults.taperFlag, 1);
  // Neck segment, mode 0: the material stands and nothing marks it as cut,
  // nor counts it as removed.
  plunge(0, 0);
  const double volume = gCutStepResults.removedVolume;
  EXPECT_EQ(HeightAt(15, 10), 10.0f);
  EXPECT_EQ(AttrAt(15, 10), 0);
  EXPECT_EQ(gCutLineNumbers.data()[10 * 21 + 15], 0);
  EXPECT_EQ(HeightAt(13, 10), 8.5f);  // the cutting segment cuts
  EXPECT_EQ(gCutLineNumbers.data()[10 * 21 + 13], 4);
  // Only the nodes within radius 4 removed material: 1.5 each.
  int cutNodes = 0;
  for (int iy = 0; iy < 21; ++iy)
    for (int ix = 0; ix < 21; ++ix) cutNodes += HeightAt(ix, iy) < 10.0f;
  EXPECT_NEAR(volume, 1.5 * cutNodes, 1e-9);
  // Class 0, chip check YES: flagged and cut; OUTPUT: left untouched.
  plunge(0, 2);
  EXPECT_EQ(gCutStepResults.overChipFlag, 1);
  EXPECT_EQ(HeightAt(10, 10), 8.5f);
  plunge(0, 1);
  EXPECT_EQ(gCutStepResults.overChipFlag, 0);
  EXPECT_EQ(HeightAt(10, 10), 10.0f);
  EXPECT_EQ(HeightAt(13, 10), 8.5f);
}

// A profile whose lowest point lies off the axis: the walk's first nodes
// stand under a higher surface than the ones beyond, which must still be
// cut.
TEST_F(CutTest, DxfProfileLowestOffTheAxisIsCutEverywhere) {
  DefineWork(21, 21, 1, 11.5);
  SetDxfTool({Line(0, 2, 3, 0, 1), Line(3, 0, 6, 3, 1)}, 6, 6);
  StepTo(10, 10, 10, 10, 10, 20);
  EXPECT_EQ(HeightAt(10, 10), 11.5f);  // the centre's 12 is above the stock
  EXPECT_NEAR(HeightAt(12, 10), 10 + 2.0 / 3.0, kTol);
  EXPECT_EQ(HeightAt(13, 10), 10.0f);
  EXPECT_EQ(HeightAt(14, 10), 11.0f);
}

TEST_F(CutTest, DxfToolBeyondItsProfileCutsOnlyUnderAnAttachment) {
  DefineWork(141, 141, 0.5, 10);
  SetDxfTool({Line(0, 0, 5, 0, 1)}, 5, 5);
  gDefineSettings.arborCheckMode = 0;
  gActiveTool.attachmentMounted = 1;
  gActiveAttachment.squareCount = 1;
  ActiveToolGeometry& g = gActiveTool.geometry;
  g.attachmentHalfWidth[0] = 5;
  g.attachmentHalfWidth[1] = 20;
  g.attachmentStepTop[0] = 10;
  g.attachmentStepTop[1] = 30;
  StepTo(35, 35, -5, 35, 35, 40);
  EXPECT_EQ(HeightAt(70, 70), -5.0f);
  EXPECT_EQ(HeightAt(100, 70), 5.0f);  // 15 off the axis, under the square
  EXPECT_EQ(HeightAt(112, 70), 10.0f);
  EXPECT_EQ(gCutStepResults.attachmentFlag, 0);
}

TEST_F(CutTest, DxfToolWithoutProfileCutsNothing) {
  DefineWork(21, 21, 1, 10);
  SetDxfTool({}, 5, 5);
  gCutStepResults.somethingCut = 1;
  StepTo(10, 10, 5, 10, 10, 20);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  EXPECT_EQ(HeightAt(10, 10), 10.0f);
}

// ---- scribing ----

class ScribeTest : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    DefineWork(101, 101, 0.1, 10);
    SaveWorkBackup();
    SetPlainTool(kToolKegaki, 1, 0, 0.1);
    gCurrentMove.feed = 500;
    gCurrentMove.linesRead = 12;
  }
  void Draw(double y = 5) {
    const double from[3] = {2, y, 9.8}, to[3] = {8, y, 9.8};
    MoveTo(from, to, 60);
  }
};

TEST_F(ScribeTest, ADepthBelowThePreRunSurfaceNotDeepenedByASecondPass) {
  Draw();
  Draw();
  EXPECT_EQ(HeightAt(50, 50), static_cast<float>(10.0f - 0.1));
  EXPECT_EQ(HeightAt(50, 54),
            static_cast<float>(10.0f - 0.1));  // 0.4 off the line, inside the disc
  EXPECT_EQ(HeightAt(50, 56), 10.0f);
  EXPECT_EQ(AttrAt(50, 50), gActiveTool.activePenCode);
  EXPECT_EQ(gCutLineNumbers.data()[50 * 101 + 50], 12);
  EXPECT_EQ(gWorkState, 2);
}

// A step marks the grid it is handed, by that grid's own sizes: one without
// a pitch is refused, as by the other kernels.
TEST_F(ScribeTest, TheGridHandedToTheStepIsTheOneMarked) {
  gCurrentMove.motionMode = 1;
  const double p[3] = {5, 5, 9.8};
  std::copy(p, p + 3, gToolPosition.controlPoint);
  std::copy(p, p + 3, gToolPosition.previousControlPoint);
  std::copy(p, p + 3, gCutRunState.toolPointOnWork);
  CutGrid unpitched = CurrentCutGrid();
  unpitched.pitch = 0;
  CutAtToolPosition(unpitched, 1, 1, 0.1, 0, 0);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  EXPECT_EQ(HeightAt(50, 50), 10.0f);
  CutAtToolPosition(CurrentCutGrid(), 1, 1, 0.1, 0, 0);
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
  EXPECT_EQ(HeightAt(50, 50), static_cast<float>(10.0f - 0.1));
}

TEST_F(ScribeTest, DeeperNodesStayAndNodesAtTheTargetAreRewrittenWithoutVolume) {
  const float target = static_cast<float>(10.0f - 0.1);
  gWorkHeights.current[50 * 101 + 40] = 9.0f;
  gWorkHeights.current[50 * 101 + 45] = target;
  gWorkAttributes.current[50 * 101 + 45] = 0x80 | 0x01;
  StepTo(4.5, 5, 9, 4.5, 5, 9);
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
  EXPECT_EQ(AttrAt(45, 50), 0x80 | gActiveTool.activePenCode);
  EXPECT_EQ(gCutLineNumbers.data()[50 * 101 + 45], 12);
  // One step over fresh stock: 0.1 for every node of the disc, weighted.
  StepTo(4, 5, 9, 4, 5, 9);
  EXPECT_EQ(HeightAt(40, 50), 9.0f);
  const double perNode = (10.0 - target) * 0.01;
  EXPECT_NEAR(std::fmod(gCutStepResults.removedVolume / perNode + 1e-6, 1.0), 0, 1e-5);
}

TEST_F(ScribeTest, APenlessMarkOfNoDepthOnlyPaints) {
  gActiveTool.tool.h = 0;
  gActiveTool.activePen = 0;
  gActiveTool.activePenCode = 0;
  Draw();
  EXPECT_EQ(HeightAt(50, 50), 10.0f);
  EXPECT_EQ(AttrAt(50, 50), kAttrPaint);
}

TEST_F(ScribeTest, RapidFeedsAndRapidMovesLeaveNoLineAndReportOnlyThemselves) {
  gCurrentMove.feed = gDefineSettings.rapidFeedrate;
  gCutStepResults.somethingCut = 1;
  Draw();
  EXPECT_EQ(HeightAt(50, 50), 10.0f);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  gCurrentMove.feed = 500;
  gCurrentMove.motionMode = 0;
  gCutStepResults.somethingCut = 1;
  gCutStepResults.taperFlag = 1;
  Draw();
  EXPECT_EQ(HeightAt(50, 50), 10.0f);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  EXPECT_EQ(gCutStepResults.taperFlag, 0);
}

TEST_F(ScribeTest, AirIsNotScribedAndNoBackupScribesNothing) {
  gWorkHeights.current[50 * 101 + 50] = kNoMaterial;
  SaveWorkBackup();
  Draw();
  EXPECT_EQ(HeightAt(50, 50), kNoMaterial);
  EXPECT_EQ(AttrAt(50, 50), 0);
  // DATA_LEVEL 3: no backup buffer.
  ResetWorkState();
  gDmfSettings.workDataLevel.keepBackup = 0;
  DefineWork(101, 101, 0.1, 10);
  Draw();
  EXPECT_EQ(HeightAt(50, 50), 10.0f);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
}

// ---- every special kernel, whatever the slice count ----

struct Capture {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;
};

Capture CutSpecialProgram(int slices) {
  ResetWorkState();
  gDefineSettings.cutSlices = slices;
  EXPECT_EQ(AllocateCutThreadBuffers(), 1);
  DefineWork(301, 281, 0.05, 10);
  SaveWorkBackup();
  SetCutWorkModel(gWorkHeights.current, gWorkAttributes.current, gCutLineNumbers.data(),
                  gWorkGrid.nx, gWorkGrid.ny, gWorkGrid.lastColumn, gWorkGrid.lastRow,
                  gWorkGrid.cellArea);
  StartCutWorkers();
  gDefineSettings.arborCheckMode = 3;
  gCurrentMove.feed = 500;
  double at[3] = {4, 4, 20};
  int line = 1;
  auto move = [&](double x, double y, double z, int n) {
    const double to[3] = {x, y, z};
    gCurrentMove.linesRead = line++;
    MoveTo(at, to, n);
    for (int a = 0; a < 3; ++a) at[a] = to[a];
  };
  SetRadiusMill(5, 1, 0.3);
  move(4, 4, 8.5, 1);
  move(11, 4, 8.8, 60);
  move(11, 11, 8.2, 40);
  SetDxfTool(SampleChain(), 6, 12);
  move(8, 8, 9, 1);
  move(4, 10, 8.7, 30);
  SetPlainTool(kToolKegaki, 1, 0, 0.2);
  move(3, 3, 9, 50);
  move(13, 12, 9, 70);
  // Whole-move sweeps between the steps.
  SetBall(1.5);
  gCurrentMove.motionMode = 1;
  gCurrentMove.planeCode = 17;
  const double sweeps[][6] = {{2, 2, 9, 12, 9, 9}, {12, 9, 9, 3, 11, 8.5}, {3, 11, 8.5, 3, 2, 8.5}};
  for (const auto& mv : sweeps) {
    std::copy(mv, mv + 3, gCurrentMove.moveStart);
    std::copy(mv + 3, mv + 6, gCurrentMove.moveEnd);
    gCurrentMove.linesRead = line++;
    SweepWholeMove(CurrentCutGrid(), 1);
  }
  StopCutWorkers();
  Capture c;
  const std::uint64_t n = gWorkGrid.nodeCount;
  c.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
  c.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
  c.lines.assign(gCutLineNumbers.data(), gCutLineNumbers.data() + n);
  return c;
}

TEST_F(CutTest, SpecialKernelsAndSweepsGiveTheSameWorkForEverySliceCount) {
  const Capture reference = CutSpecialProgram(0);
  for (int slices : {1, 2, 3, 4, 16}) {
    const Capture c = CutSpecialProgram(slices);
    EXPECT_EQ(
        std::memcmp(c.heights.data(), reference.heights.data(), c.heights.size() * sizeof(float)),
        0)
        << slices;
    EXPECT_EQ(c.attributes, reference.attributes) << slices;
    EXPECT_EQ(c.lines, reference.lines) << slices;
  }
}

}  // namespace
}  // namespace korvel::test
