// The link to the user's text editor: the NC program (and the definition
// and report files) opened in the editor the settings name, at a line, and,
// through an editor plug-in, the editor's cursor kept on the NC line being
// cut.  Editors are started from an argument vector made of the settings'
// template, never through a shell.  Without a plug-in nothing here can reach
// another program's window: the editor opens the file at the line and the
// run does not follow.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace korvel {

// EditorKind values (gEditorKind); 99 is the editor plug-in.
enum EditorKindValue : int {
  kEditorPlain = 0,      // Notepad or an editor we do not know
  kEditorJumpMacro = 1,  // the editors that read a jump macro file
  kEditorTeraPad = 2,
  kEditorK2 = 3,
  kEditorPlugin = 99,
};

struct EditorLink {
  WindowHandle editorWindow = nullptr;  // EditorWindow: never found without a plug-in
  int editorLinked = 0;                 // EditorLinked
  int editorFollows = 0;                // EditorFollows
  std::string lastOpenedPath;
  int editorMacroCommand = 0;  // EditorMacroCommand
  std::vector<int> started;    // editors started and not yet reaped
};
extern EditorLink gEditorLink;


// Opens NcFilePath in the editor.
void OpenNcInEditor(WindowHandle owner);
// The editor shows the line (position: the read position in the NC
// program); the plug-in's answer, else 0.
int EditorJumpToLine(int kind, int line, int position);
// The cursor to the top (line 1) or one line on.
void EditorMoveCursor(int kind, int line);
// The editor closes the file (at the window's end with CLOSE END).
void CloseEditorFile(int kind);
// Starts the program on a file; nothing is reported when it cannot start.
void LaunchEditor(WindowHandle owner, const std::string& program, const std::string& parameters);
// The jump macro file for kind 1: "moveto 0,<line - 1>;".  1 when written.
int WriteEditorJumpMacro(int kind, int line);
// EXEC_MACRO_NO to the editor's command id.
void UpdateEditorMacroCommand();

// The editor's argument vector: the program, then each word of the
// template with "%1" replaced by the path and "%2" by the line.
std::vector<std::string> EditorArguments(const std::string& program, const std::string& option,
                                         const std::string& path, int line);

// Fills the NC reader's editor hooks.
void InstallEditorLinkServices();

void ResetEditorLink();

}  // namespace korvel
