#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/shell_hooks.h"
#include "run_fixture.h"

namespace korvel::test {
namespace {

// A stand-in curve for the NURBS moves: the straight line from where the
// tool stands to the block's target, in three spans of which the middle one
// has equal knots.
struct LineCurve {
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
};
std::vector<std::vector<double>> gTargets;
std::size_t gNextTarget = 0;
LineCurve gCurve;
int gEvaluations = 0;
void (*gOnEvaluate)() = nullptr;

constexpr double kKnots[4] = {0.0, 0.5, 0.5, 1.0};

void ReadCurve(const char*, int) {
  for (int a = 0; a < 3; ++a) {
    gCurve.start[a] = gToolPosition.controlPoint[a];
    gCurve.end[a] = gTargets[gNextTarget][a];
  }
  ++gNextTarget;
}

int SpanRange(int* first, int* last) {
  *first = 0;
  *last = 2;
  return 1;
}
void SpanKnots(int span, double* a, double* b) {
  *a = kKnots[span];
  *b = kKnots[span + 1];
}
double SpanLength(int span) {
  double d = 0;
  for (int a = 0; a < 3; ++a)
    d += (gCurve.end[a] - gCurve.start[a]) * (gCurve.end[a] - gCurve.start[a]);
  return std::sqrt(d) * (kKnots[span + 1] - kKnots[span]);
}
void Evaluate(int, double u) {
  for (int a = 0; a < 3; ++a)
    gCurrentMove.blockEnd[a] = gCurve.start[a] + u * (gCurve.end[a] - gCurve.start[a]);
  ++gEvaluations;
  if (gOnEvaluate) gOnEvaluate();
}

class NurbsRun : public RunFixture {
 protected:
  void StartCurves() {
    StartWithWork(121, 121, 0.5, 30);
    gTargets = {{50, 10, 29}, {50, 50, 29}};
    gNextTarget = 0;
    gEvaluations = 0;
    gOnEvaluate = nullptr;
    gNcServiceHooks.readNurbsBlock = &ReadCurve;
    gRunNurbsHooks.spanRange = &SpanRange;
    gRunNurbsHooks.spanKnots = &SpanKnots;
    gRunNurbsHooks.spanLength = &SpanLength;
    gRunNurbsHooks.evaluatePoint = &Evaluate;
    Program("curve.nc",
            "G90 G00 X10. Y10. Z35.\n"
            "G01 Z29. F500.\n"
            "G06.2 P3 K0. X50. Y10. Z29.\n"
            "G06.2 P3 K0. X50. Y50. Z29.\n"
            "G00 Z35.\n");
  }
  void TearDown() override {
    gNcServiceHooks.readNurbsBlock = nullptr;
    gOnEvaluate = nullptr;
    RunFixture::TearDown();
  }
};

TEST_F(NurbsRun, TheSpanLoopCutsTheCurveAndSkipsSpansOfEqualKnots) {
  StartCurves();
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  // 40 mm in two spans of 20 at a move pitch of 0.5, twice.
  EXPECT_EQ(gEvaluations, 2 * 2 * 40);
  EXPECT_EQ(Height(60, 20), 29.0f);
  EXPECT_EQ(Height(100, 60), 29.0f);
  EXPECT_EQ(Height(60, 60), 30.0f);
}

TEST_F(NurbsRun, SlicesBeforeEverySpanChangeNothing) {
  StartCurves();
  Run();
  WorkSnapshot whole = TakeWork();
  int evaluations = gEvaluations;
  EndStart();
  StartCurves();
  SliceEverything();
  gShellRunState.messagePumpEnabled = 0;
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_GT(gRunState.sliceBreaks, 6);
  EXPECT_TRUE(TakeWork() == whole);
  EXPECT_GE(gEvaluations, evaluations) << "a span resumed starts again from its first step";
}

// A close and a run command that the pump takes out in the middle of a
// curve neither free the window under the run nor start a second run.
TEST_F(NurbsRun, ThePumpInsideACurveDefersACloseAndRefusesANewRun) {
  StartCurves();
  ASSERT_EQ(gShellRunState.messagePumpEnabled, 1);
  static WindowHandle window;
  static int seenAlive;
  window = window_;
  seenAlive = 0;
  gOnEvaluate = [] {
    if (gEvaluations == 5) {
      PostMessage(window, kWmCommand, IDM_RUN_REAL, 0);
      PostMessage(window, kWmClose, 0, 0);
      gShellRunState.lastPumpTime = RunFixture::now_ - 10000;
    }
    if (gEvaluations > 5 && IsWindow(window)) ++seenAlive;
  };
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  EXPECT_EQ(gCuttingMode, 0) << "one slice: the run has ended";
  EXPECT_EQ(seenAlive, gEvaluations - 5) << "the window outlives the run's handler";
  EXPECT_EQ(Height(100, 60), 29.0f) << "the run went on to its end";
  Message m;
  ASSERT_TRUE(PeekMessage(&m, [](const Message&) { return true; }));
  EXPECT_EQ(m.message, kWmClose) << "the run command was taken out and refused, the close waits";
  EXPECT_TRUE(IsWindow(window_));
  DispatchMessage(m);
  EXPECT_FALSE(IsWindow(window_)) << "the close came once the handler had returned";
}

}  // namespace
}  // namespace korvel::test
