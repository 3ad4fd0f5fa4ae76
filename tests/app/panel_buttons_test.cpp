// The buttons of the information panel and the jog, pressed as a user
// presses them: left presses, moves, releases and the jog timer sent to the
// main window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/panels/info_panel_buttons.h"
#include "app/panels/panel_hooks.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "app/shell/panel_texts.h"
#include "app/shell/run_state.h"
#include "nc/interpreter_state.h"
#include "run_fixture.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/definition_files.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "view/info_panel.h"

namespace korvel::test {
namespace {

// The middle of a field, in whole pixels, keeps a click away from the edges it may share with a
// neighbour.
struct CentreOf {
  int x, y;
  explicit CentreOf(const PanelRect& r) : x((r.left + r.right) / 2), y((r.top + r.bottom) / 2) {}
};

void NoPause(int) {}

// Stands in for the synchronisation plug-in.
struct FakeSync {
  // The value Get hands back as its result: 0 for nothing changed, 1 for changed. InstallFakeSync
  // clears the counters but not this, so a test that depends on it sets it itself.
  static inline int changed = 0;
  static inline int gets = 0, puts = 0;
  static inline float putStaged[3] = {};
  // The plug-in's arrays start at 0 where the numbering starts at 1. The coordinates are flat,
  // three floats to an entry, so entry e begins at 3 * (e - 1): entry 200 begins at 597, and its
  // third axis is element 599.
  static void Get(float* d, float*, float* h, float*, float* coordinates, std::int32_t* result) {
    ++gets;
    d[0] = 1.5f;   // D01
    h[1] = 42.0f;  // H02
    coordinates[0] = 1;
    coordinates[1] = 2;
    coordinates[2] = 3;
    coordinates[3 * 199 + 2] = -7;  // entry 200
    *result = changed;
  }
  static void Put(float*, float*, float*, float*, float* coordinates, std::int32_t*) {
    ++puts;
    for (int a = 0; a < 3; ++a) putStaged[a] = coordinates[3 + a];  // entry 2
  }
};

// Only its address matters, as a non-null handle that makes the fake plug-in look loaded.
int gFakeLibrary = 0;

// Holds copies of the two C strings, so a record stays valid after the hook returns.
struct EditorCall {
  std::string program, path;
};
std::vector<EditorCall> gEditorCalls;

class PanelButtons : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    SetPanelPause(&NoPause);
    gEditorCalls.clear();
    Start();
    ASSERT_TRUE(window_);
    // After the start, which fills the hook with the real editor link.
    gPanelHooks.launchEditor = [](WindowHandle, const char* program, const char* path) {
      gEditorCalls.push_back({program, path});
    };
    SetPanelPause(&NoPause);  // the start resets it
    // Commands left over from the start are drained, so that a test sees just those its own clicks
    // post.
    ProcessPendingEvents();
    TakePostedCommands();
  }
  // Some tests leave gCuttingMode at 1, so it is cleared here, before the base fixture takes the
  // program down.
  void TearDown() override {
    gPanelHooks.launchEditor = nullptr;
    // The fake plug-in is no library to unload.
    gPluginTable.sync = SinglePlugin{};
    gMachineSettings.syncGetPutEnabled = 0;
    gCuttingMode = 0;
    RunFixture::TearDown();
  }

  // SendMessage returns after the window has handled the press, so a test can check the effect on
  // the next line.
  void Press(int x, int y) { SendMessage(window_, kWmLButtonDown, kMkLButton, MakeLParam(x, y)); }
  void Press(const PanelRect& r) {
    CentreOf c(r);
    Press(c.x, c.y);
  }
  void Release() { SendMessage(window_, kWmLButtonUp, 0, 0); }
  void Click(const PanelRect& r) {
    Press(r);
    Release();
  }
  void MoveTo(int x, int y) { SendMessage(window_, kWmMouseMove, kMkLButton, MakeLParam(x, y)); }
  // Delivers the timer message by hand, which makes the number of jog steps exact and independent
  // of real time.
  void Tick() { SendMessage(window_, kWmTimer, kJogTimer, 0); }

  // The commands the window posted to itself, taken out of its queue.
  std::vector<int> TakePostedCommands() {
    std::vector<int> ids;
    Message m;
    // The filter takes out commands and leaves other messages queued. The low word of wParam is
    // the command id.
    while (PeekMessage(&m, [](const Message& msg) { return msg.message == kWmCommand; }))
      ids.push_back(LoWord(m.wParam));
    return ids;
  }

  // The casts hide the real signatures from the compiler, so Get and Put must keep the parameter
  // list the panel calls them with. The handle, the entries and the machine's flag are set
  // together, because the buttons depend on the flag as well.
  void InstallFakeSync() {
    gPluginTable.sync.handle = reinterpret_cast<LibraryHandle>(&gFakeLibrary);
    gPluginTable.sync.entries[kSyncGet] = reinterpret_cast<PluginProc>(&FakeSync::Get);
    gPluginTable.sync.entries[kSyncPut] = reinterpret_cast<PluginProc>(&FakeSync::Put);
    gMachineSettings.syncGetPutEnabled = 1;
    FakeSync::gets = FakeSync::puts = 0;
  }

  // True when v is a whole number of increments. At resolution 1000, 0.003 gives 3 and passes,
  // 0.0035 gives 3.5 and fails; the tolerance absorbs floating-point rounding.
  static bool OnGrid(double v, int resolution) {
    const double n = v * resolution;
    return std::fabs(n - std::round(n)) < 1e-6;
  }
};

TEST_F(PanelButtons, HoldingPlusXStepsOnceThenAcceleratesOnTheIncrementGrid) {
  // A resolution of 1000 makes one increment 0.001. The press itself moves one increment before
  // any tick.
  gControllerSettings.unitResolution = 1000;
  gToolPosition.controlPoint[0] = 0;
  Press(panel::JogPlus(0));
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 0.001);
  EXPECT_EQ(gPanelJog.jogState, 2);
  EXPECT_TRUE(TimerActive(window_, kJogTimer));
  // Per tick 1, 2, 2, 3, 3, 4, ... increments.
  const int expected[] = {1, 2, 2, 3, 3, 4, 4, 5};
  double before = gToolPosition.controlPoint[0];
  // The eight ticks add 24 increments to the one from the press, so the axis ends this loop at
  // 0.025.
  for (int step : expected) {
    Tick();
    const double now = gToolPosition.controlPoint[0];
    EXPECT_NEAR(now - before, step * 0.001, 1e-9);
    EXPECT_TRUE(OnGrid(now, 1000)) << now;
    before = now;
  }
  // The acceleration stops growing at 1000 increments a tick.
  for (int k = 0; k < 2100; ++k) Tick();
  // The step grows by one every second tick, tick k moving k / 2 + 1 increments in whole numbers,
  // which reaches 1000 at tick 1998. The 2108 ticks so far are past that, so one more moves 1000 *
  // 0.001 = 1.0.
  before = gToolPosition.controlPoint[0];
  Tick();
  EXPECT_NEAR(gToolPosition.controlPoint[0] - before, 1.0, 1e-9);
  EXPECT_TRUE(OnGrid(gToolPosition.controlPoint[0], 1000));
  Release();
  EXPECT_FALSE(TimerActive(window_, kJogTimer));
  EXPECT_EQ(gPanelJog.jogState, 0);
}

TEST_F(PanelButtons, EachJogButtonMovesItsAxisOnTheControllersGrid) {
  struct Case {
    int resolution;
    int axis;
    bool minus;
    // One increment, 1 / resolution, with the sign of the button. Press and first tick each move
    // one, so the Z case at resolution 100 goes from 10.0 to 9.98.
    double step;
  };
  const Case cases[] = {{1000, 0, true, -0.001},
                        {1000, 1, false, 0.001},
                        {100, 2, true, -0.01},
                        {10000, 1, true, -0.0001}};
  for (const Case& c : cases) {
    gControllerSettings.unitResolution = c.resolution;
    for (double& v : gToolPosition.controlPoint) v = 10.0;
    Press(c.minus ? panel::JogMinus(c.axis) : panel::JogPlus(c.axis));
    Tick();  // the first repeat: one increment more
    Release();
    // The other two axes are checked as well: they must stay at 10.0.
    for (int a = 0; a < 3; ++a) {
      const double want = a == c.axis ? 10.0 + 2 * c.step : 10.0;
      EXPECT_NEAR(gToolPosition.controlPoint[a], want, 1e-9) << c.resolution << " axis " << a;
      EXPECT_TRUE(OnGrid(gToolPosition.controlPoint[a], c.resolution));
    }
  }
}

TEST_F(PanelButtons, SlidingOffTheButtonEndsTheStepsAndComingBackDoesNotResume) {
  gControllerSettings.unitResolution = 1000;
  gToolPosition.controlPoint[1] = 5;
  Press(panel::JogPlus(1));
  Tick();
  const double held = gToolPosition.controlPoint[1];
  MoveTo(panel::JogPlus(1).left - 50, panel::JogPlus(1).top + 3);
  Tick();
  // Leaving the button latches the jog at -1. Coming back with the button still held does not
  // clear it, so the two ticks below add nothing to the axis.
  EXPECT_EQ(gPanelJog.jogState, -1);
  CentreOf back(panel::JogPlus(1));
  MoveTo(back.x, back.y);
  Tick();
  Tick();
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[1], held);
  Release();
  EXPECT_FALSE(TimerActive(window_, kJogTimer));
}

TEST_F(PanelButtons, APressBetweenTheJogRowsMovesNothingAndItsTimerEndsWithTheRelease) {
  const double before[3] = {gToolPosition.controlPoint[0], gToolPosition.controlPoint[1],
                            gToolPosition.controlPoint[2]};
  // The edge between the X and the Y row belongs to neither.
  CentreOf x(panel::JogPlus(0));
  Press(x.x, panel::JogPlus(0).bottom);
  EXPECT_EQ(gPanelJog.jogState, 0);
  // The press starts the timer although no axis was chosen, so the release has to stop it whatever
  // the jog state is.
  EXPECT_TRUE(TimerActive(window_, kJogTimer));
  Release();
  EXPECT_FALSE(TimerActive(window_, kJogTimer));
  for (int a = 0; a < 3; ++a) EXPECT_EQ(gToolPosition.controlPoint[a], before[a]);
}

TEST_F(PanelButtons, TheJogLeavesTheControlPointOfARunAlone) {
  // The run is paused as well as active: a pause does not free the control point, because
  // gCuttingMode is still nonzero.
  gCuttingMode = 1;
  gRunPaused = 1;
  const double x = gToolPosition.controlPoint[0];
  Press(panel::JogPlus(0));
  Release();
  EXPECT_EQ(gToolPosition.controlPoint[0], x);
  EXPECT_FALSE(TimerActive(window_, kJogTimer));
  gRunPaused = 0;
}

TEST_F(PanelButtons, StopModeButtonsToggleAndPostTheirCommand) {
  struct Case {
    int from;
    const PanelRect& (*field)();
    int to;
    int posted;
  };
  // StopNone switches between 0 and 1 and leads from 3 to 0. The other buttons set their own mode,
  // 2, 3 or 4, and fall back to 1 when pressed in that mode.
  const Case cases[] = {
      {0, &panel::StopNone, 1, IDM_STOP_M00},   {1, &panel::StopNone, 0, IDM_STOP_NONE},
      {3, &panel::StopNone, 0, IDM_STOP_NONE},  {0, &panel::StopM01, 2, IDM_STOP_M01},
      {2, &panel::StopM01, 1, IDM_STOP_M00},    {1, &panel::StopSingle, 3, IDM_STOP_SINGLE_BLOCK},
      {3, &panel::StopSingle, 1, IDM_STOP_M00}, {0, &panel::StopDefine, 4, IDM_STOP_DEFINED},
      {4, &panel::StopDefine, 1, IDM_STOP_M00},
  };
  for (const Case& c : cases) {
    // The mode has already changed when Click returns, while the command still waits in the queue.
    // Taking it out checks that exactly one was posted and leaves the queue empty for the next
    // case.
    gStopMode = c.from;
    Click(c.field());
    EXPECT_EQ(gStopMode, c.to) << c.from;
    EXPECT_EQ(TakePostedCommands(), std::vector<int>{c.posted}) << c.from;
  }
  // None twice: non-stop again; M01 twice: M00, not non-stop.
  gStopMode = 0;
  Click(panel::StopNone());
  Click(panel::StopNone());
  EXPECT_EQ(gStopMode, 0);
  Click(panel::StopM01());
  Click(panel::StopM01());
  EXPECT_EQ(gStopMode, 1);
  TakePostedCommands();
}

TEST_F(PanelButtons, DialogAndEditorButtonsPostTheirCommands) {
  gWorkGrid.gridPitch = 0.5;
  struct Case {
    int x, y;
    int posted;
  };
  const PanelRect& work = panel::WorkHeader();
  const PanelRect& pitch = panel::WorkPitch();
  const InfoPanelFields& f = gInfoPanelFields;
  // The last three points are placed off centre on purpose: just inside the left edge of the work
  // header, on its right edge at the height of the pitch, and near the right end of the NC line
  // text at the top of its label.
  const Case cases[] = {
      {CentreOf(panel::ControlPoint()).x, CentreOf(panel::ControlPoint()).y, IDM_RUN_CONTROL_POINT},
      {CentreOf(panel::DCode()).x, CentreOf(panel::DCode()).y, IDM_RUN_RADIUS_OFFSETS},
      {CentreOf(panel::HCode()).x, CentreOf(panel::HCode()).y, IDM_RUN_LENGTH_OFFSETS},
      {CentreOf(panel::Workpiece()).x, CentreOf(panel::Workpiece()).y, IDM_RUN_WORK_COORDINATES},
      {work.left + 1, CentreOf(work).y, IDM_WORK_DEFINE_2_POINTS},
      {work.right, CentreOf(pitch).y, IDM_OPTION_PITCH},
      {f.ncLineText.right - 1, f.ncLineLabel.top, IDM_NC_EDITOR},
  };
  for (const Case& c : cases) {
    Press(c.x, c.y);
    Release();
    EXPECT_EQ(TakePostedCommands(), std::vector<int>{c.posted}) << c.posted;
  }
  // The title posts no command; it calls the editor hook directly, with the controller
  // definition's path and the editor set for it.
  Click(panel::Title());
  ASSERT_EQ(gEditorCalls.size(), 1u);
  EXPECT_EQ(gEditorCalls[0].path, gDefinitionFileState.entries[kDefCtl].path);
  EXPECT_EQ(gEditorCalls[0].program, gEditorSettings.ctlEditor);
}

TEST_F(PanelButtons, WorkGridAndTableButtonsWaitWhileARunOrAWorkerUsesThem) {
  // The two reasons to wait are tried one at a time, 1 for a run and 2 for a worker, and both are
  // cleared before the next round, so each must block the buttons alone.
  for (int busy : {1, 2}) {
    if (busy == 1) gCuttingMode = 1;
    if (busy == 2) gShellRunState.workerOperationActive = 1;
    for (const PanelRect* r : {&panel::ControlPoint(), &panel::DCode(), &panel::HCode(),
                               &panel::Workpiece(), &panel::WorkHeader(), &panel::WorkPitch()}) {
      Click(*r);
      EXPECT_TRUE(TakePostedCommands().empty()) << busy;
    }
    gCuttingMode = 0;
    gShellRunState.workerOperationActive = 0;
  }
  // Stop modes and the editor stay at hand during a run.
  gCuttingMode = 1;
  gStopMode = 0;
  Click(panel::StopNone());
  EXPECT_EQ(TakePostedCommands(), std::vector<int>{IDM_STOP_M00});
}

TEST_F(PanelButtons, AxisFieldsSwitchBetweenMachineAndWorkCoordinates) {
  const int control = gInfoPanelState.controlPointInWork;
  // The value of one axis and the label of another flip the same flag, so the second click
  // restores it. The measured fields have a flag of their own.
  Click(panel::ControlAxisValue(1));
  EXPECT_EQ(gInfoPanelState.controlPointInWork, 1 - control);
  Click(panel::ControlAxisLabel(2));
  EXPECT_EQ(gInfoPanelState.controlPointInWork, control);
  const int measure = gInfoPanelState.measureInWork;
  Click(panel::Measured(3, 1));
  EXPECT_EQ(gInfoPanelState.measureInWork, 1 - measure);
}

TEST_F(PanelButtons, GetTakesTheOffsetsAndRewritesTheDefinitionOnlyWhenSomethingChanged) {
  InstallFakeSync();
  const std::string path = gDefinitionFileState.entries[kDefCtl].path;
  const std::string before = ReadWholeFile(path);
  FakeSync::changed = 0;
  Click(panel::SyncGet());
  EXPECT_EQ(FakeSync::gets, 1);
  // The tables count from 1, so the plug-in's d[0] lands in dValue[1] and h[1] in hValue[2].
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[1], 1.5f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[2], 42.0f);
  EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[1][0], 1);
  EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[1][2], 3);
  EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[200][2], -7);
  EXPECT_EQ(ReadWholeFile(path), before) << "no change: the file stays";

  // This GET brings the same numbers as the first; only the result flag differs, and that is what
  // gets the definition file rewritten.
  FakeSync::changed = 1;
  Click(panel::SyncGet());
  const std::string after = ReadWholeFile(path);
  EXPECT_NE(after.find("MEMORY D01= 1.5"), std::string::npos) << after;

  // GET rewrites what a run works with: not while one goes on.
  gCuttingMode = 1;
  Click(panel::SyncGet());
  EXPECT_EQ(FakeSync::gets, 2);
  gCuttingMode = 0;
}

TEST_F(PanelButtons, PutHandsTheWorkCoordinatesOverAsFloats) {
  InstallFakeSync();
  // These values are exact in binary, so going from double to float loses nothing. Entry 2 arrives
  // at elements 3 to 5 of the plug-in's array.
  gWorkCoordinateTable.entry[2][0] = 10.25;
  gWorkCoordinateTable.entry[2][1] = -3.5;
  gWorkCoordinateTable.entry[2][2] = 0.125;
  Click(panel::SyncPut());
  EXPECT_EQ(FakeSync::puts, 1);
  EXPECT_FLOAT_EQ(FakeSync::putStaged[0], 10.25f);
  EXPECT_FLOAT_EQ(FakeSync::putStaged[1], -3.5f);
  EXPECT_FLOAT_EQ(FakeSync::putStaged[2], 0.125f);
}

TEST_F(PanelButtons, SyncButtonsNeedTheMachinesConsent) {
  InstallFakeSync();
  // The plug-in stays fully installed, so the cleared flag alone has to hold back both buttons.
  gMachineSettings.syncGetPutEnabled = 0;
  Click(panel::SyncGet());
  Click(panel::SyncPut());
  EXPECT_EQ(FakeSync::gets + FakeSync::puts, 0);
}

TEST_F(PanelButtons, StopGoAndEscapeDriveAPausedRun) {
  // SetUp has already started the program, so that start is ended before one with a work is made.
  EndStart();
  StartWithWork(121, 121, 0.5, 30);
  gShellFiles.ncSelectedState = 1;
  Program("go.nc", "G90 G00 X5. Y5. Z35.\nG01 Z28. F800.\nX30.\nY20.\nX40.\nG00 Z35.\n");
  // Makes the run break off after a slice, so that clicks can be sent between slices; startRun
  // asserts this. An ASSERT that fails inside the lambda leaves only the lambda.
  SliceEverything();
  auto startRun = [&] {
    SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
    ASSERT_GT(gCuttingMode, 0);
    ASSERT_EQ(gRunState.runSliceBreak, 1);
  };
  // STOP between slices stops the run; GO lets it go on to its end.
  startRun();
  // One field does both jobs: between slices a click stops the run, and once it is paused a click
  // lets it go on.
  Click(panel::RunGo());
  EXPECT_EQ(gRunState.runSliceBreak, 0);
  EXPECT_EQ(gRunPaused, 1);
  // GO is clicked only when the run really stands still, since a click during a slice break would
  // stop it again. The bound of 1000 turns a run that never ends into a failure instead of a hang.
  for (int k = 0; k < 1000 && gCuttingMode != 0; ++k) {
    if (gRunPaused && !gRunState.runSliceBreak) Click(panel::RunGo());
    Drive();
  }
  EXPECT_EQ(gCuttingMode, 0);
  // With 0.5 between grid points, (50, 10) is X25 Y5 on the cut to X30., and (70, 40) is X35 Y20
  // on the cut to X40.; both must stand at the Z28. of the feed.
  EXPECT_EQ(Height(50, 10), 28.0f) << "X30. was cut";
  EXPECT_EQ(Height(70, 40), 28.0f) << "X40. was cut";
  // ESC while stopped, and ESC between slices, end the run.
  for (bool stopped : {true, false}) {
    startRun();
    // In this round the GO click pauses the run first, so a single ESC must end it and clear the
    // pause too.
    if (stopped) Click(panel::RunGo());
    Click(panel::RunEscape());
    EXPECT_EQ(gCuttingMode, 0) << stopped;
    EXPECT_EQ(gRunPaused, 0) << stopped;
  }
  // Without a run both do nothing.
  Click(panel::RunGo());
  Click(panel::RunEscape());
  EXPECT_TRUE(TakePostedCommands().empty());
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The GO and ESC fields of a stopped run blink with the run's timer.
TEST_F(PanelButtons, TheGoAndEscapeFieldsOfAStoppedRunBlink) {
  EndStart();
  StartWithWork(121, 121, 0.5, 30);
  gShellFiles.ncSelectedState = 1;
  Program("blink.nc", "G90 G00 X5. Y5. Z35.\nG01 Z28. F800.\nM00\nX30.\nG00 Z35.\n");
  // Stop mode 1 is the M00 stop, so the run halts at the M00 line of the program and Run returns
  // with it paused, not finished.
  gStopMode = 1;
  Run();
  ASSERT_GT(gCuttingMode, 0);
  ASSERT_EQ(gRunPaused, 1);
  std::vector<std::string> go;
  for (int tick = 0; tick < 4; ++tick) {
    // Emptied before each tick, so a text found afterwards was drawn by that very tick. Four
    // entries in go therefore mean the field was redrawn each time.
    gPanelTexts.byField.clear();
    SendMessage(window_, kWmTimer, kRunTickTimer, 0);
    if (gPanelTexts.byField.count(
            {panel::RunGo().left, panel::RunGo().top, panel::RunGo().right, panel::RunGo().bottom}))
      go.push_back(PanelFieldText(panel::RunGo()));
  }
  ASSERT_EQ(go.size(), 4u);
  // The text alternates with a period of two ticks. Which phase comes first is left open, so the
  // check below accepts either order.
  EXPECT_NE(go[0], go[1]);
  EXPECT_EQ(go[0], go[2]);
  EXPECT_TRUE((go[0] == "\tGO" && go[1] == "\t") || (go[0] == "\t" && go[1] == "\tGO"));
  Click(panel::RunEscape());
  EXPECT_EQ(gCuttingMode, 0);
}

}  // namespace
}  // namespace korvel::test
