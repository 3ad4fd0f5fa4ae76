// A work loaded turned about a rotary axis (ModelRotation): the turned
// surface is carried onto a new grid of the file's pitch.  The header scan
// reads the whole file once to find the turned box and the new grid; the body
// pass reads it again and rasterises each row (turning about Y) or each
// column (turning about X) as a profile, the highest height winning.  A turn
// about Z keeps every height and turns the plan: the body pass samples the
// file's surface under each node of the new grid.  Only heights are carried
// over.  Nodes without material count as standing at the file's lowest Z,
// so that they neither pull the new box down nor leave holes through it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvel {

struct DmfFile;

// What the header scan keeps for the body pass.
struct RotatedSourceGrid {
  std::int32_t nx = 0, ny = 0;
  int flat = 0;
  float lowestZ = 0;
  double origin[2] = {0, 0};
  double pitch = 0;
  int scaled = 0;
  float scale = 0;
  std::int32_t columns = 0, rows = 0;  // the new grid
  double boxMin[3] = {0, 0, 0};
  double boxMax[3] = {0, 0, 0};
};
extern RotatedSourceGrid gRotatedSourceGrid;

// Reads the DMF open in f to its end: the turned box goes into
// WorkDefinitionBox, the new grid into WorkGrid, the pitch into GridPitch
// (and the current tool follows it).  1; 0 when the file is refused or cannot
// be read (f.problem says why; nothing changed); -9 when the new grid cannot
// be held in memory (nothing changed).
int ReadRotatedDmfHeader(DmfFile& f);
// Reads the heights again and fills the work arrays the caller allocated for
// the new grid in between.  1; 0 when a read failed.
int ReadRotatedDmfBody(DmfFile& f);

// The load of a DMF or DMFZ turned by ModelRotation: both passes, the
// arrays allocated between them, attributes and line numbers cleared, the
// rotation switched off afterwards.  1; 0 when the file was refused (a
// message says why; the work as it was); -9 when memory ran out ("Memory
// over! Try again!", "Work Size").
int LoadRotatedDmfWork(std::string_view path);

// Turns a work just made from an STL or a plug-in model: it is written to a
// private temporary DMF and read back turned.  A failed write shows "Write
// Error" ("Disk Over?") and keeps the work as it was made.  Gives the load's
// result, or 0 for the failed write.
int RotateWorkThroughTempDmf();

void ResetRotatedModel();

}  // namespace korvel
