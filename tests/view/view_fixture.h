// A view as the program starts it, over a small work whose heights the test
// writes: the settings, work and view groups reset, the view's services
// installed, an 800 x 600 view right of the panel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "settings/services/settings_state.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace korvel::test {

// The program never unwires the view; a test that hooked a recorder in takes
// it out again, so the next test starts with the view's own services only.
inline void ClearViewHookTables() {
  gViewNurbsHooks = ViewNurbsHooks{};
  gViewWindowHooks = ViewWindowHooks{};
  gViewPaintHooks = ViewPaintHooks{};
  gViewCursorHooks = ViewCursorHooks{};
  gInfoPanelHooks = InfoPanelHooks{};
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsState();
    ResetWorkState();
    ResetViewState();
    ClearViewHookTables();
    InstallViewServices();
    SetViewRectangle(140, 15, 940, 615);
  }
  void TearDown() override {
    ClearViewHookTables();
    ResetWorkState();
    ResetViewState();
    ResetSettingsState();
  }

  // A work of nx x ny nodes from the origin with heights z(ix, iy); changed
  // (WorkState 2) unless every height is the top.
  void MakeWork(int nx, int ny, double pitch, const std::function<float(int, int)>& z,
                double bottom = -10) {
    SetWorkGrid(nx, ny, pitch);
    gWorkBox = WorkBox{};
    gWorkBox.bottomZ = bottom;
    gWorkBox.maxX = (nx - 1) * pitch;
    gWorkBox.maxY = (ny - 1) * pitch;
    ASSERT_EQ(AllocateWorkArrays(1), 1);
    gWorkArraysAllocated = 1;
    float top = -1e30f, lowest = 1e30f;
    for (int iy = 0; iy < ny; ++iy) {
      for (int ix = 0; ix < nx; ++ix) {
        const float h = z(ix, iy);
        gWorkHeights.current[static_cast<std::size_t>(iy) * nx + ix] = h;
        top = std::max(top, h);
        lowest = std::min(lowest, h);
      }
    }
    gWorkBox.topZ = top;
    gWorkBox.lowestZ = std::min<double>(lowest, bottom);
    std::fill(gWorkAttributes.current, gWorkAttributes.current + static_cast<std::size_t>(nx) * ny,
              0);
    gWorkState = 2;
    gWorkMarksState = 0;
  }

  // The usual view set-up after a work is made: rotation, centre, fit.
  void FitView(float azimuth = 315, float elevation = 45) {
    gViewState.azimuth = azimuth;
    gViewState.elevation = elevation;
    UpdateViewRotation();
    ViewCenterOnWork();
    ZoomToFit();
  }

  float Height(int ix, int iy) const {
    return gWorkHeights.current[static_cast<std::size_t>(iy) * gWorkGrid.nx + ix];
  }
  std::int16_t NodeX(int ix, int iy) const {
    return gWorkViewArrays.projectedNodes.data[static_cast<std::size_t>(iy) * gWorkGrid.nx + ix];
  }
  std::int16_t NodeY(int ix, int iy) const {
    return gWorkViewArrays.projectedNodes
        .data[gWorkGrid.nodeCount + static_cast<std::size_t>(iy) * gWorkGrid.nx + ix];
  }
};

}  // namespace korvel::test
