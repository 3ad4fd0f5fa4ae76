// The modeless tool display window beside the view: the current tool large,
// the magazine around the prepared tool as eleven slots, paged by clicks on
// the slots, by the held arrow buttons and by the wheel; the centre slot
// mounts the shown tool; buttons to go to the first tool, edit the tool
// table and load another; a double click on the title bar enlarges it to
// the width of its screen.  The painting is the view's (PaintToolDisplay).
#pragma once

#include "platform/ui/canvas.h"
#include "platform/ui/window.h"

namespace korvel {

// The buttons, as control ids.
inline constexpr int kToolButtonFirst = 1016;   // "先頭" / "1-st"
inline constexpr int kToolButtonEditor = 1015;  // "編集" / "Editor"
inline constexpr int kToolButtonChange = 1017;  // "変更" / "Change"

// The client area the window is made with.
inline constexpr int kToolDisplayClientWidth = 640;
inline constexpr int kToolDisplayClientHeight = 180;

struct ToolDisplayDialog {
  int enlarged = 0;    // ToolDisplayEnlarged
  int arrowHeld = 0;   // 1 forward, -1 back, 0 none
  int arrowTicks = 0;  // ticks of timer 5 since the arrow was taken
  int panelLabel = 0;  // ToolPanelLabel: the next paint's mode when 1 or 2
  int bandHalf = 0;    // the band half-height of the creation
  Rect normalFrame;    // the frame before enlarging
  int normalClientWidth = 0, normalClientHeight = 0;
  CanvasRect buttons[3];        // 1016, 1015, 1017
  CanvasRect normalButtons[3];  // their places before enlarging
};
extern ToolDisplayDialog gToolDisplayDialog;

LResult ToolDisplayDlgProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// Makes the window (hidden), keeps its handle and size; none without a
// window layer.
WindowHandle CreateToolDisplayWindow(WindowHandle owner);
// The tool display window command: closes an open window, opens a closed
// one at its place beside the view.
LResult ToolWindowCommand(WindowHandle window, int id, LParam lParam);
// The run's repaint of the panel: the next paint uses mode 1 or 2.
void RepaintToolPanel(int label);

// One step through the magazine (1 forward, -1 back), wrapping at its ends;
// the prepared and the selected tool become the new number.
void StepToolDisplay(int direction);
// The prepared number after a wheel turn of delta.
int WheelToolNumber(int prepared, int delta, int highest);

// The panel's surface shown in the window and its caption set there.
void InstallToolWindowServices();

void ResetToolWindow();

}  // namespace korvel
