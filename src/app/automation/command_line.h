// The program's command line: the files to use instead of the configured
// ones, a work to load or define, an NC program, a run mode with its
// options, edits of the work, a save target, a macro file, the window
// placement and a processor.  What the settings reader needs goes to
// gCommandLineSettings (settings/services/shell_services.h) and the settings
// groups it fills; the rest, which the batch thread carries out, is here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

inline constexpr int kCommandLineTokenLimit = 1024;
inline constexpr int kCommandLinePathLimit = 255;
inline constexpr int kMacroPathLimit = 1023;
inline constexpr int kPathMacroNameLimit = 15;
// No coordinate, length or angle of a machine tool comes near this; a
// larger number is a typing error, not a work to allocate.
inline constexpr double kCommandLineNumberLimit = 1e6;

// A work loaded rotated about an axis (-DX, -DY, -DZ).
struct CommandLineRotation {
  int on = 0;
  int axis = 0;  // 0 X, 1 Y, 2 Z
  double pivot[2] = {0, 0};
  double sine = 1, cosine = 0;  // 90 degrees unless given
};

// A work loaded and turned over (-DP).
struct LoadAndReverse {
  int on = 0;
  int axis = 0;             // 1 X, 2 Y
  int keep[3] = {0, 0, 0};  // paint, pen colour, cut direction
};

// The run a batch start asks for: none, or the -X digit.  The modes after
// kBatchResultCutting are silent: their messages go to the log.
enum BatchRunMode : int {
  kNoBatchRun = -1,
  kBatchLoadOnly = 0,        // the work and the NC program are loaded and selected
  kBatchDefineWorkOnly = 1,  // as 0, and the NC program defines the optimal work
  kBatchRealCutting = 2,
  kBatchSkipCutting = 3,
  kBatchResultCutting = 4,
  kBatchSilentResult = 5,
  kBatchHiddenResult = 6,  // as 5 without display
  kBatchOptimizedNc = 7,   // a cut with optimised NC output, without display
};
inline bool IsSilentBatchRun(int runMode) {
  return runMode > kBatchResultCutting;
}

struct CommandLineBatch {
  int workGiven = 0;
  // The command line named a work (file or box): the first NC select makes
  // no optimal work in its place, though the load has cleared workGiven.
  int workNamed = 0;
  std::string workPath;
  CommandLineRotation modelRotation;
  LoadAndReverse loadAndReverse;
  std::string mergeModelPath;  // -XA
  std::string saveWorkPath;    // -O
  int saveWorkFormat = 0;      // 0 none, 1 DMF, 2-6 STL and VRML forms, 7-9 saving plug-ins
  int ncGiven = 0;
  std::string ncArgument;  // the program as written, also when no such file opens
  int macroGiven = 0;
  std::string macroFilePath;
  int runMode = kNoBatchRun;  // a BatchRunMode
  int batchErrorExit = 0;
  int fastRun = 0;
  int simulationPlugin = 0;  // 1-3
  int noReportFiles = 0;     // n with -X3, -X4
  int noEventLists = 0;      // n with -X5, -X6
  int verifyMode = 0;        // 0, 1, 5, 6
  int verifyAfterRun = 0;
  // Edit switches.
  int offsetMode = 0;
  int mergeMode = 0;  // +1 higher wins, -1 lower wins
  int moveMode = 0;   // 1 by, 2 to
  double move[3] = {0, 0, 0};
  int rotateMode = 0;  // 1-5
  int paintMode = 0;   // 1 paint all, 2 strip the paint
  int penStrip = 0;    // 1-15, 16 all
  int modifyPluginItem = 0;
  int differencePaint = 0;
  int processorIndex = -1;
  int batchPending = 0;
  // What the parser has to say, in the words shown to the user.
  std::vector<std::string> problems;
  // A switch or argument was malformed: the program does not start on a
  // command line it could only guess at.
  int refused = 0;
};
extern CommandLineBatch gCommandLineBatch;

// Parses the text after the program name.  Returns the NC-program flag.
int ParseCommandLine(std::string_view commandLine);
// The command line as the system gives it: the arguments joined by blanks,
// an argument with a blank quoted.
std::string JoinArguments(int argc, const char* const* argv);

// Copies a work path (quoted, or to the next blank) and appends ".DMF"
// unless it names a work format; cursor is left after the argument.
void ParseWorkPathArgument(std::string_view text, std::size_t* cursor, std::string* out);
// The save target of -O (and the macro SAVE_WORK): ".DMF" appended unless
// the name gives a format, the format taken from the name and its option
// suffix cut off, into the save path and SaveWorkFormat.  0 for an empty
// or too long name (nothing changes): what is wrong goes to *problem, or
// without one refuses the command line.
int TakeSaveTarget(std::string path, std::string* problem = nullptr);
// Replaces $(ncdir) and $(workdir) by their folders and any other $(name)
// by nothing; false (and out empty) for a name longer than 15 characters.
bool ExpandPathMacros(std::string_view source, std::string* out);
// The argument after a macro keyword: it must start with a blank or TAB; a
// quoted one ends at the next quote, else the rest of the line less its
// last character.  Returns the position after it, or npos for none; an
// argument that does not fit (a quoted path over 255 characters, a folder
// macro name over 15) is npos too, with what is wrong in *problem.
std::size_t ParseMacroPathArgument(std::string_view text, std::string* out,
                                   std::string* problem = nullptr);
// Four letters setting the four interference check modes.
void ParseInterferenceCheckOptions(std::string_view text);
// The difference-paint arguments; 1 when text remains after them.  -1,
// with what is wrong in *problem and no setting changed, for a margin or
// offset that is not finite or out of range.
int ParseDiffArguments(std::string_view text, std::string* problem = nullptr);

// Only for tests: every command-line group back to its start.
void ResetCommandLine();

}  // namespace korvel
