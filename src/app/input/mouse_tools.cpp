/*
 * Turns the mouse messages and timers of the main window into view drags, light drags, zoom boxes,
 * wheel zooms, point picks and hand-tool strokes. OnViewMouseMessage sends each message to its
 * handler and OnMouseToolTimer does the same for the spin and wheel timers. gMouseMode decides
 * what a left press starts; the press raises a flag, the moves act on that flag, and the release
 * or a lost capture clears it. An armed zoom box goes ahead of these modes in the press, move and
 * release handlers. While dragging, the picture is either projected anew on each move or copied
 * from the back buffer with a box or line drawn over it, and the costly render then waits for the
 * end of the drag.
 */
#include "app/input/mouse_tools.h"

#include <algorithm>
#include <cstdlib>

#include "app/dialogs/control_basis_point_dialog.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "platform/ui/menu.h"
#include "platform/ui/status_bar.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/mouse_navigation.h"
#include "view/nc_motion.h"
#include "view/projection.h"
#include "view/shading.h"
#include "view/tool_mesh.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/hand_tools.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

// What one message leaves for the next: the zoom box corners, the light drag, the watch pick, the
// right button and the basis point window.
MouseToolState gMouseToolState;
// A hook may be null; its callers here test it first and go on without it.
MouseToolHooks gMouseToolHooks;

namespace {

// Reach in pixels, measured as |dx| + |dy|: 12 across and 7 down is 19 and counts as near, 10 and
// 10 is 20 and does not.
constexpr int kBasisPointReach = 20;

bool ViewDragActive() {
  return gShellRunState.viewDragActive != 0;
}

void ShowCursor(int id) {
  gMouseToolState.shownCursor = id;
  SetCursorHandle(id);
}

// The cursor of a view-drag mode.
int DragModeCursor(int mode) {
  return mode == 12 ? 243 : mode == 13 ? 245 : 247;
}

// Mode and cursor change together here; code that sets gMouseMode alone leaves the old cursor
// showing.
void SetDragMode(int mode) {
  gMouseMode = mode;
  ShowCursor(DragModeCursor(mode));
}

// The top bit of the state means "down now", which makes the 16-bit result negative. This reads
// the key itself, not the state a message was sent with.
bool KeyDown(int vk) {
  return GetAsyncKeyState(vk) < 0;
}

// The pointer's place at the time of the call, in client coordinates, which can be ahead of the
// position carried by the message being handled.
Point CursorClient(WindowHandle window) {
  Point p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  return p;
}

bool StrictlyInView(int x, int y) {
  const Rect& v = gShellLayout.viewRect;
  return x > v.left && x < v.right && y > v.top && y < v.bottom;
}

// Ends the measuring and hand-tool strokes only; view and light drags have their own flags and
// stay as they are.
void ClearStrokeFlags() {
  gMouseNavigation.measureStrokeActive = 0;
  HandToolActive& a = gHandToolActive;
  a.welding = a.grinder = a.paper = a.brush = a.spatula = 0;
}

// Draws on the window over the finished picture, so the next RefreshViewFromBackBuffer wipes the
// box off again. The clip keeps the box inside the view and is cleared before the canvas is given
// back.
void DrawWorkBoxOnView() {
  Canvas& dc = ViewAcquireMainDc();
  dc.SetClip(ViewRect());
  DrawWorkBox(dc);
  dc.ClearClip();
  MarkWindowDirty(ViewRect());
  ViewReleaseMainDc();
}

void DrawLightLine(int wide) {
  Canvas& dc = ViewAcquireMainDc();
  DrawLightVectorLine(dc, wide);
  dc.ClearClip();
  MarkWindowDirty(ViewRect());
  ViewReleaseMainDc();
}

// The tool and the triad over whatever the window shows now.
void DrawOverlays(Canvas& dc) {
  if (gDefineSettings.toolDisplay && gWorkState > kNoWork) {
    const double* p = gToolPosition.controlPoint;
    // The mesh is projected right before its outline is drawn, so the outline follows the tool and
    // the view as they stand now.
    ProjectToolMesh(p[0], p[1], p[2]);
    DrawToolOutline(dc);
  }
  ViewDrawScreenAxisTriad(dc);
}

// A zoom-out or a moved view calls off the partial reprojection. Both flags are tested before they
// are cleared; with neither set, gPartialReprojection keeps its value.
void ClearMoveFlags() {
  ViewRenderFlags& f = gViewRenderFlags;
  if (f.zoomedOutFlag) gPartialReprojection = 0;
  if (f.viewMovedFlag) gPartialReprojection = 0;
  f.zoomedOutFlag = f.viewMovedFlag = 0;
}

// The window that the dialog code itself knows is closed through that code; another handle is
// destroyed only if it still names a window. Handle and flag are reset together, because the press
// handlers test the flag alone.
void DestroyBasisPointWindow() {
  MouseToolState& s = gMouseToolState;
  if (s.basisPointWindow == ControlBasisPointWindow())
    CloseControlBasisPointWindow();
  else if (s.basisPointWindow && IsWindow(s.basisPointWindow))
    DestroyWindow(s.basisPointWindow);
  s.basisPointWindow = nullptr;
  s.basisPointOpen = 0;
}

// --- Left button ---------------------------------------------------------------

void OnLeftPress(WindowHandle window, WParam keys, int x, int y) {
  MouseToolState& s = gMouseToolState;
  // With the basis point window open, the press does nothing but close it.
  if (s.basisPointOpen) {
    DestroyBasisPointWindow();
    return;
  }
  // Raised by OnRightPress when it opens the popup menu: the next left press is swallowed, so that
  // a click beside the menu starts no stroke or drag.
  if (s.popupClickPending) {
    s.popupClickPending = 0;
    return;
  }
  if (s.zoomBoxMode) {
    // The first press anchors the box with both corners on one point; a further press while the
    // band is open leaves the anchor alone. No capture is taken on this path, since ArmZoomBox has
    // confined the pointer to the view.
    if (!s.zoomBoxDragging) {
      ShowCursor(250);
      s.zoomBoxStart = s.zoomBoxEnd = CursorClient(window);
      s.zoomBoxDragging = 1;
    }
    return;
  }
  // From here the moves and the release reach this window even when the pointer leaves it, which
  // the drag and stroke ends rely on.
  SetCapture(window);
  if (gMouseToolHooks.panelPress && gMouseToolHooks.panelPress(window, x, y)) return;
  const Rect& v = gShellLayout.viewRect;
  if (!(x > v.left && y > v.top)) return;
  StopViewSpin(window);
  if (gWorkState == kNoWork) return;
  const int moveSwitch = gMouseSettings.moveSwitch;
  // With moveSwitch 1 the mode follows the buttons at the press: right button 13, Control 12,
  // neither 11. With another setting only Control changes it, to 12, and otherwise the mode left
  // from before stays.
  if (gMouseMode >= 11 && gMouseMode <= 13) {
    if ((keys & kMkRButton) && s.rightButtonDown == 1) {
      if (moveSwitch == 1) gMouseMode = 13;
    } else if ((keys & kMkControl) && gControlKeyHeld == 1) {
      gMouseMode = 12;
    } else if (moveSwitch == 1) {
      gMouseMode = 11;
    }
  }
  const DefineSettings& d = gDefineSettings;
  HandToolActive& hand = gHandToolActive;
  hand.mouseMode = gMouseMode;
  // A drag is measured from where it starts.
  const Point at = CursorClient(window);
  gMouseNavigation.cursorX = at.x;
  gMouseNavigation.cursorY = at.y;
  switch (gMouseMode) {
    case 11:
    case 12:
    case 13:
      ShowCursor(DragModeCursor(gMouseMode));
      // With boundaryBox at 1 the work's box stands in for the full picture during the drag;
      // EndViewDrag renders the picture again.
      if (d.boundaryBox == 1) DrawWorkBoxOnView();
      gShellRunState.viewDragActive = 1;
      break;
    case 14:
      ShowCursor(257);
      DrawLightLine(1);
      s.lightDragActive = 1;
      break;
    case 1:
      ShowCursor(248);
      gMouseNavigation.measureStrokeActive = 1;
      PickPointOnWork(window);
      break;
    case 8:
    case 9:
      ShowCursor(gMouseMode == 8 ? 265 : 266);
      // State 1 goes with mode 8 and state 2 with mode 9. A right press swaps them while the left
      // button is held, and the release sets the state back to 0.
      s.watchPickState = gMouseMode == 8 ? 1 : 2;
      PickPointOnWork(window);
      break;
    case 2:
      ShowCursor(249);
      // The height is passed as it is for welding and negated for grinder and paper, so the sign
      // tells material put on from material taken off.
      ApplyHandToolStroke(window, kHandWelding, d.weldingHeight, d.weldingWidth);
      hand.welding = 1;
      break;
    case 3:
      ShowCursor(241);
      if (d.soundEnabled) PlayNamedSound("grinder1", 1);
      ApplyHandToolStroke(window, kHandGrinder, -d.grinderDepth, d.grinderWidth);
      if (d.soundEnabled) PlayNamedSound("grinder1", 1);
      hand.grinder = 1;
      break;
    case 4:
      ShowCursor(246);
      // The press only raises the flag; the paper's first stroke comes with the next move.
      hand.paper = 1;
      break;
    case 6:
      ShowCursor(255);
      hand.brush = 1;
      StrokeBrushOrSpatula(window, d.brushWidth);
      break;
    case 7:
      ShowCursor(244);
      StrokeBrushOrSpatula(window, d.heraWidth);
      hand.spatula = 1;
      break;
    case 5:
      ShowCursor(240);
      // Without the hook the press still picks the point on the work, but no NC line is searched.
      if (gMouseToolHooks.ncLineSearch)
        gMouseToolHooks.ncLineSearch(window);
      else
        PickPointOnWork(window);
      break;
    default:
      break;
  }
}

void FinishZoomBox(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  ShowCursor(kCursorWait);
  s.zoomBoxEnd = CursorClient(window);
  const int dx = std::abs(s.zoomBoxEnd.x - s.zoomBoxStart.x);
  const int dy = std::abs(s.zoomBoxEnd.y - s.zoomBoxStart.y);
  // A box smaller than 5 x 5 leaves the band anchored for the next release.
  if (dx < 5 || dy < 5) return;
  MouseNavigation& n = gMouseNavigation;
  n.cursorX = (s.zoomBoxStart.x + s.zoomBoxEnd.x) / 2;
  n.cursorY = (s.zoomBoxStart.y + s.zoomBoxEnd.y) / 2;
  // The centre of the box, (200, 130) for corners (100, 80) and (300, 180), is tied to the work
  // while the old zoom still holds. After gViewState.zoom changes, the same pixel would mean
  // another spot.
  ScreenToModelPoint(n.cursorX, n.cursorY, gCursorModelPoint);
  int ix, iy;
  const int found = FindCellAtScreenPoint(n.cursorX, n.cursorY, &ix, &iy);
  const int w = gViewLayout.width, h = gViewLayout.height;
  const double factor =
      w / dx >= h / dy ? static_cast<double>(h) / dy : static_cast<double>(w) / dx;
  gViewState.zoom *= factor;
  UpdateDisplayStep(1);
  s.zoomBoxDragging = s.zoomBoxMode = 0;
  gViewJustChanged = gViewRedrawRequest = 1;
  // A cell of the work under the centre is preferred as the new middle of the view; over empty
  // background the saved point is used instead.
  if (found)
    CenterViewOnCell(ix, iy);
  else
    CenterViewOnSavedPoint();
  gPartialReprojection = 1;
  ReRenderView(window);
  // Takes back what ArmZoomBox did: the pointer is free again and the windows it hid return under
  // the same conditions.
  ClipCursor(nullptr);
  if (gSavedWindowState.viewP && gShellWindows.commandMenuWindow)
    ShowWindow(gShellWindows.commandMenuWindow, kSwShow);
  if (gShellWindows.toolDisplayWindow && IsWindow(gShellWindows.toolDisplayWindow))
    ShowWindow(gShellWindows.toolDisplayWindow, kSwShow);
  SetFocus(window);
  SetModeCursor();
}

void EndStroke(WindowHandle window) {
  StrokeLog& log = gStrokeLog;
  // The flag of the last logged point goes to 0 to close the stroke: with 5 points that is
  // flags[4]. An empty log, or a count beyond the flags held, is left untouched.
  if (log.count > 0 && static_cast<std::size_t>(log.count) <= log.flags.size())
    log.flags[static_cast<std::size_t>(log.count) - 1] = 0;
  EndHandToolStroke();
  // The flags go down before the capture is released, so that a capture-change message caused by
  // the release finds no stroke left to end a second time in OnCaptureLost.
  ClearStrokeFlags();
  ReleaseCapture();
  SetModeCursor();
  Point p;
  GetCursorPos(&p);
  SetCursorPos(p.x, p.y);
  (void)window;
}

// The end of a light drag; a flick (the last step less than 75 ms before
// the end) keeps the light turning.
void EndLightDrag(WindowHandle window, bool released) {
  MouseToolState& s = gMouseToolState;
  s.dragEndTick = ShellClockMs();
  if (gViewJustChanged) {
    // With a wheel zoom still settling, the render is left to OnWheelSettle, so the same change is
    // not rendered twice.
    if (!gShellRunState.wheelSettlePending) {
      ShowCursor(kCursorWait);
      ReRenderView(window);
    }
  } else {
    RefreshViewFromBackBuffer();
  }
  // Cleared before ReleaseCapture, or OnCaptureLost would take the drag for a lost one and end it
  // again.
  s.lightDragActive = 0;
  gMouseMode = 14;
  if (released) ReleaseCapture();
  const MouseNavigation& n = gMouseNavigation;
  // With the last step at 1000 ms, an end at 1060 starts the spin and an end at 1080 does not. A
  // drag that merely lost the capture never spins, as the user did not let go.
  if (released && n.spinStep != 0 && s.dragEndTick - n.viewDragTick < kFlickMs) {
    DrawLightLine(0);
    ShowCursor(258);
    gModeCursors.modeCursorFlag = 1;
    SetTimer(window, kLightSpinTimer, 10);
  } else {
    SetModeCursor();
  }
}

void EndViewDrag(WindowHandle window, bool released) {
  MouseToolState& s = gMouseToolState;
  s.dragEndTick = ShellClockMs();
  // Without the box, OnMove has rendered the view at each step and nothing is left to do. With it,
  // a changed view is rendered now unless the wheel timer is about to do so, and an unchanged one
  // is copied back to wipe the box off.
  if (gDefineSettings.boundaryBox == 1) {
    if (gViewJustChanged && !gShellRunState.wheelSettlePending) {
      ShowCursor(kCursorWait);
      ClearMoveFlags();
      ReRenderView(window);
    } else if (!gViewJustChanged) {
      RefreshViewFromBackBuffer();
    }
  }
  // As with the light drag, the flag must be down before the capture is released. The mode returns
  // to 11, so 12 and 13 last no longer than the drag.
  gShellRunState.viewDragActive = 0;
  gMouseMode = 11;
  if (released) ReleaseCapture();
  SetModeCursor();
  const MouseNavigation& n = gMouseNavigation;
  if (released && n.spinStep != 0 && s.dragEndTick - n.viewDragTick < kFlickMs) {
    ShowCursor(238);
    gModeCursors.modeCursorFlag = 1;
    SetTimer(window, kViewSpinTimer, 10);
  }
}

void OnLeftRelease(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  if (s.watchPickState > 0) s.watchPickState = 0;
  if (s.zoomBoxMode) {
    FinishZoomBox(window);
    return;
  }
  const bool drag = ViewDragActive() || s.lightDragActive;
  // The hook is asked only when no drag is running; a true result means that the release ended its
  // jog and no stroke is to be closed.
  if (!drag && gMouseToolHooks.endJog && gMouseToolHooks.endJog(window)) return;
  if (!drag) {
    EndStroke(window);
  } else if (s.lightDragActive) {
    EndLightDrag(window, true);
  } else {
    EndViewDrag(window, true);
  }
}

// A drag whose button-up never came (the capture went to another window):
// it ends where it stands, so that the run timer is not held for ever.
void OnCaptureLost(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  // Passing false keeps the two end routines from releasing a capture that is already gone and
  // from starting a spin.
  if (s.lightDragActive)
    EndLightDrag(window, false);
  else if (ViewDragActive())
    EndViewDrag(window, false);
  else if (gMouseNavigation.measureStrokeActive || gHandToolActive.welding ||
           gHandToolActive.grinder || gHandToolActive.paper || gHandToolActive.brush ||
           gHandToolActive.spatula) {
    EndHandToolStroke();
    ClearStrokeFlags();
  }
  s.watchPickState = 0;
}

// --- Moves ------------------------------------------------------------------------

void DrawZoomBand(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  const Point now = CursorClient(window);
  Canvas& dc = ViewAcquireMainDc();
  // Copies taken before zoomBoxEnd moves on, so the rectangle below is that of the band last
  // drawn. It reaches past the band for the pen's width: corners (100, 80) and (300, 180) give 99
  // to 302 across and 79 to 182 down.
  const Point a = s.zoomBoxStart, b = s.zoomBoxEnd;
  const CanvasRect old{std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1,
                       std::min(a.x, b.x) - 1 + std::abs(b.x - a.x) + 3,
                       std::min(a.y, b.y) - 1 + std::abs(b.y - a.y) + 3};
  CopyBackBufferToWindow(old);
  s.zoomBoxEnd = now;
  const BackgroundMode mode = dc.backgroundMode();
  dc.SetBackgroundMode(BackgroundMode::kTransparent);
  const CanvasPoint band[5] = {{a.x, a.y}, {now.x, a.y}, {now.x, now.y}, {a.x, now.y}, {a.x, a.y}};
  dc.SetPen(gDisplayPens.redDotWide);
  dc.Polyline(band, 5);
  dc.SetBackgroundMode(mode);
  // Copying the back buffer may have cut into the tool and the triad, which live only on the
  // window, so they are drawn again.
  DrawOverlays(dc);
  MarkWindowDirty({std::min(a.x, now.x) - 2, std::min(a.y, now.y) - 2, std::max(a.x, now.x) + 3,
                   std::max(a.y, now.y) + 3});
  ViewReleaseMainDc();
  // The cursor tells where the pointer lies from the anchor: 252 right and below, 253 right and
  // above or level, 254 left and below, 251 left and above or level.
  if (now.x <= a.x)
    ShowCursor(now.y > a.y ? 254 : 251);
  else
    ShowCursor(now.y <= a.y ? 253 : 252);
}

// The buttons and Control are read from the message: the state when the
// mouse moved, not after input still waiting in the queue.
void OnMove(WindowHandle window, WParam keys) {
  MouseToolState& s = gMouseToolState;
  const DefineSettings& d = gDefineSettings;
  gRunState.idleResumeBudget = 30;
  if (s.zoomBoxMode) {
    if (!s.zoomBoxDragging)
      ShowCursor(250);
    else
      DrawZoomBand(window);
    return;
  }
  // With no drag running, the first raised flag in this chain gets the move, and the others are
  // not looked at.
  if (!ViewDragActive() && !s.lightDragActive) {
    HandToolActive& a = gHandToolActive;
    if (gMouseNavigation.measureStrokeActive) {
      ShowCursor(248);
      PickPointOnWork(window);
    } else if (a.welding) {
      ShowCursor(249);
      ApplyHandToolStroke(window, kHandWelding, d.weldingHeight, d.weldingWidth);
    } else if (a.grinder) {
      ApplyHandToolStroke(window, kHandGrinder, -d.grinderDepth, d.grinderWidth);
      if (d.soundEnabled) PlayNamedSound("grinder1", 1);
      ShowCursor(241);
    } else if (a.paper) {
      ShowCursor(246);
      ApplyHandToolStroke(window, kHandPaper, -d.paperDepth, d.paperWidth);
    } else if (a.brush) {
      ShowCursor(255);
      StrokeBrushOrSpatula(window, d.brushWidth);
      StopSound();
    } else if (a.spatula) {
      ShowCursor(244);
      StrokeBrushOrSpatula(window, d.heraWidth);
      StopSound();
    } else if (!gShellRunState.wheelSettlePending) {
      // With no tool at work the focus follows the pointer, to the tool display window when the
      // pointer is over it and otherwise to the main window. The tests run in this order because r
      // holds nothing until GetWindowRect has succeeded.
      WindowHandle tool = gShellWindows.toolDisplayWindow;
      Rect r;
      Point p;
      GetCursorPos(&p);
      if (tool && IsWindow(tool) && IsWindowVisible(tool) && GetWindowRect(tool, &r) &&
          p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        SetFocus(tool);
      else
        SetFocus(window);
    }
    return;
  }
  if (s.lightDragActive) {
    // The direction changes first, then the copy wipes the old line and the new one is drawn. The
    // work itself is shaded anew only at the end of the drag.
    DragLightDirection(window);
    RefreshViewFromBackBuffer();
    DrawLightLine(1);
    return;
  }
  const int moveSwitch = gMouseSettings.moveSwitch;
  if (!(keys & kMkLButton)) {
    // The button went up where this window did not see it: the drag ends
    // here, or the run timer would wait for it for ever.
    SetDragMode(11);
    // Clears viewDragActive before the capture is released below, and with false no spin starts.
    EndViewDrag(window, false);
    ReleaseCapture();
    return;
  }
  // With moveSwitch 1 each move sets the mode from the keys: right button 13, Control 12, neither
  // 11. Otherwise Control only swaps 11 and 12, and mode 13 is switched by OnRightPress, so it
  // outlasts the button.
  if ((keys & kMkRButton) && s.rightButtonDown == 1) {
    if (moveSwitch == 1) SetDragMode(13);
  } else if (keys & kMkControl) {
    if (moveSwitch == 1 || gMouseMode == 11) SetDragMode(12);
  } else if (moveSwitch == 1 || gMouseMode == 12) {
    SetDragMode(11);
  }
  DragViewRotateZoomPan(window);
  if (d.boundaryBox == 0) {
    ReRenderView(window);
  } else {
    RefreshViewFromBackBuffer();
    DrawWorkBoxOnView();
  }
  ShowCursor(DragModeCursor(gMouseMode));
}

// --- Right button ----------------------------------------------------------------

void OnRightPress(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  // A right press during a watch pick swaps the two kinds of pick; firstCutOnly is 1 in state 1
  // and 0 in state 2, as MouseModeCommand sets it for modes 8 and 9.
  if (s.watchPickState >= 1) {
    if (s.watchPickState == 2) {
      s.watchPickState = 1;
      ShowCursor(265);
      gCutWatchPoint.firstCutOnly = 1;
    } else {
      s.watchPickState = 2;
      ShowCursor(266);
      gCutWatchPoint.firstCutOnly = 0;
    }
    return;
  }
  s.rightButtonDown = 1;
  // With moveSwitch 0 the right button is a toggle during a view drag: 11 becomes 13, and 12 or 13
  // becomes 11. With another setting, mode 13 is taken up at the press and OnRightRelease decides
  // what follows.
  if (gMouseSettings.moveSwitch == 0) {
    if (ViewDragActive()) {
      SetDragMode(gMouseMode == 11 ? 13 : 11);
      return;
    }
    if (s.lightDragActive) return;
  } else if (ViewDragActive() && gMouseMode >= 11) {
    SetDragMode(13);
    return;
  }
  if (s.basisPointOpen) DestroyBasisPointWindow();
  const Point at = CursorClient(window);
  const double* off = gCurrentWorkOffset;
  std::int16_t ox, oy;
  // The origin of the current work offset on the screen. X and y are taken from the corner of the
  // work box: an offset of 50 with the box at 20 projects 30. The height goes in unchanged.
  ViewProjectToScreen(off[0] - gWorkBox.originX, off[1] - gWorkBox.originY, off[2], &ox, &oy);
  // Without a work no axes are drawn, so nothing is near their origin.
  const bool nearOrigin =
      gWorkState != kNoWork && std::abs(at.x - ox) + std::abs(at.y - oy) < kBasisPointReach;
  if (!nearOrigin) {
    if (!StrictlyInView(at.x, at.y)) return;
    ClearStrokeFlags();
    s.watchPickState = 0;
    // Raised before the menu opens, so that a mode chosen from it can clear the flag again in
    // MouseModeCommand.
    s.popupClickPending = 1;
    Point screen = at;
    ClientToScreen(window, &screen);
    if (gShellWindows.viewPopupMenu)
      TrackPopupMenu(gShellWindows.viewPopupMenu, screen.x, screen.y, window);
    return;
  }
  Point screen = at;
  ClientToScreen(window, &screen);
  WindowHandle basis = OpenControlBasisPointWindow(window, screen.x, screen.y,
                                                   ControlBasisPointModel::FromCurrentWorkOffset());
  // When no window came up, the state stays closed and the next left press works as usual.
  if (!basis) return;
  s.basisPointWindow = basis;
  s.basisPointOpen = 1;
}

void OnRightRelease() {
  MouseToolState& s = gMouseToolState;
  s.rightButtonDown = 0;
  // The basis point window stays up only while the right button is held.
  if (s.basisPointOpen) {
    DestroyBasisPointWindow();
    return;
  }
  if (ViewDragActive()) {
    if (gControlKeyHeld)
      SetDragMode(12);
    else if (gMouseSettings.moveSwitch == 1)
      SetDragMode(11);
  } else if (gMouseSettings.moveSwitch == 1 && gMouseMode >= 11 && gMouseMode != 14) {
    gMouseMode = 11;
  }
}

// --- Wheel ----------------------------------------------------------------------

void OnWheel(WindowHandle window, WParam wParam) {
  const int d = static_cast<std::int16_t>(HiWord(wParam));
  // A turn of nothing (a sideways scroll) zooms nowhere.
  if (d == 0) return;
  // A notch is 120. A turn of 240 gives 2 steps and -300 gives -2, while 120 or less counts as one
  // step, so a finely divided wheel still zooms.
  int steps = std::abs(d) > 120 ? d / 120 : d > 0 ? 1 : -1;
  if (gMouseSettings.wheelZoomReverse) steps = -steps;
  if (gWorkState == kNoWork) return;
  WheelZoomView(steps);
  MouseToolState& s = gMouseToolState;
  const bool running = TimerActive(window, kWheelSettleTimer);
  if (gDefineSettings.boundaryBox == 1) {
    RefreshViewFromBackBuffer();
    DrawWorkBoxOnView();
    // Each turn restarts the wait here, so the render comes once the wheel rests. In the branch
    // without the box the time is set only when the timer starts, and the view is rendered during
    // a long turn as well.
    s.lastWheelTick = ShellClockMs();
    if (!running) {
      gShellRunState.wheelSettlePending = 1;
      SetTimer(window, kWheelSettleTimer, 100);
    }
  } else if (!running) {
    gShellRunState.wheelSettlePending = 1;
    s.lastWheelTick = ShellClockMs();
    SetTimer(window, kWheelSettleTimer, 100);
  }
}

void OnWheelSettle(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  const auto elapsed = static_cast<std::uint32_t>(ShellClockMs() - s.lastWheelTick);
  if (gDefineSettings.boundaryBox == 1) {
    // The timer looks every 100 ms: after a last turn at 1000 ms a look at 1500 still waits, and
    // the next one renders.
    if (elapsed < 501) return;
    KillTimer(window, kWheelSettleTimer);
    s.lastWheelTick = 0;
    gShellRunState.wheelSettlePending = 0;
    // During a drag the render is skipped. wheelSettlePending is already down, so EndViewDrag
    // renders the changed view when the drag ends.
    if (!ViewDragActive() && !s.lightDragActive) {
      ShowCursor(kCursorWait);
      ClearMoveFlags();
      gViewJustChanged = gViewRedrawRequest = 1;
      ReRenderView(window);
      SetModeCursor();
    }
    return;
  }
  if (elapsed < 201) return;
  KillTimer(window, kWheelSettleTimer);
  ClearMoveFlags();
  gViewJustChanged = gViewRedrawRequest = 1;
  s.lastWheelTick = 0;
  gShellRunState.wheelSettlePending = 0;
  ReRenderView(window);
}

// One 2.5-degree step of a spin that swings between its limits.
double SwingStep(double value, double low, double high) {
  MouseNavigation& n = gMouseNavigation;
  double v = value + 2.5 * n.spinStep;
  if (n.spinStep < 0 && v <= low) {
    v = low;
    n.spinStep = -n.spinStep;
  } else if (n.spinStep > 0 && v >= high) {
    v = high;
    n.spinStep = -n.spinStep;
  }
  return v;
}

// Goes round the circle instead of swinging: 359 with step 1 becomes 361.5 and then 1.5, and 1
// with step -1 becomes 358.5.
double TurnStep(double value) {
  const int k = gMouseNavigation.spinStep;
  double v = value + 2.5 * k;
  if (k < 0 && v < 0) v += 360;
  if (k > 0 && v >= 360) v -= 360;
  return v;
}

void OnViewSpin(WindowHandle window) {
  ViewState& v = gViewState;
  if (gMouseNavigation.spinKind == 2)
    v.elevation = static_cast<float>(SwingStep(v.elevation, 0, 90));
  else if (gMouseNavigation.spinKind == 1)
    v.azimuth = static_cast<float>(TurnStep(v.azimuth));
  gPartialReprojection = 0;
  gViewJustChanged = gViewRedrawRequest = 1;
  // The rotation is built from the angles just changed and must be ready before ReRenderView
  // projects the work with it.
  UpdateViewRotation();
  ReRenderView(window);
}

void OnLightSpin(WindowHandle window) {
  LightDirection& l = gLightDirection;
  const int kind = gMouseNavigation.spinKind;
  if (kind == 2)
    l.tilt = SwingStep(l.tilt, -90, 90);
  else if (kind == 1)
    l.azimuth = TurnStep(l.azimuth);
  gViewJustChanged = gViewRedrawRequest = 1;
  // Turning the light moves no point of the work, so the projection is repeated only when an
  // earlier move or zoom left it incomplete.
  if (gPartialReprojection || gViewRenderFlags.zoomedOutFlag) ProjectWorkToScreen();
  gPartialReprojection = gViewRenderFlags.zoomedOutFlag = 0;
  if (kind == 1 || kind == 2) UpdateLightVector(kind);
  InvalidateRect(window, &gShellLayout.viewRect, true);
  UpdateWindow(window);
  // Drawn after UpdateWindow has painted the view; drawn earlier, the line would be painted over.
  DrawLightLine(0);
}

void SetCursorThroughLayer(int id) {
  static WindowHandle shownIn = nullptr;
  static int shown = 0;
  WindowHandle window = gShellWindows.mainWindow;
  if (!window) return;
  // Every mouse move sets the cursor of its mode again; the picture is
  // made only when it changes.
  if (window == shownIn && id == shown) return;
  // Window and id are kept together, so another main window gets its cursor even for the same id.
  // An id without a picture leaves the cursor as it was.
  shownIn = window;
  shown = id;
  if (id == kCursorArrow || id == kCursorWait) {
    SetWindowCursorShape(window, id == kCursorWait ? kCursorShapeWait : kCursorShapeArrow);
    return;
  }
  if (const CursorImage* c = ModeCursorImage(id))
    SetWindowCursorImage(window, c->pixels.data(), c->width, c->height, c->hotX, c->hotY);
}

void SetPaintInfoText(int part, const char* text) {
  if (gShellWindows.mainStatusBar) StatusBarSetText(gShellWindows.mainStatusBar, part, text, 0);
}

int MacroRunning() {
  return gMacroState.running;
}

}  // namespace

void StopViewSpin(WindowHandle window) {
  RestoreCursorKillTimer(window);
}

void ShowViewCursor(int cursorId) {
  ShowCursor(cursorId);
}

// Projects first and then has the view painted at once rather than when the queue is empty, so
// callers may draw over the new picture as soon as this returns.
void ReRenderView(WindowHandle window) {
  ProjectWorkToScreen();
  InvalidateRect(window, &gShellLayout.viewRect, true);
  UpdateWindow(window);
}

// Puts the last rendered picture back without projecting anything. What was drawn on the window
// alone, such as the work box, the light line or the zoom band, disappears, and the tool and the
// triad are drawn again.
void RefreshViewFromBackBuffer() {
  Canvas& dc = ViewAcquireMainDc();
  CopyBackBufferToWindow(ViewRect());
  DrawOverlays(dc);
  MarkWindowDirty(ViewRect());
  ViewReleaseMainDc();
}

// Returns 1 for a message handled here and 0 for one the caller still has to deal with.
int OnViewMouseMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case kWmLButtonDown:
      OnLeftPress(window, wParam, XFromLParam(lParam), YFromLParam(lParam));
      return 1;
    case kWmLButtonUp:
      OnLeftRelease(window);
      return 1;
    case kWmRButtonDown:
      OnRightPress(window);
      return 1;
    case kWmRButtonUp:
      OnRightRelease();
      return 1;
    case kWmMouseMove:
      OnMove(window, wParam);
      return 1;
    case kWmMouseWheel:
      OnWheel(window, wParam);
      return 1;
    case kWmCaptureChanged:
      OnCaptureLost(window);
      return 1;
    case kWmMenuSelect:
      StopViewSpin(window);
      return 1;
    default:
      return 0;
  }
}

int OnMouseToolTimer(WindowHandle window, unsigned id) {
  switch (id) {
    case kViewSpinTimer:
      OnViewSpin(window);
      return 1;
    case kLightSpinTimer:
      OnLightSpin(window);
      return 1;
    case kWheelSettleTimer:
      OnWheelSettle(window);
      return 1;
    default:
      return 0;
  }
}

void OnControlKeyUp(WindowHandle) {
  gControlKeyHeld = 0;
  if (ViewDragActive()) {
    // Control held the drag in mode 12; letting go turns it back to 11 at once, without waiting
    // for the next move.
    if (gMouseMode == 12) SetDragMode(11);
  } else if (gMouseMode >= 11 && gMouseMode != 14) {
    gMouseMode = 11;
  }
}

void ArmZoomBox(WindowHandle window) {
  MouseToolState& s = gMouseToolState;
  s.zoomBoxMode = 1;
  const Rect& v = gShellLayout.viewRect;
  // The view rectangle is in client coordinates while ClipCursor takes screen coordinates. The
  // confined pointer keeps both corners of the box inside the view, and the hidden windows cannot
  // cover it.
  Point topLeft{v.left, v.top}, bottomRight{v.right, v.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  if (gSavedWindowState.viewP && gShellWindows.commandMenuWindow)
    ShowWindow(gShellWindows.commandMenuWindow, kSwHide);
  if (gShellWindows.toolDisplayWindow && IsWindow(gShellWindows.toolDisplayWindow))
    ShowWindow(gShellWindows.toolDisplayWindow, kSwHide);
  ShowCursor(250);
  const Rect clip{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  ClipCursor(&clip);
}

LResult MouseModeCommand(WindowHandle, int id, LParam) {
  struct ModeOf {
    int id, mode, cursor;
  };
  // Modes 12 and 13 are missing because they arise only from keys and buttons during a drag. Modes
  // 6 to 9 show cursor 240 until a press sets their own.
  static constexpr ModeOf kModes[] = {
      {IDM_MOUSE_MODE_1, 1, 248},   {IDM_MOUSE_MODE_2, 2, 249},  {IDM_MOUSE_MODE_3, 3, 241},
      {IDM_MOUSE_MODE_4, 4, 246},   {IDM_MOUSE_MODE_5, 5, 240},  {IDM_MOUSE_MODE_6, 6, 240},
      {IDM_MOUSE_MODE_7, 7, 240},   {IDM_MOUSE_MODE_8, 8, 240},  {IDM_MOUSE_MODE_9, 9, 240},
      {IDM_MOUSE_MODE_11, 11, 247}, {IDM_MOUSE_MODE_14, 14, 257}};
  const ModeOf* m = nullptr;
  for (const ModeOf& k : kModes)
    if (k.id == id) m = &k;
  if (!m) return 0;
  gMouseMode = m->mode;
  gHandToolActive.mouseMode = m->mode;
  ShowCursor(m->cursor);
  gMouseToolState.popupClickPending = 0;
  // Going over to turning the view or the light keeps the points picked so far; only the tool and
  // pick modes start a new list.
  if (m->mode == 11 || m->mode == 14) return 0;
  if (id == IDM_MOUSE_MODE_8) gCutWatchPoint.firstCutOnly = 1;
  if (id == IDM_MOUSE_MODE_9) gCutWatchPoint.firstCutOnly = 0;
  // Control keeps the points picked so far.
  if (!KeyDown(kVkControl)) {
    gStrokeLog.count = 0;
    gStrokePointCount = 0;
  }
  ShowStrokePointFields();
  return 0;
}

void InstallMouseToolServices() {
  gViewCursorHooks.setCursor = SetCursorThroughLayer;
  // The flick test subtracts the navigation's viewDragTick from dragEndTick, so both have to come
  // from the same clock.
  gMouseNavigationHooks.tickCount = ShellClockMs;
  gMouseNavigationHooks.macroRunning = MacroRunning;
  gMouseNavigationHooks.setStatusText = SetPaintInfoText;
  InstallMouseNavigationServices();
}

void ResetMouseTools() {
  gMouseToolState = MouseToolState{};
  ResetMouseNavigation();
}

}  // namespace korvel
