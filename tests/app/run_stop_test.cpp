// The judgement of an alarm step (break off or pause), the operator's
// STOP, GO and abort from the keys and the panel, and how the fast run
// draws, stops and resumes.
#include <gtest/gtest.h>

#include <string>

#include "app/run/run_control.h"
#include "app/run/run_services.h"
#include "app/shell/command_ids.h"
#include "nc/check_pass.h"
#include "run_fixture.h"
#include "work/cut_step.h"

namespace korvel::test {
namespace {

// One alarm step: the check settings, what the step met and what the
// judgement answers.
struct AlarmCase {
  const char* name;
  // The check modes. A pause is asked for by 2 for interference and spindle, 3 for height and
  // chip, and 4 for arbor; the value one below it breaks the run off.
  int interference, arbor, height, chip, spindle;
  int motion;
  double feed;
  // What the step met, copied straight into gCutStepResults; no cutting takes place in these
  // cases.
  int holder, taper, attachment, overLength, overChip, cut;
  int spindleDirection;
  double spindleSpeed;
  int overload;
  int active;    // IsAlarmStopActive
  int evaluate;  // EvaluateAlarmStop
  // The expected alarmKindFlags, one bit for each recorded kind, 0 when nothing is recorded.
  unsigned kinds;
};

// Turns an alarm kind into its bit in alarmKindFlags; a kind of value 3 would give 8.
constexpr unsigned K(AlarmKind k) {
  return 1u << k;
}

// Every case cuts with a feed of 100 under a rapid threshold of 5000 and a
// speed range of 1000 to 9000, spindle forward at 5000, unless it says.
const AlarmCase kAlarmCases[] = {
    {"NoStopChecksBreakAtOnce", 1, 3, 0, 0, 0, 1, 100, 1, 0, 0, 0, 0, 1, 1, 5000, 0, 1, 1, 0},
    {"TaperBeforeArborInStopMode",
     0,
     4,
     0,
     0,
     0,
     1,
     100,
     1,
     1,
     0,
     0,
     0,
     1,
     1,
     5000,
     0,
     0,
     0,
     K(kAlarmTaper)},
    {"AttachmentBeforeArbor", 0, 4, 0, 0, 0, 1, 100, 1, 0, 1, 0, 0, 1, 1, 5000, 0, 0, 0,
     K(kAlarmAttachment)},
    {"ArborAlone", 0, 4, 0, 0, 0, 1, 100, 1, 0, 0, 0, 0, 1, 1, 5000, 0, 0, 0, K(kAlarmArbor)},
    {"ArborBreaks", 0, 3, 3, 0, 0, 1, 100, 1, 0, 0, 0, 0, 1, 1, 5000, 0, 1, 1, 0},
    {"OverLengthPauses", 0, 0, 3, 0, 0, 1, 100, 0, 0, 0, 1, 0, 1, 1, 5000, 0, 0, 0,
     K(kAlarmOverLength)},
    {"OverLengthBreaks", 0, 0, 2, 3, 0, 1, 100, 0, 0, 0, 1, 0, 1, 1, 5000, 0, 1, 1, 0},
    {"OverChipPauses", 0, 0, 0, 3, 0, 1, 100, 0, 0, 0, 0, 1, 1, 1, 5000, 0, 0, 0,
     K(kAlarmOverChip)},
    {"OverChipBreaks", 0, 0, 3, 2, 0, 1, 100, 0, 0, 0, 0, 1, 1, 1, 5000, 0, 1, 1, 0},
    {"SpindleStandingPauses", 0, 0, 0, 0, 2, 1, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
     K(kAlarmSpindle)},
    {"SpindleTooSlow",   0, 0, 0, 0, 2, 1, 100, 0, 0, 0, 0, 0, 1, 1, 500, 0, 0, 0,
     K(kAlarmLowSpindle)},
    {"SpindleTooFast",    0, 0, 0, 0, 2, 1, 100, 0, 0, 0, 0, 0, 1, 1, 9500, 0, 0, 0,
     K(kAlarmOverSpindle)},
    {"SpindleWithoutACutIsNoAlarm", 0, 0, 3, 0, 2, 1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"SpindleStandingBreaks", 0, 0, 3, 0, 1, 1, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0},
    {"RapidPausesEvenForAnotherChecksAlarm",
     2,
     2,
     0,
     0,
     0,
     0,
     100,
     1,
     0,
     0,
     0,
     0,
     1,
     1,
     5000,
     0,
     0,
     0,
     K(kAlarmRapid)},
    {"FeedAtTheRapidThresholdIsTooFast",
     2,
     0,
     0,
     0,
     0,
     1,
     5000,
     0,
     0,
     0,
     0,
     0,
     1,
     1,
     5000,
     0,
     0,
     0,
     K(kAlarmTooFast)},
    {"RapidBreaks", 1, 0, 3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 1, 1, 5000, 0, 1, 1, 0},
    {"AStopCheckThatDidNotFireBreaks",
     0,
     3,
     0,
     3,
     0,
     1,
     100,
     1,
     0,
     0,
     0,
     0,
     1,
     1,
     5000,
     0,
     1,
     1,
     0},
    {"BreakModeWinsOverStopMode", 0, 3, 3, 0, 0, 1, 100, 1, 0, 0, 1, 0, 1, 1, 5000, 0, 1, 1,
     K(kAlarmOverLength)},
    {"OverloadBreaks",   0, 0, 3, 0, 0, 1, 100, 0, 0, 0, 1, 0, 1, 1, 5000, 1, 0, 1,
     K(kAlarmOverLength)},
};

// Works on the globals alone, without a window or a run. The settings and modal values a case
// overwrites are saved and put back, while the step results and alarm marks are cleared, so that
// no case sees the flags of the one before.
class AlarmJudgement : public ::testing::TestWithParam<AlarmCase> {
 protected:
  void SetUp() override {
    define_ = gDefineSettings;
    limits_ = gSpindleSpeedLimits;
    move_ = gCurrentMove;
    direction_ = gInterpreterModalState.SpindleDirection;
    speed_ = gInterpreterModalState.SpindleSpeed;
  }
  void TearDown() override {
    gDefineSettings = define_;
    gSpindleSpeedLimits = limits_;
    gCurrentMove = move_;
    gInterpreterModalState.SpindleDirection = direction_;
    gInterpreterModalState.SpindleSpeed = speed_;
    gCutStepResults = CutStepResults{};
    gPauseAlarmState = 0;
    gInterferenceList.alarmKindFlags = 0;
    gRunState.overloadStop = 0;
  }
  DefineSettings define_;
  SpindleSpeedLimits limits_;
  CurrentMove move_;
  int direction_ = 0;
  double speed_ = 0;
};

// The two answers are checked apart because they can differ: an overload gives 0 from
// IsAlarmStopActive but 1 from EvaluateAlarmStop. A plain pause gives 0 from both and leaves its
// kind in the flags.
TEST_P(AlarmJudgement, BreaksOffOrPausesAndRecordsTheKinds) {
  const AlarmCase& c = GetParam();
  DefineSettings& d = gDefineSettings;
  d.toolInterferenceMode = c.interference;
  d.arborCheckMode = c.arbor;
  d.heightCheckMode = c.height;
  d.chipWidthCheckMode = c.chip;
  d.spindleCheckMode = c.spindle;
  // Set as soon as one check is in its pause mode, whether or not that check fires. ArborBreaks
  // has arbor 3 and height 3, so the flag is set by the height check although the holder contact
  // is what ends the run.
  d.alarmStopConfigured =
      c.interference == 2 || c.arbor == 4 || c.height == 3 || c.chip == 3 || c.spindle == 2;
  // The case at the threshold feeds at exactly 5000 in a cutting move, so it pins down that
  // equality already counts as too fast.
  d.rapidFeedrate = 5000;
  gSpindleSpeedLimits = {1000, 9000, 1};
  gCurrentMove.motionMode = c.motion;
  gCurrentMove.feed = c.feed;
  gInterpreterModalState.SpindleDirection = c.spindleDirection;
  gInterpreterModalState.SpindleSpeed = c.spindleSpeed;
  CutStepResults& s = gCutStepResults;
  s.holderFlag = c.holder;
  s.taperFlag = c.taper;
  s.attachmentFlag = c.attachment;
  s.overLengthFlag = c.overLength;
  s.overChipFlag = c.overChip;
  s.somethingCut = c.cut;
  gRunState.overloadStop = c.overload;
  gPauseAlarmState = 0;
  gInterferenceList.alarmKindFlags = 0;

  EXPECT_EQ(IsAlarmStopActive(), c.active);
  EXPECT_EQ(EvaluateAlarmStop(), c.evaluate);
  EXPECT_EQ(gInterferenceList.alarmKindFlags, c.kinds);
  // The pause state follows the recorded kinds, not the verdict: BreakModeWinsOverStopMode breaks
  // off and still expects 1 here, because the over-length alarm was recorded.
  EXPECT_EQ(gPauseAlarmState, c.kinds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, AlarmJudgement, ::testing::ValuesIn(kAlarmCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Straight moves through the work, long enough for several slices.
constexpr const char* kLines =
    "G90 G00 X5. Y5. Z35.\nG01 Z29. F800.\nX25.\nY15.\nX5.\nY25.\nX25.\nG00 Z35.\n";

class RunControlKeys : public RunFixture {
 protected:
  // Slicing is switched on before the command goes out. SendMessage returns once the handler has
  // ended its first slice, so the caller gets a run that is under way but suspended, and can act
  // between two slices.
  void StartSliced(const char* program = kLines, int id = IDM_RUN_RESULT) {
    StartWithWork(61, 61, 0.5, 30);
    Program("keys.nc", program);
    SliceEverything();
    SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0);
    ASSERT_GT(gCuttingMode, 0);
    ASSERT_EQ(gRunState.runSliceBreak, 1);
  }
  // A run between slices has runSliceBreak set and goes on by itself; a stopped one is paused with
  // that flag clear and waits for GO.
  bool Stopped() const { return gCuttingMode > 0 && gRunPaused && !gRunState.runSliceBreak; }
};

TEST_F(RunControlKeys, TheGKeyStopsBetweenSlicesAndGoesOnWhenStopped) {
  StartSliced();
  // The flag lets the same key also continue a stopped run; with false it can only stop.
  EXPECT_EQ(OnRunStopGoKey(window_, true), 1);
  ASSERT_TRUE(Stopped());
  // The STOP key only stops; it never continues a stopped run.
  EXPECT_EQ(OnRunStopGoKey(window_, false), 1);
  // Drains the queue to show that the STOP key left no continuation behind that would start the
  // run again.
  ProcessPendingEvents();
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(OnRunStopGoKey(window_, true), 1);
  Drive();
  // GO goes on at the saved step; the run stops once more before its next
  // block.
  ASSERT_TRUE(Stopped());
  OnGoStopField(window_);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  // Nodes lie 0.5 apart, so (30, 10) is the point X15 Y5, on the first cut from X5 to X25.
  EXPECT_EQ(Height(30, 10), 29.0f);
}

// Covers both ways a run can be suspended: between two slices, ended by the key, and stopped by
// the operator, ended by the panel field.
TEST_F(RunControlKeys, TheAbortKeyAndTheEscFieldEndTheSuspendedRun) {
  for (int stopFirst : {0, 1}) {
    StartSliced();
    if (stopFirst) OnGoStopField(window_);
    ASSERT_EQ(Stopped(), stopFirst == 1);
    // A return of 0 means the key was not used here, so the run must still be alive afterwards.
    gCutRunState.mainWindowIconic = 1;
    EXPECT_EQ(OnRunAbortKey(window_), 0) << "the minimised window passes the key on";
    EXPECT_GT(gCuttingMode, 0);
    gCutRunState.mainWindowIconic = 0;
    if (stopFirst)
      OnEscField(window_);
    else
      EXPECT_EQ(OnRunAbortKey(window_), 1);
    EXPECT_EQ(gCuttingMode, 0);
    EXPECT_EQ(gRunPaused, 0);
    // A resume point left behind could let a later continuation enter a run that has ended.
    EXPECT_EQ(gRunState.resumePoint.loop, 0);
    EXPECT_TRUE(responder_->Boxes().empty()) << "an abort shows no result";
    EndStart();
  }
}

TEST_F(RunControlKeys, ARunWaitingForAnOutsidePartyIgnoresTheKeysAndTheFields) {
  StartSliced();
  OnRunStopGoKey(window_, true);
  ASSERT_TRUE(Stopped());
  gRunState.externalWaitActive = 1;
  // The wait is this test's own, with no wait file: a blink tick that came
  // in a slow build would find none and end it.
  KillTimer(window_, kRunTickTimer);
  EXPECT_EQ(OnRunStopGoKey(window_, true), 0) << "the key goes on to its next use";
  OnGoStopField(window_);
  // Unlike the stop and go key, the abort key is used up during the wait, yet it must not end the
  // run.
  EXPECT_EQ(OnRunAbortKey(window_), 1);
  OnEscField(window_);
  ProcessPendingEvents();
  EXPECT_TRUE(Stopped());
  gRunState.externalWaitActive = 0;
  // The same call that was ignored a moment ago now ends the run, which shows that the wait flag
  // alone held it back.
  OnEscField(window_);
  EXPECT_EQ(gCuttingMode, 0);
  // Without a run the panel fields do nothing.
  OnGoStopField(window_);
  OnEscField(window_);
  EXPECT_EQ(gCuttingMode, 0);
}

// A continuation the run posted for itself and that a STOP or the run's end
// overtook while it was queued is dropped.
TEST_F(RunControlKeys, AContinuationOvertakenByStopOrAbortIsDropped) {
  StartSliced();
  // Kept to prove that the overtaken slice did nothing: loop and index must still be the same
  // after the queue is drained.
  const RunResumePoint point = gRunState.resumePoint;
  // The tick is sent, so its handler runs at once, but the slice it asks for is only posted. The
  // STOP below therefore gets in before it.
  SendMessage(window_, kWmTimer, kRunTickTimer, 0);  // queues the next slice
  PauseCuttingRun(window_);
  ProcessPendingEvents();
  ASSERT_TRUE(Stopped()) << "the queued slice did not undo the STOP";
  EXPECT_EQ(gRunState.resumePoint.loop, point.loop);
  EXPECT_EQ(gRunState.resumePoint.index, point.index);
  const WorkSnapshot before = TakeWork();
  // The second half overtakes GO in the same way: the run is ended while its continuation is still
  // queued, and neither the mode nor the work may change when that message arrives.
  ResumeCuttingRun(window_);  // queues GO's continuation
  OnEscField(window_);
  ASSERT_EQ(gCuttingMode, 0);
  ProcessPendingEvents();
  EXPECT_EQ(gCuttingMode, 0) << "no second run from the queued continuation";
  EXPECT_TRUE(TakeWork() == before);
}

// What the run asks of the view, counted.
struct ViewCalls {
  static inline int motions = 0, outlines = 0, paints = 0, stopAtMotion = 0;
  // Replaces the view hooks, so it is called after StartWithWork. It also clears stopAtMotion,
  // which means a test has to set that value after this call.
  static void Install() {
    motions = outlines = paints = 0;
    stopAtMotion = 0;
    gRunViewHooks.drawNcMotion = [](int) {
      // The count goes up before the comparison: a value of 3 requests the stop during the third
      // drawing, and 0 never matches because the count is then at least 1.
      if (++motions == stopAtMotion) gCutRunState.cutStopRequest = 1;
    };
    gRunViewHooks.drawToolOutline = [](double, double, double) { ++outlines; };
    gRunViewHooks.paintWorkSurface = [] { ++paints; };
  }
};

class FastRun : public RunFixture {
 protected:
  // Runs one program through a complete start and shutdown. The snapshot is taken before EndStart,
  // while the counters of ViewCalls live on after it, so the caller can still read them until the
  // next Install.
  WorkSnapshot RunWith(int id, const std::string& program, bool sliced = false) {
    StartWithWork(121, 121, 0.5, 30);
    Program("fast.nc", program);
    ViewCalls::Install();
    if (sliced) SliceEverything();
    Run(id);
    EXPECT_EQ(gCuttingMode, 0);
    WorkSnapshot w = TakeWork();
    EndStart();
    return w;
  }
};

// The circle starts at (30, 20) with its centre 10 further in Y, at (30, 30). That is also the
// centre of the rotation, so turning by 30 degrees maps the circle onto itself and the same nodes
// can be checked in both runs.
TEST_F(FastRun, AnArcWithoutAxisWordsUnderARotationIsCutOnlyByTheFastRun) {
  // A full circle of radius 10 about (30, 30), the rotation about its centre.
  const std::string program =
      "G90 G00 X30. Y20. Z35.\nG01 Z29. F500.\nG68 X30. Y30. R30.\nG02 I0. J10.\nG69\n"
      "G00 Z35.\n";
  // Node indices are twice the millimetres at a pitch of 0.5, so 80 stands for Y40, the point of
  // the circle opposite the plunge at Y20.
  const int top = 60 + 20;  // the node at (30, 40), far from the plunge
  StartWithWork(121, 121, 0.5, 30);
  Program("rotated.nc", program);
  Run(IDM_RUN_RESULT);
  EXPECT_EQ(Height(60, top), 30.0f) << "the normal run passes the arc over";
  EndStart();
  StartWithWork(121, 121, 0.5, 30);
  Program("rotated.nc", program);
  Run(IDM_RUN_FAST_RESULT);
  EXPECT_EQ(Height(60, top), 29.0f) << "the fast run cuts it";
  EXPECT_EQ(Height(60, 60), 30.0f) << "the centre stays";
}

TEST_F(FastRun, DrawsNothingInMode3AndThePathStartPathInMode2) {
  // The normal run goes first as the counterpart: with this setting on it does draw, so the zeros
  // of the fast runs are not due to a hook that never gets called.
  gDefineSettings.pathResult = 1;
  RunWith(IDM_RUN_RESULT, kLines);
  EXPECT_GT(ViewCalls::motions, 0) << "the normal run draws its result path";
  RunWith(IDM_RUN_FAST_RESULT, kLines);
  EXPECT_EQ(ViewCalls::motions, 0);
  RunWith(IDM_RUN_FAST_SKIP, kLines);
  EXPECT_EQ(ViewCalls::motions, 0) << "PATH(START) is off";
}

TEST_F(FastRun, ResumesAfterTheDrawingOfTheMove) {
  // Runs the same program straight through, in slices, or with a stop requested during a given
  // drawing, and returns the finished work and the number of drawings for comparison.
  auto withPathStart = [&](bool sliced, int stopAt) {
    StartWithWork(121, 121, 0.5, 30);
    gDefineSettings.pathStart = 1;
    Program("fast.nc", kLines);
    ViewCalls::Install();
    // Has to follow Install, which sets it back to 0.
    ViewCalls::stopAtMotion = stopAt;
    if (sliced) SliceEverything();
    Run(IDM_RUN_FAST_SKIP);
    if (stopAt) {
      EXPECT_EQ(gRunState.resumePoint.loop, kResumeBeforeDrawing) << "paused after the drawing";
      EXPECT_EQ(gRunPaused, 1);
      // The pause stops the run once more before its next block.
      for (int k = 0; k < 3 && gCuttingMode != 0; ++k) {
        ResumeCuttingRun(window_);
        Drive();
      }
    }
    EXPECT_EQ(gCuttingMode, 0);
    std::pair<WorkSnapshot, int> r{TakeWork(), ViewCalls::motions};
    EndStart();
    return r;
  };
  auto plain = withPathStart(false, 0);
  // More than four drawings make sure that the stop at the third one falls inside the run, with
  // moves still to come.
  EXPECT_GT(plain.second, 4);
  auto sliced = withPathStart(true, 0);
  auto paused = withPathStart(false, 3);
  // A move drawn again after a resume would raise the count, and a skipped one would lower it. The
  // comparisons of the work below catch a move that was drawn but not cut.
  EXPECT_EQ(sliced.second, plain.second) << "every move drawn once";
  EXPECT_EQ(paused.second, plain.second);
  EXPECT_TRUE(sliced.first == plain.first);
  EXPECT_TRUE(paused.first == plain.first);
}

TEST_F(FastRun, AStopBlockShowsTheToolInMode2AndRepaintsInMode3) {
  const std::string program = "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nM00\nX50.\n";
  for (int id : {IDM_RUN_FAST_SKIP, IDM_RUN_FAST_RESULT}) {
    StartWithWork(121, 121, 0.5, 30);
    // Makes the M00 block hold the run, so that the view calls can be counted while it stands.
    gStopMode = 1;
    Program("stop.nc", program);
    ViewCalls::Install();
    Run(id);
    ASSERT_GT(gCuttingMode, 0);
    ASSERT_EQ(gRunPaused, 1);
    // The counters are read during the hold, before the resume: the skipping run shows just the
    // tool's outline, the result run paints the whole surface once.
    if (id == IDM_RUN_FAST_SKIP) {
      EXPECT_EQ(ViewCalls::outlines, 1);
      EXPECT_EQ(ViewCalls::paints, 0);
    } else {
      EXPECT_EQ(ViewCalls::outlines, 0);
      EXPECT_EQ(ViewCalls::paints, 1);
    }
    // The block after M00 is still to be cut, so the run must be continued to its end before the
    // start is shut down.
    ResumeCuttingRun(window_);
    Drive();
    EXPECT_EQ(gCuttingMode, 0);
    EndStart();
  }
}

}  // namespace
}  // namespace korvel::test
