// The NC error of a run or check pass: the first fault the interpreter met.
// The run and the check pass stop as soon as it is above 0; the run result
// shows it with 100 added.
#pragma once

#include <atomic>
#include <string>

namespace korvel {

enum NcError : int {
  kNcErrorNone = 0,
  kNcErrorArcRadius = 1,       // arc start and end radius differ by R-TOLERANCE or more
  kNcErrorZeroFeed = 2,        // feed move with feed 0 while CHECK F0 is on
  kNcErrorNoStartCode = 3,     // the start character never appeared
  kNcErrorBadCharacter = 4,    // character not allowed by CHECK CHAR
  kNcErrorDoublePoint = 5,     // second decimal point in one number
  kNcErrorOverOffset = 6,      // compensation reverses an arc
  kNcErrorSubprogramName = 7,  // a sub-program name that would leave the NC folder
  kNcErrorLineTooLong = 8,     // a line longer than a block can hold
  kNcErrorNumberRange = 9,     // a number beyond what its field can hold (1e999)
  kNcErrorCycleSteps = 10,     // a canned cycle with more steps than can be held
  kNcErrorNurbs = 11,          // a NURBS block that describes no curve
  kNcErrorFileOpen = 101,      // the selected NC program cannot be opened
};

// Program-wide: the first error found (0 none; the batch thread reads it
// after a command), and for codes 4 and 5 the 1-based column and the
// character.
extern std::atomic<int> gNcErrorCode;
extern int gBadCharacterColumn;
extern char gBadCharacter;

// Sets the error only when none is set yet, so the first fault is reported.
void RaiseNcError(int code);

// The message of an error in the interface language, into buf (always
// terminated, cut at size).  text is the controller's start character for
// code 3 and the refused name for code 7; line is the NC line for codes 6, 8
// and 9.
// Returns the length written; 0 for code 0 and for codes without a text of
// their own (101 is reported by the NC select command).
int FormatNcErrorMessage(int code, char* buf, int size, const char* text = "", int line = 0);

// The refused character of code 4 as a message shows it: a NUL byte, which
// would end the text where it stands, is named "NUL".
std::string BadCharacterText(char c);

void ResetNcErrors();

}  // namespace korvel
