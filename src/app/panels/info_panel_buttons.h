// The buttons of the information panel left of the view: the controller's
// editor, the control point, offset and work coordinate dialogs, machine or
// work coordinates, GET and PUT of the synchronisation plug-in, the stop
// modes, STOP/GO and ESC, the NC program in the editor, the work and pitch
// definitions, and the jog of the control point with its accelerating
// repeat.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// The jog: which button is held (0 none, 1 -X, 2 +X, 3 -Y, 4 +Y, 5 -Z, 6 +Z,
// -1 the cursor left it), its acceleration, and where the cursor last was
// (client coordinates of the main window).
struct PanelJogState {
  int jogState = 0;              // JogState
  double jogAcceleration = 1.0;  // JogAcceleration
  int cursorX = 0, cursorY = 0;
  // A button drawn pressed by this press, raised again at the release.
  int pressedField = 0;
};
extern PanelJogState gPanelJog;

// The staging table of the synchronisation plug-in: work coordinates 1-200.
inline constexpr int kSyncStagedCoordinates = 200;

// The left press on the main window: 1 when a panel field took it (the
// view does not see it), 0 when it goes on to the view.
int InfoPanelPress(WindowHandle window, int x, int y);
// The left release: ends a jog (1) and raises what the press drew pressed.
int InfoPanelRelease(WindowHandle window);
// Timer 1, the jog repeat.
void JogRepeatTick(WindowHandle window);
// Every mouse move over the main window, for the jog repeat.
void NotePanelCursor(int x, int y);

// The jog button under a point: 1-6, 0 between the rows of the jog
// columns, -1 outside the jog columns.
int JogButtonAt(int x, int y);

void ResetInfoPanelButtons();

}  // namespace korvel
