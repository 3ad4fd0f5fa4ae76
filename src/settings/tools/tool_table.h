// The tool table: every tool an NC program can call by number, with its length
// data, holder outline, feed-optimisation lists, load limits, shift and pen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Type codes of a ToolRecord.
enum ToolType : int {
  kToolGeneral = 0,
  kToolBall = 1,
  kToolFlat = 2,
  kToolBull = 3,
  kToolTaperBall = 4,
  kToolVertical = 5,
  kToolOval = 6,
  kToolTThrow = 7,
  kToolRadius = 9,
  kToolKegaki = 99,
  kToolImportDxf = 990,
  kToolImport = 999,
};

// One segment of an imported (DXF) tool profile, in the half-plane of the
// tool: X the distance from the axis, Y the height above the tip.
struct ToolProfileSegment {
  int kind = 0;           // 1 line, 3 arc counter-clockwise, 2 arc clockwise
  int lineTypeIndex = 0;  // position among the file's line types (0 not found)
  int dashCount = 0;      // element count of the line type (0 continuous)
  int colour = 0;         // DXF colour number (0 not given)
  double startX = 0, startY = 0, endX = 0, endY = 0;
  double centreX = 0, centreY = 0, radius = 0;
  double startAngle = 0, endAngle = 0;  // degrees, arcs only
  int segmentClass = -1;  // 1 cutting, 2 shank, 3 holder, 0 stray shank type, -1 unused
};

using ToolProfile = std::vector<ToolProfileSegment>;

// One tool.  The profile is shared, not owned by one copy: ActiveTool and the
// kernels keep a tool's profile alive even when the table is cleared or read
// again under them.
struct ToolRecord {
  int defined = 0;
  int type = kToolGeneral;
  float D = 0;
  float R = 0;
  float secondRadius = 0;
  float e = 0;
  float f = 0;
  float alpha = 0;
  float flatCentreDiameter = 0;
  float beta = 0;
  float upperDiameter = 0;
  float v = 0;
  float tThrowValues[2] = {0, 0};
  float h = 0;
  int profileSegmentCount = 0;
  int cuttingSegmentCount = 0;
  int firstClassSegment[3] = {-1, -1, -1};
  int reserved = 0;
  std::shared_ptr<const ToolProfile> profile;
  double profileExtent[2] = {0, 0};
  std::string name;         // empty: none
  std::string profilePath;  // empty: none
};

// Length kinds of a ToolLengthRecord.
enum ToolLengthKind : int {
  kLengthNone = 0,
  kLength1 = 1,
  kLength2 = 2,
  kLength2A = 12,
  kLength3 = 3,
  kLength3A = 13,
};

struct ToolLengthRecord {
  int kind = kLengthNone;
  float L[6] = {0, 0, 0, 0, 0, 0};  // L1 .. L6
};

inline constexpr int kArborMaxSteps = 10;

// Holder outline: form 0 ARBOR stacked cylinders, 1 ARBOR2 outline points,
// 2 ARBOR3 base diameter then height, kind and next diameter per step.
struct ArborRecord {
  int defined = 0;
  int form = 0;
  int stepCount = 0;
  float diameters[kArborMaxSteps + 1] = {};
  float heights[kArborMaxSteps] = {};
  int kinds[kArborMaxSteps] = {};
};

inline constexpr int kFeedOptCriteria = 4;  // letterless, V, U, D
inline constexpr int kFeedOptPairs = 19;

// OPT-F lists: per criterion a base value and up to 19 (x, y) pairs.
struct ToolFeedOptRecord {
  int given[kFeedOptCriteria] = {};
  int pairCount[kFeedOptCriteria] = {};
  // [criterion][0] the base value, [criterion][1 + k] the second value y_k.
  float yValues[kFeedOptCriteria][kFeedOptPairs + 1] = {};
  float xValues[kFeedOptCriteria][kFeedOptPairs] = {};
};

enum ToolLimitKind : int {
  kLimitNone = 0,
  kLimit = 1,
  kLimitP = 11,
  kLimitS = 2,
  kLimitSP = 12,
};

struct ToolLimitRecord {
  int kind = kLimitNone;
  float limits[4] = {0, 0, 0, 0};
};

// Slot 0 is the tool the NC side supplies; its shift has this value when no
// shift was given.
inline constexpr float kNoShiftGiven = -0.0123f;

// The largest MAX MAGAZINE the table accepts; larger values are cut to it.
inline constexpr int kMaxMagazineLimit = 9999;

// Eight parallel arrays of MAX MAGAZINE + 1 slots.
struct ToolTable {
  int maxMagazine = 0;  // slots 0 .. maxMagazine; 0 while not allocated
  std::vector<std::uint8_t> usedFlags;
  std::vector<ToolRecord> tools;
  std::vector<ToolLengthRecord> lengths;
  std::vector<ArborRecord> arbors;
  std::vector<ToolFeedOptRecord> feedOpt;
  std::vector<ToolLimitRecord> limits;
  std::vector<float> shift;
  std::vector<int> pen;

  bool IsSlot(int slot) const { return maxMagazine > 0 && slot >= 0 && slot <= maxMagazine; }
};

extern ToolTable gToolTable;
// The record made from the table-wide ATL or ARBOR* line of a tool table.
extern ArborRecord gDefaultArbor;
// Current and prepared tool slots and the highest MAGAZINE number read.
extern int gCurrentToolNumber;
extern int gPreparedToolNumber;
extern int gHighestMagazineNumber;

// Allocates the table for maxMagazine + 1 slots.  maxMagazine is held to
// 1 .. kMaxMagazineLimit so that slot 1 always exists.  Every slot starts
// cleared.  Returns 1, or -9 when memory runs out (the table is then empty).
int AllocToolTable(int maxMagazine);
// Releases every slot's name, path and profile and the arrays.
void FreeToolTable();
// Puts one slot back to an undefined tool with no length, arbor, lists or
// limits, shift 0 and pen 0.  The used flag is left as it is.
void ClearToolSlot(int slot);
// Slot 0 as the NC side empties it at each reset: type -1, pen -1, shift
// kNoShiftGiven, no arbor, no length record.
void EmptyNcToolSlot();

// True when the text has a "%" and a "," and the first "%" stands before the
// first ",".
bool HasPercentBeforeComma(std::string_view text);

// The text shown for a tool: its name when it has one, else the name of its
// type in the interface language; "No Tool" for an undefined slot.
std::string GetToolTypeName(const ToolRecord& tool, bool english);

// Back to the start-up state: no table, no default arbor, tool numbers 0.
void ResetToolTableState();

}  // namespace korvel
