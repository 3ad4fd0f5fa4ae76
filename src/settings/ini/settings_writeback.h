// What the program writes back into its settings file at exit: the [Save]
// section, the window placement when asked for, the colour groups the user
// chose, and the work-definition box and anchors.
#pragma once

#include <string>

#include "platform/handles.h"

namespace korvel {

// Writes the settings back through the settings file path.  Every other line
// of the file stays as it was.  Returns 1, or 0 when the file could not be
// written (the old file is then untouched and the user is told).
int SaveSettingsToIni(WindowHandle mainWindow);

// The INITIAL SIZE and INITIAL SIZE2 values for the present box and anchors.
std::string FormatWorkBoxSpec();
std::string FormatWorkAnchorSpec();

// A length as the two values write it: a whole number as an integer, any
// other with six decimals less its trailing zeros (the point stays).
std::string FormatLength(double value);

// "(%d,%d,%d)" of a colour's red, green and blue.
std::string FormatColor(unsigned colour);

}  // namespace korvel
