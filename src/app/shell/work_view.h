// The view set up for a work that is new or whose box changed: turned by the
// present angles, centred on the work and fitted to the view, so that the
// first picture shows the whole work where it lies (the picture of F).
#pragma once

namespace korvel {

// Nothing without a display; only the turn without a work.  The caller
// projects and redraws.
void FitViewToWork();

// The work's box and grid, to tell whether an edit or undo changed them.
struct WorkExtent {
  int nx = 0, ny = 0;
  double pitch = 0, originX = 0, originY = 0, maxX = 0, maxY = 0, bottomZ = 0, topZ = 0;
  friend bool operator==(const WorkExtent&, const WorkExtent&) = default;
};
WorkExtent CurrentWorkExtent();

}  // namespace korvel
