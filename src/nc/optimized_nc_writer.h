// The optimised NC program of an optimising run: beside the simulation, a
// new program whose feeds follow the measured cutting load and whose air
// cuts (and, when asked, cuts) become rapid escapes over the work.  The run
// loop hands every cut step or move to WriteOptimizedBlock; one motion
// record stays pending and is written modally (G, X, Y, Z, I, J, K and F
// only when they change) once the next record differs.  The same calls
// write the cut data (cut_data_writer.h); both files are opened and closed
// here.
//
// Frames: every point here is in program coordinates (the active work
// system), as ToolPoint and CurrentMove are; the work heights are compared
// in machine terms (program + CurrentWorkOffset, less the tool shift).
#pragma once

#include <cstdint>
#include <string>

#include "nc/cut_data_writer.h"
#include "platform/replacing_file.h"

namespace korvel {

// The load of the step being handed over, written by the run loop before
// each WriteOptimizedBlock from the step's results and the move length.
struct OptimizeStepLoad {
  double volumePerLength = 0;    // V: removed volume / move length
  double torquePerLength = 0;    // removed volume x radius / move length
  int cutDirectionSummary = -1;  // -1 nothing cut, 0 general, 1 vertical, 2 up-cut, 3 down-cut
};
extern OptimizeStepLoad gOptimizeStepLoad;

// A last-written coordinate nobody knows yet: the next word of that axis is
// always written.
inline constexpr std::int64_t kUnknownWord = INT64_MIN;

// NcOutputWriterState.  -1 means unknown, so that the next word is written.
struct NcOutputWriterState {
  // The pending record.
  int pendingMode = -1;    // -1 none, 1 normal, 0 escape
  int pendingKind = -1;    // 1 the step cut material, 0 air cut
  int pendingMotion = -1;  // 0-3 (a NURBS move counts as 1)
  int pendingLine = -1;
  int pendingPlane = 17;
  std::int64_t pendingFeed = -1;
  double start[3] = {0, 0, 0};   // S: the end of the previous record
  double end[3] = {0, 0, 0};     // E: the tool position at the last step
  double centre[3] = {0, 0, 0};  // arc centre
  // What was written last.
  int lastMode = -1, lastKind = -1, lastMotion = -1, lastLine = -1, lastPlane = 17;
  std::int64_t lastFeed = -1;
  // Increments, without the lathe factor; kUnknownWord before anything was
  // written, since the new program cannot know where the machine stands.
  std::int64_t lastX = kUnknownWord, lastY = kUnknownWord, lastZ = kUnknownWord;
  std::int64_t lastI = 0, lastJ = 0, lastK = 0;
  double loadValue = 0;
  double escapeWidth = 0;
  // The feed LookupOptimizedFeed gave for the step being written.
  std::int64_t stepOptimizedFeed = 0;
};
extern NcOutputWriterState gNcOutputWriterState;

// The two output files of an optimising run.  They are written to
// temporary files and only renamed over their names when the run closes
// them complete.
struct NcOutputFiles {
  ReplacingFileWriter optNc;
  ReplacingFileWriter cutData;
  int optNcOpen = 0;
  int cutDataOpen = 0;
  int cutDataBinary = 0;
  int binaryHeaderPending = 0;
  float headerPoint[3] = {0, 0, 0};
  CutDataRecord previous;
  CutDataRecord current;
  std::string optNcLine;  // the line being built
};
extern NcOutputFiles gNcOutputFiles;

// The optimised program's path: FIXED "OPTNC.NC"; AUTO the NC file's title
// (at most 63 characters) with everything after its first "." replaced by
// OPT-NC SUFFIX.  In Target_OPT-NCdir, or Target_NCdir when that is empty.
std::string MakeOptNcFileName(int autoNaming);

// Opens the outputs the settings ask for at the start of an optimising run.
// A file that cannot be opened, or whose path names an input of the run, is
// reported and not written; the run goes on.  1 when every asked-for file
// is open, 0 otherwise.
int OpenNcOutputFiles();
// Writes the pending record and the closing start character, and completes
// both files.  With complete 0 (an aborted run) the files are thrown away
// and the old ones kept.  1 when every open file reached its name.
int CloseNcOutputFiles(int complete = 1);

// Declares the block start of CurrentMove as the program's origin ("G92").
void WriteG92Header();
// Takes one step or move: kind 1 something was cut, 0 air cut; step the
// 1-based step number within the move.  Returns the optimised feed.
std::int64_t WriteOptimizedBlock(int kind, int step);
// The feed to write for the current move, normal 1 or escape 0.
std::int64_t LookupOptimizedFeed(int normal);
// Writes the pending record; final 1 at the end of the run.
void WriteOptimizedNcMotion(int final);
// Writes the pending record (final) and forgets every modal value.
void FinishOptimizedNc();
// The tool, M and S words of a block, written on a line of their own after
// FinishOptimizedNc; a word whose value is 0 (-1 for M) is left out.
void WriteOptimizedNcCodes(int tool, int mCode, int sCode);

void ResetNcWriterState();
void WriteXyzWords(const double point[3]);
void WriteArcCenterWords();
// Writes letter and a count of increments in the controller's number form.
void WriteAddressWord(const char* letter, std::int64_t n);
// The same into out (what WriteAddressWord writes).
void AppendAddressWord(std::string& out, const char* letter, std::int64_t n);

// Program start: nothing open, every field as after a reset.
void ResetOptimizedNcWriter();

}  // namespace korvel
