// One block of NC text becomes changes of the modal state and of the current
// block's end point, feed and motion mode, for the default family, OSP,
// HEIDENHAIN and the SIEMENS tool-name form.
#pragma once

namespace korvel {

// Parses one block (ending in a line feed) into gInterpreterModalState and
// gCurrentMove, then runs the block end.
void ParseBlock(const char* text);

// The block end after the last word: rotation set-up, HEIDENHAIN centre, arc
// geometry and its checks, the coordinate-system steps (G10 state, OSP G16,
// G92, G52) and the zero-feed check (block_end.h).
void ProcessBlockEnd();

// Number readers.  position is the address letter; the number runs from the
// next character to the next ASCII letter, "(" or line feed.  Each returns 1
// and stores the value, or 0 when the text is longer than 79 characters (the
// word is then ignored).  *end receives the position after the number.
int ReadWordValue(const char* text, int position, double* value, int* end);
int ReadCoordinateValue(const char* text, int position, double* value, int* end);
int ReadTimeValue(const char* text, int position, double* value, int* end);
int ReadMilliValue(const char* text, int position, double* value, int* end);
int ReadScaledValue(const char* text, int position, int unit, double* value, int* end);

// HEIDENHAIN: a P word that sets a parameter of the defined cycle.
void ReadCycleParameter(const char* text, int position);

// Magazine number (1 and up) of the first defined tool whose name has exactly
// that length and matches without regard to case; 0 when none.
int FindToolByName(const char* name, int length);

// A length in whole controller increments, halves away from zero.
int RoundToUnit(double length);

}  // namespace korvel
