/*
 * Prepares the back buffer for a picture of the view that is to be copied out.
 * PaintViewWithEveryNode changes the shared mesh mode and display step for a single paint and then
 * restores them, so later painting is thinned as before.
 */
#include "app/shell/view_copy.h"

#include "app/shell/shell_state.h"
#include "app/shell/title.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "view/display_grid.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/tool_mesh.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

bool WantsViewWithEveryNode(WindowHandle window) {
  // The question stands last in the condition, so the box can appear only when the last picture
  // was really thinned and not drawn as a mesh.
  return gDisplayGrid.stepOfLastRender > 1 && !gViewRenderFlags.meshModeOfLastRender &&
         AskDetailDisplay(window) == 1;
}

void PaintViewWithEveryNode(WindowHandle window) {
  DisplayGrid& g = gDisplayGrid;
  const int mesh = gDefineSettings.meshMode;
  gDefineSettings.meshMode = 0;
  UpdateDisplayStep(0);
  const int range[4] = {g.minColumn, g.maxColumn, g.minRow, g.maxRow};
  ProjectWorkToScreen();
  gViewJustChanged = gViewRedrawRequest = 1;
  InvalidateRect(window, &gShellLayout.viewRect, false);
  // The paint has to happen here, while mesh mode is 0 and the full step is in force; the lines
  // below undo both.
  UpdateWindow(window);
  gDefineSettings.meshMode = mesh;
  UpdateDisplayStep(1);
  g.minColumn = range[0];
  g.maxColumn = range[1];
  g.minRow = range[2];
  g.maxRow = range[3];
  UpdateVisibleCellRange();
}

void DrawToolAndTriadIntoBackBuffer() {
  if (gDefineSettings.toolDisplay && gWorkState > kNoWork) {
    const double* p = gToolPosition.controlPoint;
    // Projected first, so that the outline is drawn for the present control point.
    ProjectToolMesh(p[0], p[1], p[2]);
    DrawToolOutline(gViewBackBuffer);
  }
  ViewDrawScreenAxisTriad(gViewBackBuffer);
}

}  // namespace korvel
