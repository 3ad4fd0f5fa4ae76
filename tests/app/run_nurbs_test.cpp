#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/wiring/shell_hooks.h"
#include "run_fixture.h"

namespace korvel::test {
namespace {

// The real curve hooks wrapped to count the evaluated points.
int gEvaluations = 0;
void (*gOnEvaluate)() = nullptr;
void (*gEvaluate)(int, double) = nullptr;

void CountingEvaluate(int span, double u) {
  gEvaluate(span, u);
  ++gEvaluations;
  if (gOnEvaluate) gOnEvaluate();
}

class NurbsRun : public RunFixture {
 protected:
  void StartCurves() {
    StartWithWork(121, 121, 0.5, 30);
    gEvaluations = 0;
    gOnEvaluate = nullptr;
    ASSERT_TRUE(gRunNurbsHooks.evaluatePoint) << "the start wires the curve";
    gEvaluate = gRunNurbsHooks.evaluatePoint;
    gRunNurbsHooks.evaluatePoint = &CountingEvaluate;
    // Two straight curves of order 2, each of two spans of 20 with an empty
    // span (equal knots) between them.
    Program("curve.nc",
            "G90 G00 X10. Y10. Z35.\n"
            "G01 Z29. F500.\n"
            "G06.2 P2 K0. X10. Y10. Z29.\n"
            "K0. X30.\n"
            "K1. X30.\n"
            "K1. X50.\n"
            "K2.\n"
            "K2.\n"
            "G06.2 P2 K0. X50. Y10. Z29.\n"
            "K0. Y30.\n"
            "K1. Y30.\n"
            "K1. Y50.\n"
            "K2.\n"
            "K2.\n"
            "G00 Z35.\n");
  }
  void TearDown() override {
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
  EXPECT_GT(resumptions_, 6);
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
