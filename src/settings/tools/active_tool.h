// The current tool: a copy of one tool-table slot with the mounted attachment
// and every radius, square, slope and height of the tool assembly that the
// cutting kernels compare grid nodes with, derived once per selection so that
// no kernel takes a square root per node.
//
// Profile notation: r is the distance from the tool axis, z the height above
// the tip.  The bottom line is z = (r - k) T beyond the flat centre k, the
// corner arc is centred at (cornerCentreRadius, cornerCentreHeight), the side
// line z = r sideCotangent + sideLineOffset runs from sideTangentRadius to
// upperRadius.
#pragma once

#include <cstdint>

#include "settings/geometry/geometry.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/tools/tool_table.h"

namespace korvel {

// ArborStepRadius: [0] the radius below the holder, [1 .. n] the steps, and
// for ARBOR3 one more entry for the top diameter.
inline constexpr int kArborStepRadiusCount = kArborMaxSteps + 2;
// ArborStepTop: [0] the holder face (L1), [i + 1] = [i] + height[i].
inline constexpr int kArborStepTopCount = kArborMaxSteps + 1;

// Attribute bits that cutting writes for each pen number 0 .. 15.
inline constexpr std::uint8_t kPenCodeTable[16] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E,
                                                   0x40, 0x42, 0x44, 0x46, 0x48, 0x4A, 0x4C, 0x4E};

// Everything derived from the current tool for the kernels.  Values that a
// selection does not set keep those of the tool selected before.
struct ActiveToolGeometry {
  // Corner arc (magnitude of R; 0 for an oval whose e equals D/2).
  double cornerRadius = 0;
  double cornerRadiusSq = 0;
  // Flat middle part of a coned bottom (type 0 only).
  double flatCentreRadius = 0;
  double flatCentreRadiusSq = 0;
  // Slope of the bottom: tan of the bottom angle (exactly 1 at 45 degrees),
  // -1 for oval tools.
  double bottomSlope = 0;
  // Where the bottom meets the corner arc.
  double bottomTangentRadius = 0;
  double bottomTangentRadiusSq = 0;
  // Centre of the corner arc.
  double cornerCentreRadius = 0;
  double cornerCentreHeight = 0;
  // Oval tools: the bottom ellipse and the height where it joins the corner.
  double ovalSemiAxisE = 0;
  double ovalSemiAxisESq = 0;
  double ovalSemiAxisF = 0;
  double ovalJoinHeight = 0;
  // Side line z = r sideCotangent + sideLineOffset.
  double sideCotangent = 0;
  double sideLineOffset = 0;
  // Where the corner arc meets the side line.
  double sideTangentRadius = 0;
  double sideTangentRadiusSq = 0;
  // Radius of the cutting part at its top.
  double upperRadius = 0;
  double upperRadiusSq = 0;
  // Shank, shoulder and neck.
  double shankRadius = 0;
  double shankRadiusSq = 0;
  double shoulderSlope = 0;  // rise per unit radius of the shoulder
  double neckSlope = 0;      // rise per unit radius of the neck (largest double: cylindrical)
  double neckTopRadius = 0;
  double neckTopRadiusSq = 0;
  double shankStartHeight = 0;  // above the start of the neck at L2
  // Squared radius inside which the assembly counts as cutting.
  double cuttingRadiusSq = 0;
  // Vertical mill: squared radius inside the chip width.
  double chipWidthRadiusSq = 0;
  // Radius mill: squared recess radius, formed in single precision.
  double recessRadiusSq = 0;
  // Holder stack.
  double arborStepRadius[kArborStepRadiusCount] = {};
  double arborStepRadiusSq[kArborStepRadiusCount] = {};
  double arborStepTop[kArborStepTopCount] = {};
  double assemblyTop = 0;  // top of the holder stack
  double outerRadius = 0;  // largest radius below the attachment
  double outerRadiusSq = 0;
  // Attachment stack: [0] holds outerRadius, [i + 1] half the width of square
  // i after clearance; step tops [0] = assemblyTop, [i + 1] = [i] + height i.
  double attachmentHalfWidth[kMaxAttachmentSquares + 1] = {};
  double attachmentOuterHalfWidth = 0;                            // the last half width, kept apart
  double attachmentDisplayHalfWidth[kMaxAttachmentSquares] = {};  // before clearance
  double attachmentStepTop[kMaxAttachmentSquares + 1] = {};
  // Tool clearance.
  double toolClearanceMargin = 0;
  double shankClearanceMargin = 0;
  double clearedUpperRadius = 0;
  // Radii enlarged for the work's grid, with squares and margins (enlarged
  // minus plain radius).
  double gridUpperRadius = 0;
  double gridUpperRadiusSq = 0;
  double gridUpperMargin = 0;
  double gridNeckRadius = 0;
  double gridNeckRadiusSq = 0;
  double gridNeckMargin = 0;
  double gridShankRadius = 0;
  double gridShankRadiusSq = 0;
};

// The mounted attachment (ActiveAttachment) is kept beside this group, in
// gActiveAttachment, because every machine definition read clears its
// defined flag.
struct ActiveTool {
  // Copies of the slot.  The profile is shared with the table, so the copy
  // stays valid when the table is cleared or read again.
  ToolRecord tool;
  ToolLengthRecord length;
  ArborRecord arbor;  // diameters grown by the arbor clearance
  ToolFeedOptRecord feedOpt;
  float activeShift = 0;
  int activePen = 0;
  std::uint8_t activePenCode = 0;
  int attachmentMounted = 0;
  // 1 while the current tool came from the NC program or a plug-in.
  int temporaryToolActive = 0;
  float optimizeFeedFloor = 0;
  float optimizeFeedCeiling = 0;
  ActiveToolGeometry geometry;
};

extern ActiveTool gActiveTool;

// Makes slot n current.  displayFlag 1 with pitch 0 refreshes the tool
// display and gives the plain values; displayFlag 0 with the work's grid
// pitch gives the cutting values.  A change of tool is (n, 1, 0) then
// (n, 0, GridPitch).  Returns 1, or 0 when the slot is not defined or not a
// slot (the active tool is then left as it was).
int SelectCurrentTool(int n, int displayFlag, double pitch);

// Recomputes the clearance margins and the grid radii from the present
// active tool for the given grid pitch.
void ToolGridMargins(double pitch);

// The diameter grown by the arbor clearance for the grid pitch.
float EnlargedToolDiameter(float diameter, double pitch);

// The oval bottom's tangent radius: the first root, in the solvers' order,
// strictly between D/2 - R and D/2; 0 when none is.
double PickShapeRoot(double e, double f, double R, double D);

// Program start: the active tool as before any selection.
void ResetActiveTool();

}  // namespace korvel
