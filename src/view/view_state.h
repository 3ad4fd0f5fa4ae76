// The view's own state that the main window and the mouse handling read and
// write: the view rectangle, the walk octant, the redraw requests and the
// run state the shading reads.  The view fills no hook here; the window
// layer and the picking fill the view's cursor hooks.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace korvel {

// The view rectangle of the main window (right and bottom outside), its size
// and its centre pixel; set by the main window on every resize.
struct ViewLayout {
  int left = 140, top = 15, right = 140, bottom = 15;
  int width = 0, height = 0;
  int centreX = 140, centreY = 15;
};
extern ViewLayout gViewLayout;

// Sets the rectangle, size and centre pixel, and the projection's screen
// offset (the centre pixel plus a half).
void SetViewRectangle(int left, int top, int right, int bottom);

// The azimuth class the painters choose their walk and side walls by, 0-11.
extern int gViewOctant;
int ViewOctantForAzimuth(double azimuth);

// Redraw requests raised by view changes.
extern int gViewJustChanged;
extern int gViewRedrawRequest;
// Set by a zoom-in: the next projection pass need only re-project what could
// be seen before.
extern int gPartialReprojection;

// The model point under the cursor (written by the picking) and whether the
// Control key is down (written by the keyboard handling).
extern double gCursorModelPoint[3];
extern int gControlKeyHeld;

// The contact state of the tool during a run.
enum ContactState : int {
  kNoContact = 0,
  kCuttingContact = 1,
  kAirContact = 2,
  // An alarm: the shading paints red.
  kAlarmContact = 4,
};
// A ContactState.
extern int gAlarmDisplayState;

// The mouse tool: 1 measure ... 11 rotate (the start value), 12 zoom, 13
// pan, 14 light.
extern int gMouseMode;

// What the view asks of the window layer and the picking, filled by them;
// empty hooks show no cursor and find no cell.
struct ViewCursorHooks {
  // Makes the cursor of the given id current (a resource id of ModeCursors,
  // or kCursorArrow / kCursorWait).
  void (*setCursor)(int cursorId) = nullptr;
  // The grid node under the mouse: 1 with (ix, iy), or 0 when there is none.
  int (*getCellUnderCursor)(WindowHandle window, int* ix, int* iy) = nullptr;
};
extern ViewCursorHooks gViewCursorHooks;

// Every view group back to its start-up state.
void ResetViewState();

// Fills the hooks the lower subsystems call for the view (the projection,
// the display step, the recentring, the tool-top pen).
void InstallViewServices();

}  // namespace korvel
