// The commands that move works between files and memory: load (plain, from
// the command line or the dialog, DMF, DMFZ, STL and the plug-ins' formats),
// save in every format, the view saved as an image, and the save level.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// 32784, and 32785 turned over and 32850 turned about an axis (their
// dialogs ask how; from the command line the switches say): 1 loaded; 0 the file could not be found
// or opened; -1 it was refused (broken, wrong kind, no memory) or the dialog was cancelled.
LResult WorkLoadCommand(WindowHandle window, int id, LParam lParam);
// 32786, lParam 0 from the menu, 1-9 the format of a batch save: 1 when
// the file was written.
LResult WorkSaveCommand(WindowHandle window, int id, LParam lParam);
// 32864-32866.
LResult SaveLevelCommand(WindowHandle window, int id, LParam lParam);
// 32851: the basic model the difference marking compares the work with;
// 1 when it was loaded.
LResult BasicModelCommand(WindowHandle window, int id, LParam lParam);
// 32867-32870: which optional layers the work keeps.
LResult DataLevelCommand(WindowHandle window, int id, LParam lParam);

// 32889: the view as a PNG image; 1 when it was written.
LResult SaveImageCommand(WindowHandle window, int id, LParam lParam);

// Takes a work grid of nx x ny nodes at the pitch, its first node at
// (originX, originY), from bottomZ up to topZ; the current tool follows the
// pitch.  The work's arrays and heights are the caller's to make.
void TakeWorkGrid(int nx, int ny, double pitch, double originX, double originY, double bottomZ,
                  double topZ);

// The kind a work file's name gives: 1 DMF or DMFZ, 6-8 the loading
// plug-in of slot 0-2, 101 DME, 2 anything else (STL).
int WorkKindFromName(const std::string& path);

}  // namespace korvel
