// Turning, zooming and panning the view with the mouse, turning the light,
// the grid node under the cursor and the measuring click that collects
// points on the work.  The main window's mouse tools decide which of these
// runs and what is redrawn after it.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace korvel {

// The cursor, the spin the last rotation step leaves and the picking state.
struct MouseNavigation {
  // CursorPixel: the last cursor position in client pixels and the one
  // before it.
  int cursorX = 0, cursorY = 0;
  int previousX = 0, previousY = 0;
  // CursorCell: the node last found under the cursor, (-1, 0) when none.
  int cellX = -1, cellY = 0;
  // SpinKind (1 azimuth or light azimuth, 2 elevation or light tilt) and
  // SpinStep, the signed step count of the last rotation step.
  int spinKind = 0;
  int spinStep = 0;
  // ViewDragTick: the tick of the last rotation step; 0 after zoom and pan.
  std::int64_t viewDragTick = 0;
  // Set by the command-menu window when a key it sent must find no node.
  int commandMenuOneShot = 0;
  // The measuring button is held (its sound differs).
  int measureStrokeActive = 0;
  // The last picked cell, (-1, -1) when none.
  int lastPickedX = -1, lastPickedY = -1;
};
extern MouseNavigation gMouseNavigation;

// What the picking asks of the shell; empty hooks: the steady clock, no
// macro running, no status bar.
struct MouseNavigationHooks {
  std::int64_t (*tickCount)() = nullptr;
  int (*macroRunning)() = nullptr;
  // Part 3-6 of the main status bar.
  void (*setStatusText)(int part, const char* text) = nullptr;
};
extern MouseNavigationHooks gMouseNavigationHooks;

inline constexpr int kNoLocatedLine = -99999999;
// A flat neighbourhood and collinear points.
inline constexpr double kPlaneRadius = 10000.0;
inline constexpr double kLineRadius = 100000.0;
// Above this many stored points the measuring list starts again.
inline constexpr int kStrokeLogLimit = 9999;

// The point of the plane through the rotation centre facing the viewer that
// shows at a client pixel; returns its z.
double ScreenToModelPoint(int px, int py, double out[3]);
// The node under a client pixel: 1 with (ix, iy), else 0 with (-1, 0).
int FindCellAtScreenPoint(int px, int py, int* ix, int* iy);
// GetCellUnderCursor: the node under the mouse now; also keeps the cursor
// pixel, the model point under it and the cursor cell.  1 when a node was
// found.
int ViewGetCellUnderCursor(WindowHandle window, int* ix, int* iy);
// The cursor in client pixels of the window (screen pixels without one).
void CursorClientPosition(WindowHandle window, int* x, int* y);

// One mouse-move step of a view drag (rotate 11, zoom 12, other modes pan)
// and of a light drag.
void DragViewRotateZoomPan(WindowHandle window);
void DragLightDirection(WindowHandle window);
// One wheel zoom of signed steps.
void WheelZoomView(int steps);
// The measuring and picking click.
void PickPointOnWork(WindowHandle window);
// Pen, cut direction, user mark and paint of an attribute byte in status
// parts 3-6.
void ShowPaintInfoInStatusBar(std::uint8_t attribute);
// The texts of ShowPaintInfoInStatusBar, for part 3 to 6.
void PaintInfoTexts(std::uint8_t attribute, char part3[32], const char** part4, const char** part5,
                    const char** part6);

// The circle through three points: its radius, kLineRadius when they lie on
// a line.
double CircleRadiusThrough3Points(const double p1[3], const double p2[3], const double p3[3]);
// R(X) (axis 0) or R(Y) (axis 1) of the surface through a node and its two
// neighbours along the axis; kPlaneRadius for a flat neighbourhood or an
// axis of fewer than three nodes.
double NodeRadiusAlongAxis(int ix, int iy, int axis);

// Fills the view hooks of the lower subsystems for the cursor node.
void InstallMouseNavigationServices();

void ResetMouseNavigation();

}  // namespace korvel
