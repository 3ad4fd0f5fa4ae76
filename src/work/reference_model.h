// Reference models: height fields on the work grid that are not the work.
// The basic model is the shape the work should have (the difference marking
// compares the work with it); a merge model lives for one merge command and
// is merged into the work, keeping the higher or the lower surface.  Both are
// loaded from a DMF (plain or compressed), an STL or a work-loading plug-in
// and fitted to the current work's grid, node for node when the model lies
// on it, else by resampling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/handles.h"
#include "work/work_model.h"

namespace korvel {

// MergeLoadActive: 1 while the merge command loads its model.
extern int gMergeLoadActive;
// MergeMode: 1 keep the higher surface, -1 the lower (1 and above count as
// higher).
extern int gMergeMode;
// ReferenceModelKind: 0 none yet, 1 DMF, 2 ASCII STL, 3 and 4 binary STL,
// 6 to 8 the first to third work-loading plug-in.
extern int gReferenceModelKind;
// MergeModelHeights: one float per node of the work grid while a merge runs.
extern GrowArray<float> gMergeModelHeights;
// BasicModelPath: the basic model file; empty when none is set.
extern std::string gBasicModelPath;

// Loads the model at path onto the work grid: with MergeLoadActive 1 into a
// new array in target, else into the basic model (target is then the basic
// model's array).  1 when the target holds the model; 0 when the load failed
// (a message says why, the target is released, the work is not changed).
int LoadReferenceModel(WindowHandle owner, std::string_view path, GrowArray<float>* target);

// Carries a model grid (columns x rows heights from an origin at a pitch)
// onto the work grid by two triangles per model cell; nodes outside the
// model become -100000.  Progress goes on per row visited and is shown by
// time.  1; 0 when the model cannot be resampled (fewer than two columns or
// rows, a pitch that is not a positive number), the output untouched then.
int ResampleModelGrid(std::int32_t modelColumns, std::int32_t modelRows, double modelOriginX,
                      double modelOriginY, double modelPitch, const float* modelHeights,
                      std::int32_t workColumns, std::int32_t workRows, double workOriginX,
                      double workOriginY, double workPitch, float* output);

// Merges MergeModelHeights into the work: mode 1 and above keeps the higher
// surface, below 1 the lower (model heights below the work's bottom are not
// taken).  Changed nodes lose their attribute byte and line number.
void MergeModelIntoWork(int mode);

void ResetReferenceModels();

}  // namespace korvel
