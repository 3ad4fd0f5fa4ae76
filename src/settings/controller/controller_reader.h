// The controller definition: how numbers without a decimal point are scaled,
// the dialect, how the programmed axis letters map onto the axes, which checks
// stop or list a run, when a run stops by itself, and (through
// controller_tables.h) the controller's initial memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/controller/controller_tables.h"

namespace korvel {

inline constexpr int kMaxControllerNameLength = 255;
inline constexpr int kMaxStopWords = 20;
inline constexpr int kMaxStopWordLength = 10;
inline constexpr int kMaxWaitMCodes = 10;
inline constexpr int kMaxWaitFileNameLength = 14;
inline constexpr int kBlockSkipSwitchCount = 10;  // indices 1..9 used
inline constexpr int kCycleClearanceCount = 20;   // G70..G89

// Controller dialects (ControllerFamily).
enum : int { kFamilyDefault = 0, kFamilyOsp = 1, kFamilyHeidenhain = 11 };

// A block with this M code creates the named wait file and waits until
// another program deletes it.
struct WaitMCodeEntry {
  std::int32_t mCode = 0;
  std::string fileName = "waitfile";  // at most kMaxWaitFileNameLength characters
};

// Axis index 0 X, 1 Y, 2 Z in every three-element table below.
struct ControllerSettings {
  // Not reset by a read.
  std::string controllerName;  // at most kMaxControllerNameLength characters
  float arcRadiusTolerance = 1000000.0f;
  float smoothAngle = 2.0f;

  std::int32_t nameTextColor[3] = {255, 0, 0};
  std::int32_t nameBackColor[3] = {255, 255, 0};
  std::int32_t unitResolution = 1000;  // increments per unit: 100, 1000 or 10000
  double moveLengthTolerance = 0.0005;
  std::int32_t angleResolution = 1000;
  std::int32_t scaleResolution = 1000;
  std::int32_t decimalPointMode = 0;  // 0 NO, 1 YES, 2 other word, 3 NORMAL
  std::int32_t controllerFamily = kFamilyDefault;
  std::int32_t ospDialect = 0;
  std::int32_t siemensDialect = 0;
  std::int32_t heidenhainDialect = 0;
  std::int32_t onlyG40Mode = 1;  // 1 OFFSET, 2 RESET
  std::int32_t initialPlane = 17;
  std::int32_t returnLevelMode = 1;  // 0 R level (G99), 1 initial level (G98)
  std::int32_t checkZeroFeed = 0;
  std::int32_t codeCheck = 0;
  std::string checkCharacters;
  std::int32_t radiusOffsetStop = 0;
  std::int32_t radiusOffsetListMode = 0;  // 1 write the alarm list, 2 also open it
  std::int32_t radiusOffsetPaint = 0;
  std::int32_t radiusOffsetCheckOn = 0;
  std::int32_t checkReverseArc = 0;
  std::int32_t feedrateMode = 0;          // 0 DIRECT, 1 INDIRECT, 2 AUTO1, 3 AUTO2
  std::int32_t toolOffsetMemoryType = 3;  // 1 A, 2 B, 3 C
  std::int32_t g92Mode = 0;               // 0 NORMAL, 1 MOVE
  std::int32_t g49Mode = 0;               // 0 NORMAL, 1 KEEP
  std::int32_t g00Mode = 0;               // 0 LINE, 1 ASYNC1, 2 ASYNC2, 9 UNKNOWN
  std::int32_t g00PathLine = 0;
  std::uint8_t blockSkipSwitches[kBlockSkipSwitchCount] = {};
  std::uint8_t anyBlockSkipSwitch = 0;
  std::vector<std::string> stopWords;  // at most kMaxStopWords of kMaxStopWordLength
  std::int32_t concaveArcFeed = 1;
  std::int32_t stopOption = 0;             // 0 NONE, 1 NORMAL, 2 M01, 3 SINGLE, 4 DEFINE
  std::vector<WaitMCodeEntry> waitMCodes;  // at most kMaxWaitMCodes
  double g73RetractAmount = 0.1;
  double g83RetractAmount = 0.1;
  double cycleClearances[kCycleClearanceCount] = {};
  std::int32_t ignoreCycleL0 = 0;
  std::int32_t ignoreCycleK0 = 0;
  std::int32_t scaleEffect[3] = {1, 1, 1};
  double axisScale[3] = {1.0, 1.0, 1.0};
  double scaleCentre[3] = {0.1, 0.1, 0.1};
  double rotationAngle = 0;

  // Axis tables.
  char axisNameLetters[3] = {'X', 'Y', 'Z'};
  char axisAddressLetters[3] = {'X', 'Y', 'Z'};
  char axisCentreLetters[3] = {'I', 'J', 'K'};
  std::int32_t axisReversed[3] = {0, 0, 0};
  char axisLabels[3][3] = {{'\t', 'X', 0}, {'\t', 'Y', 0}, {'\t', 'Z', 0}};
  // The signed internal plane code for programmed G17, G18, G19.
  std::int32_t planeCodeTable[3] = {17, 18, 19};
  // Coordinate indices of the work model's first, second and height axis.
  std::int32_t workAxisIndices[3] = {0, 1, 2};

  char endOfRecordChar = ' ';
  std::int32_t dCodeValueAuto = 0;
  std::int32_t hCodeValueAuto = 0;
  std::int32_t memoryRunMode = 0;
};
extern ControllerSettings gControllerSettings;

// Wait files live in this folder (relative to the current folder), so that a
// name from a controller definition can never reach another file of ours.
// Only plain file names are accepted as wait-file names.
inline constexpr const char* kWaitFileFolder = "wait";
// True for a name without a folder part: no separator of any system, no
// drive colon, not "." or "..", not empty.
bool IsPlainFileName(const std::string& name);
// The path of a wait file, or "" when the name is not a plain file name.
std::string WaitFilePath(const std::string& fileName);
// Creates the wait file of an entry (the folder too) and remembers it as one
// of ours.  1 ok, 0 when it cannot be made.
int CreateWaitFile(const WaitMCodeEntry& entry);
// Deletes the wait files of the present entries that this program created
// and that still exist (a run that ended while waiting leaves one behind).
// Files it did not create are never touched.
void DeleteOwnWaitFiles();

// Reads the controller definition named by the CTL entry of the definition
// file state.  A missing file leaves every setting at its default and the
// load state at -1.
void ReadControllerTable();

// The offset entry a line without MEMORY sets when the reader reads it (D1
// 7.0 and the like): its letter and entry as ShortMemoryLineEntry gives them,
// or -2 for a line the reader takes by a keyword of its own.
int ShortOffsetLineEntry(const char* line, char* letter);

// Derives planeCodeTable and workAxisIndices from the axis tables.
void SetAxisDirectionCodes();

// Every setting back to its default, the not-reset fields included (program
// start), and every table cleared.
void ResetControllerState();

}  // namespace korvel
