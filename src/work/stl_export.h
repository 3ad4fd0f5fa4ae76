// The current work as a surface model for other programs: ASCII STL, binary
// STL in either byte order, VRML 2.0 as a closed faceted solid and as an
// elevation grid.  The faceted forms are closed solids: the top surface, four
// side walls down to the bottom Z and the bottom face; the top is merged into
// rectangles wherever neighbouring cells are level or slope the same way.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvel {

class ReplacingFileWriter;

// Four corners P1..P4 of one face, X, Y, Z each; written as the triangles
// (P1, P2, P3) and (P4, P3, P2).
struct StlFaceRecord {
  float p[4][3];
};

// Writes the two triangles of a face in the STL form of the code (2 ASCII,
// 3 binary little-endian, 4 binary big-endian); a triangle without area is
// left out.  Adds one to *facetCount for each binary record.  False when a
// write failed.
bool WriteStlCellFacets(int code, ReplacingFileWriter& out, const StlFaceRecord& face,
                        std::uint32_t* facetCount);

// Writes the current work to path: code 2 ASCII STL, 3 and 4 binary STL,
// 5 faceted VRML.  1 when the file is complete; 0 when it cannot be created
// or a write failed (the old file stays); -9 when memory ran out.
int ExportWorkStlOrVrml(int code, std::string_view path);
// The work as a VRML elevation grid; results as above.
int ExportWorkVrmlElevationGrid(std::string_view path);

}  // namespace korvel
