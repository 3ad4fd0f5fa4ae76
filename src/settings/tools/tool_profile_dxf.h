// Imported tool profiles: one half of a tool's section drawn in a DXF file (X
// the distance from the axis, Y the height), chained from the tip upwards,
// sorted into cutting part, shank and holder by line type and colour, and the
// tool's dimensions derived from it.
#pragma once

#include <string_view>

#include "settings/tools/tool_table.h"

namespace korvel {

inline constexpr int kMaxProfileSegments = 300;
inline constexpr int kMaxDxfLineTypes = 200;
inline constexpr int kMaxDxfLineTypeName = 63;
inline constexpr int kMaxDxfLineLength = 255;

// Reads, filters, moves and chains the profile into segments (room for
// kMaxProfileSegments).  count receives the chain length; it is left as it
// was when the file yields no segment.  Returns 1 with a chain, 0 when the
// file gives no chain, -1 when it cannot be opened.  leftOut (when given)
// receives the number of segments that do not join the chain.
int ReadDxfToolProfile(std::string_view path, int& count, ToolProfileSegment* segments,
                       double extent[2], int* leftOut = nullptr);

// Gives each chained segment its class (1 cutting, 2 shank, 3 holder, 0
// otherwise) and the first index of each class (-1 when absent).
void ClassifyProfileSegments(int count, int firstIndex[3], ToolProfileSegment* segments);

// Dimensions of the classified chain: D, R, h of the tool, L6 and L1 of its
// length record and the base diameter and height of its holder.
struct ImportedToolDimensions {
  float D = 0, R = 0, h = 0;
  float L6 = 0, L1 = 0;
  float arborDiameter0 = 0, arborHeight0 = 0;
};
void DeriveImportedToolDimensions(int count, const int firstIndex[3],
                                  const ToolProfileSegment* segments, ImportedToolDimensions& out);

// Smallest and largest X and Y over the segments' end points (arc bulges are
// not looked at).  With no segment nothing is written.
void ProfileSegmentBounds(int count, const ToolProfileSegment* segments, double& minX, double& minY,
                          double& maxX, double& maxY);

// Cosine and sine of an angle in degrees, exact at the quarter turns.
void ExactCosSin(double degrees, double& cosine, double& sine);
// Angles of magnitude below 0.00001 degrees become exactly 0.
void SnapTinyAngle(double& degrees);

}  // namespace korvel
