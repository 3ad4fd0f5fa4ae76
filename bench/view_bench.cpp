// The view's hot paths on a 2001 x 2001 work (pitch 0.1) cut by a raster
// program, on a 1920 x 1080 window: a full render at the default view and
// in plan view (milliseconds per frame, facets and fills per frame), and the
// partial redraw after each cutting step of a ball of radius 5 at a zoom of
// 3 px/mm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench_support.h"
#include "nc/nc_state.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/partial_redraw.h"
#include "view/projection.h"
#include "view/shading.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace {

using namespace korvel;

constexpr int kNodes = 2001;
constexpr double kPitch = 0.1;

// A work whose top was raster-cut by a ball of radius 5 in rows 4 mm apart,
// each row a little deeper than the last.
void MakeRasterWork() {
  ResetSettingsState();
  ResetWorkState();
  ResetNcState();
  ResetViewState();
  InstallViewServices();
  CreateGdiResources();
  bench::AllocateWork(kNodes, kNodes, kPitch, 0, -30);
  gWorkBox.maxX = gWorkBox.maxY = (kNodes - 1) * kPitch;
  float* h = gWorkHeights.current;
  for (int iy = 0; iy < kNodes; ++iy) {
    const double y = iy * kPitch;
    const double row = std::round(y / 4) * 4, dy = y - row;
    const double depth = 2 + row / 100;
    const double ball = 25 - dy * dy;
    for (int ix = 0; ix < kNodes; ++ix) {
      h[static_cast<std::size_t>(iy) * kNodes + ix] =
          static_cast<float>(std::min(0.0, -depth + 5 - std::sqrt(std::max(ball, 0.0))));
    }
  }
  gWorkBox.lowestZ = -30;
  gWorkState = 2;
  CreateViewBackBuffer(1920, 1060);
  ResizeMainDcWindow(1920, 1060);
  SetViewRectangle(140, 15, 1920, 1060);
}

void View(float azimuth, float elevation) {
  gViewState.azimuth = azimuth;
  gViewState.elevation = elevation;
  UpdateViewRotation();
  ViewCenterOnWork();
  gViewState.eyeDistance = 20 * gViewState.centre[0];
  ZoomToFit();
  ProjectWorkToScreen();
  UpdateFlatFacetShade();
}

void BM_FullRender(benchmark::State& state) {
  MakeRasterWork();
  View(static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
  for (auto _ : state) {
    PaintWorkSurface(gViewBackBuffer);
    benchmark::DoNotOptimize(gViewBackBuffer.pixels()[500000]);
  }
  state.counters["cells"] = static_cast<double>(gPaintCounts.cellsWalked);
  state.counters["facets"] = static_cast<double>(gPaintCounts.polygons);
  state.counters["fills"] = static_cast<double>(gPaintCounts.fillCalls);
  state.counters["step"] = gDisplayGrid.step;
  state.counters["zoom"] = gViewState.zoom;
}
// az, el: the default view and the plan view.
BENCHMARK(BM_FullRender)->Args({315, 45})->Args({0, 0})->Unit(benchmark::kMillisecond);

// One cutting step of the ball along a row, then the partial redraw into the
// back buffer and the copy to the window; only the redraw is timed.
void BM_PartialRedrawPerStep(benchmark::State& state) {
  MakeRasterWork();
  gViewState.azimuth = 315;
  gViewState.elevation = 45;
  UpdateViewRotation();
  ViewCenterOnWork();
  gViewState.eyeDistance = 20 * gViewState.centre[0];
  gViewState.zoom = 3;
  ViewUpdateDisplayStep(1);
  ProjectWorkToScreen();
  UpdateFlatFacetShade();
  PaintWorkSurface(gViewBackBuffer);
  bench::SetRoundTool(kToolBall, 5, 5, 0);
  gCurrentMove.motionMode = 1;
  bench::PublishCutWork(false);
  double x = 60, y = 100, z = -6;
  const double step = kPitch;
  long cells = 0;
  for (auto _ : state) {
    const double nx = x + step > 140 ? 60 : x + step;
    gToolPosition.previousControlPoint[0] = x;
    gToolPosition.previousControlPoint[1] = y;
    gToolPosition.previousControlPoint[2] = z;
    gToolPosition.controlPoint[0] = nx;
    gToolPosition.controlPoint[1] = y;
    gToolPosition.controlPoint[2] = z;
    gCutRunState.toolPointOnWork[0] = nx;
    gCutRunState.toolPointOnWork[1] = y;
    gCutRunState.toolPointOnWork[2] = z;
    const CutGrid grid{
        gWorkHeights.current, gWorkAttributes.current, nullptr, kNodes, kNodes, kPitch,
        kPitch * kPitch};
    CutAtToolPosition(grid, 1, 1, nx - x, 0, 0);
    if (nx < x) y += 0.5;
    x = nx;
    const auto t0 = std::chrono::steady_clock::now();
    ViewRedrawDamagedRegion(gViewBackBuffer, 0);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    cells += gLastPartialRedraw.cellsRepainted;
  }
  state.counters["cells_per_step"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
  state.counters["step"] = gDisplayGrid.step;
  state.counters["visible_cells"] =
      static_cast<double>(
          std::abs(gDisplayGrid.visibleEndColumn - gDisplayGrid.visibleStartColumn) + 1) *
      (std::abs(gDisplayGrid.visibleEndRow - gDisplayGrid.visibleStartRow) + 1);
}
BENCHMARK(BM_PartialRedrawPerStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
