// Reading the definition files again when they changed on disk: the tool
// table, its arbor table, the controller and the machine definition.  The
// main window calls the check at the end of every paint, on activation and
// after its position changed.
#pragma once

#include <string_view>

#include "platform/handles.h"

namespace korvel {

// For every definition file that is loaded, compares its present last-write
// time with the one its reader stored; a changed file is announced in a box
// and read again with its own reader, and what shows it is refreshed.  A file
// missing at its last read is reported once.  Does nothing while a check is
// already running (its boxes spin message loops), while the current folder is
// not the start folder, and while a cutting run is active or paused: the
// files are then looked at by the first check after the run.
void ReloadChangedDefinitionFiles(WindowHandle mainWindow);

// The folder guard: true when the current folder is the start folder, both
// taken without a final separator and letters compared without regard to
// case ("/" stays "/", so a start at the root is checked like any other).
bool IsInStartFolder(std::string_view current, std::string_view start);

// The readers the check calls (the real ones, installed with the settings
// services, unless a test counts them); each reads the file named in its
// DefinitionFileState entry and stores the new time and load state there.
struct DefinitionReaders {
  void (*readToolTable)() = nullptr;
  void (*readControllerTable)() = nullptr;
  void (*readMachineTable)() = nullptr;
};

extern DefinitionReaders gDefinitionReaders;

// The real readers of the three definition files.
DefinitionReaders DefinitionFileReaders();

void ResetDefinitionReloadState();

}  // namespace korvel
