/*
 * Fits the view to the present work and takes a snapshot of its extent for comparison. Centring
 * and zooming follow the rotation update and need current heights and at least one node.
 */
#include "app/shell/work_view.h"

#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/projection.h"
#include "work/work_model.h"

namespace korvel {

void FitViewToWork() {
  if (gShellShared.noDisplayMode) return;
  UpdateViewRotation();
  if (!gWorkHeights.current || gWorkGrid.nodeCount == 0) return;
  CenterViewOnWork();
  ZoomToFit();
}

WorkExtent CurrentWorkExtent() {
  const WorkBox& b = gWorkBox;
  // The values go by position and must keep the order of WorkExtent's fields.
  return {gWorkGrid.nx, gWorkGrid.ny, gWorkGrid.gridPitch, b.originX, b.originY,
          b.maxX,       b.maxY,       b.bottomZ,           b.topZ};
}

}  // namespace korvel
