// The mouse tools of the view: what a press, a move and a release of either
// button does in each mouse mode, the zoom box, the spin after a flick, the
// wheel with its settle timer, the popup of the tools and the window of the
// control coordinate origin shown while the right button is held there.
#pragma once

#include <cstdint>

#include "platform/ui/window.h"

namespace korvel {

struct MouseToolState {
  int lightDragActive = 0;  // ViewDragActive lives in ShellRunState
  int watchPickState = 0;   // 1 mode-8 press held, 2 mode-9 press held
  int rightButtonDown = 0;
  int popupClickPending = 0;
  WindowHandle basisPointWindow = nullptr;
  int basisPointOpen = 0;
  int zoomBoxMode = 0;
  int zoomBoxDragging = 0;
  Point zoomBoxStart, zoomBoxEnd;
  std::int64_t dragEndTick = 0;
  std::int64_t lastWheelTick = 0;
  // The cursor that the last handler set, for the tests and the view.
  int shownCursor = 0;
};
extern MouseToolState gMouseToolState;

// What the tools ask of their neighbours, filled where those are built; an
// empty hook does nothing there.
struct MouseToolHooks {
  // The NC line search of mode 5 (the paint information is the default).
  void (*ncLineSearch)(WindowHandle window) = nullptr;
  // A press on the information panel left of the view: 1 when it took it.
  int (*panelPress)(WindowHandle window, int x, int y) = nullptr;
  // A jog button held (its release ends the jog): 1 when one was.
  int (*endJog)(WindowHandle window) = nullptr;
};
extern MouseToolHooks gMouseToolHooks;

inline constexpr int kFlickMs = 75;

// Every mouse message of the view; 1 when it was one.
int OnViewMouseMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// The timers of the tools: view spin, light spin and wheel settle; 1 when
// the id was one of them.
int OnMouseToolTimer(WindowHandle window, unsigned id);
// The release of the Control key.
void OnControlKeyUp(WindowHandle window);
// The Z key: the zoom box armed, the cursor held in the view, the side
// windows hidden until the box is drawn.
void ArmZoomBox(WindowHandle window);
// The popup commands that choose a mouse mode.
LResult MouseModeCommand(WindowHandle window, int id, LParam lParam);

// The view and light spin end, and their cursor with them.
void StopViewSpin(WindowHandle window);
// Shows a cursor (a program cursor or the arrow or wait cursor) in the
// main window.
void ShowViewCursor(int cursorId);
// The view rendered again from the work, and the view copied back from
// the back buffer with the tool and the triad over it.
void ReRenderView(WindowHandle window);
void RefreshViewFromBackBuffer();

// Fills the view's cursor and status hooks with the window's.
void InstallMouseToolServices();
void ResetMouseTools();

}  // namespace korvel
