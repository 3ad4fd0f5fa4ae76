/*
 * Turns a left press on the information panel into an action: InfoPanelPress tests the fields in a
 * fixed order, and the first hit decides. Dialogs and stop modes go out as posted commands, while
 * GET and the jog change the shared tables and the control point directly. The press leaves its
 * traces in gPanelJog, which JogRepeatTick reads at its timer and InfoPanelRelease uses to raise
 * the fields and end the repeat. The tick looks at the last position given to NotePanelCursor, so
 * mouse moves have to keep arriving there while a button is held.
 */
#include "app/panels/info_panel_buttons.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "app/panels/panel_hooks.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/ui/canvas.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/controller/controller_writeback.h"
#include "settings/controller/increment_rounding.h"
#include "settings/files/definition_files.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/view_state.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

PanelJogState gPanelJog;

namespace {

using SyncEntry = void (*)(float* dOffsets, float* dWear, float* hOffsets, float* hWear,
                           float* coordinates, std::int32_t* result);

// The field a press drew pressed, raised again at its release.
enum PressedField : int {
  // Has to stay 0, the value a fresh PanelJogState gives pressedField.
  kPressedNone,
  kPressedControlPoint,
  kPressedDCode,
  kPressedHCode,
  kPressedWorkpiece,
  kPressedWork,
  kPressedPitch,
};

bool Hit(const PanelRect& r, int x, int y) {
  // The right and bottom edges are outside, so two fields sharing an edge are never both hit: with
  // left 10 and right 20, x from 10 to 19 counts.
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Every drawing of the buttons is a context of its own.
void DrawField(const PanelRect& r, const std::string& text, FieldBorder border) {
  // Both early returns come before the context is acquired, so that acquire and release stay
  // paired. Keep any new return above that call.
  if (ViewNoDisplay()) return;
  const CanvasRect rect{r.left, r.top, r.right, r.bottom};
  if (rect.empty()) return;
  Canvas& c = ViewAcquireMainDc();
  c.SetFont(gMainDc.fontPixelHeight);
  c.DrawStatusText(rect, text, border);
  MarkWindowDirty(rect);
  if (gInfoPanelHooks.fieldDrawn) gInfoPanelHooks.fieldDrawn(r, text, static_cast<int>(border));
  ViewReleaseMainDc();
}

// Reads the pitch at the moment of drawing, so a field raised after a change shows the new value;
// 0.1 reads as 0.100.
std::string PitchText() {
  char buf[64];
  FormatDouble(buf, sizeof buf, UiText("\t精度:%5.3f\t", "\tPitch:%5.3f\t"), gWorkGrid.gridPitch);
  return buf;
}

// Press and release come through here with the same field number, so the text is the same and just
// the border differs. kPressedNone draws nothing.
void DrawPressedField(int field, FieldBorder border) {
  switch (field) {
    case kPressedControlPoint:
      DrawField(panel::ControlPoint(), UiText("\t制御点座標値", "\tControl Point"), border);
      break;
    case kPressedDCode:
      DrawField(panel::DCode(), UiText("\t径補正値", "\tD-Code"), border);
      break;
    case kPressedHCode:
      DrawField(panel::HCode(), UiText("\t長補正値", "\tH-Code"), border);
      break;
    case kPressedWorkpiece:
      DrawField(panel::Workpiece(), UiText("\tﾜｰｸ座標", "\tWorkpiece"), border);
      break;
    case kPressedWork:
      DrawField(panel::WorkHeader(), UiText("\t被切削材\t", "\tWork\t"), border);
      break;
    case kPressedPitch:
      DrawField(panel::WorkPitch(), PitchText(), border);
      break;
    default:
      break;
  }
}

// Posted and not sent, so the press handler finishes before the command runs.
void Post(WindowHandle window, int id) {
  PostMessage(window, kWmCommand, static_cast<WParam>(id), 0);
}

// Work, grid, offset and coordinate changes wait, as their greyed menus do,
// until no run and no worker operation uses what they would change.
bool RunOrWorkerBusy() {
  return gCuttingMode.load() >= kRealCutting || gShellRunState.workerOperationActive.load() != 0;
}

bool SyncButtonsEnabled() {
  return gPluginTable.sync.handle != nullptr && gMachineSettings.syncGetPutEnabled != 0;
}

// Null when the plug-in is not loaded, the setting is off or the entry is absent. InfoPanelPress
// then treats the button as not there and goes on testing the later fields.
SyncEntry SyncEntryFor(int op) {
  const SinglePlugin& s = gPluginTable.sync;
  return SyncButtonsEnabled() && s.entries[op] ? PluginEntryAs<SyncEntry>(s.entries[op]) : nullptr;
}

// The offset tables are handed over from number 1, past element 0. The staged coordinates go as
// one flat run of floats, axis a of row i at 3 * i + a, so row 1, axis 1 is element 4. The entry
// must not be null.
void CallSync(SyncEntry entry, float (*staged)[3], std::int32_t* result) {
  ToolOffsetTables& t = gToolOffsetTables;
  entry(t.dValue + 1, t.dWear + 1, t.hValue + 1, t.hWear + 1, &staged[0][0], result);
}

void SyncGet(SyncEntry entry) {
  DrawField(panel::SyncGet(), "\tGET", FieldBorder::kSunken);
  float staged[kSyncStagedCoordinates][3] = {};
  std::int32_t changed = 0;
  CallSync(entry, staged, &changed);
  // Row 0 of the staging table belongs to work coordinate 1 and row 199 to 200. The rows are
  // copied back whatever the flag says; the flag decides just whether the controller memory is
  // rewritten, which has to follow the copy.
  for (int i = 0; i < kSyncStagedCoordinates; ++i)
    for (int a = 0; a < 3; ++a) gWorkCoordinateTable.entry[i + 1][a] = staged[i][a];
  if (changed != 0) {
    RewriteCtlOffsetMemory(0);
    RewriteCtlOffsetMemory(1);
    RewriteCtlWorkCoordinates();
  }
  PanelPause(100);
  DrawField(panel::SyncGet(), "\tGET", FieldBorder::kRaised);
}

void SyncPut(SyncEntry entry) {
  DrawField(panel::SyncPut(), "\tPUT", FieldBorder::kSunken);
  float staged[kSyncStagedCoordinates][3] = {};
  // The same shift by one as in GET, with the coordinates narrowed to the float the plug-in takes.
  for (int i = 0; i < kSyncStagedCoordinates; ++i)
    for (int a = 0; a < 3; ++a)
      staged[i][a] = static_cast<float>(gWorkCoordinateTable.entry[i + 1][a]);
  std::int32_t result = 0;
  CallSync(entry, staged, &result);
  PanelPause(100);
  DrawField(panel::SyncPut(), "\tPUT", FieldBorder::kRaised);
}

// A stop-mode button: the mode it selects, or M00 when it is selected.
void StopModeButton(WindowHandle window, int mode) {
  // Mode 0 has no mode to fall back from, so its button switches between 0 and 1. Any other button
  // selects its mode, and a second press falls back to 1: with mode 2 selected, pressing 3 posts
  // IDM_STOP_NONE + 3, and pressing 3 again posts IDM_STOP_M00. The command ids therefore have to
  // follow the mode numbers.
  if (mode == 0) {
    if (gStopMode == 0) {
      gStopMode = 1;
      Post(window, IDM_STOP_M00);
    } else {
      gStopMode = 0;
      Post(window, IDM_STOP_NONE);
    }
    return;
  }
  if (gStopMode == mode) {
    gStopMode = 1;
    Post(window, IDM_STOP_M00);
  } else {
    gStopMode = mode;
    Post(window, IDM_STOP_NONE + mode);
  }
}

double Increment() {
  // The resolution is a count of increments per unit: 1000 gives 0.001, which also stands in when
  // the setting is zero or negative. JogAxis uses the matching 1000.
  const int u = gControllerSettings.unitResolution;
  return u > 0 ? 1.0 / u : 0.001;
}

// The axis moved by a count of increments, kept on the increment grid.
void JogAxis(int axis, int steps) {
  const int u = gControllerSettings.unitResolution > 0 ? gControllerSettings.unitResolution : 1000;
  double& v = gToolPosition.controlPoint[axis];
  v += steps * Increment();
  // Going through the whole count removes the binary rounding error that thousands of repeated
  // additions would pile up: 12.345 plus 5 steps at 1000 becomes count 12350 and then 12.35.
  v = static_cast<double>(QuantizeToIncrement(v)) / u;
}

void DrawJogButtonsRaised() {
  for (int a = 0; a < 3; ++a) {
    DrawField(panel::JogPlus(a), "\t+", FieldBorder::kRaised);
    DrawField(panel::JogMinus(a), "\t-", FieldBorder::kRaised);
  }
}

bool InJogColumns(int x) {
  return panel::JogPlus(0).left <= x && x < panel::JogMinus(0).right;
}

// Odd codes are minus and even ones plus, and (code - 1) / 2 is the axis: code 4 gives axis 1,
// plus. Between the rows the code is 0, so nothing moves, but the timer still starts.
void JogPress(WindowHandle window, int x, int y) {
  const int code = JogButtonAt(x, y);
  if (code > 0) {
    const int axis = (code - 1) / 2;
    const bool minus = code % 2 == 1;
    JogAxis(axis, minus ? -1 : 1);
    gPanelJog.jogState = code;
    DrawField(minus ? panel::JogMinus(axis) : panel::JogPlus(axis), minus ? "\t-" : "\t+",
              FieldBorder::kSunken);
  }
  ShowToolPositionFields(1);
  // The first repeat waits 500 ms, so a short click moves the axis by a single increment.
  SetTimer(window, kJogTimer, 500);
}

}  // namespace

int JogButtonAt(int x, int y) {
  if (!InJogColumns(x)) return -1;
  // The minus column begins at the right edge of the plus column. In the second row (a = 1) a
  // point there gives 2 * 1 + 1 = 3, and one in the plus column gives 4.
  const bool minus = x >= panel::JogPlus(0).right;
  for (int a = 0; a < 3; ++a) {
    const PanelRect& row = panel::JogPlus(a);
    // Both ends are open, so the edge pixels of a row count as between the rows.
    if (row.top < y && y < row.bottom) return 2 * a + (minus ? 1 : 2);
  }
  return 0;
}

void NotePanelCursor(int x, int y) {
  gPanelJog.cursorX = x;
  gPanelJog.cursorY = y;
}

int InfoPanelPress(WindowHandle window, int x, int y) {
  PanelJogState& j = gPanelJog;
  // The state of the last press is cleared before any test, so its release cannot raise a field
  // this press did not draw.
  j.jogAcceleration = 1.0;
  j.jogState = 0;
  j.pressedField = kPressedNone;
  NotePanelCursor(x, y);
  auto dialogButton = [&](int field, int command) {
    RestoreCursorKillTimer(window);
    // The dialogs change what a run is working with.
    if (RunOrWorkerBusy()) return 1;
    j.pressedField = field;
    DrawPressedField(field, FieldBorder::kSunken);
    Post(window, command);
    return 1;
  };

  if (Hit(panel::Title(), x, y)) {
    RestoreCursorKillTimer(window);
    if (gPanelHooks.launchEditor)
      gPanelHooks.launchEditor(window, gEditorSettings.ctlEditor.c_str(),
                               gDefinitionFileState.entries[kDefCtl].path.c_str());
    return 1;
  }
  if (Hit(panel::ControlPoint(), x, y))
    return dialogButton(kPressedControlPoint, IDM_RUN_CONTROL_POINT);
  if (Hit(panel::DCode(), x, y)) return dialogButton(kPressedDCode, IDM_RUN_RADIUS_OFFSETS);
  if (Hit(panel::HCode(), x, y)) return dialogButton(kPressedHCode, IDM_RUN_LENGTH_OFFSETS);
  if (Hit(panel::Workpiece(), x, y))
    return dialogButton(kPressedWorkpiece, IDM_RUN_WORK_COORDINATES);
  for (int a = 0; a < 3; ++a) {
    if (Hit(panel::ControlAxisLabel(a), x, y) || Hit(panel::ControlAxisValue(a), x, y)) {
      // Switches between 0 and 1. The labels and the values are both drawn again, since the same
      // point now reads in the other coordinates.
      gInfoPanelState.controlPointInWork = 1 - gInfoPanelState.controlPointInWork;
      DrawControlPointAxisLabels();
      ShowToolPositionFields(1);
      return 1;
    }
  }
  for (int a = 0; a < 3; ++a) {
    // Rows 2 to 4 of the measured fields stand for the three axes, and either column of a row
    // switches.
    if (Hit(panel::Measured(2 + a, 0), x, y) || Hit(panel::Measured(2 + a, 1), x, y)) {
      gInfoPanelState.measureInWork = 1 - gInfoPanelState.measureInWork;
      DrawMeasureAxisLabels();
      ViewShowStrokePointFields();
      return 1;
    }
  }
  if (SyncEntry get = SyncEntryFor(kSyncGet); get && Hit(panel::SyncGet(), x, y)) {
    // GET rewrites the offsets and work coordinates a run is working with.
    if (!RunOrWorkerBusy()) SyncGet(get);
    return 1;
  }
  if (SyncEntry put = SyncEntryFor(kSyncPut); put && Hit(panel::SyncPut(), x, y)) {
    SyncPut(put);
    return 1;
  }
  const PanelRect* const stopFields[4] = {&panel::StopNone(), &panel::StopM01(),
                                          &panel::StopSingle(), &panel::StopDefine()};
  // Mode 1 has no field of its own: it is what a second press on a selected button falls back to.
  const int stopModes[4] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    if (Hit(*stopFields[i], x, y)) {
      StopModeButton(window, stopModes[i]);
      return 1;
    }
  }
  if (Hit(panel::RunGo(), x, y)) {
    OnGoStopField(window);
    return 1;
  }
  if (Hit(panel::RunEscape(), x, y)) {
    OnEscField(window);
    return 1;
  }
  const InfoPanelFields& f = gInfoPanelFields;
  // Label and text count as one field, the space between them included.
  if (f.ncLineLabel.left <= x && x < f.ncLineText.right && f.ncLineLabel.top <= y &&
      y < f.ncLineText.bottom) {
    Post(window, IDM_NC_EDITOR);
    return 1;
  }
  const PanelRect& work = panel::WorkHeader();
  const PanelRect& pitch = panel::WorkPitch();
  if (Hit(work, x, y) || Hit(pitch, x, y)) {
    // The pitch field lies to the right of the work field, so x alone tells which of the two was
    // hit.
    const bool onPitch = x >= work.right;
    return dialogButton(onPitch ? kPressedPitch : kPressedWork,
                        onPitch ? IDM_OPTION_PITCH : IDM_WORK_DEFINE_2_POINTS);
  }
  if (InJogColumns(x) && y >= panel::JogPlus(0).top && y < panel::JogPlus(2).bottom) {
    // The control point stays where the run puts it, also while it is paused.
    if (gCuttingMode.load() < kRealCutting) JogPress(window, x, y);
    return 1;
  }
  return 0;
}

void JogRepeatTick(WindowHandle window) {
  PanelJogState& j = gPanelJog;
  // Set again at each tick, which replaces the 500 ms of the first wait by the fast repeat.
  SetTimer(window, kJogTimer, 1);
  const int code = JogButtonAt(j.cursorX, j.cursorY);
  // The repeat goes on just over the button that was pressed. Once the cursor has left, jogState
  // is -1, which no button code equals, so coming back does not resume the jog; the buttons are
  // raised once and not at each tick.
  if (code <= 0 || code != j.jogState) {
    if (j.jogState != -1) DrawJogButtonsRaised();
    j.jogState = -1;
    return;
  }
  // From 1.0 the steps run 1, 2, 2, 3, 3 and so on, up to 1000 increments a tick.
  if (j.jogAcceleration < 1000) j.jogAcceleration += 0.5;
  int steps = static_cast<int>(std::trunc(j.jogAcceleration));
  if (code % 2 == 1) steps = -steps;
  JogAxis((code - 1) / 2, steps);
  ShowToolPositionFields(1);
}

int InfoPanelRelease(WindowHandle window) {
  PanelJogState& j = gPanelJog;
  // Raised before the jog test, because a press on a dialog field starts no timer and leaves by
  // the return below.
  if (j.pressedField != kPressedNone) {
    DrawPressedField(j.pressedField, FieldBorder::kRaised);
    j.pressedField = kPressedNone;
  }
  // A press between the rows starts the repeat without holding a button:
  // its timer ends with the release all the same.
  if ((j.jogState == 0 && !TimerActive(window, kJogTimer)) || gShellRunState.viewDragActive)
    return 0;
  KillTimer(window, kJogTimer);
  j.jogState = 0;
  DrawJogButtonsRaised();
  // During the jog just the number fields follow; the tool in the view moves to the new control
  // point here, and needs a work to be drawn over.
  if (gWorkState >= kUntouchedWork) {
    const double* p = gToolPosition.controlPoint;
    RedrawToolOverlay(p[0], p[1], p[2]);
    DrawScreenAxisTriad();
  }
  return 1;
}

void ResetInfoPanelButtons() {
  gPanelJog = PanelJogState{};
}

}  // namespace korvel
