// A view with its drawing objects and both surfaces, over a work the test
// makes: the back buffer and the window surface of a 1000 x 700 client area
// whose view is the 800 x 600 rectangle right of the panel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "nc/nc_state.h"
#include "platform/ui/canvas.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/shading.h"
#include "view/work_painter.h"
#include "view_fixture.h"

namespace korvel::test {

class PaintTest : public ViewTest {
 protected:
  void SetUp() override {
    ResetNcState();
    ViewTest::SetUp();
    CreateGdiResources();
    ASSERT_EQ(CreateViewBackBuffer(1000, 700), 1);
    ASSERT_EQ(ResizeMainDcWindow(1000, 700), 1);
    LayOutInfoPanelFields();
    gInfoPanelFields.frame.bottom = gInfoPanelFields.innerFrame.bottom = 615;
    gInfoPanelFields.ncLineText.right = 940;
  }

  void TearDown() override {
    ViewTest::TearDown();
    ResetNcState();
  }

  // Rotation, centre, the eye distance the work reset gives, and fit.
  void Fit(float azimuth = 315, float elevation = 45) {
    gViewState.azimuth = azimuth;
    gViewState.elevation = elevation;
    UpdateViewRotation();
    ViewCenterOnWork();
    const double* c = gViewState.centre;
    gViewState.eyeDistance =
        std::max({300.0, 20 * c[0], 20 * c[1], 10 * (gWorkBox.topZ - gWorkBox.lowestZ)});
    ZoomToFit();
  }

  // A stock work: every node at the top.
  void MakeStock(int nx, int ny, double pitch, float top, double bottom) {
    MakeWork(
        nx, ny, pitch, [top](int, int) { return top; }, bottom);
    gWorkState = 1;
  }

  // A full render as the paint handler makes it, after a projection pass.
  void Render(Canvas& c) {
    ProjectWorkToScreen();
    UpdateFlatFacetShade();
    if (gWorkState == 1) {
      PaintWorkBlock(c);
    } else {
      PaintWorkSurface(c);
    }
  }

  static std::map<std::uint32_t, long> Colours(const Canvas& c, const CanvasRect& r) {
    std::map<std::uint32_t, long> counts;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) ++counts[c.ColourAt(x, y)];
    }
    return counts;
  }

  // Area and perimeter of a projected polygon of nodes, in pixels.
  static void AreaAndPerimeter(const std::vector<CanvasPoint>& p, double* area, double* perimeter) {
    double a = 0, l = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const CanvasPoint& u = p[i];
      const CanvasPoint& v = p[(i + 1) % p.size()];
      a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
      l += std::hypot(v.x - u.x, v.y - u.y);
    }
    *area = std::fabs(a) / 2;
    *perimeter = l;
  }

  CanvasPoint Node(int ix, int iy) const { return {NodeX(ix, iy), NodeY(ix, iy)}; }

  static std::uint32_t WorkShade(float nx, float ny, float nz) {
    const float n[3] = {nx, ny, nz};
    return BrushColour(FacetShadeLevel(n));
  }

  // The first pixel where two surfaces differ inside r, or none.
  static std::string FirstDifference(const Canvas& a, const Canvas& b, const CanvasRect& r,
                                     long* count = nullptr) {
    std::string first;
    long n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (a.ColourAt(x, y) != b.ColourAt(x, y)) {
          if (first.empty()) {
            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
          }
          ++n;
        }
      }
    }
    if (count) *count = n;
    return first;
  }
};

}  // namespace korvel::test
