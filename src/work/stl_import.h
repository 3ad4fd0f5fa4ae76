// STL files read into heights on the work grid: every node inside a facet,
// seen from above, takes the facet's height there, and where facets overlap
// the highest wins.  ASCII, binary little-endian and binary big-endian files
// are read; every reader can turn the model as it reads it (ModelRotation).
#pragma once

#include <string_view>

#include "platform/handles.h"

namespace korvel {

// StlKind.  Readers take any kind other than 2 as binary and any kind other
// than 4 as little-endian; the work load passes 101 for ".DME" files.
enum StlKind : int {
  kStlNone = 0,
  kStlAscii = 2,
  kStlBinaryLittle = 3,
  kStlBinaryBig = 4,
  kStlDme = 101,
};

// The kind of the file; 0 when it is no STL or cannot be opened.
int DetectStlType(std::string_view path);

// Measures the extents of the file's vertices and makes them the new work's
// box and grid (WorkDefinitionBox, WorkBox, WorkGrid, GridPitch by the
// automatic pitch rule) and makes the current tool again for the pitch.
// Allocates nothing.  1; 0 when the file has no usable vertex and -9 when
// the grid would not fit in memory, nothing changed in either case.
int GetStlMinMax(WindowHandle owner, int kind, std::string_view path);

// Sets every node of target (the work grid's node count) to initial and
// raises nodes to the facets' heights.  1, or 0 when the file cannot be
// opened (the target then holds the initial value).
int RasterizeStlToGrid(WindowHandle owner, int kind, std::string_view path, float* target,
                       float initial);

// Rasterises into the work heights for a work load: the bottom Z where no
// facet lies, the lowest Z at the bottom, the work state kChangedWork.
int CalcWorkZFromStl(WindowHandle owner, int kind, std::string_view path);

// Rasterises onto the current work's grid into a model array: the basic
// model (merge 0; -100000 where no facet lies) or a merge model (merge 1;
// the work's bottom Z there).  The work is not changed.
int CalcModelZFromStl(WindowHandle owner, float* target, int kind, std::string_view path,
                      int merge);

// Fills pits one node wide at the bottom Z, along rows and then columns.
void FillStlPits();

// Draws every facet as a closed outline into the view's drawing context
// (between AcquireMainDc and ReleaseMainDc).
void DrawStlPreview(int kind, std::string_view path);

// 1 when two of the vertices are equal in X, Y and Z.
int HasDuplicateVertex(const double v1[3], const double v2[3], const double v3[3]);

// Where the point (x, y) lies, seen from above, against the facet: 0
// outside, 1 within 0.01 of a vertex, 2 on an edge, 3 inside.  The
// classification is that of the winding angles (IsNodeInsideFacetByAngles);
// this form reaches it with cross products and takes the angles only near a
// vertex or an edge, where the two could differ.
int IsNodeInsideFacet(const double v1[3], const double v2[3], const double v3[3], double x,
                      double y);
int IsNodeInsideFacetByAngles(const double v1[3], const double v2[3], const double v3[3], double x,
                              double y);

// The work load from an STL up to its heights: kind 2 is detected (101 is
// read as binary little-endian as it stands), the grid measured, the arrays
// allocated, the heights rasterised, attributes and line numbers cleared.
// 1; 0 for a file that is no STL or has no facets ("Data Destroyed!",
// caption "Data error", the work as it was); -9 when memory runs out
// ("Memory over! Try again!", caption "Work Size").  Turning the work over,
// the backup, the pit filter and the preview follow in the caller.
int LoadStlWork(std::string_view path, int kind);

}  // namespace korvel
