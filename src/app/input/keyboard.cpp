/*
 * Handles key presses in the main window. OnMainKeyDown offers a key to one handler after another
 * until one takes it, and what is left reaches ViewKey, which searches the kViewKeys table. View
 * actions change shared state such as gViewState, gDisplayGrid and gToolPosition, and rows that
 * end in kTail leave the repainting to Tail, which goes by gViewRedrawRequest. Several keys just
 * post a command or a G key press, so that work starts later, from the message queue.
 */
#include "app/input/keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/automation/command_line.h"
#include "app/input/mouse_tools.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "app/shell/desktop_open.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/title.h"
#include "app/shell/view_copy.h"
#include "app/shell/work_view.h"
#include "nc/interpreter_state.h"
#include "platform/file_io.h"
#include "platform/ui/message_box.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/mouse_navigation.h"
#include "view/nc_motion.h"
#include "view/png_snapshot.h"
#include "view/projection.h"
#include "view/tool_mesh.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/cut_step.h"
#include "work/difference_marking.h"
#include "work/reference_model.h"
#include "work/run_shared.h"
#include "work/work_backup.h"
#include "work/work_model.h"

namespace korvel {

KeyboardHooks gKeyboardHooks;

namespace {

// Function keys have consecutive virtual-key codes, so the others are counted up from F1.
constexpr int kVkF2 = kVkF1 + 1, kVkF3 = kVkF1 + 2, kVkF4 = kVkF1 + 3, kVkF5 = kVkF1 + 4,
              kVkF6 = kVkF1 + 5, kVkF7 = kVkF1 + 6, kVkF8 = kVkF1 + 7, kVkF9 = kVkF1 + 8;

bool Held(int vk) {
  // The top bit of the result is set while the key is down, which makes the value negative. This
  // is the state now, not the one at the time of the key message.
  return GetAsyncKeyState(vk) < 0;
}

bool HasWork() {
  return gWorkState > kNoWork;
}

bool NoDisplay() {
  return gShellShared.noDisplayMode != 0;
}

bool Foreground(WindowHandle window) {
  return GetForegroundWindow() == window;
}

void Post(WindowHandle window, int id) {
  PostMessage(window, kWmCommand, static_cast<WParam>(id), 0);
}

// Queues a G key press, so that a mode changed by F5, F6 or F7 takes the same way through
// OnMainKeyDown as a typed G.
void PostGoKey(WindowHandle window) {
  PostMessage(window, kWmKeyDown, 'G', 0);
}

void Edit(WindowHandle window, int kind, const std::string& path) {
  // With no such file set, the key ends quietly.
  if (path.empty()) return;
  // When the hook is set, it takes the place of the desktop's own opener.
  if (gKeyboardHooks.launchEditor)
    gKeyboardHooks.launchEditor(window, kind, path);
  else
    shell::OpenTextWithDesktop(window, path);
}

const std::string& DefinitionPath(DefinitionKind kind) {
  return gDefinitionFileState.entries[kind].path;
}

bool PluginEntryPresent(int slot) {
  const PluginFamilySlots& sims = gPluginTable.families[kPluginSim];
  // The count is tested first, so that a slot past the last one is not read.
  return slot < sims.count && sims.slots[slot].handle != nullptr;
}

// The function keys and Tab; true when the key ends here.
bool FunctionKey(WindowHandle window, int vk) {
  const bool control = Held(kVkControl);
  const bool selected = gShellFiles.ncSelectedState > 0;
  // Read once from the atomic gCuttingMode, so that the tests below agree with one another even if
  // it changes in between.
  const int mode = gCuttingMode;
  switch (vk) {
    case kVkF1:
      // Control edits the settings file, but just with this window in front and a display to show
      // the message on; in other cases F1 opens the help page.
      if (Foreground(window) && control && !NoDisplay()) {
        StopViewSpin(window);
        ShowMessageBox(window,
                       UiText("編集後、設定を反映するにはKORVELを再起動して下さい。",
                              "Please reboot KORVEL for reflection of setting after edit"),
                       UiText("初期設定ファイルの編集", "Editing INI-FILE"), kMbTopmost);
        Edit(window, kEditIni, gProgramPaths.settingsFilePath);
      } else {
        shell::OpenWithDesktop(window, gProgramPaths.helpPagePath);
      }
      return true;
    case kVkF2:
      StopViewSpin(window);
      if (Foreground(window) && control && !NoDisplay()) {
        std::error_code ec;
        // A verify_form.def in the current folder goes before the one in the program folder.
        if (std::filesystem::exists("verify_form.def", ec))
          Edit(window, kEditDefinition, std::filesystem::absolute("verify_form.def", ec).string());
        else
          Edit(window, kEditDefinition, gProgramPaths.programFolder + "verify_form.def");
      } else {
        // With the kDefAtl entry in load state 1 two files are opened, that one and the kDefTtl
        // one.
        if (gDefinitionFileState.entries[kDefAtl].loadState == 1)
          Edit(window, kEditToolTable, DefinitionPath(kDefAtl));
        Edit(window, kEditToolTable, DefinitionPath(kDefTtl));
      }
      return true;
    case kVkF3:
      StopViewSpin(window);
      if (control && !NoDisplay()) {
        const std::string& macro = gCommandLineBatch.macroFilePath;
        // A macro that is running is not opened for editing; the key ends here all the same.
        if (!macro.empty() && !gMacroState.running) Edit(window, kEditProgram, macro);
      } else {
        Edit(window, kEditController, DefinitionPath(kDefCtl));
      }
      return true;
    case kVkF4:
      StopViewSpin(window);
      Edit(window, kEditMachine, DefinitionPath(kDefMtl));
      return true;
    case kVkF5:
      if (!selected) return true;
      // Without a run F5 posts the command that starts one. During a run it switches to result
      // cutting, unless the run is a fast one, where F7 does the same.
      if (mode == kNoRun) {
        Post(window, IDM_RUN_RESULT);
      } else if (!gRunModes.fastRun) {
        gCuttingMode = kResultCutting;
        PostGoKey(window);
      }
      return true;
    case kVkF6:
      if (!selected) return true;
      if (mode == kNoRun) {
        Post(window, IDM_RUN_TIP_PATH);
      } else if (mode == kToolTipPathDrawing || mode == kControlPointPathDrawing) {
        gCuttingMode = kToolTipPathDrawing;
        PostGoKey(window);
      }
      return true;
    case kVkF7:
      if (!selected) return true;
      if (mode == kNoRun) {
        Post(window, IDM_RUN_FAST_RESULT);
      } else if (gRunModes.fastRun) {
        gCuttingMode = kResultCutting;
        PostGoKey(window);
      }
      return true;
    case kVkTab:
      if (!selected || mode == kNoRun) return true;
      // Tab steps from real to skip to result cutting and stops there, and Shift+Tab goes back.
      // The +1 and -1 need these three modes to keep consecutive values in that order. A fast run
      // moves between skip and result cutting and never enters real cutting this way.
      if (!Held(kVkShift)) {
        if (!gRunModes.fastRun && (mode == kRealCutting || mode == kSkipCutting))
          gCuttingMode = mode + 1;
        else if (gRunModes.fastRun && mode == kSkipCutting)
          gCuttingMode = kResultCutting;
      } else {
        if (!gRunModes.fastRun && (mode == kResultCutting || mode == kSkipCutting))
          gCuttingMode = mode - 1;
        else if (gRunModes.fastRun && mode == kResultCutting)
          gCuttingMode = kSkipCutting;
      }
      UpdateMainWindowTitle(window);
      return true;
    case kVkF8:
    case kVkF9: {
      const int slot = vk == kVkF8 ? 0 : 1;
      // With no plugin in the slot the key is passed on, so F8 or F9 can still be the stop/go or
      // abort key. With a plugin but no NC program selected, it ends here and nothing is posted.
      if (!PluginEntryPresent(slot)) return false;
      if (selected) Post(window, slot == 0 ? IDM_PLUGIN_SIMULATION_1 : IDM_PLUGIN_SIMULATION_2);
      return true;
    }
    default:
      return false;
  }
}

// L, "+" and "-": the work against the basic model.
void DifferenceKey(WindowHandle window, int ch) {
  const std::string& path = gBasicModelPath;
  if (path.empty()) return;
  // The basic model is loaded at the first press that needs it and found in gBasicModelGrid
  // afterwards; if loading fails, nothing is drawn.
  if (!gBasicModelGrid.heights.data && !LoadReferenceModel(window, path, &gBasicModelGrid.heights))
    return;
  // The number stands for the key and is also what is kept as the mark state: 1 for L, 2 for "+",
  // 3 for "-".
  const int state = ch == 'L' ? 1 : ch == '+' ? 2 : 3;
  ViewRenderFlags& f = gViewRenderFlags;
  // Outside mode 1 the lines go straight onto the picture on screen without projecting the work
  // again, and pressing the same key twice draws them again.
  if (gDefineSettings.differenceMode != 1) {
    Canvas& dc = ViewAcquireMainDc();
    ShowViewCursor(kCursorWait);
    DrawDifferenceLines(&dc, state == 1 ? 0 : state == 2 ? 1 : -1);
    MarkWindowDirty(ViewRect());
    gShellFiles.differenceMarksPresent = f.differenceMarksPresent = state;
    ShowViewCursor(kCursorArrow);
    ViewReleaseMainDc();
  } else {
    int marks = gShellFiles.differenceMarksPresent;
    // In mode 1 the same key again takes its marks off: with marks at 2, "+" gives 0 and L gives
    // 1. A value above 3 is kept as it is.
    if (marks <= 3) marks = marks == state ? 0 : state;
    gShellFiles.differenceMarksPresent = f.differenceMarksPresent = marks;
    f.differenceDisplayAlways = 1;
    ShowViewCursor(kCursorWait);
    gViewJustChanged = gViewRedrawRequest = 1;
    ProjectWorkToScreen();
    InvalidateRect(window, &gShellLayout.viewRect, true);
    UpdateWindow(window);
    ShowViewCursor(kCursorArrow);
  }
  shell::UpdateStatusBarTexts();
}

void RestartProgram() {
  std::error_code ec;
  // A relative program path is resolved against the current folder; an empty result starts
  // nothing.
  std::string self = std::filesystem::absolute(gProgramPaths.programPath, ec).string();
  if (self.empty()) return;
  StartProgram(self, SplitProgramOptions(gEditorSettings.selfExecOption),
               gProgramPaths.startFolder);
}

// The keys that post a command or start the program; true when it acted.
bool PostingKey(WindowHandle window, int ch) {
  switch (ch) {
    case 'E':
      Post(window, IDM_NC_EDITOR);
      return true;
    case 'Y':
      // False sends the key on to ViewKey, which has no row for Y and so ends with nothing to
      // draw. The same goes for N when the test below fails.
      if (gDefineSettings.meshMode) return false;
      Post(window,
           gColorModes.colorMode == 0 ? IDM_VIEW_COLOR_BY_DIRECTION : IDM_VIEW_COLOR_BY_PEN);
      return true;
    case 'N':
      if (!(gDisplayGrid.optimizeDots > 1.0f)) return false;
      Post(window, IDM_VIEW_OPTIMIZE_DRAWING);
      return true;
    case 'H':
      Post(window, IDM_VIEW_MESH);
      return true;
    case 'X':
      RestartProgram();
      return true;
    default:
      return false;
  }
}

// What the detailed drawing changes for one picture and Tail has to put back: the mesh mode and
// the range of nodes.
struct SavedDetail {
  int mesh = 0;
  int minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
};

SavedDetail SaveNodeRange() {
  const DisplayGrid& g = gDisplayGrid;
  return {gDefineSettings.meshMode, g.minColumn, g.maxColumn, g.minRow, g.maxRow};
}

void RestoreNodeRange(const SavedDetail& s) {
  DisplayGrid& g = gDisplayGrid;
  g.minColumn = s.minColumn;
  g.maxColumn = s.maxColumn;
  g.minRow = s.minRow;
  g.maxRow = s.maxRow;
}

// Control+C and Control+P: the picture at full detail, with the tool and the
// triad drawn into the back buffer.
void DetailQuestion(WindowHandle window) {
  gViewRedrawRequest = 0;
  const bool everyNode = WantsViewWithEveryNode(window);
  ShowViewCursor(kCursorWait);
  // Without this repaint the picture already in the back buffer is used; the tool and the triad
  // are drawn into it either way.
  if (everyNode) PaintViewWithEveryNode(window);
  DrawToolAndTriadIntoBackBuffer();
}

void CopyViewToClipboard() {
  const ViewLayout& l = gViewLayout;
  const Canvas& b = gViewBackBuffer;
  // Describes the whole back buffer; the view's rectangle, passed beside it, picks the part that
  // is copied.
  PixelView view{b.pixels(), b.width(), b.height(), b.stride()};
  SetClipboardImage(view, {l.left, l.top, l.right, l.bottom});
  SetModeCursor();
}

void SaveViewPicture() {
  const ViewLayout& l = gViewLayout;
  // Tries tmp.png, then tmp1.png to tmp9.png, in the current folder, and opens the first that
  // could be saved. A name that cannot be written costs one attempt; after ten failures nothing is
  // opened.
  for (int i = 0; i < 10; ++i) {
    char name[16];
    if (i == 0)
      std::snprintf(name, sizeof name, "tmp.png");
    else
      std::snprintf(name, sizeof name, "tmp%d.png", i);
    if (!SaveDcRectAsPng(name, gViewBackBuffer, l.left, l.top, l.width, l.height)) continue;
    SetModeCursor();
    std::error_code ec;
    shell::OpenWithDesktop(gShellWindows.mainWindow, std::filesystem::absolute(name, ec).string());
    return;
  }
}

// Shows the tool at the present control point over the existing picture; the work is not projected
// again.
void MoveToolImage() {
  AcquireMainDc();
  DrawInfoPanel();
  const double* p = gToolPosition.controlPoint;
  RedrawToolOverlay(p[0], p[1], p[2]);
  DrawScreenAxisTriad();
  ReleaseMainDc();
  SetModeCursor();
}

void Undo(WindowHandle window) {
  // Taken before the swap, as the box is compared further down to decide if the view has to be
  // fitted again.
  const WorkExtent before = CurrentWorkExtent();
  SwapWorkBackup();
  // The restored work may have another size and pitch, so the values derived from them are worked
  // out again: last indices, node count, node coordinates, move pitch and cell area.
  WorkGrid& w = gWorkGrid;
  w.lastColumn = w.nx - 1;
  w.lastRow = w.ny - 1;
  // Widened before multiplying: 50000 by 50000 nodes is 2,500,000,000, which is more than a 32-bit
  // int holds.
  w.nodeCount = static_cast<std::uint64_t>(w.nx) * static_cast<std::uint64_t>(w.ny);
  GrowArray<double>& table = gWorkViewArrays.nodeCoordinates;
  // One table serves both axes, since a node's coordinate is its index times the pitch; hence the
  // longer side. It is filled just when it already has room for that many entries.
  const int entries = std::max(w.nx, w.ny);
  if (table.data && table.count >= static_cast<std::uint64_t>(entries))
    for (int i = 0; i < entries; ++i) table.data[i] = i * w.gridPitch;
  PitchSettings& p = gPitchSettings;
  p.configuredPitch = w.gridPitch;
  // An automatic move pitch follows the grid: a factor of 2 and a pitch of 0.5 give 1.0. One set
  // by hand stays.
  if (p.movePitchAuto) p.movePitch = p.movePitchFactor * w.gridPitch;
  w.cellArea = w.gridPitch * w.gridPitch;
  SelectCurrentTool(gCurrentToolNumber, 1, w.gridPitch);
  UpdateDisplayStep(1);
  UpdateVisibleCellRange();
  // Taking back a rotation, crop or thinning brings back another box.
  if (!(CurrentWorkExtent() == before)) FitViewToWork();
  ProjectWorkToScreen();
  InvalidateRect(window, &gShellLayout.clientRect, true);
  UpdateWindow(window);
  AcquireMainDc();
  ShowWorkSizeFields();
  ReleaseMainDc();
  SetModeCursor();
}

// The view keys' common end: the picture drawn again.
void Tail(WindowHandle window, bool isP, const SavedDetail* detail) {
  if (!gViewRedrawRequest) {
    SetModeCursor();
    return;
  }
  // The detailed drawing has already projected the work at its finer step, so it is left out here.
  if (!isP && HasWork()) ProjectWorkToScreen();
  InvalidateRect(window, &gShellLayout.viewRect, true);
  // Paints before returning, so the finer step still holds while the picture is drawn and can be
  // put back right after.
  UpdateWindow(window);
  if (isP && detail) {
    gDefineSettings.meshMode = detail->mesh;
    UpdateDisplayStep(1);
    RestoreNodeRange(*detail);
    UpdateVisibleCellRange();
  }
  SetModeCursor();
}

// The keys that end with nothing to draw.
void Nothing() {
  // Takes back the request that ViewKey raised before it searched the table.
  gViewRedrawRequest = 0;
  SetModeCursor();
}

void SetAngles(WindowHandle window, float azimuth, float elevation) {
  gViewState.azimuth = azimuth;
  gViewState.elevation = elevation;
  ViewClickRecenter(window);
}

int CellUnderCursor(WindowHandle window, int* ix, int* iy) {
  return ViewGetCellUnderCursor(window, ix, iy);
}

// What a view key's row sees: the key and the modifiers as they were when
// it arrived.
struct ViewKeyAt {
  WindowHandle window;
  int ch;
  bool control;      // Control held now
  bool controlHeld;  // Control pressed and not yet released
  bool worker;       // a worker operation is running
};

bool BackupKept() {
  return gDmfSettings.workDataLevel.keepBackup != 0;
}

bool CanSaveBackup(const ViewKeyAt& k) {
  return BackupKept() && HasWork() && !k.worker;
}

void SaveBackupKey(const ViewKeyAt&) {
  SaveWorkBackup();
  SetModeCursor();
}

bool CanShowPicture(const ViewKeyAt& k) {
  return HasWork() && Foreground(k.window) && k.control && !NoDisplay();
}

void CopyViewKey(const ViewKeyAt& k) {
  DetailQuestion(k.window);
  CopyViewToClipboard();
}

// Stricter than saving a backup: the swap replaces the work grid, so no run may be under way.
bool CanUndo(const ViewKeyAt& k) {
  return BackupKept() && HasWork() && gCuttingMode == kNoRun && !k.worker;
}

void UndoKey(const ViewKeyAt& k) {
  Undo(k.window);
}

void FitKey(const ViewKeyAt& k) {
  if (!HasWork()) return;
  gViewJustChanged = 1;
  int ix = -1, iy = 0;
  CellUnderCursor(k.window, &ix, &iy);
  CenterViewOnWork();
  ZoomToFit();
}

void StartAnglesKey(const ViewKeyAt&) {
  ViewState& v = gViewState;
  v.azimuth = v.initialAzimuth;
  v.elevation = v.initialElevation;
  // The rotation is brought up to date before centring and fitting, so that both go by the new
  // angles.
  UpdateViewRotation();
  if (HasWork()) {
    gViewJustChanged = 1;
    CenterViewOnWork();
    ZoomToFit();
  }
}

float CornerAzimuth(int ch) {
  static constexpr float kAzimuth[4] = {225, 135, 45, 315};
  // '1' to '4' give index 0 to 3, so '3' means 45 degrees. There is no range check: just the rows
  // for these four keys lead here.
  return kAzimuth[ch - '1'];
}

bool NotAtCornerAzimuth(const ViewKeyAt& k) {
  // An exact comparison works, since a corner key stores the very value from the table. Already at
  // that corner, the row is passed over and nothing is redrawn, unless Control is held.
  return !(gViewState.azimuth == CornerAzimuth(k.ch) && !k.controlHeld);
}

void CornerAzimuthKey(const ViewKeyAt& k) {
  SetAngles(k.window, CornerAzimuth(k.ch), gViewState.elevation);
}

void TurnKey(const ViewKeyAt& k) {
  const ViewState& v = gViewState;
  SetAngles(k.window, AzimuthAfterKey(k.ch, v.azimuth, v.azimuthCopy), v.elevation);
}

// 8 and 9 look along Y and X, 0 from above; at that view already only the
// view is drawn again.
void AxisViewKey(const ViewKeyAt& k) {
  const ViewState& v = gViewState;
  // '8' gives azimuth 0 and elevation 90, '9' gives 270 and 90, '0' gives 0 and 0.
  const float a = k.ch == '9' ? 270.0f : 0.0f, e = k.ch == '0' ? 0.0f : 90.0f;
  if (!(v.azimuth == a && v.elevation == e && !k.controlHeld)) SetAngles(k.window, a, e);
}

bool CanTurnUp(const ViewKeyAt& k) {
  // At elevation 0 there is no further step up, so the row does not apply and the redraw is saved.
  return gViewState.elevation > 0 || k.controlHeld;
}

void UpKey(const ViewKeyAt& k) {
  SetAngles(k.window, gViewState.azimuth, ElevationAfterUp(gViewState.elevation));
}

bool CanTurnDown(const ViewKeyAt& k) {
  return gViewState.elevation < 90 || k.controlHeld;
}

void DownKey(const ViewKeyAt& k) {
  SetAngles(k.window, gViewState.azimuth, ElevationAfterDown(gViewState.elevation));
}

void ZoomInKey(const ViewKeyAt& k) {
  if (!HasWork()) return;
  ViewState& v = gViewState;
  int ix = -1, iy = 0;
  // Looked up before the zoom changes, because the cursor still points at the old picture.
  const int found = CellUnderCursor(k.window, &ix, &iy);
  v.zoom *= gDefineSettings.expandRate;
  gViewJustChanged = 1;
  UpdateDisplayStep(1);
  if (found)
    CenterViewOnCell(ix, iy);
  else
    CenterViewOnSavedPoint();
  // Zoomed about a point well inside the view, only what was visible
  // before needs projecting again.
  const ViewLayout& l = gViewLayout;
  const double rate = gDefineSettings.expandRate;
  // Half the width that stays visible after zooming. In a view 800 wide with rate 2 this is 200,
  // so the cursor must lie between 200 and 600 from the left edge; the enlarged part around it
  // then falls wholly inside the old view.
  const int mx = static_cast<int>(std::trunc(l.width / rate * 0.5));
  const int my = static_cast<int>(std::trunc(l.height / rate * 0.5));
  MouseNavigation& n = gMouseNavigation;
  CursorClientPosition(k.window, &n.cursorX, &n.cursorY);
  if (l.left + mx < n.cursorX && n.cursorX < l.right - mx && l.top + my < n.cursorY &&
      n.cursorY < l.bottom - my)
    gPartialReprojection = 1;
}

void ZoomOutKey(const ViewKeyAt& k) {
  if (!HasWork()) return;
  int ix = -1, iy = 0;
  const int found = CellUnderCursor(k.window, &ix, &iy);
  gViewState.zoom /= gDefineSettings.expandRate;
  gViewJustChanged = 1;
  UpdateDisplayStep(1);
  // With no cell under the cursor the centre is left alone, unlike zooming in, which falls back on
  // the saved point.
  if (found) CenterViewOnCell(ix, iy);
}

void CentreKey(const ViewKeyAt& k) {
  if (!HasWork()) return;
  gViewJustChanged = 1;
  int ix = -1, iy = 0;
  if (CellUnderCursor(k.window, &ix, &iy))
    CenterViewOnCell(ix, iy);
  else
    CenterViewOnSavedPoint();
}

void PerspectiveKey(const ViewKeyAt&) {
  if (!HasWork()) return;
  // Any non-zero value counts as on, so the result is exactly 0 or 1.
  gViewState.perspective = 1 - (gViewState.perspective ? 1 : 0);
  gViewJustChanged = 1;
}

bool CanShowLastToolPoint(const ViewKeyAt&) {
  return gDefineSettings.toolDisplay && HasWork();
}

// Pressed again, I and J move the tool image back.
void LastToolPointKey(const ViewKeyAt&) {
  std::swap_ranges(gToolPosition.controlPoint, gToolPosition.controlPoint + 3,
                   gRunState.lastToolPoint);
  MoveToolImage();
}

bool CanShowInterference(const ViewKeyAt&) {
  return gDefineSettings.toolDisplay && gInterferenceExtent.toolNumber >= 0;
}

void InterferenceKey(const ViewKeyAt&) {
  std::swap_ranges(gToolPosition.controlPoint, gToolPosition.controlPoint + 3,
                   gInterferenceExtent.position);
  MoveToolImage();
}

void ToolImageKey(const ViewKeyAt&) {
  gDefineSettings.toolDisplay = 1 - (gDefineSettings.toolDisplay ? 1 : 0);
  if (gDefineSettings.toolDisplay) {
    SelectCurrentTool(gCurrentToolNumber, 1, 0.0);
    SelectCurrentTool(gCurrentToolNumber, 0, gWorkGrid.gridPitch);
  }
  UpdateMenuChecks(gShellWindows.mainMenu);
  gViewJustChanged = 1;
}

void SavePictureKey(const ViewKeyAt& k) {
  DetailQuestion(k.window);
  SaveViewPicture();
}

// The picture drawn once at a finer step; the tail puts the step back.
void DetailedDrawingKey(const ViewKeyAt& k) {
  // With no work there is no step or node range to change, so the view is just painted again.
  if (!HasWork()) {
    gViewJustChanged = 1;
    Tail(k.window, true, nullptr);
    return;
  }
  // Saved before the mesh mode is turned off, or Tail would put back the changed value.
  const SavedDetail detail = SaveNodeRange();
  gDefineSettings.meshMode = 0;
  if (Held(kVkShift)) {
    UpdateDisplayStep(0);
  } else {
    // The value 1 holds for this one call; the setting is put back at once and survives the
    // detailed drawing.
    const float dots = gDisplayGrid.optimizeDots;
    gDisplayGrid.optimizeDots = 1.0f;
    UpdateDisplayStep(1);
    gDisplayGrid.optimizeDots = dots;
  }
  ProjectWorkToScreen();
  gViewJustChanged = 1;
  Tail(k.window, true, &detail);
}

// How a row ends: the view drawn again, or the row has ended the key itself.
enum class ViewKeyEnd { kTail, kDone };

// One way a view key can act. Rows may share a key, and then their order in the table decides.
struct ViewKeyRow {
  char key;
  bool (*when)(const ViewKeyAt&);  // nullptr: always; a row that does not apply passes the key on
  void (*act)(const ViewKeyAt&);
  ViewKeyEnd end;
};

// The view keys in their order; a key whose rows all fail to apply ends with
// nothing to draw.
constexpr ViewKeyRow kViewKeys[] = {
    {'B', CanSaveBackup, SaveBackupKey, ViewKeyEnd::kDone},
    {'C', CanShowPicture, CopyViewKey, ViewKeyEnd::kDone},
    {'C', CanUndo, UndoKey, ViewKeyEnd::kDone},
    {'F', nullptr, FitKey, ViewKeyEnd::kTail},
    {'R', nullptr, StartAnglesKey, ViewKeyEnd::kTail},
    {'1', NotAtCornerAzimuth, CornerAzimuthKey, ViewKeyEnd::kTail},
    {'2', NotAtCornerAzimuth, CornerAzimuthKey, ViewKeyEnd::kTail},
    {'3', NotAtCornerAzimuth, CornerAzimuthKey, ViewKeyEnd::kTail},
    {'4', NotAtCornerAzimuth, CornerAzimuthKey, ViewKeyEnd::kTail},
    {'5', nullptr, TurnKey, ViewKeyEnd::kTail},
    {'6', nullptr, TurnKey, ViewKeyEnd::kTail},
    {'7', nullptr, TurnKey, ViewKeyEnd::kTail},
    {'8', nullptr, AxisViewKey, ViewKeyEnd::kTail},
    {'9', nullptr, AxisViewKey, ViewKeyEnd::kTail},
    {'0', nullptr, AxisViewKey, ViewKeyEnd::kTail},
    {'U', CanTurnUp, UpKey, ViewKeyEnd::kTail},
    {'D', CanTurnDown, DownKey, ViewKeyEnd::kTail},
    {'W', nullptr, ZoomInKey, ViewKeyEnd::kTail},
    {'S', nullptr, ZoomOutKey, ViewKeyEnd::kTail},
    {'M', nullptr, CentreKey, ViewKeyEnd::kTail},
    {'@', nullptr, PerspectiveKey, ViewKeyEnd::kTail},
    {'I', CanShowLastToolPoint, LastToolPointKey, ViewKeyEnd::kDone},
    {'J', CanShowInterference, InterferenceKey, ViewKeyEnd::kDone},
    {'T', nullptr, ToolImageKey, ViewKeyEnd::kTail},
    {'P', CanShowPicture, SavePictureKey, ViewKeyEnd::kDone},
    {'P', nullptr, DetailedDrawingKey, ViewKeyEnd::kDone},
};

void ViewKey(WindowHandle window, int ch, int) {
  const bool control = Held(kVkControl);
  ShowViewCursor(kCursorWait);
  // Raised before any action runs, so that an action can still clear it to keep Tail from
  // repainting.
  gViewRedrawRequest = 1;
  // control is read from the keyboard just now, while controlHeld comes from the flag that
  // OnMainKeyDown sets, so the two can differ.
  const ViewKeyAt k{window, ch, control, gControlKeyHeld == 1,
                    gShellRunState.workerOperationActive.load() != 0};
  for (const ViewKeyRow& row : kViewKeys) {
    // The first row that fits wins. C copies the picture if CanShowPicture holds and otherwise
    // tries to undo; P saves the picture under the same condition and otherwise draws in detail.
    if (row.key != ch || (row.when && !row.when(k))) continue;
    row.act(k);
    if (row.end == ViewKeyEnd::kTail) Tail(window, false, nullptr);
    return;
  }
  Nothing();
}

}  // namespace

// Keys 5 and 6 turn by 15 degrees from azimuthCopy, 7 by half a turn from azimuth; another key
// returns azimuth unchanged. One correction is enough for angles from 0 to below 360: 5 at 10
// gives -5, so 355; 6 at 350 gives 365, so 5; 7 at 225 gives 405, so 45.
float AzimuthAfterKey(int key, float azimuth, double azimuthCopy) {
  double a = azimuth;
  switch (key) {
    case '5':
      a = azimuthCopy - 15;
      if (a < 0) a += 360;
      break;
    case '6':
      a = azimuthCopy + 15;
      if (a >= 360) a -= 360;
      break;
    case '7':
      a = static_cast<double>(azimuth) + 180;
      if (a >= 360) a -= 360;
      break;
    default:
      break;
  }
  return static_cast<float>(a);
}

float ElevationAfterUp(float elevation) {
  double e = std::max(0.0, static_cast<double>(elevation) - 10);
  // From 90 the first step is 5 instead of 10, so the way up is 90, 85, 75 and on to 5, then 0,
  // where the lower bound holds.
  if (e == 80) e = 85;
  return static_cast<float>(e);
}

float ElevationAfterDown(float elevation) {
  double e = std::min(90.0, static_cast<double>(elevation) + 10);
  // The mirror of the way up: 0, 5, 15 and on to 85, then 90, so both keys stop at the same
  // elevations.
  if (e == 10) e = 5;
  return static_cast<float>(e);
}

std::vector<std::string> SplitProgramOptions(const std::string& options) {
  std::vector<std::string> out;
  std::string word;
  // any records that a word has begun, even an empty one: a pair of quotes with nothing between
  // them gives an empty option, while a row of blanks gives none.
  bool quoted = false, any = false;
  for (char c : options) {
    // Quotes are dropped and may stand inside a word, so a"b c"d becomes the single option ab cd.
    // A quote cannot itself be part of an option.
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  // The last word has no blank after it to end it; an unclosed quote ends here too.
  if (any) out.push_back(word);
  return out;
}

void OnMainKeyDown(WindowHandle window, int vk) {
  const MouseToolState& s = gMouseToolState;
  if (s.zoomBoxMode) return;
  if (vk == kVkControl && gMouseMode != 14) {
    gControlKeyHeld = 1;
    if (gShellRunState.viewDragActive && gMouseMode == 11) {
      gMouseMode = 12;
      ShowViewCursor(243);
    }
    // During a run Control goes on to the tests below, so it can itself be the stop/go or abort
    // key.
    if (gCuttingMode == kNoRun) return;
  }
  if (gShellRunState.viewDragActive || s.lightDragActive) return;
  // Starts each key at 0; the actions that change the view set it to 1.
  gViewJustChanged = 0;
  SetFocus(window);
  int ch = MapVirtualKeyToChar(vk);
  // The handlers compare with capitals: 'g' (103) less 32 is 'G' (71).
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (ch == 'Z' && HasWork()) {
    ArmZoomBox(window);
    return;
  }
  // F1 to F7 and Tab always end here, so set as the stop/go or abort key they would not reach the
  // tests below.
  if (FunctionKey(window, vk)) return;
  // G works whatever key is set for stop/go. If the run control does not take the key, it goes on
  // to the handlers below.
  if ((ch == 'G' || vk == gDefineSettings.stopGoKey) && OnRunStopGoKey(window, ch == 'G')) return;
  if (vk == gDefineSettings.abortKey && OnRunAbortKey(window)) return;
  if (ch == 'L' || ch == '+' || ch == '-') {
    DifferenceKey(window, ch);
    return;
  }
  if (PostingKey(window, ch)) return;
  // The last stop: a key without a fitting row ends there in Nothing.
  ViewKey(window, ch, vk);
}

void OnMainKeyUp(WindowHandle window, int vk) {
  if (vk == kVkControl) OnControlKeyUp(window);
}

}  // namespace korvel
