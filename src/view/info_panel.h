// The information panel left of the view and the NC-line strip above it:
// controller name, control point with jog buttons, compensation codes, stop
// modes and run buttons, measured data, work extents and pitch, the NC line.
// Every field is a rectangle of InfoPanelFields drawn with the status-text
// call on the window's drawing context.
#pragma once

#include <string>

#include "settings/services/view_services.h"
#include "work/run_shared.h"

namespace korvel {

// What the panel shows that the shell and the picking keep: written by
// them, read here.
struct InfoPanelState {
  int controlPointInWork = 0;  // ControlPointInWork: 1 work, 0 machine coordinates
  int measureInWork = 0;       // MeasureInWork
  int goBlinkPhase = 0;        // GoBlinkPhase: the GO button blinks while paused
  int externalWaitActive = 0;  // ExternalWaitActive: the run waits for an outside party
  std::string ncFilePath;      // NcFilePath: the selected NC program
  // The block the NC line search found (at most 255 characters), shown
  // without a reader plug-in; kept apart from the run's own block text.
  std::string locatedBlockText;
  // The move found by the NC line search with a reader plug-in: its kind
  // (a MotionMode) and its point.
  int locatedMoveKind = kRapidMotion;
  double locatedMovePoint[3] = {0, 0, 0};
};
extern InfoPanelState gInfoPanelState;

// The measuring click's results, as the picking leaves them.
struct MeasureResults {
  double deltaX = 0, deltaY = 0, deltaZ = 0, distance = 0;
  double radiusX = 0, radiusY = 0, radius3pt = 0;
};
extern MeasureResults gMeasureResults;
// The last picked point (work coordinates) and the count of stored points.
extern double gPickedPoint[3];
extern int gStrokePointCount;

// Told of every field the panel draws (border 0 sunken, 1 none, 2 raised;
// -1 for plain text without a field); for tests and for whoever must know
// what a field shows.  Empty: nobody is told.
struct InfoPanelHooks {
  void (*fieldDrawn)(const PanelRect& rect, const std::string& text, int border) = nullptr;
};
extern InfoPanelHooks gInfoPanelHooks;

// Which rectangle of InfoPanelFields holds which field.
namespace panel {
inline const PanelRect& Title() {
  return gInfoPanelFields.titleRow;
}
inline const PanelRect& ControlPoint() {
  return gInfoPanelFields.secondRow;
}
inline const PanelRect& JogPlus(int axis) {
  return gInfoPanelFields.block[axis][0];
}
inline const PanelRect& JogMinus(int axis) {
  return gInfoPanelFields.block[axis][1];
}
inline const PanelRect& ControlAxisLabel(int axis) {
  return gInfoPanelFields.block[axis][2];
}
inline const PanelRect& ControlAxisValue(int axis) {
  return gInfoPanelFields.block[axis][3];
}
inline const PanelRect& DCode() {
  return gInfoPanelFields.row1[0];
}
inline const PanelRect& HCode() {
  return gInfoPanelFields.row1[1];
}
inline const PanelRect& Workpiece() {
  return gInfoPanelFields.row2[0];
}
inline const PanelRect& SyncGet() {
  return gInfoPanelFields.row2[1];
}
inline const PanelRect& SyncPut() {
  return gInfoPanelFields.row2[2];
}
inline const PanelRect& StopNone() {
  return gInfoPanelFields.row3[0];
}
inline const PanelRect& StopM01() {
  return gInfoPanelFields.row3[1];
}
inline const PanelRect& StopSingle() {
  return gInfoPanelFields.row3[2];
}
inline const PanelRect& StopDefine() {
  return gInfoPanelFields.row4[0];
}
inline const PanelRect& RunGo() {
  return gInfoPanelFields.row4[1];
}
inline const PanelRect& RunEscape() {
  return gInfoPanelFields.row4[2];
}
inline const PanelRect& MeasuredData() {
  return gInfoPanelFields.list1[0][0];
}
// Rows of the measured list: 1 count, 2-4 the point, 5-8 deltas and
// distance, 9-11 the radii; column 0 the label, 1 the value.
inline const PanelRect& Measured(int row, int column) {
  return gInfoPanelFields.list1[row][column];
}
inline const PanelRect& WorkHeader() {
  return gInfoPanelFields.list2[0][0];
}
inline const PanelRect& WorkPitch() {
  return gInfoPanelFields.list2[0][1];
}
// Rows 1-6 of the work list: max X, Y, Z, min X, Y, Z.
inline const PanelRect& WorkSize(int row, int column) {
  return gInfoPanelFields.list2[row][column];
}
}  // namespace panel

// The whole panel.
void ViewDrawInfoPanel();
// One group each; the shell calls them alone when only that group changed.
void DrawNcInfoLine();
// The strip in its "program selected" state, naming path.
void ShowSelectedProgramOnStrip(const std::string& path);
void DrawStopModeFields();
// The D-Code (0), H-Code (1) or Workpiece (2) button of the panel.
void DrawOffsetButtonLabel(int which);
void DrawMeasureAxisLabels();
void DrawControlPointAxisLabels();
void ViewShowWorkSizeFields();
void ShowMeasureFields();
void ShowSlopeFields(int kind, double a, double b);
void ViewShowStrokePointFields();
void ShowToolPositionFields(int all);

// The position format of the controller's increment: "\t\t%9.3f" for 1000,
// "\t\t%8.2f" for 100, "\t\t%10.4f" otherwise.
const char* PanelNumberFormat();

void ResetInfoPanel();

}  // namespace korvel
