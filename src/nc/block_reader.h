// The NC program reaches the parser one block (line) at a time: from the main
// program file, from a sub-program held in the program image, from a
// sub-program file or from a reader plug-in.  On the way lines are counted,
// rewritten by the controller's text replacements, checked for forbidden
// characters and skipped by the optional block skip.
#pragma once

#include <string_view>

namespace korvel {

// 1 when BlockText holds a block to parse; 0 when there is none this time
// (end of program, end of a sub-program file, a rejected character, or a
// block skipped by a pending GOTO).
int ReadNextBlock();

// The end of the program (or of the reader's blocks): absolute mode again,
// and the end state 1 while the producer still holds moves, else 2.
void ReachProgramEnd();

// The NC program the run reads; its folder is where sub-program files are
// looked for.  1 ok, 0 when the path does not fit.
int SetNcProgramPath(std::string_view path);

// Builds the program image from the NC program (memory mode).  Keeps the
// image when the file time is unchanged.  1 ok (or nothing to do), 0 the file
// cannot be opened, -9 out of memory (the image is then empty).
int LoadNcProgramImage();

// Index of the program in the image, or -1.
int FindSubprogramByNumber(int number);
int FindSubprogramByName(const char* text);

// Rewrites a line in place by the text replacement table.  capacity is the
// buffer size; a replacement that would not leave room for a line feed and
// the terminator is not made.
void ApplyTextReplacements(int* length, char* text, int capacity);
// Replaces patternLength characters at position by the replacement and keeps
// the rest of the line.  1 done, 0 when the result would not fit.
int ReplaceTextAt(char* text, int* length, int capacity, int position, int patternLength,
                  const char* replacement, int replacementLength);

// CHECK CHAR: 0 accepted, 1 rejected with the NC error (4 or 5) and the
// 1-based column.  length is the count of characters read (a NUL byte inside
// it is a character like any other).
int CheckBlockCharacters(const char* line, int length, int* column);

// Cuts the buffer at its first character, within length, that is not an
// ASCII letter or digit.
void TruncateToAlnumToken(char* buffer, int length);

// The "KORVEL:" directives of NC comments (text starting right after "(").
void ParseCommentDirective(const char* comment);
void ApplyCommentDirective(const char* text);

// 0 when BlockText is the block a pending GOTO searches (the GOTO is then
// cleared), else 1.
int IsGotoTarget();
// 1 when BlockText is skipped by the optional block skip.
int IsSkippedBlock();
// 1 when the run must pause before executing the block.
int IsStopBlock(const char* text);

// Sub-program levels, opened and closed by the parser's call and return words.
// Each returns 1 when a level was entered (or left), 0 when the call cannot be
// served (depth 4, program or file not found): the program then goes on.
int EnterImageSubprogram(int index, const char* label);
// name is a file name inside the NC program's folder.  A name that would
// leave the folder (separators, "..", a drive) or does not fit is refused with
// the NC error for sub-program names (-1).
// A missing file is noted in NcReadState unless noteMissing is false.
int EnterFileSubprogram(std::string_view name, bool noteMissing = true);
// Notes a sub-program call that found nothing (the run goes on).
void NoteMissingSubprogram(std::string_view name);
// M198 P n: "O<n>", else "O<nnnn>" for n below 1000.
int EnterNumberedFileSubprogram(int number);
int ReturnFromSubprogram();

// True for a plain file name that stays inside the NC folder.
bool IsPlainSubprogramName(std::string_view name);

}  // namespace korvel
