// What the settings dialogs' procedures share: the result of a modal
// dialog, radio marks redrawn from a value, and fields read back only where
// the user changed them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace korvel {

// 1 for OK, 0 for Cancel or a dialog that could not be shown.
int ModalResult(LResult result);

// Checks the radio of the value and clears the others of the group.
void MarkRadio(WindowHandle dialog, const int* ids, int count, int value);
void MarkCheck(WindowHandle dialog, int id, bool on);
void EnableItem(WindowHandle dialog, int id, bool enable);

// A field still showing what it was given keeps the exact value it stands
// for; a changed one is read as the dialogs read numbers.  False (the value
// kept) for a number beyond the value's range, which the dialog refuses.
bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, double* value);
bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, float* value);
bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, int* value);

// The colour chooser on a colour, with the run's custom colours; true and
// the colour when it was confirmed.
bool ChooseColourFrom(WindowHandle dialog, std::uint32_t* colour);

}  // namespace korvel
