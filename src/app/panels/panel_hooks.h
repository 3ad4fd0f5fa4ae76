// What the panel buttons, the NC line search and the tool display window ask
// of the parts of the shell built beside them: the external editor and the
// picking on the work.  Each part fills its slot when it is built in; an
// empty slot does what a system without that service does (no editor opens
// or moves, nothing is picked).
#pragma once

#include "platform/ui/window.h"

namespace korvel {

struct PanelHooks {
  // LaunchEditor: opens a file in the external editor the given program
  // setting names (the [ExecEditor] EXEC_*_EDITOR value).
  void (*launchEditor)(WindowHandle window, const char* program, const char* path) = nullptr;
  // EditorJumpToLine: moves the linked editor to the line (the byte offset
  // of the line's start matters to the editor plug-in's JUMP2 entry only);
  // nothing while no editor is linked.
  void (*editorJumpToLine)(int editorKind, int line, long byteOffset) = nullptr;
  // PickPointOnWork: the paint information of the node under the cursor,
  // leaving LocatedLine (gNcReadState) as the node's cut line says.
  void (*pickPointOnWork)(WindowHandle window) = nullptr;
};
extern PanelHooks gPanelHooks;

// The short pauses of the panel's feedback (button presses, blinks, slot
// steps), in milliseconds; tests replace them.
void PanelPause(int ms);
void SetPanelPause(void (*pause)(int ms));

// A sound played to its end, from memory, when sounds are on.
void PlayShellSoundToEnd(const char* name);

void ResetPanelHooks();

}  // namespace korvel
