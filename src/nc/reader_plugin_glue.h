// The glue to the two plug-in families that feed the interpreter from
// outside: a reader plug-in (KOREAD) that turns a foreign NC format into
// block records, with the tool, its length, its holder and the start point;
// and the NC-communication plug-in (KONCCOM) that reads tool definitions out
// of the program's comments or out of the whole file.  Every plug-in tool
// goes into magazine slot 0 of gToolTable and becomes the active tool.
//
// The argument layouts below are the wire formats the plug-ins are built
// against: every argument is passed by address, the plug-in writes its
// answer into the places given.
#pragma once

#include <cstdint>

#include "settings/tools/tool_table.h"

namespace korvel {

// The plug-in form of the sizes a ToolRecord has no direct argument for:
// eight 32-bit words in four pairs.  A1 corner radius, A2 second radius of a
// T-throw tool; B1 first angle, B2 second diameter (codes 1000 and 1100);
// C1 second angle, C2 upper diameter (codes above 99); D1 extra size, or D1
// and D2 the two T-throw words.  The plug-ins get the addresses of A1, C1 and
// D1, each followed by its partner word.
struct PluginToolValues {
  float words[8] = {};
  float* A() { return words; }
  float* B() { return words + 2; }
  float* C() { return words + 4; }
  float* D() { return words + 6; }
  const float* A() const { return words; }
  const float* B() const { return words + 2; }
  const float* C() const { return words + 4; }
  const float* D() const { return words + 6; }
};

// Written by a length entry beside the length record: [0] the record's last
// value, [1] and [2] LENGTH3 and LENGTH3A.
struct PluginLengthExtra {
  float words[3] = {};
};

inline constexpr int kPluginToolNameSize = 256;
inline constexpr int kReaderBlockTextSize = 24;
inline constexpr int kReaderWorkAreaSize = 4096;

// The reader block record: the arguments of KOREADPATH, in this order.
struct ReaderBlock {
  std::int32_t line = 0;                 // NC line; 0: one more than the previous line
  std::int32_t code = 0;                 // 0-3 G00-G03; above 999 a tool change to code - 1000
  char text[kReaderBlockTextSize] = {};  // not interpreted
  double end[3] = {0, 0, 0};             // program coordinates
  double centre[3] = {0, 0, 0};
  std::int32_t plane = 17;  // 17, 18 or 19
  double feed = 0;          // per minute
  std::int32_t colour = 0;  // path colour index 0-9 of the plug-in's table
  std::int32_t result = 0;  // non-zero: a block was delivered
};

// Entry signatures.
using ReaderOpenEntry = void (*)(char* path);
// The 12 tool arguments: type code, diameter, A1, flat radius, ball radius,
// first angle, C1, D1, length, name (256 characters, passed empty, NUL
// terminated on return), shift, pen number.
using ReaderToolEntry = void (*)(std::int32_t* type, float* diameter, float* a, float* flatRadius,
                                 float* ballRadius, float* firstAngle, float* c, float* d,
                                 float* length, char* name, float* shift, std::int32_t* pen);
// The four length arguments (flag, LENGTH, LENGTH2, LENGTH2A), then the
// extra words.
using ReaderToolLengthEntry = void (*)(std::int32_t* flag, float* length, float* length2,
                                       float* length2a, float* extra);
// The six arbor arguments: defined flag, form, step count, 10 step
// diameters, 10 step heights, 10 ARBOR3 integers.
using ReaderArborEntry = void (*)(std::int32_t* defined, std::int32_t* form, std::int32_t* steps,
                                  float* diameters, float* heights, std::int32_t* kinds);
using ReaderStartPointEntry = void (*)(double* point);
using ReaderPathEntry = void (*)(std::int32_t* line, std::int32_t* code, char* text, double* end,
                                 double* centre, std::int32_t* plane, double* feed, void* workArea,
                                 std::int32_t* colour, std::int32_t* result);
using ReaderCloseEntry = void (*)();
// The NC-communication entries take the text first (the block, or the NC
// file's path for the F entries), then the arguments above, and the answer
// last: above 0 a definition was returned; 2 also asks not to be asked
// again until the next reset.
using NcComToolEntry = void (*)(char* text, std::int32_t* type, float* diameter, float* a,
                                float* flatRadius, float* ballRadius, float* firstAngle, float* c,
                                float* d, float* length, char* name, float* shift,
                                std::int32_t* pen, std::int32_t* answer);
using NcComToolLengthEntry = void (*)(char* text, std::int32_t* flag, float* length, float* length2,
                                      float* length2a, float* extra, std::int32_t* answer);
using NcComArborEntry = void (*)(char* text, std::int32_t* defined, std::int32_t* form,
                                 std::int32_t* steps, float* diameters, float* heights,
                                 std::int32_t* kinds, std::int32_t* answer);

// The three answer states of the per-block entries (tool, length, arbor),
// kept from block to block; ResetInterpreter clears them.
struct NcComAnswerStates {
  int tool = 0;
  int length = 0;
  int arbor = 0;
};

struct ReaderPluginState {
  int readerIndex = -1;    // ReaderPluginIndex: KOREAD slot 0-2 of the NC file, -1 none
  int konccomEnabled = 1;  // KonccomEnabled: the NC-communication plug-in is asked
  // PluginToolsInTable: the tool table holds a tool the whole-file entries gave.
  int pluginToolsInTable = 0;
  NcComAnswerStates answers;
  ReaderBlock block;  // ReaderBlock, the interpreter's record
  // The NC line search's own record: code and end point (the other fields
  // are shared with block).
  std::int32_t locatedCode = 0;
  double locatedEnd[3] = {0, 0, 0};
};
extern ReaderPluginState gReaderPlugin;

// Opens the NC file (gNcReadState.NcPath) through the selected reader and
// takes its tool, length, holder and start point.  Called by the run set-up
// and the check pass after ResetInterpreter.
void OpenNcThroughReader();
// Tells the selected reader that its source is no longer read.
void CloseNcThroughReader();
// The reader slot of the NC file, or none.
bool ReaderPluginIsSelected();
// The selected reader has the PATH entry (its blocks come through it).
bool ReaderOffersPath();

// Asks the NC-communication plug-in about the current block (BlockText).
void DefineToolFromBlock();
// The same for a given text (the parser's and the stop test's block).
void DefineToolFromBlockText(const char* text);
// Asks the whole-file entries about the NC file (gNcReadState.NcPath).
void DefineToolFromBlockF();

// The NC line search steps through the reader without disturbing the
// interpreter (Locate), and brings it back to the interpreter's line
// (Resync, which leaves the block uninterpreted).  result: the plug-in's
// result flag, 0 without a reader.
void ReadReaderBlockForLocate(int* result);
void ReadReaderBlockForResync(int* result);

// The plug-in's answer into the record (the type code and the sizes of
// values); a T-throw tool becomes the flat, ball or bull tool it cuts as.
void ConvertPluginTool(ToolRecord& tool, const PluginToolValues& values);
// A tool a plug-in handed back that the cutting kernels can take: a known
// shape with finite sizes and a diameter above 0.
bool PluginToolUsable(const ToolRecord& tool);
// The reverse, for a simulation plug-in's tool entry.
void ConvertToolToPluginData(const ToolRecord& tool, std::int32_t* code, PluginToolValues* values);
// The length record's values that the plug-in form carries beside it.
void ConvertArborToPluginData(const ToolLengthRecord& length, PluginLengthExtra* extra);
// Fills the sizes that follow from the others, by tool type.
void DeriveToolGeometry(ToolRecord& tool);

// Fills the NC service hooks the glue answers.
void InstallReaderPluginGlue();
// Each run and check pass starts asking the NC-communication plug-in again,
// and without a tool from the plug-in unless the whole-file entries put one
// into the tool table.
void StartPluginToolsForRun();
void ResetReaderPluginGlue();

}  // namespace korvel
