// The work compared with the basic model: marks where the work stands above
// (plus) or below (minus) the model by more than a margin, measured by
// height or along the surface normal; growth of marks by a radius; the
// difference at the cursor; the vertical difference lines of the view.
// The settings are DifferenceSettings (settings/ini/define_settings.h).
#pragma once

#include <cstdint>
#include <vector>

namespace korvel {

// DifferenceMarkedNodes: 1 where the running difference paint marked the
// node.  The difference-paint command allocates it before the paint and
// frees it after the growth.
extern std::vector<std::int32_t> gDifferenceMarkedNodes;
// 1 when allocated for the grid; 0 when memory ran out.
int AllocateDifferenceMarks();
void FreeDifferenceMarks();

// DifferenceLinesState: 0 none, 1 both sides, 2 the plus side, 3 the minus
// side.
extern int gDifferenceLinesState;

// The pen argument of the growth that means the paint bit.
inline constexpr int kPaintMark = 99;

// Runs the difference paint with the current settings against the basic
// model.  Height direction: marks at once and gives 1.  Normal direction:
// starts the offset of the model on the offset workers (always the ball:
// the normal check measures the distance in space) and gives 2;
// FinishDifferencePaint completes it once they have ended.  0 without a
// work or a basic model, -9 when memory ran out (nothing marked).
int PaintDifferences();
// Completes a normal-direction paint: marks against the offset model and
// frees it.  Waits for workers that still run.
void FinishDifferencePaint();
// 1 while a normal-direction paint waits for FinishDifferencePaint.
int DifferencePaintPending();

// Grow marks by the radius: from the nodes of DifferenceMarkedNodes, or from
// the nodes that carry the paint bit (pen 99) or the given pen.  A reached
// node gets the paint bit (99) or the pen.  1; 0 when the attribute copy
// cannot be had (nothing changed).
int DilateDifferenceMarks(int pen, double radius);
int DilateMarks(int pen, double radius);

// The difference at the cursor node: 0 measured; 1 the cursor node lies
// outside the grid or the model file cannot be read; 2 the model is not
// defined at the node; from the file, the code of CheckDmfMatchesWork when
// the file does not lie on the work grid.  Points are in the grid frame
// (column x pitch, row x pitch, height).
int MeasureDifferenceAtCursor(float* heightDifference, float* distance, double foot[3],
                              double nearest[3]);
int MeasureDifferenceInMemory(float* heightDifference, float* distance, double foot[3],
                              double nearest[3]);

// Draws the difference lines into the view's drawing context: side 0 both,
// 1 the plus side only, -1 the minus side only.  Gives 0.
int DrawDifferenceLines(void* dc, int side);

void ResetDifferenceMarking();

}  // namespace korvel
