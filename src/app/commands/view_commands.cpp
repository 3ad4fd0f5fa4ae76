/*
 * Carries out the view, sound, pitch and help menu items. ViewDisplayCommand picks a helper by id;
 * the helper changes its setting and then updates the menu checks or the screen as needed. Changes
 * to colour, mesh or thinning redraw the view only when there is a work, while the setting and the
 * menu change in either case. The path and boundary flags are just flipped, without a redraw.
 */
#include "app/commands/view_commands.h"

#include <cctype>

#include "app/dialogs/pitch_setting_dialog.h"
#include "app/dialogs/pitch_setting_model.h"
#include "app/input/mouse_tools.h"
#include "app/shell/command_ids.h"
#include "app/shell/desktop_open.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/tool_mesh.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

bool HasWork() {
  return gWorkState > kNoWork;
}

MenuHandle Menu() {
  return gShellWindows.mainMenu;
}

// The flags must be set before UpdateWindow, which paints before it returns. SetModeCursor then
// ends the wait cursor the callers have shown.
void RedrawView(WindowHandle window) {
  gViewJustChanged = gViewRedrawRequest = 1;
  InvalidateRect(window, &gShellLayout.viewRect, true);
  UpdateWindow(window);
  SetModeCursor();
}

void ColourMode(WindowHandle window, int mode) {
  ColorModes& c = gColorModes;
  // Choosing the mode already active costs no ramps, redraw or sound.
  if (c.colorMode == mode) return;
  ShowViewCursor(kCursorWait);
  c.colorMode = mode;
  // Every ramp the mode reads is made again, also those never made when
  // the program started in the other mode.
  CreateColourCodeRamps();
  if (HasWork()) {
    if (gCuttingMode >= kRealCutting || gShellRunState.workerOperationActive.load())
      ProjectWorkToScreen();
    RedrawView(window);
    PlayShellSound("workset", false);
  } else {
    SetModeCursor();
  }
  UpdateMenuChecks(Menu());
  // The work commands stay as they are without a work to act on.
  if (HasWork()) EnableWorkMenuItems(Menu());
  shell::UpdateStatusBarTexts();
}

// Only the drawing style changes, so the view is redrawn without a new projection.
void Mesh(WindowHandle window) {
  gDefineSettings.meshMode = gDefineSettings.meshMode ? 0 : 1;
  if (HasWork()) {
    ShowViewCursor(kCursorWait);
    RedrawView(window);
  }
  UpdateMenuChecks(Menu());
}

void Thinning(WindowHandle window) {
  DisplayGrid& g = gDisplayGrid;
  // Switches between 2 and the value kept in optimizeDrawingOff. If that is 0, the setting goes
  // from 0 to 2 and back to 0; a 1 also goes to 2 first.
  g.optimizeDrawing = g.optimizeDrawing != 2 ? 2 : g.optimizeDrawingOff;
  g.paintOptimizeDrawing = g.optimizeDrawing;
  if (HasWork()) {
    ShowViewCursor(kCursorWait);
    // Kept in this order so that the redraw uses a cell range and a projection made after the step
    // changed.
    UpdateDisplayStep(1);
    UpdateVisibleCellRange();
    ProjectWorkToScreen();
    RedrawView(window);
  }
  UpdateMenuChecks(Menu());
}

// Any value but 0 counts as on and becomes 0.
void Flip(int* flag) {
  *flag = *flag ? 0 : 1;
  UpdateMenuChecks(Menu());
}

void WorkAxes() {
  DefineSettings& d = gDefineSettings;
  d.basicAxis = d.basicAxis ? 0 : 1;
  // The canvas is held until the release below, so a return added in between would have to release
  // it too.
  Canvas& dc = ViewAcquireMainDc();
  if (d.basicAxis) {
    // The clip keeps the axes inside the view, and is cleared again before the canvas is given
    // back.
    dc.SetClip(ViewRect());
    DrawWorkAxes(dc);
    dc.ClearClip();
    MarkWindowDirty(ViewRect());
  } else {
    // The axes are drawn straight on the window's canvas, so copying the back buffer over the view
    // takes them away without a repaint.
    CopyBackBufferToWindow(ViewRect());
  }
  ViewReleaseMainDc();
  UpdateMenuChecks(Menu());
}

void ProgressDisplay() {
  DefineSettings& d = gDefineSettings;
  const bool wasOn = d.progressBar != 0;
  d.progressBar = wasOn ? 0 : 1;
  // A bar on show is taken away at once; switching on shows none by itself.
  if (wasOn) shell::HideProgress();
  UpdateMenuChecks(Menu());
}

void Sound() {
  DefineSettings& d = gDefineSettings;
  d.soundEnabled = d.soundEnabled ? 0 : 1;
  // Sounds are loaded each time they are switched on; switching off also stops one that is
  // playing.
  if (d.soundEnabled)
    LoadSounds();
  else
    StopShellSound();
  UpdateMenuChecks(Menu());
}

void Pitch(WindowHandle window) {
  PitchSettingModel m = PitchSettingModel::FromSettings();
  // On OK the follow-up is left to AfterPitchSettingFromMenu; otherwise only the info panel is
  // drawn again.
  if (ShowPitchSettingDialog(window, m) == 1)
    AfterPitchSettingFromMenu(window);
  else
    ViewDrawInfoPanel();
}

}  // namespace

bool IsWebAddress(const std::string& a) {
  auto starts = [&a](const char* p) {
    const std::string s(p);
    if (a.size() <= s.size()) return false;
    // The cast is needed because tolower is undefined for negative char values, which bytes above
    // 127 can give.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != s[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

LResult ViewDisplayCommand(WindowHandle window, int id, LParam) {
  DefineSettings& d = gDefineSettings;
  switch (id) {
    case IDM_VIEW_COLOR_BY_PEN:
      ColourMode(window, 0);
      break;
    case IDM_VIEW_COLOR_BY_DIRECTION:
      ColourMode(window, 1);
      break;
    case IDM_VIEW_MESH:
      Mesh(window);
      break;
    case IDM_VIEW_OPTIMIZE_DRAWING:
      Thinning(window);
      break;
    case IDM_VIEW_PATH_WHILE_CUTTING:
      Flip(&d.pathStart);
      break;
    case IDM_VIEW_PATH_IN_RESULT:
      Flip(&d.pathResult);
      break;
    case IDM_VIEW_PATH_POINTS:
      Flip(&d.constructionPoint);
      break;
    case IDM_VIEW_BOUNDARY_BOX:
      Flip(&d.boundaryBox);
      break;
    case IDM_VIEW_AXES:
      WorkAxes();
      break;
    case IDM_VIEW_PROGRESS_BAR:
      ProgressDisplay();
      break;
    case IDM_VIEW_TOOL:
      // Posted as a press of T, so the menu item takes the same path as the key. It is handled
      // after this command has returned.
      PostMessage(window, kWmKeyDown, 'T', 0);
      break;
    case IDM_OPTION_SOUND:
      Sound();
      break;
    case IDM_OPTION_PITCH:
      Pitch(window);
      break;
    case IDM_HELP:
      shell::OpenWithDesktop(window, gProgramPaths.helpPagePath);
      break;
    case IDM_HELP_WEB_PAGE:
      // Only a web address goes to the desktop: a program path would run.
      if (IsWebAddress(kWebPageAddress)) shell::OpenWithDesktop(window, kWebPageAddress);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace korvel
