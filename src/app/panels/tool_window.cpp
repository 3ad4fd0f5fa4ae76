/*
 * Runs the tool display window: clicks, the wheel and the held arrows step through the magazine,
 * and the three buttons go to the first tool, open the editor or load another table. Stepping
 * changes just the prepared number, with SelectedTool following it; a click on the centre slot
 * makes that tool the current one. Drawing goes to the canvas in gToolDisplay, and
 * PresentOnWindow, installed as a hook, copies parts of it to the window. The layout has to exist
 * before the buttons are placed, because their places derive from the slots.
 */
#include "app/panels/tool_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/dialogs/file_dialogs.h"
#include "app/panels/panel_hooks.h"
#include "app/shell/menu_state.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "nc/interpreter_state.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"
#include "view/main_dc.h"
#include "view/tool_display.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

ToolDisplayDialog gToolDisplayDialog;

namespace {

constexpr unsigned kArrowTimer = 5;
// In the order of the buttons array and of ButtonText: the index ties rectangle, text and command
// together.
constexpr int kButtonIds[3] = {kToolButtonFirst, kToolButtonEditor, kToolButtonChange};

bool Inside(const CanvasRect& r, int x, int y) {
  // Open on all four sides, so a click on a slot's border hits nothing: with left 10 and right 20,
  // x from 11 to 19 counts.
  return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

bool InsideClosedOpen(const CanvasRect& r, int x, int y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// A handle whose window is already gone counts as closed, so callers need just a null test.
WindowHandle ToolWindow() {
  WindowHandle w = gShellWindows.toolDisplayWindow;
  return w && IsWindow(w) ? w : nullptr;
}

const char* ButtonText(int i) {
  switch (i) {
    case 0:
      return UiText("先頭", "1-st");
    case 1:
      return UiText("編集", "Editor");
    default:
      return UiText("変更", "Change");
  }
}

// Set before each drawing here, so the fields do not depend on the colours an earlier drawing left
// on the shared canvas.
void UseStandardFieldColours(Canvas& c) {
  c.SetFieldColours(0xF0F0F0, 0xFFFFFF, 0xA0A0A0);
  c.SetTextColour(0);
  c.SetBackgroundMode(BackgroundMode::kTransparent);
}

void DrawArrows(FieldBorder forward, FieldBorder back) {
  ToolDisplayState& s = gToolDisplay;
  Canvas& c = s.canvas;
  UseStandardFieldColours(c);
  c.DrawStatusText(s.layout.forwardArrow, "\t>>\t", forward);
  c.DrawStatusText(s.layout.backArrow, "\t<<\t", back);
  // Just the two arrow rectangles are copied to the window, which keeps a press or release cheap.
  PresentToolDisplay(&s.layout.forwardArrow);
  PresentToolDisplay(&s.layout.backArrow);
}

void DrawButtons() {
  ToolDisplayState& s = gToolDisplay;
  Canvas& c = s.canvas;
  UseStandardFieldColours(c);
  for (int i = 0; i < 3; ++i) {
    const CanvasRect& r = gToolDisplayDialog.buttons[i];
    c.DrawStatusText(r, std::string("\t") + ButtonText(i), FieldBorder::kRaised);
    PresentToolDisplay(&r);
  }
}

// Each button is the forward arrow's size plus 2 pixels each way, 2 pixels below slot 2, and the
// next ones follow to the right by the slot pitch. An arrow of 40 by 20 gives buttons of 42 by 22.
void PlaceButtonsUnderSlots() {
  ToolDisplayDialog& d = gToolDisplayDialog;
  const ToolDisplayLayout& l = gToolDisplay.layout;
  const int w = l.forwardArrow.right - l.forwardArrow.left + 2;
  const int h = l.forwardArrow.bottom - l.forwardArrow.top + 2;
  const int y = l.slots[2].bottom + 2;
  for (int i = 0; i < 3; ++i) {
    const int x = l.slots[2].left + 3 + i * l.slotPitch;
    d.buttons[i] = {x, y, x + w, y + h};
  }
}

// The buttons share the canvas with the picture and go on last, so the picture cannot cover them.
void Paint(int mode) {
  PaintToolDisplay(mode);
  DrawButtons();
}

void OnPaint() {
  ToolDisplayDialog& d = gToolDisplayDialog;
  // A paint during a held arrow would draw it raised again while it is still pressed.
  if (d.arrowHeld) return;
  // A label of 1 or 2, left by RepaintToolPanel, asks for that paint mode once. It is cleared
  // afterwards, so the next paint is the full one with the arrows.
  if (d.panelLabel == 1 || d.panelLabel == 2) {
    Paint(d.panelLabel);
    d.panelLabel = 0;
    return;
  }
  Paint(3);
  DrawArrows(FieldBorder::kRaised, FieldBorder::kRaised);
}

void RedrawViewTool() {
  if (gWorkState < kUntouchedWork || !gDefineSettings.toolDisplay) return;
  const double* p = gToolPosition.controlPoint;
  RedrawToolOverlay(p[0], p[1], p[2]);
  DrawScreenAxisTriad();
}

// Pauses between the steps and not before the first: three steps at 100 ms take two pauses, 200 ms
// in all.
void StepsApart(int count, int direction, int ms) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) PanelPause(ms);
    StepToolDisplay(direction);
  }
}

void ReleaseArrow(WindowHandle window) {
  ToolDisplayDialog& d = gToolDisplayDialog;
  // Called for any button release and when the cursor leaves the arrow, so it has to do nothing
  // when no arrow is held.
  if (!d.arrowHeld) return;
  KillTimer(window, kArrowTimer);
  d.arrowHeld = 0;
  d.arrowTicks = 0;
  DrawArrows(FieldBorder::kRaised, FieldBorder::kRaised);
}

void MountShownTool() {
  // A run between its slices or dispatching a message mid-move cuts with
  // the tool it has: the swap waits for the run's end.
  if (gRunPaused || gCuttingMode.load() >= kRealCutting) return;
  const int n = gPreparedToolNumber;
  // IsSlot has to come before the table access: the prepared number may lie outside the table, and
  // the test keeps it from being used as an index.
  if (n == gCurrentToolNumber || !gToolTable.IsSlot(n) || !gToolTable.tools[n].defined) return;
  gCurrentToolNumber = n;
  SelectCurrentTool(n, 1, 0.0);
  SelectCurrentTool(n, 0, gWorkGrid.gridPitch);
  // The sound plays to its end first; the window and the view show the change after it.
  PlayShellSoundToEnd("press");
  Paint(1);
  RedrawViewTool();
}

// The areas are tested from the buttons inwards, and the first that claims the point ends the
// search. While a temporary tool is active, no click has an effect, the buttons included.
void OnLeftDown(WindowHandle window, int x, int y) {
  if (gActiveTool.temporaryToolActive) return;
  ToolDisplayDialog& d = gToolDisplayDialog;
  const ToolDisplayLayout& l = gToolDisplay.layout;
  for (int i = 0; i < 3; ++i) {
    if (InsideClosedOpen(d.buttons[i], x, y)) {
      // Sent and not posted, so the command is finished before the click returns, along the same
      // path as a command from elsewhere.
      SendMessage(window, kWmCommand, static_cast<WParam>(kButtonIds[i]), 0);
      return;
    }
  }
  const CanvasRect& centre = l.slots[5];
  if (Inside(l.picture, x, y)) {
    // Cycles 0, 1, 2 and back to 0.
    gToolDisplay.pictureHeightMode = (gToolDisplay.pictureHeightMode + 1) % 3;
    Paint(1);
    return;
  }
  // Slots 0 to 4 lie before the centre slot 5, so slot k is 5 - k steps back: slot 3 takes two
  // steps. A click in this band that misses the slots ends here and does not reach the arrows.
  if (y < l.slots[0].bottom && !Inside(centre, x, y)) {
    for (int k = 0; k < 5; ++k) {
      if (Inside(l.slots[k], x, y)) {
        StepsApart(5 - k, -1, 100);
        return;
      }
    }
    return;
  }
  // The mirror of the band above: slot 7 is 7 - 5 = 2 steps forward.
  if (y > l.slots[6].top && !Inside(centre, x, y)) {
    for (int j = 6; j < kToolDisplaySlots; ++j) {
      if (Inside(l.slots[j], x, y)) {
        StepsApart(j - 5, 1, 100);
        return;
      }
    }
    return;
  }
  const bool forward = Inside(l.forwardArrow, x, y), back = Inside(l.backArrow, x, y);
  if (forward || back) {
    d.arrowHeld = forward ? 1 : -1;
    d.arrowTicks = 0;
    DrawArrows(forward ? FieldBorder::kSunken : FieldBorder::kRaised,
               back ? FieldBorder::kSunken : FieldBorder::kRaised);
    // The first step comes with the press itself; the timer adds the repeats while the arrow stays
    // held.
    StepToolDisplay(d.arrowHeld);
    SetTimer(window, kArrowTimer, 10);
    return;
  }
  if (Inside(centre, x, y)) MountShownTool();
}

void OnArrowTimer(WindowHandle window) {
  ToolDisplayDialog& d = gToolDisplayDialog;
  // A tick can still arrive after the arrow was released; it must not step.
  if (!d.arrowHeld) {
    KillTimer(window, kArrowTimer);
    return;
  }
  const int tick = d.arrowTicks++;
  // Falls back to 200 and not to 0, so the counter stays bounded and a long hold does not run
  // through the starting delay again.
  if (d.arrowTicks > 1000) d.arrowTicks = 200;
  // Ticks 0 to 4 come 10 ms apart and do nothing, tick 5 slows the timer to 50 ms, and from tick 6
  // on each one steps. The second tool thus appears about 110 ms after the press, and the next
  // ones every 50 ms.
  if (tick < 5) return;
  if (tick == 5) {
    SetTimer(window, kArrowTimer, 50);
    return;
  }
  StepToolDisplay(d.arrowHeld);
}

void OnWheel(int delta) {
  if (gActiveTool.temporaryToolActive || gShellRunState.viewDragActive ||
      gShellRunState.wheelSettlePending)
    return;
  const int n = WheelToolNumber(gPreparedToolNumber, delta, gHighestMagazineNumber);
  // With a magazine of one tool the number wraps to itself, and nothing needs painting.
  if (n == gPreparedToolNumber) return;
  gPreparedToolNumber = n;
  gInterpreterModalState.SelectedTool = n;
  Paint(2);
}

void GoToFirstTool() {
  if (gActiveTool.temporaryToolActive) return;
  const int highest = gHighestMagazineNumber;
  // Each step comes nearer to 1; the count keeps a number outside the
  // table from stepping for ever.
  for (int guard = 0; gPreparedToolNumber > 1 && guard <= highest; ++guard) {
    if (guard > 0) PanelPause(50);
    const int p = gPreparedToolNumber;
    // Takes the shorter way round. With 20 as the highest number, 15 goes forward, since 20 - 15 =
    // 5 is less than 15, and passes 20 to reach 1; 4 goes back by three steps, and 10 goes back
    // too.
    StepToolDisplay(highest - p < p ? 1 : -1);
  }
  // Also sets the selected tool when the display stood at 1 already and no step was made.
  if (gPreparedToolNumber == 1) gInterpreterModalState.SelectedTool = 1;
}

void EditToolTable(WindowHandle window) {
  if (gActiveTool.temporaryToolActive || !gPanelHooks.launchEditor) return;
  const DefinitionFileEntry& atl = gDefinitionFileState.entries[kDefAtl];
  // This file opens just when it is loaded, the tool table in either case, both with the same
  // editor setting.
  if (atl.loadState == kDefLoaded)
    gPanelHooks.launchEditor(window, gEditorSettings.ttlEditor.c_str(), atl.path.c_str());
  gPanelHooks.launchEditor(window, gEditorSettings.ttlEditor.c_str(),
                           gDefinitionFileState.entries[kDefTtl].path.c_str());
}

void ChangeToolTable(WindowHandle window) {
  // Reading the table makes its current tool active again: not under a run.
  if (gCuttingMode.load() >= kRealCutting) return;
  std::string path;
  // A cancelled dialog leaves the path and the table as they are.
  if (!ShowOpenFileDialog(window, 0, &gTableSettings.ttlDir, &path)) return;
  // Stored before the read, because ReadToolTable takes no path of its own.
  gDefinitionFileState.entries[kDefTtl].path = path;
  ReadToolTable();
  if (gShellWindows.mainWindow) UpdateMainWindowTitle(gShellWindows.mainWindow);
  PlayShellSound("pokin", false);
  Paint(3);
  DrawArrows(FieldBorder::kRaised, FieldBorder::kRaised);
  RedrawViewTool();
}

// The band keeps the height OnCreate gave it, so the enlarged window is laid out with the same
// band as the normal one.
void LayOut(int width, int height) {
  ResizeToolDisplay(width, height, gToolDisplayDialog.bandHalf);
}

void ToggleEnlarged(WindowHandle window) {
  if (gCuttingMode.load() >= kRealCutting) return;
  ToolDisplayDialog& d = gToolDisplayDialog;
  ToolDisplayState& s = gToolDisplay;
  Rect frame, client;
  if (!GetWindowRect(window, &frame) || !GetClientRect(window, &client)) return;
  int width, height;
  if (!d.enlarged) {
    // The normal buttons, frame and client size are kept before anything changes; the way back
    // restores them and does not compute them again.
    for (int i = 0; i < 3; ++i) d.normalButtons[i] = d.buttons[i];
    d.normalFrame = frame;
    d.normalClientWidth = client.Width();
    d.normalClientHeight = client.Height();
    const Rect screen = ScreenRectOfWindow(window);
    // The frame may grow to the width of its screen, but by no more than the set rate: a screen of
    // 1920 and a frame of 480 give 4.0, a rate of 2.5 brings it down to 2.5, and a client width of
    // 300 becomes 750.
    double scale = client.Width() > 0 ? static_cast<double>(screen.Width()) / frame.Width() : 1.0;
    scale = std::min(scale, gDefineSettings.toolDialogZoomRate);
    // Written as a negation so that a scale that is not a number also becomes 1.0.
    if (!(scale > 0)) scale = 1.0;
    width = static_cast<int>(std::lround(client.Width() * scale));
    height = static_cast<int>(std::lround(client.Height() * scale));
    // Borders and caption do not scale, so they are taken apart here and added to the enlarged
    // client size.
    const int frameWidth = frame.Width() - client.Width();
    const int frameHeight = frame.Height() - client.Height();
    // The right edge stays in place unless the window would then pass the left edge of the screen:
    // a right edge at 1900 and a new outer width of 760 give x = 1140.
    const int x = std::max(screen.left, frame.right - (width + frameWidth));
    // The enlarged window keeps its bottom edge, on its screen.
    const int y = std::max(screen.top, frame.bottom - (height + frameHeight));
    d.enlarged = 1;
    // The scale and the sizes derived from it are set before LayOut and the paint, so that both
    // find the new values; at 2.5 the row height is 38 and the field width 200.
    s.textScale = scale;
    s.rowHeight = static_cast<int>(std::lround(15 * scale));
    s.fieldWidth = static_cast<int>(std::lround(80 * scale));
    s.alternateFont = 1;
    s.alternateFontHeight =
        std::max(1, static_cast<int>(std::lround(gMainDc.fontPixelHeight * scale)) - 1);
    ResizeClient(window, width, height);
    SetWindowPos(window, x, y, 0, 0, kSwpNoSize);
    LayOut(width, height);
    const ToolDisplayLayout& l = s.layout;
    const int bw = d.normalButtons[0].right - d.normalButtons[0].left;
    const int bh = d.normalButtons[0].bottom - d.normalButtons[0].top;
    // The enlarged window has its buttons level with the forward arrow, at the left edges of slots
    // 2, 1 and 0. They keep their normal size.
    for (int i = 0; i < 3; ++i) {
      const CanvasRect& slot = l.slots[2 - i];
      d.buttons[i] = {slot.left, l.forwardArrow.top, slot.left + bw, l.forwardArrow.top + bh};
    }
    // The window has moved under the cursor, so the cursor is put in the middle of its new frame.
    SetCursorScreenPos(x + (width + frameWidth) / 2, y + (height + frameHeight) / 2);
  } else {
    d.enlarged = 0;
    // The normal scale has to be back before LayOut runs with the normal size.
    SetToolDisplayNormalScale();
    width = d.normalClientWidth;
    height = d.normalClientHeight;
    ResizeClient(window, width, height);
    SetWindowPos(window, d.normalFrame.left, d.normalFrame.top, 0, 0, kSwpNoSize);
    LayOut(width, height);
    for (int i = 0; i < 3; ++i) d.buttons[i] = d.normalButtons[i];
  }
  InvalidateRect(window, nullptr, true);
  // Painted at once, without waiting for the paint message.
  OnPaint();
}

void OnCreate(WindowHandle window) {
  ToolDisplayDialog& d = gToolDisplayDialog;
  ToolDisplayState& s = gToolDisplay;
  SetToolDisplayNormalScale();
  s.pictureHeightMode = 0;
  d.arrowHeld = 0;
  d.arrowTicks = 0;
  d.enlarged = 0;
  Rect client;
  GetClientRect(window, &client);
  // Taken from the normal client height: 360 gives 30.
  d.bandHalf = client.Height() / 12;
  LayOut(client.Width(), client.Height());
  PlaceButtonsUnderSlots();
  for (int i = 0; i < 3; ++i) d.normalButtons[i] = d.buttons[i];
}

void OnClose(WindowHandle window) {
  gSavedWindowState.viewT = 0;
  KillTimer(window, kArrowTimer);
  gToolDisplayDialog.arrowHeld = 0;
  DestroyWindow(window);
  // Comes after the window is destroyed, so that the menu is updated from the closed state.
  if (gShellWindows.mainMenu) UpdateMenuChecks(gShellWindows.mainMenu);
}

void PresentOnWindow(const Canvas& surface, const CanvasRect& part) {
  WindowHandle w = ToolWindow();
  if (!w) return;
  // The view borrows the canvas pixels for the length of the call. Canvas and window share their
  // origin, so the same rectangle serves as source and target.
  PixelView view{surface.pixels(), surface.width(), surface.height(), surface.stride()};
  const Rect r{part.left, part.top, part.right, part.bottom};
  PresentPixels(w, view, 0, 0, &r);
}

void CaptionOnWindow(const std::string& text) {
  if (WindowHandle w = ToolWindow()) SetWindowText(w, text.c_str());
}

}  // namespace

LResult ToolDisplayDlgProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case kWmCreate:
      OnCreate(window);
      return 0;
    case kWmPaint:
      OnPaint();
      return 0;
    case kWmLButtonDown:
      OnLeftDown(window, XFromLParam(lParam), YFromLParam(lParam));
      return 0;
    case kWmLButtonUp:
      ReleaseArrow(window);
      return 0;
    case kWmMouseMove: {
      ToolDisplayDialog& d = gToolDisplayDialog;
      const int x = XFromLParam(lParam), y = YFromLParam(lParam);
      if (d.arrowHeld) {
        const CanvasRect& held =
            d.arrowHeld > 0 ? gToolDisplay.layout.forwardArrow : gToolDisplay.layout.backArrow;
        // Leaving the held arrow ends the repeat as a release does, and coming back does not start
        // it again.
        if (!Inside(held, x, y)) ReleaseArrow(window);
      } else if (!gShellRunState.viewDragActive && !gShellRunState.wheelSettlePending) {
        // The wheel goes to the window with the focus, so hovering takes it. During a view drag or
        // a pending wheel settle the focus stays where it is.
        SetFocus(window);
      }
      return 0;
    }
    case kWmMouseWheel:
      // The cast restores the sign of the high word: a turn of -120 arrives as 65416.
      OnWheel(static_cast<std::int16_t>(HiWord(wParam)));
      return 0;
    case kWmTimer:
      if (wParam == kArrowTimer) OnArrowTimer(window);
      return 0;
    case kWmCommand:
      switch (LoWord(wParam)) {
        case kToolButtonFirst:
          GoToFirstTool();
          return 0;
        case kToolButtonEditor:
          EditToolTable(window);
          return 0;
        case kToolButtonChange:
          ChangeToolTable(window);
          return 0;
        default:
          return 0;
      }
    case kWmNcLButtonDblClk:
      if (wParam == kHtCaption) ToggleEnlarged(window);
      return 0;
    case kWmClose:
      OnClose(window);
      return 0;
    case kWmDestroy:
      // Cleared just when the handle is still this window's, so a later window keeps its own.
      if (gShellWindows.toolDisplayWindow == window) gShellWindows.toolDisplayWindow = nullptr;
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

// A turn beyond one notch counts its notches, so 360 gives 3 steps, while 120 or 40 gives 1.
// Passing an end lands on the other end and carries no remainder: with 20 as the highest, 19 plus
// 3 gives 1, and 2 minus 3 gives 20. An empty magazine leaves the number as it is.
int WheelToolNumber(int prepared, int delta, int highest) {
  if (highest <= 0) return prepared;
  int steps;
  if (delta > 120 || delta < -120) {
    steps = delta / 120;
  } else {
    steps = delta > 0 ? 1 : -1;
  }
  int n = prepared + steps;
  if (n > highest) n = 1;
  if (n < 1) n = highest;
  return n;
}

// A direction of 0 or more steps forward. The prepared and the selected number are set together
// before the paint, and an empty magazine changes neither.
void StepToolDisplay(int direction) {
  const int highest = gHighestMagazineNumber;
  if (highest <= 0) return;
  const int n = WrapMagazineNumber(gPreparedToolNumber + (direction >= 0 ? 1 : -1), highest);
  gPreparedToolNumber = n;
  gInterpreterModalState.SelectedTool = n;
  Paint(2);
}

WindowHandle CreateToolDisplayWindow(WindowHandle owner) {
  // An open window is handed back, so there is never a second one from here.
  if (WindowHandle w = ToolWindow()) return w;
  WindowHandle w = CreatePanelWindow(owner, &ToolDisplayDlgProc, UiText("工具表示", "Tool display"),
                                     kToolDisplayClientWidth, kToolDisplayClientHeight);
  if (!w) return nullptr;
  gShellWindows.toolDisplayWindow = w;
  Rect r;
  // The outer size is noted just while none is stored; an existing value is kept.
  if (gShellLayout.toolDisplayWidth <= 0 && GetWindowRect(w, &r)) {
    gShellLayout.toolDisplayWidth = r.Width();
    gShellLayout.toolDisplayHeight = r.Height();
  }
  return w;
}

LResult ToolWindowCommand(WindowHandle window, int, LParam) {
  // The window decides, not the saved flag: the initial-condition dialog
  // changes the flag for the next start while the window stays as it is.
  if (WindowHandle open = ToolWindow()) {
    DestroyWindow(open);
    gShellWindows.toolDisplayWindow = nullptr;
    gSavedWindowState.viewT = 0;
  } else if (!gShellShared.noDisplayMode) {
    WindowHandle w = CreateToolDisplayWindow(window);
    if (w) {
      Rect frame;
      if (GetWindowRect(window, &frame)) {
        int mx, my, tx, ty;
        SidePanelPositions(frame.right, frame.bottom, &mx, &my, &tx, &ty);
        // Placed while hidden and shown afterwards, so the window does not appear at its first
        // position and then jump.
        SetWindowPos(w, tx, ty, 0, 0, kSwpNoSize | kSwpHideWindow);
      }
      ShowWindow(w, kSwShow);
      gSavedWindowState.viewT = 1;
    }
  }
  if (gShellWindows.mainMenu) UpdateMenuChecks(gShellWindows.mainMenu);
  return 0;
}

void RepaintToolPanel(int label) {
  WindowHandle w = ToolWindow();
  if (!w) return;
  // The label has to be set before the message, which is handled before SendMessage returns. If an
  // arrow is held, OnPaint leaves the label for a later paint.
  gToolDisplayDialog.panelLabel = label;
  SendMessage(w, kWmPaint, 0, 0);
}

void InstallToolWindowServices() {
  gToolDisplayHooks.present = &PresentOnWindow;
  gToolDisplayHooks.setCaption = &CaptionOnWindow;
}

// Clears the state of the dialog; an open window is not closed by it.
void ResetToolWindow() {
  gToolDisplayDialog = ToolDisplayDialog{};
}

}  // namespace korvel
