// Files handed to the desktop, with a box of ours when nothing opened them:
// the desktop itself tells the user nothing.
#pragma once

#include <string>

#include "platform/handles.h"

namespace korvel::shell {

// A report, picture or page with the desktop's program for it.
bool OpenWithDesktop(WindowHandle owner, const std::string& path);
// A text the user edits (a program, a definition file) in a text editor.
bool OpenTextWithDesktop(WindowHandle owner, const std::string& path);

}  // namespace korvel::shell
