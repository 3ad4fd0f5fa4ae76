// A plunge of any tool assembly made current by the tool selection leaves,
// at every node it reaches, the assembly's underside as the profile height
// function gives it: the kernel's inline zones agree with it.
#include <cmath>
#include <functional>
#include <numbers>

#include "cut_fixture.h"
#include "work/tool_profile_height.h"

namespace korvel::test {
namespace {

struct Assembly {
  const char* name;
  // Called inside the test, since the tool table must be allocated before slot 1 can be written.
  std::function<void()> define;  // fills slot 1
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes.
void PrintTo(const Assembly& a, std::ostream* os) {
  *os << a.name;
}

// Returns slot 1 so that the caller can add beta, e or f. It also sets a plain length of 60, so a
// case with its own lengths must write them afterwards.
ToolRecord& Tool(int type, float D, float R, float h = 30) {
  ToolRecord& t = gToolTable.tools[1];
  t = ToolRecord{};
  t.defined = 1;
  t.type = type;
  t.D = D;
  t.R = R;
  t.h = h;
  gToolTable.lengths[1].kind = kLength1;
  gToolTable.lengths[1].L[0] = 60;
  return t;
}

// The lists may differ in length from steps: MixedHolder gives four diameters for three steps.
// Each list must fit its array in the record.
void Holder(int form, int steps, std::initializer_list<float> diameters,
            std::initializer_list<float> heights, std::initializer_list<int> kinds = {}) {
  ArborRecord& a = gToolTable.arbors[1];
  a = ArborRecord{};
  a.defined = 1;
  a.form = form;
  a.stepCount = steps;
  int i = 0;
  for (float d : diameters) a.diameters[i++] = d;
  i = 0;
  for (float h : heights) a.heights[i++] = h;
  i = 0;
  for (int k : kinds) a.kinds[i++] = k;
}

const Assembly kAssemblies[] = {
    {"Ball", [] { Tool(kToolBall, 10, 5); }},
    {"Bull", [] { Tool(kToolBull, 10, 2); }},
    {"TaperBall",
     [] {
       // The diameter at tip height of a 5 degree cone tangent to a ball of radius 1: 2 * (1 -
       // 0.0872) / 0.9962, about 1.833.
       const double beta = 5 * std::numbers::pi / 180;
       ToolRecord& t = Tool(kToolTaperBall,
                            static_cast<float>(2 * (1 - std::sin(beta)) / std::cos(beta)), 1, 20);
       t.beta = 5;
     }},
    {"Oval",
     [] {
       ToolRecord& t = Tool(kToolOval, 10, 0);
       t.e = 5;
       t.f = 3;
     }},
    {"NeckShankAndStackedHolder",
     [] {
       Tool(kToolFlat, 10, 0, 20);
       ToolLengthRecord& l = gToolTable.lengths[1];
       l.kind = kLength3;
       l.L[0] = 70;
       l.L[1] = 25;
       l.L[2] = 10;
       l.L[3] = 2;
       l.L[4] = 45;
       l.L[5] = 20;
       Holder(0, 2, {30, 44}, {10, 20});
     }},
    {"ShoulderAndOutlineHolder",
     [] {
       Tool(kToolBull, 10, 1.5f, 20);
       ToolLengthRecord& l = gToolTable.lengths[1];
       l.kind = kLength2;
       l.L[0] = 50;
       l.L[1] = 25;
       l.L[2] = 6;
       l.L[5] = 16;
       Holder(1, 3, {24, 36, 50}, {5, 10, 15});
     }},
    {"MixedHolder",
     [] {
       Tool(kToolBall, 8, 4, 20);
       gToolTable.lengths[1].L[0] = 40;
       Holder(2, 3, {20, 30, 30, 56}, {8, 6, 12}, {1, 0, 1});
     }},
};

class AssemblyTest : public CutTest, public ::testing::WithParamInterface<Assembly> {};

TEST_P(AssemblyTest, PlungeLeavesTheProfileHeightAtEveryNode) {
  gDefineSettings.arborCheckMode = 2;  // every part cuts
  ASSERT_EQ(AllocToolTable(5), 1);
  GetParam().define();
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  gCurrentToolNumber = 1;
  // The stock top is far above the tallest assembly, so the holder is buried too. The axis lies
  // off the 0.5 grid, which gives the nodes many different distances.
  const double top = 500, z0 = 0.75, X = 35.2, Y = 34.9;
  DefineWork(141, 141, 0.5, top);
  StepTo(X, Y, z0, X, Y, 600);
  const ActiveToolGeometry& g = gActiveTool.geometry;
  const double zc = z0 + g.cornerCentreHeight;
  int reached = 0;
  for (int iy = 0; iy < 141; ++iy) {
    for (int ix = 0; ix < 141; ++ix) {
      const double dx = X - ix * 0.5, dy = Y - iy * 0.5, d = dx * dx + dy * dy;
      double expected = top;
      // Nodes beyond the outer radius must keep the stock top.
      if (d <= g.outerRadiusSq) {
        expected = std::min<double>(top, GetToolProfileHeightSq(z0, zc, d));
        ++reached;
      }
      // The tolerance grows with the height, as float spacing does: 0.01 at 500, but 2e-5 below 1.
      ASSERT_NEAR(HeightAt(ix, iy), expected, 2e-5 * std::max(1.0, std::fabs(expected)))
          << GetParam().name << " node " << ix << "," << iy << " r " << std::sqrt(d);
    }
  }
  // The thinnest tool, TaperBall, widens to a radius of about 2.67 and covers roughly 89 nodes.
  EXPECT_GT(reached, 80);
  EXPECT_EQ(gCutStepResults.holderFlag + gCutStepResults.taperFlag, 0);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tools, AssemblyTest, ::testing::ValuesIn(kAssemblies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::test
