// The current tool drawn over the work as a wire model: a body of revolution
// (cutter, neck, shank, holder) from a profile of (radius, height) points
// turned into rings of 36 points, and the square boxes of a mounted spindle
// attachment.  Drawn on the window; a move restores the old area from the
// back buffer first.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"

namespace korvel {

struct ArborRecord;

inline constexpr int kToolRingPoints = 36;
// The built-in tool types never need more profile points than this; an
// imported profile may, and the buffers then grow to it.
inline constexpr int kToolProfileCapacity = 47;
inline constexpr int kToolAttachmentBoxPoints = 8;

struct ToolMesh {
  int allocated = 0;
  std::vector<double> profileRadius, profileHeight;
  int cutterEnd = 0;  // profile points of the cutting part
  int neckEnd = 0;    // profile points up to the end of the neck
  int pointCount = 0;
  int pointsPerRing = kToolRingPoints;
  // The first profile point the outline starts at (1 for the vertical mill).
  int outlineStart = 0;
  // Ring point k of profile point i at 36 i + k.
  std::vector<double> ringX, ringY;
  // Projected ring points: x plane, then the y plane from 36 x point count.
  std::vector<std::int16_t> screenPoints;
  // Per attachment square its 4 bottom and 4 top corners, projected.
  CanvasPoint attachmentBox[5 * kToolAttachmentBoxPoints] = {};
  int attachmentSquares = 0;  // squares projected with the last position
  // Min x, min y, max x, max y of the drawn image (or of what to restore).
  int screenBox[4] = {9999, 9999, -9999, -9999};
};
extern ToolMesh gToolMesh;

void ViewAllocToolMesh();
void FreeToolMesh();
// The profile and rings of the active tool; arbor is the slot's holder as
// the tool table gives it.
void ViewBuildToolDisplayProfile(const ArborRecord& arbor);
void BuildImportedToolProfile();
// Projects rings and attachment boxes for the tool tip at a position in the
// active work system.
void ProjectToolMesh(double x, double y, double z);
void ToolScreenBounds();
void DrawToolOutline(Canvas& context);
// Moves the image: projects it at the position, restores the old box from
// the back buffer, draws it anew on the window.
void ViewRedrawToolOverlay(Canvas& window, const Canvas& backBuffer, double x, double y, double z);
// Grows the box restored on the next move (a deferred partial redraw).
void GrowToolScreenBox(const CanvasRect& rect);

void ResetToolMesh();

}  // namespace korvel
