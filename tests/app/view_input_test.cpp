// The view as a user drives it: keys, mouse drags, the wheel, the zoom box,
// the popup and the display commands, sent to the real window through the
// window layer.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/view_commands.h"
#include "app/dialogs/control_basis_point_dialog.h"
#include "app/input/keyboard.h"
#include "app/input/mouse_tools.h"
#include "app/shell/run_state.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "run_fixture.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/startup_settings.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/mouse_navigation.h"
#include "view/projection.h"
#include "view/shading.h"
#include "view/work_painter.h"
#include "work/cut_step.h"
#include "work/hand_tools.h"

namespace korvel {
namespace {

// Keys, commands and timers are sent straight to the window's handler, while mouse events go
// through the simulated input queue. Either way a test reads the korvel globals right afterwards
// to see the effect. The clock is moved by hand through now_, so no test waits for real time to
// pass.
class ViewInput : public test::RunFixture {
 protected:
  // A test may end with the zoom box still armed, as the one for the Z key does, and the cursor is
  // then still confined. Lifting the clip here keeps it from reaching the next test.
  void TearDown() override {
    ClipCursor(nullptr);
    RunFixture::TearDown();
  }

  // A changed work seen from straight above: the screen point of node
  // (10, 10), and its index.
  std::size_t StartLookingDownAtNode(std::int16_t* sx, std::int16_t* sy) {
    // The angles change after StartWithView has projected the work, so the rotation and the
    // projection are made again before the node is looked up. Without that the screen point would
    // belong to the slanted 315/45 view.
    StartWithView();
    gWorkState = 2;
    gViewState.azimuth = 0;
    gViewState.elevation = 0;
    UpdateViewRotation();
    ProjectWorkToScreen();
    ViewProjectToScreen(10, 10, 10, sx, sy);
    // Nodes lie row by row with 21 to a row, so the index is y * 21 + x, here 220.
    return 10u * 21 + 10;
  }

  // Gives tests the same starting point: a 21 by 21 work seen from azimuth 315, elevation 45,
  // without perspective and with the tool hidden. The expected values in the key tables below are
  // worked out from these angles.
  WindowHandle StartWithView() {
    StartWithWork(21, 21, 1.0, 10.0);
    gWorkState = 1;
    gDefineSettings.toolDisplay = 0;
    // Room for 10000 logged points, three floats and one flag for each, all zero so that no stroke
    // is left from an earlier test.
    gStrokeLog.points.assign(3 * 10000, 0.0f);
    gStrokeLog.flags.assign(10000, 0);
    gViewState.perspective = 0;
    gViewState.azimuth = 315;
    gViewState.elevation = 45;
    // The rotation follows from the angles just set, and centring, fitting and projecting build on
    // it, so these calls keep this order.
    UpdateViewRotation();
    ViewCenterOnWork();
    ZoomToFit();
    ProjectWorkToScreen();
    // The first paint is finished before the test goes on and has then used up this request. A
    // test that expects gViewRedrawRequest to be 0 after an idle key relies on it.
    gViewRedrawRequest = 1;
    InvalidateRect(window_, nullptr, true);
    UpdateWindow(window_);
    ProcessPendingEvents();
    return window_;
  }

  // Only the key-down is sent, with no release. Control or Shift must be pressed beforehand with
  // SimulateKeyEvent, and a key that posts a command shows its effect only after
  // ProcessPendingEvents.
  void Key(int vk) { SendMessage(window_, kWmKeyDown, static_cast<WParam>(vk), 0); }
  // The queue is emptied after each event, so moves are handled one by one. A failed assertion
  // leaves only this helper; the calling test carries on. The wheel value is the raw delta, 120 to
  // a notch.
  void Mouse(unsigned message, int x, int y, int wheel = 0) {
    ASSERT_TRUE(SimulateMouse(window_, message, x, y, wheel));
    ProcessPendingEvents();
  }
  void Command(int id) { SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0); }
  // Delivers a tick whether or not the timer is set, which lets a test step a spin by hand. Use
  // TimerActive to learn whether the timer is really running.
  void Timer(unsigned id) { SendMessage(window_, kWmTimer, id, 0); }
  int CentreX() const { return gShellLayout.viewRect.left + gShellLayout.viewRect.Width() / 2; }
  int CentreY() const { return gShellLayout.viewRect.top + gShellLayout.viewRect.Height() / 2; }
};

// Covers the elevation steps first, then the turning and fixed-view keys. Each loop writes its
// start angle directly, so the rotation is updated before the key is sent.
TEST_F(ViewInput, TheAngleKeysStepAsTheTablesSay) {
  StartWithView();
  gViewState.elevation = 90;
  UpdateViewRotation();
  std::vector<float> up;
  for (int i = 0; i < 11; ++i) {
    Key('U');
    up.push_back(gViewState.elevation);
  }
  // The steps next to the limits are 5 degrees and the others 10. From 90 the first press gives
  // 85, eight more reach 5, the tenth gives 0 and the eleventh stays there.
  EXPECT_EQ(up, (std::vector<float>{85, 75, 65, 55, 45, 35, 25, 15, 5, 0, 0}));
  std::vector<float> down;
  for (int i = 0; i < 11; ++i) {
    Key('D');
    down.push_back(gViewState.elevation);
  }
  // The same ladder upwards: 0 to 5, then tens up to 85, then 90, where a further press changes
  // nothing.
  EXPECT_EQ(down, (std::vector<float>{5, 15, 25, 35, 45, 55, 65, 75, 85, 90, 90}));

  struct Case {
    float from;
    int key;
    float to;
  };
  // Keys 5 and 6 turn by 15 degrees and 7 by 180, wrapping at 360: 10 - 15 becomes 355, 350 + 15
  // becomes 5, and 270 + 180 becomes 90. Keys 1 to 4 go to fixed azimuths. The last row shows that
  // the number pad's 5 acts like the 5 above the letters: 0 - 15 is 345.
  for (Case c :
       {Case{10, '5', 355}, Case{350, '6', 5}, Case{270, '7', 90}, Case{0, '1', 225},
        Case{0, '2', 135}, Case{0, '3', 45}, Case{0, '4', 315}, Case{0, kVkNumpad0 + 5, 345}}) {
    gViewState.azimuth = c.from;
    UpdateViewRotation();
    Key(c.key);
    EXPECT_EQ(gViewState.azimuth, c.to) << c.from << " key " << c.key;
  }
  // The 0 key has to come last, because the azimuth check after the loop looks at what that key
  // left behind.
  for (Case c : {Case{0, '8', 90}, Case{0, '9', 90}, Case{45, '0', 0}}) {
    gViewState.elevation = c.from;
    UpdateViewRotation();
    Key(c.key);
    EXPECT_EQ(gViewState.elevation, c.to) << "key " << c.key;
  }
  EXPECT_EQ(gViewState.azimuth, 0.0f) << "0 is the plan view";
}

// Every view key from one view, with and without a work: what it changes.
// Keys without a row change nothing and leave the view as it was.
TEST_F(ViewInput, EachViewKeyDoesItsOwnAction) {
  // A copy of the globals a view key may touch, taken before and after the key so that the checks
  // can compare the two.
  struct Seen {
    float azimuth, elevation;
    double zoom;
    int perspective, toolDisplay, justChanged;
    double toolX;
  };
  // setup runs on a fresh view and before the first snapshot, so what it changes is not mistaken
  // for the key's work. A case with work set to false keeps the same view and only has gWorkState
  // cleared.
  struct Case {
    int key;
    bool work;
    std::function<void()> setup;
    std::function<void(const Seen& before, const Seen& after)> check;
  };
  // For keys that must leave the view alone. justChanged is compared with 0 and not with the
  // earlier value, so the key may not even announce a change.
  auto same = [](const Seen& b, const Seen& a) {
    EXPECT_EQ(a.azimuth, b.azimuth);
    EXPECT_EQ(a.elevation, b.elevation);
    EXPECT_EQ(a.zoom, b.zoom);
    EXPECT_EQ(a.perspective, b.perspective);
    EXPECT_EQ(a.toolDisplay, b.toolDisplay);
    EXPECT_EQ(a.justChanged, 0);
    EXPECT_EQ(a.toolX, b.toolX);
  };
  // Checks the two angles only; zoom and the other fields are free to differ.
  auto angles = [](float azimuth, float elevation) {
    return [=](const Seen&, const Seen& a) {
      EXPECT_EQ(a.azimuth, azimuth);
      EXPECT_EQ(a.elevation, elevation);
    };
  };
  auto nothing = [] {};
  // Three sources for the tool's x get three different values: 1 where it stands, 4 for the run's
  // last tool point and 7 for the interference position. The x read afterwards therefore tells
  // which source the key used.
  auto toolShown = [] {
    gDefineSettings.toolDisplay = 1;
    gToolPosition.controlPoint[0] = 1;
    gRunState.lastToolPoint[0] = 4;
    gInterferenceExtent.toolNumber = 1;
    gInterferenceExtent.position[0] = 7;
  };
  const std::vector<Case> cases = {
      {'B', true, [] { gDmfSettings.workDataLevel.keepBackup = 0; }, same},
      {'C', true, [] { gDmfSettings.workDataLevel.keepBackup = 0; }, same},
      {'F', true, [] { gViewState.zoom = 0.5; },
       [](const Seen& b, const Seen& a) { EXPECT_NE(a.zoom, b.zoom); }},
      {'F', false, [] { gViewState.zoom = 0.5; }, same},
      {'R', true,
       [] {
         // Values unlike the starting 315/45, so that a return to the initial view can be seen.
         gViewState.initialAzimuth = 200;
         gViewState.initialElevation = 30;
       },
       [](const Seen&, const Seen& a) {
         EXPECT_EQ(a.azimuth, 200.0f);
         EXPECT_EQ(a.elevation, 30.0f);
       }},
      {'R', false,
       [] {
         gViewState.initialAzimuth = 200;
         gViewState.initialElevation = 30;
       },
       [](const Seen&, const Seen& a) { EXPECT_EQ(a.azimuth, 200.0f); }},
      {'1', true, nothing, angles(225, 45)},
      {'2', true, nothing, angles(135, 45)},
      {'3', true, nothing, angles(45, 45)},
      {'4', true, nothing, same},
      {'5', true, nothing, angles(300, 45)},
      {'6', true, nothing, angles(330, 45)},
      {'7', true, nothing, angles(135, 45)},
      {'8', true, nothing, angles(0, 90)},
      {'9', true, nothing, angles(270, 90)},
      {'0', true, nothing, angles(0, 0)},
      {'U', true, nothing, angles(315, 35)},
      {'U', true, [] { gViewState.elevation = 0; }, same},
      {'D', true, nothing, angles(315, 55)},
      {'D', true, [] { gViewState.elevation = 90; }, same},
      {'W', true, nothing,
       [](const Seen& b, const Seen& a) {
         EXPECT_DOUBLE_EQ(a.zoom, b.zoom * gDefineSettings.expandRate);
       }},
      {'W', false, nothing, same},
      {'S', true, nothing,
       [](const Seen& b, const Seen& a) {
         EXPECT_DOUBLE_EQ(a.zoom, b.zoom / gDefineSettings.expandRate);
       }},
      {'S', false, nothing, same},
      {'M', true, nothing, [](const Seen& b, const Seen& a) { EXPECT_EQ(a.zoom, b.zoom); }},
      {'M', false, nothing, same},
      {kVkOem3, true, nothing, [](const Seen&, const Seen& a) { EXPECT_EQ(a.perspective, 1); }},
      {kVkOem3, false, nothing, same},
      {'I', true, nothing, same},
      {'I', true, toolShown, [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolX, 4.0); }},
      {'I', false, toolShown, [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolX, 1.0); }},
      {'J', true, nothing, same},
      {'J', true, toolShown, [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolX, 7.0); }},
      {'J', false, toolShown, [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolX, 7.0); }},
      {'J', true,
       [&] {
         // The negative tool number is set after toolShown, which would otherwise put it back to
         // 1. With it J finds no interference to go to, and x stays at 1.
         toolShown();
         gInterferenceExtent.toolNumber = -1;
       },
       [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolX, 1.0); }},
      {'T', true, nothing, [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolDisplay, 1); }},
      {'T', false, [] { gDefineSettings.toolDisplay = 1; },
       [](const Seen&, const Seen& a) { EXPECT_EQ(a.toolDisplay, 0); }},
      {'P', true, nothing, [](const Seen& b, const Seen& a) { EXPECT_EQ(a.zoom, b.zoom); }},
      {'P', false, nothing, [](const Seen& b, const Seen& a) { EXPECT_EQ(a.zoom, b.zoom); }},
      {'A', true, nothing, same},
      {'K', true, nothing, same},
      {'O', true, nothing, same},
      {'Q', true, nothing, same},
      {'V', true, nothing, same},
  };
  auto seen = [] {
    const ViewState& v = gViewState;
    return Seen{v.azimuth,
                v.elevation,
                v.zoom,
                v.perspective,
                gDefineSettings.toolDisplay,
                gViewJustChanged,
                gToolPosition.controlPoint[0]};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.work ? " with a work" : ""));
    StartWithView();
    gViewState.azimuthCopy = 315;
    // The globals outlive a case, so the tool number that toolShown sets is cleared before the
    // next setup runs.
    gInterferenceExtent.toolNumber = -1;
    c.setup();
    UpdateViewRotation();
    // Comes after StartWithView, which sets the state to 1 and needs a work to centre and fit the
    // view.
    gWorkState = c.work ? 1 : 0;
    const Seen before = seen();
    Key(c.key);
    // Some keys only post a command, so the queue is emptied before the second snapshot.
    ProcessPendingEvents();
    c.check(before, seen());
    // Each case is a start of its own: the window of the last one goes.
    EndStart();
  }
}

// The angle is already the one key 1 asks for, so the plain key must neither ask for a redraw nor
// fit the view. With Control the same key does fit it.
TEST_F(ViewInput, AnAngleKeyAtItsAngleDoesNothingUnlessControlIsHeld) {
  StartWithView();
  gViewState.azimuth = 225;
  UpdateViewRotation();
  // An arbitrary zoom serves as a marker: any fit to the work would replace it.
  gViewState.zoom = 0.5;
  Key('1');
  EXPECT_EQ(gViewRedrawRequest, 0);
  EXPECT_EQ(gViewState.zoom, 0.5);
  // The simulated key passes through the event queue, so gControlKeyHeld follows only once the
  // events are processed. It is released at the end because the flag is global.
  SimulateKeyEvent(window_, "Ctrl", true);
  ProcessPendingEvents();
  EXPECT_EQ(gControlKeyHeld, 1);
  Key('1');
  EXPECT_NE(gViewState.zoom, 0.5) << "Control fits the view to the work";
  SimulateKeyEvent(window_, "Ctrl", false);
  ProcessPendingEvents();
  EXPECT_EQ(gControlKeyHeld, 0);
}

TEST_F(ViewInput, KeysThroughTheKeyboardReachTheViewAndZNeedsAWork) {
  StartWithView();
  gViewState.elevation = 45;
  UpdateViewRotation();
  // This press takes the whole way through the window layer as a lower-case letter, while Key
  // hands the handler a finished key code. From 45 one step gives 35.
  ASSERT_TRUE(SimulateKeyPress(window_, "u"));
  ProcessPendingEvents();
  EXPECT_EQ(gViewState.elevation, 35.0f);
  gWorkState = 0;
  Key('Z');
  EXPECT_EQ(gMouseToolState.zoomBoxMode, 0);
  gWorkState = 1;
  Key('Z');
  EXPECT_EQ(gMouseToolState.zoomBoxMode, 1);
  // Arming the box also confines the cursor, which is why a clip must exist now.
  Rect clip;
  EXPECT_TRUE(GetClipCursor(&clip));
  const float e = gViewState.elevation;
  Key('U');
  EXPECT_EQ(gViewState.elevation, e) << "keys wait while the box is armed";
}

// Whether a release starts a spin depends on the time between the last move and the release: after
// 200 ms the view stands still, after 10 ms it goes on turning.
TEST_F(ViewInput, ADragTurnsTheViewAndAFlickKeepsItSpinningUntilTheNextPress) {
  StartWithView();
  const float a0 = gViewState.azimuth;
  const int x = CentreX(), y = CentreY();
  Mouse(kWmLButtonDown, x, y);
  EXPECT_EQ(gShellRunState.viewDragActive, 1);
  EXPECT_EQ(GetCapture(), window_);
  Mouse(kWmMouseMove, x + 60, y);
  EXPECT_NE(gViewState.azimuth, a0);
  const float a1 = gViewState.azimuth;
  now_ += 200;
  Mouse(kWmLButtonUp, x + 60, y);
  EXPECT_EQ(gShellRunState.viewDragActive, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(TimerActive(window_, kViewSpinTimer)) << "a slow release does not spin";

  Mouse(kWmLButtonDown, x, y);
  Mouse(kWmMouseMove, x + 60, y);
  now_ += 10;
  Mouse(kWmLButtonUp, x + 60, y);
  EXPECT_TRUE(TimerActive(window_, kViewSpinTimer));
  EXPECT_EQ(gModeCursors.current, 238);
  const float a2 = gViewState.azimuth;
  Timer(kViewSpinTimer);
  // One tick turns the view by 2.5 times spinStep, so a step of 4 is 10 degrees.
  EXPECT_FLOAT_EQ(gViewState.azimuth, a2 + 2.5f * gMouseNavigation.spinStep);
  (void)a1;

  Mouse(kWmLButtonDown, x, y);
  EXPECT_FALSE(TimerActive(window_, kViewSpinTimer)) << "the next press stops it";
  Mouse(kWmLButtonUp, x, y);

  // A flick whose release is already queued when its move is handled.
  SimulateMouse(window_, kWmLButtonDown, x, y);
  // Mouse is avoided here because it empties the queue after each event; the release would then
  // not yet be waiting when the move is handled.
  SimulateMouse(window_, kWmMouseMove, x + 60, y);
  SimulateMouse(window_, kWmLButtonUp, x + 60, y);
  ProcessPendingEvents();
  EXPECT_TRUE(TimerActive(window_, kViewSpinTimer));
  EXPECT_EQ(gShellRunState.viewDragActive, 0);
  KillTimer(window_, kViewSpinTimer);
}

// Keys pressed during the drag are dropped and not saved up: after the release one U lowers the
// elevation by a single step of 10, from 45 to 35.
TEST_F(ViewInput, KeysWaitWhileADragIsGoingOn) {
  StartWithView();
  Mouse(kWmLButtonDown, CentreX(), CentreY());
  const float e = gViewState.elevation;
  Key('U');
  Key('0');
  EXPECT_EQ(gViewState.elevation, e);
  Mouse(kWmLButtonUp, CentreX(), CentreY());
  Key('U');
  EXPECT_EQ(gViewState.elevation, e - 10);
}

// Seen from straight above, the node's screen point is where the tool works, so its height shows
// at once whether the press or the move did something.
TEST_F(ViewInput, TheWeldingToolBuildsUpOnThePressAndTheSanderOnlyWhileMoving) {
  std::int16_t sx, sy;
  const std::size_t node = StartLookingDownAtNode(&sx, &sy);
  const float top = gWorkHeights.current[node];
  Command(IDM_MOUSE_MODE_2);
  Mouse(kWmLButtonDown, sx, sy);
  EXPECT_GT(gWorkHeights.current[node], top) << "welding acts on the press";
  EXPECT_EQ(gHandToolActive.welding, 1);
  Mouse(kWmLButtonUp, sx, sy);
  EXPECT_EQ(gHandToolActive.welding, 0);
  ASSERT_GT(gStrokeLog.count, 0);
  EXPECT_EQ(gStrokeLog.flags[static_cast<std::size_t>(gStrokeLog.count) - 1], 0)
      << "the release ends the stroke";

  // The sander is measured against the raised height, since the welding has already changed the
  // node.
  const float welded = gWorkHeights.current[node];
  Command(IDM_MOUSE_MODE_4);
  Mouse(kWmLButtonDown, sx, sy);
  EXPECT_EQ(gWorkHeights.current[node], welded) << "the sander waits for a move";
  // One pixel away and back: the sander gets the movement it needs and ends over the node being
  // checked.
  Mouse(kWmMouseMove, sx + 1, sy);
  Mouse(kWmMouseMove, sx, sy);
  EXPECT_LT(gWorkHeights.current[node], welded);
  Mouse(kWmLButtonUp, sx, sy);
}

// The grinder shows its working cursor while it takes material off, and a
// changed node offers the command that paints the whole surface again.
TEST_F(ViewInput, TheGrinderShowsItsCursorAndEnablesPaintingTheWholeSurface) {
  std::int16_t sx, sy;
  const std::size_t node = StartLookingDownAtNode(&sx, &sy);
  const float top = gWorkHeights.current[node];
  Command(IDM_MOUSE_MODE_3);
  // Greyed by hand first, so that finding the command enabled later can only be the result of the
  // stroke.
  EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_PAINT_ALL, kMfByCommand | kMfGrayed);
  // The cursor of the mode before the stroke.
  SetCursorHandle(kCursorArrow);
  Mouse(kWmLButtonDown, sx, sy);
  EXPECT_LT(gWorkHeights.current[node], top) << "the grinder acts on the press";
  EXPECT_EQ(gModeCursors.current, 241);
  EXPECT_FALSE(GetMenuState(gShellWindows.mainMenu, IDM_WORK_PAINT_ALL, kMfByCommand) & kMfGrayed);
  Mouse(kWmLButtonUp, sx, sy);
}

TEST_F(ViewInput, TheLightToolTurnsTheLightAndAFlickKeepsItTurning) {
  StartWithView();
  Command(IDM_MOUSE_MODE_14);
  EXPECT_EQ(gMouseMode, 14);
  // A reference, so later reads of l.azimuth show the current light, while a0 and a1 keep the
  // earlier values.
  LightDirection& l = gLightDirection;
  const double a0 = l.azimuth;
  const int x = CentreX(), y = CentreY();
  Mouse(kWmLButtonDown, x, y);
  EXPECT_EQ(gMouseToolState.lightDragActive, 1);
  Mouse(kWmMouseMove, x + 80, y);
  EXPECT_NE(l.azimuth, a0);
  // A short pause before the release, which makes it a flick; the light follows the same rule as
  // the view.
  now_ += 20;
  Mouse(kWmLButtonUp, x + 80, y);
  EXPECT_EQ(gMouseToolState.lightDragActive, 0);
  EXPECT_EQ(gMouseMode, 14);
  ASSERT_TRUE(TimerActive(window_, kLightSpinTimer));
  EXPECT_EQ(gModeCursors.current, 258);
  const double a1 = l.azimuth;
  Timer(kLightSpinTimer);
  // The light's tick is also 2.5 times spinStep and wraps at 360: with a step of 4, an azimuth of
  // 355 would go to 365 and so to 5.
  double expect = a1 + 2.5 * gMouseNavigation.spinStep;
  if (expect >= 360) expect -= 360;
  EXPECT_DOUBLE_EQ(l.azimuth, expect);
  SendMessage(window_, kWmMenuSelect, 0, 0);
  EXPECT_FALSE(TimerActive(window_, kLightSpinTimer)) << "a menu ends the spin";
  EXPECT_EQ(gModeCursors.modeCursorFlag, 0);
}

// The spin is set up by hand, with kind 2 for elevation and 1 for azimuth. Elevation turns back at
// its limit: 85 + 2.5 * 4 is 95, held at 90 with the step now -4, and the next tick gives 80.
// Azimuth wraps instead, 355 + 10 becoming 5.
TEST_F(ViewInput, AnElevationSpinSwingsBetweenItsLimits) {
  StartWithView();
  gMouseNavigation.spinKind = 2;
  gMouseNavigation.spinStep = 4;
  gViewState.elevation = 85;
  UpdateViewRotation();
  Timer(kViewSpinTimer);
  EXPECT_EQ(gViewState.elevation, 90.0f);
  EXPECT_EQ(gMouseNavigation.spinStep, -4);
  Timer(kViewSpinTimer);
  EXPECT_EQ(gViewState.elevation, 80.0f);
  gMouseNavigation.spinKind = 1;
  gViewState.azimuth = 355;
  gMouseNavigation.spinStep = 4;
  Timer(kViewSpinTimer);
  EXPECT_EQ(gViewState.azimuth, 5.0f);
}

// Taking the capture away is the only sign the view gets that the drag is over. If it were
// ignored, viewDragActive would stay 1, and keys, for one, would go on waiting.
TEST_F(ViewInput, ALostCaptureEndsTheDragSoTheRunTimerIsNotHeld) {
  StartWithView();
  Mouse(kWmLButtonDown, CentreX(), CentreY());
  Mouse(kWmMouseMove, CentreX() + 40, CentreY());
  ASSERT_EQ(gShellRunState.viewDragActive, 1);
  // Another window takes the mouse: the release never comes here.
  WindowHandle other = CreateToolWindow(window_, "other", 50, 50);
  SetCapture(other);
  ProcessPendingEvents();
  EXPECT_EQ(gShellRunState.viewDragActive, 0);
  EXPECT_EQ(gMouseMode, 11);
  ReleaseCapture();
  DestroyWindow(other);
}

// The mode changes in the middle of one drag, without a new press: 12 while Control is down, 11
// again after it. Moving right in mode 12 enlarges the view.
TEST_F(ViewInput, ControlDuringADragZoomsAndItsReleaseTurnsAgain) {
  StartWithView();
  Mouse(kWmLButtonDown, CentreX(), CentreY());
  SimulateKeyEvent(window_, "Ctrl", true);
  ProcessPendingEvents();
  EXPECT_EQ(gMouseMode, 12);
  const double zoom = gViewState.zoom;
  Mouse(kWmMouseMove, CentreX() + 50, CentreY());
  EXPECT_GT(gViewState.zoom, zoom);
  SimulateKeyEvent(window_, "Ctrl", false);
  ProcessPendingEvents();
  EXPECT_EQ(gMouseMode, 11);
  Mouse(kWmLButtonUp, CentreX() + 50, CentreY());
}

TEST_F(ViewInput, TheWheelZoomsAndTheWorkIsRenderedOnceItSettles) {
  StartWithView();
  const double zoom = gViewState.zoom;
  gDefineSettings.boundaryBox = 1;
  struct Case {
    int delta;
    int steps;
  };
  double expect = zoom;
  // A notch is 120, and a part of one counts as a whole step in its direction: 100 is one step in,
  // -60 one step out. Each step is a factor of 1.1, so 240 multiplies the zoom by 1.21. In all 2 +
  // 1 - 1 - 3 = -1, leaving the start zoom divided by 1.1.
  for (Case c : {Case{240, 2}, Case{100, 1}, Case{-60, -1}, Case{-360, -3}}) {
    Mouse(kWmMouseWheel, CentreX(), CentreY(), c.delta);
    expect = c.steps > 0 ? expect * std::pow(1.1, c.steps) : expect / std::pow(1.1, -c.steps);
    EXPECT_NEAR(gViewState.zoom, expect, expect * 1e-9) << c.delta;
  }
  ASSERT_TRUE(TimerActive(window_, kWheelSettleTimer));
  EXPECT_EQ(gShellRunState.wheelSettlePending, 1);
  // Exactly 500 ms is not yet enough, so this tick must leave the render pending and the next
  // millisecond must release it.
  now_ += 500;
  Timer(kWheelSettleTimer);
  EXPECT_EQ(gShellRunState.wheelSettlePending, 1) << "501 ms after the last notch";
  now_ += 1;
  Timer(kWheelSettleTimer);
  EXPECT_EQ(gShellRunState.wheelSettlePending, 0);
  EXPECT_FALSE(TimerActive(window_, kWheelSettleTimer));

  // Without the box the render comes 201 ms after the first notch.
  gDefineSettings.boundaryBox = 0;
  Mouse(kWmMouseWheel, CentreX(), CentreY(), 120);
  now_ += 150;
  Mouse(kWmMouseWheel, CentreX(), CentreY(), 120);
  // 150 + 51 makes 201 ms since the first notch but only 51 since the second, so this passes only
  // if the second notch does not restart the wait.
  now_ += 51;
  Timer(kWheelSettleTimer);
  EXPECT_EQ(gShellRunState.wheelSettlePending, 0);

  const double before = gViewState.zoom;
  // Sent directly, with a delta of zero in the high word. Rounding every turn up to a full step
  // would wrongly zoom here.
  SendMessage(window_, kWmMouseWheel, MakeWParam(0, 0), 0);
  EXPECT_EQ(gViewState.zoom, before) << "a turn of nothing zooms nowhere";
}

// A box that is too small is refused but the mode stays armed, so the user can finish with a
// second corner. The final box therefore runs from the first press to the last release, 100 by 60
// pixels.
TEST_F(ViewInput, TheZoomBoxIgnoresSmallBoxesAndZoomsToALargeOne) {
  StartWithView();
  Key('Z');
  const Rect& v = gShellLayout.viewRect;
  const int x0 = v.left + 100, y0 = v.top + 100;
  Mouse(kWmLButtonDown, x0, y0);
  EXPECT_EQ(gMouseToolState.zoomBoxDragging, 1);
  const double zoom = gViewState.zoom;
  Mouse(kWmLButtonUp, x0 + 50, y0 + 4);
  EXPECT_EQ(gViewState.zoom, zoom) << "4 pixels high";
  EXPECT_EQ(gMouseToolState.zoomBoxMode, 1);
  Mouse(kWmMouseMove, x0 + 90, y0 + 60);
  Mouse(kWmLButtonDown, x0 + 90, y0 + 60);
  EXPECT_EQ(gMouseToolState.zoomBoxStart.x, x0) << "the band keeps its start";
  Mouse(kWmLButtonUp, x0 + 100, y0 + 60);
  const int w = gViewLayout.width, h = gViewLayout.height;
  // The ratios are compared in whole numbers and the chosen one is then taken exactly. A view of
  // 1200 by 600 gives 12 >= 10, so the height decides with 10.0; 800 by 600 gives 8 against 10, so
  // the width decides with 8.0.
  const double factor = w / 100 >= h / 60 ? h / 60.0 : w / 100.0;
  EXPECT_NEAR(gViewState.zoom, zoom * factor, zoom * 1e-9);
  EXPECT_EQ(gMouseToolState.zoomBoxMode, 0);
  // Zooming ends the mode, and the cursor must be free again.
  EXPECT_FALSE(GetClipCursor(nullptr));
}

TEST_F(ViewInput, TheRightClickOpensThePopupAndItsChoiceSetsTheMode) {
  StartWithView();
  const int before = TrackedPopupMenuCount();
  // The upper right corner is used to stay clear of the work axes, where the right button shows
  // the basis point and opens no popup.
  Mouse(kWmRButtonDown, gShellLayout.viewRect.right - 20, gShellLayout.viewRect.top + 20);
  Mouse(kWmRButtonUp, gShellLayout.viewRect.right - 20, gShellLayout.viewRect.top + 20);
  EXPECT_EQ(TrackedPopupMenuCount(), before + 1);
  EXPECT_EQ(gMouseToolState.popupClickPending, 1);
  // The choice arrives as an ordinary command, and it is this command that clears the pending
  // click.
  Command(IDM_MOUSE_MODE_1);
  EXPECT_EQ(gMouseMode, 1);
  EXPECT_EQ(gModeCursors.current, 248);
  EXPECT_EQ(gMouseToolState.popupClickPending, 0);

  // Measuring with the mode: a press picks, Control keeps the points.
  std::int16_t sx, sy;
  ViewProjectToScreen(5, 5, 10, &sx, &sy);
  Mouse(kWmLButtonDown, sx, sy);
  Mouse(kWmLButtonUp, sx, sy);
  EXPECT_EQ(gStrokeLog.count, 1);
  // Choosing the mode again normally empties the stroke log. With Control down the one picked
  // point stays; without it the count returns to 0.
  SimulateKeyEvent(window_, "Ctrl", true);
  Command(IDM_MOUSE_MODE_1);
  EXPECT_EQ(gStrokeLog.count, 1);
  SimulateKeyEvent(window_, "Ctrl", false);
  ProcessPendingEvents();
  Command(IDM_MOUSE_MODE_1);
  EXPECT_EQ(gStrokeLog.count, 0);
}

TEST_F(ViewInput, ThePaintInformationToolNamesTheNodeInTheStatusBar) {
  StartWithView();
  // One value holds several facts about node (6, 7), index 153. The three bits, 0x23 together,
  // come out as separate parts of the status bar: pen number 1, the down-cut text and the paint
  // text, with part 5 left empty.
  gWorkAttributes.current[7u * 21 + 6] = 0x02 | 0x20 | 0x01;
  std::int16_t sx, sy;
  ViewProjectToScreen(6, 7, 10, &sx, &sy);
  Command(IDM_MOUSE_MODE_5);
  Mouse(kWmLButtonDown, sx, sy);
  Mouse(kWmLButtonUp, sx, sy);
  WindowHandle bar = gShellWindows.mainStatusBar;
  EXPECT_EQ(StatusBarText(bar, 3), "ペン番号:1");
  EXPECT_EQ(StatusBarText(bar, 4), "ダウンカット部");
  EXPECT_EQ(StatusBarText(bar, 5), "");
  EXPECT_EQ(StatusBarText(bar, 6), "ペンキ");
}

TEST_F(ViewInput, TheMeasuringCrossStaysOnTheWindowAfterTheClick) {
  StartWithView();
  std::int16_t sx, sy;
  ViewProjectToScreen(6, 7, 10, &sx, &sy);
  Command(IDM_MOUSE_MODE_1);
  Mouse(kWmLButtonDown, sx, sy);
  Mouse(kWmLButtonUp, sx, sy);
  ProcessPendingEvents();
  // Two pixels up and left of the click lies on an arm of the cross. The pixel is read after the
  // queue is empty, so a repaint that wiped the cross would be noticed. The mask drops the top
  // byte, which is not colour.
  const std::uint32_t red = PresentedPixel(window_, sx - 2, sy - 2) & 0xFFFFFF;
  EXPECT_EQ(red, 0xFF0000u) << std::hex << red;
}

TEST_F(ViewInput, NearTheWorkAxesTheRightButtonShowsTheBasisPointWhileHeld) {
  StartWithView();
  std::int16_t ox, oy;
  ViewProjectToScreen(0, 0, 0, &ox, &oy);
  const int popups = TrackedPopupMenuCount();
  // Three pixels from the projected work origin counts as near the axes. The text expected in the
  // dialog says that the basis point is the same as the machine coordinate system.
  Mouse(kWmRButtonDown, ox + 3, oy + 3);
  WindowHandle basis = ControlBasisPointWindow();
  ASSERT_NE(basis, nullptr);
  EXPECT_EQ(gMouseToolState.basisPointOpen, 1);
  EXPECT_EQ(GetDlgItemText(basis, 1049), "機械座標系と同一です。");
  EXPECT_EQ(TrackedPopupMenuCount(), popups) << "no popup there";
  Mouse(kWmRButtonUp, ox + 3, oy + 3);
  EXPECT_EQ(gMouseToolState.basisPointOpen, 0);
  EXPECT_EQ(ControlBasisPointWindow(), nullptr);
  // The old handle is asked as well, because the window must really be destroyed and not merely
  // forgotten.
  EXPECT_FALSE(IsWindow(basis));
}

TEST_F(ViewInput, ThePitchCommandWarnsWithAWorkAndSetsTheGridWithoutOne) {
  StartWithView();
  gPitchSettings.pitchAuto = 0;
  const double pitch = gWorkGrid.gridPitch;
  // Builds a dialog answer that types a value and presses OK. The lambda keeps only the pointer,
  // so pass string literals, which live until the dialog opens.
  auto answer = [](const char* value) {
    return [value](WindowHandle d) {
      EXPECT_TRUE(TypeDlgItemText(d, 140, value));
      EXPECT_TRUE(ClickDlgButton(d, kIdOk));
    };
  };
  // Answers are queued before the command is sent, since the dialog and the warning box are
  // answered while the command is still running.
  responder_->dialogs.Queue(139, answer("0.25"));
  responder_->Queue(kIdOk);
  Command(IDM_OPTION_PITCH);
  ASSERT_FALSE(responder_->Boxes().empty());
  EXPECT_EQ(responder_->Boxes().back().caption, "KORVELMK2");
  EXPECT_EQ(gWorkGrid.gridPitch, pitch) << "the work keeps its pitch";

  // Without a work no warning is expected, so only the dialog's answer is queued. The state is set
  // back to 1 afterwards.
  gWorkState = 0;
  responder_->dialogs.Queue(139, answer("0.5"));
  Command(IDM_OPTION_PITCH);
  EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
  gWorkState = 1;
}

TEST_F(ViewInput, ControlCCopiesTheViewAndControlPSavesItAsAPicture) {
  StartWithView();
  SetForegroundWindow(window_);
  ProcessPendingEvents();
  // Decided before Control is pressed, so a skipped test leaves no key held down.
  if (GetForegroundWindow() != window_) GTEST_SKIP() << "no active window on this platform";
  SimulateKeyEvent(window_, "Ctrl", true);
  ProcessPendingEvents();
  Key('C');
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(GetClipboardImage(&pixels, &w, &h));
  const ViewLayout& l = gViewLayout;
  ASSERT_EQ(w, l.width);
  ASSERT_EQ(h, l.height);
  const Canvas& b = gViewBackBuffer;
  // The back buffer holds more than the view, so each picture pixel (x, y) is compared with (x +
  // left, y + top) there. Only the low 24 bits count.
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) !=
          (b.pixels()[static_cast<std::size_t>(y + l.top) * b.stride() + x + l.left] & 0xFFFFFF))
        ++differ;
  EXPECT_EQ(differ, 0);

  // tmp.png cannot be written: the picture goes to tmp1.png and is opened.
  std::filesystem::create_directory(StartFolder() + "tmp.png");
  // A folder now bears the name tmp.png, so no file can be created under it and the next name has
  // to be used.
  Key('P');
  SimulateKeyEvent(window_, "Ctrl", false);
  ProcessPendingEvents();
  const std::string saved = StartFolder() + "tmp1.png";
  ASSERT_TRUE(std::filesystem::exists(saved));
  std::FILE* f = std::fopen(saved.c_str(), "rb");
  ASSERT_TRUE(f);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  EXPECT_EQ(static_cast<int>(png_get_image_width(png, info)), l.width);
  EXPECT_EQ(static_cast<int>(png_get_image_height(png, info)), l.height);
  png_bytepp rows = png_get_rows(png, info);
  differ = 0;
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      const std::uint32_t p =
          b.pixels()[static_cast<std::size_t>(y + l.top) * b.stride() + x + l.left];
      // The picture has three bytes a pixel in the order red, green, blue, while the buffer packs
      // them in one number: 0x123456 must appear as 0x12, 0x34, 0x56.
      const png_bytep q = rows[y] + 3 * x;
      if (q[0] != ((p >> 16) & 0xFF) || q[1] != ((p >> 8) & 0xFF) || q[2] != (p & 0xFF)) ++differ;
    }
  EXPECT_EQ(differ, 0);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  const auto opens = responder_->ShellOpens();
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(std::filesystem::path(opens.back()).filename(), "tmp1.png");
}

TEST_F(ViewInput, HelpKeysAndTheRestartKeyGoToTheDesktopAndTheProgram) {
  StartWithView();
  // A help page that is not there is told in a box of ours.
  gProgramPaths.helpPagePath = "/opt/korvel/HELP/index.htm";
  responder_->Queue(kIdOk);
  Key(kVkF1);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes().back().text, "/opt/korvel/HELP/index.htm");
  std::ofstream(StartFolder() + "index.htm") << "<html></html>";
  // A relative path is looked up in the start folder. The box count staying at 1 shows that the
  // page was found this time.
  gProgramPaths.helpPagePath = "index.htm";
  Key(kVkF1);
  auto opens = responder_->ShellOpens();
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back(), StartFolder() + "index.htm") << "the page's absolute path";
  EXPECT_EQ(responder_->Boxes().size(), 1u);
  // Control+F1 tells that a change needs a new start, then opens the INI.
  SetForegroundWindow(window_);
  ProcessPendingEvents();
  // Only this block depends on an active window; when there is none the rest of the test still
  // runs.
  if (GetForegroundWindow() == window_) {
    responder_->Queue(kIdOk);
    SimulateKeyEvent(window_, "Ctrl", true);
    ProcessPendingEvents();
    Key(kVkF1);
    SimulateKeyEvent(window_, "Ctrl", false);
    ProcessPendingEvents();
    const auto boxes = responder_->Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "初期設定ファイルの編集");
    EXPECT_EQ(responder_->ShellOpens().back(), gProgramPaths.settingsFilePath);
  }
  Command(IDM_HELP_WEB_PAGE);
  opens = responder_->ShellOpens();
  EXPECT_EQ(opens.back(), kWebPageAddress);
  EXPECT_TRUE(IsWebAddress("https://x.example/"));
  EXPECT_FALSE(IsWebAddress("/usr/bin/xterm"));

  // Quotes join words into one argument and are removed themselves, and the double space yields no
  // empty argument, so four arguments are expected.
  gEditorSettings.selfExecOption = "/X2 \"my file.NC\"  -T a.ttl";
  // Starts are counted from here, so the check does not depend on what was recorded before.
  const std::size_t starts = RecordedProgramStarts().size();
  Key('X');
  const auto started = RecordedProgramStarts();
  ASSERT_EQ(started.size(), starts + 1);
  EXPECT_EQ(started.back().arguments,
            (std::vector<std::string>{"/X2", "my file.NC", "-T", "a.ttl"}));
  EXPECT_EQ(started.back().folder, gProgramPaths.startFolder);
}

TEST_F(ViewInput, TheFunctionKeysOfTheRunNeedAProgramAndTheRightRun) {
  StartWithView();
  gShellFiles.ncSelectedState = 0;
  // Function key codes follow one another, so F1 + 4 is F5 and F1 + 6 further down is F7.
  Key(kVkF1 + 4);
  ProcessPendingEvents();
  EXPECT_EQ(gCuttingMode, 0) << "F5 without a program does nothing";
  gShellFiles.ncSelectedState = 1;
  gCuttingMode = 2;
  gRunModes.fastRun = 1;
  Key(kVkF1 + 4);
  EXPECT_EQ(gCuttingMode, 2) << "F5 during a fast run";
  Key(kVkTab);
  EXPECT_EQ(gCuttingMode, 3) << "Tab: fast skip to fast result";
  gRunModes.fastRun = 0;
  gCuttingMode = 1;
  SimulateKeyEvent(window_, "Shift", true);
  Key(kVkTab);
  EXPECT_EQ(gCuttingMode, 1) << "Shift+Tab in a real cutting run";
  SimulateKeyEvent(window_, "Shift", false);
  Key(kVkF1 + 6);
  EXPECT_EQ(gCuttingMode, 1) << "F7 during a normal run";
  // The run was only pretended by setting globals, so they are put back by hand before the fixture
  // is taken down.
  gCuttingMode = 0;
  gShellFiles.ncSelectedState = 0;
}

TEST_F(ViewInput, ColourModeMeshAndThinningCommands) {
  StartWithView();
  gColorModes.colorMode = 0;
  // A marker colour: if the command rebuilt the brushes although the mode is unchanged, it would
  // be overwritten.
  gShadeBrushes.colour[50] = 0x123456;
  Command(IDM_VIEW_COLOR_BY_PEN);
  EXPECT_EQ(gShadeBrushes.colour[50], 0x123456u) << "already by pen: nothing remade";

  // Started by direction, the pen ramps beyond the third are made when
  // switching to pens.
  gColorModes.colorMode = 1;
  // Entries 200 to 799 are emptied, so a colour at 749 can only have been made by the switch that
  // follows.
  for (int base = 200; base < 800; ++base) gShadeBrushes.colour[base] = 0;
  Command(IDM_VIEW_COLOR_BY_PEN);
  EXPECT_EQ(gColorModes.colorMode, 0);
  EXPECT_NE(gShadeBrushes.colour[749], 0u);
  Command(IDM_VIEW_COLOR_BY_DIRECTION);
  EXPECT_EQ(gColorModes.colorMode, 1);

  // The switch alternates between 2 and the value stored in optimizeDrawingOff, here 1.
  gDisplayGrid.optimizeDrawingOff = 1;
  gDisplayGrid.optimizeDrawing = 1;
  Command(IDM_VIEW_OPTIMIZE_DRAWING);
  EXPECT_EQ(gDisplayGrid.optimizeDrawing, 2);
  Command(IDM_VIEW_OPTIMIZE_DRAWING);
  EXPECT_EQ(gDisplayGrid.optimizeDrawing, 1) << "back to the INI's NO_OLD";

  const int mesh = gDefineSettings.meshMode;
  Command(IDM_VIEW_MESH);
  EXPECT_NE(gDefineSettings.meshMode, mesh);
  // The check mark must differ from the old mesh state, that is, follow the new one.
  EXPECT_NE(GetMenuState(gShellWindows.mainMenu, IDM_VIEW_MESH, kMfByCommand) & kMfChecked,
            mesh ? kMfChecked : 0u);
  Key('H');
  ProcessPendingEvents();
  EXPECT_EQ(gDefineSettings.meshMode, mesh) << "H posts the mesh command";
}

// The saved flag is set against the truth both times: 1 with no window, then 0 with one open. The
// command must go by the window itself, opening it first and closing it second.
TEST_F(ViewInput, TheToolDisplayWindowFollowsTheWindowNotTheSavedFlag) {
  StartWithView();
  gSavedWindowState.viewT = 1;  // set elsewhere while no window is open
  Command(IDM_VIEW_TOOL_WINDOW);
  WindowHandle tool = gShellWindows.toolDisplayWindow;
  ASSERT_TRUE(tool && IsWindow(tool)) << "made, not a stale handle destroyed";
  EXPECT_EQ(gSavedWindowState.viewT, 1);
  gSavedWindowState.viewT = 0;
  Command(IDM_VIEW_TOOL_WINDOW);
  EXPECT_FALSE(IsWindow(tool)) << "no second window beside the first";
  EXPECT_EQ(gShellWindows.toolDisplayWindow, nullptr);
}

TEST_F(ViewInput, TheDisplaySwitchesFlipAndTheToolKeyFollowsItsCommand) {
  StartWithView();
  struct Case {
    int id;
    int* flag;
  };
  DefineSettings& d = gDefineSettings;
  // Each row pairs a command with the global it flips. The flags hold 0 or 1, so 1 - before is the
  // other state, and the menu's check mark has to agree with it.
  for (Case c : {Case{IDM_VIEW_PATH_WHILE_CUTTING, &d.pathStart},
                 Case{IDM_VIEW_PATH_IN_RESULT, &d.pathResult},
                 Case{IDM_VIEW_PATH_POINTS, &d.constructionPoint},
                 Case{IDM_VIEW_BOUNDARY_BOX, &d.boundaryBox}, Case{IDM_VIEW_AXES, &d.basicAxis},
                 Case{IDM_VIEW_PROGRESS_BAR, &d.progressBar}}) {
    const int before = *c.flag;
    Command(c.id);
    EXPECT_EQ(*c.flag, 1 - before) << c.id;
    EXPECT_EQ((GetMenuState(gShellWindows.mainMenu, c.id, kMfByCommand) & kMfChecked) != 0,
              *c.flag != 0)
        << c.id;
  }
  const int tool = d.toolDisplay;
  Command(IDM_VIEW_TOOL);
  ProcessPendingEvents();
  EXPECT_EQ(d.toolDisplay, 1 - tool);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// These tests need a program in progress and no prepared view, so the run fixture is used as it
// is.
class RunKeys : public test::RunFixture {};

// Takes one run through its states: waiting for another party, stopped, minimised, going again and
// finally aborted. Each key is tried where it must be ignored as well as where it must act.
TEST_F(RunKeys, StopGoAndAbortKeysActOnARunAsTheirStateAllows) {
  StartWithWork(81, 81, 0.5, 30);
  std::string program = "G90 G00 X1. Y1. Z35.\nG01 Z29. F500.\n";
  // Twenty zigzag moves from X2 Y1 to X21 Y2, enough cutting that the run is still going after its
  // first slices.
  for (int i = 0; i < 20; ++i)
    program += "X" + std::to_string(2 + i) + ". Y" + std::to_string(1 + i % 2) + ".\n";
  Program("keys.nc", program);
  gShellFiles.ncSelectedState = 1;
  // Makes the run hand back control between slices, so keys can be sent while it is unfinished;
  // runSliceBreak is 1 at such a point.
  SliceEverything();
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ASSERT_GT(gCuttingMode, 0);
  ASSERT_EQ(gRunState.runSliceBreak, 1);
  auto key = [this](int vk) { SendMessage(window_, kWmKeyDown, static_cast<WParam>(vk), 0); };

  // While the run waits for an outside party, STOP and GO do nothing.
  gRunState.externalWaitActive = 1;
  key(kVkControl);
  EXPECT_EQ(gRunState.runSliceBreak, 1);
  gRunState.externalWaitActive = 0;

  key(kVkControl);  // the default STOP key, between slices
  EXPECT_EQ(gRunPaused, 1);
  // Stopping also takes back the break, so no further slice is due until G is pressed.
  EXPECT_EQ(gRunState.runSliceBreak, 0);
  key(kVkControl);
  EXPECT_EQ(gRunPaused, 1) << "STOP again does nothing";

  // The abort key waits while the window is minimised.
  gCutRunState.mainWindowIconic = 1;
  key(kVkEscape);
  EXPECT_GT(gCuttingMode, 0);
  gCutRunState.mainWindowIconic = 0;

  // G only sets the run going again; the next slice is worked off when the queue is processed.
  key('G');
  ProcessPendingEvents();
  ASSERT_GT(gCuttingMode, 0);
  EXPECT_EQ(gRunState.runSliceBreak, 1) << "the run went on to its next slice";
  key(kVkEscape);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunPaused, 0);
  gShellFiles.ncSelectedState = 0;
}

}  // namespace
}  // namespace korvel
