// The zones of the tool assembly's underside at a squared distance d from the
// axis: the cutter (bottom, corner, side), the shoulder, neck and shank, and
// the holder.  The row kernel and the profile height both take their heights
// from here, so the two can never disagree.  Inline, because the kernel asks
// for one height per grid node.
//
// The radius r = sqrt(d) is passed as a callable and taken only where a zone
// needs it, so that no node pays for a square root it does not use.
#pragma once

#include <algorithm>
#include <cmath>

#include "settings/tools/active_tool.h"

namespace korvel {

// What the zones read of the tool beside its derived geometry.
struct ToolProfileShape {
  int toolType = 0;
  double cornerRadiusSigned = 0;  // the tool's R: its sign chooses convex or concave
  int lengthKind = 0;
  double L2 = 0, L3 = 0;
  int arborDefined = 0, arborForm = 0;
  int arborStepCount = 0;  // within 0 .. kArborMaxSteps
  int arborKinds[kArborMaxSteps] = {};
};

inline ToolProfileShape MakeToolProfileShape(const ActiveTool& tool) {
  ToolProfileShape p;
  p.toolType = tool.tool.type;
  p.cornerRadiusSigned = tool.tool.R;
  p.lengthKind = tool.length.kind;
  p.L2 = tool.length.L[1];
  p.L3 = tool.length.L[2];
  p.arborDefined = tool.arbor.defined;
  p.arborForm = tool.arbor.form;
  p.arborStepCount = std::clamp(tool.arbor.stepCount, 0, kArborMaxSteps);
  std::copy(tool.arbor.kinds, tool.arbor.kinds + kArborMaxSteps, p.arborKinds);
  return p;
}

// The cutter at d <= upperRadiusSq; z0 the tip height, zc the corner-arc
// centre height.
template <typename RadiusOf>
inline double CutterZoneHeight(const ToolProfileShape& p, const ActiveToolGeometry& g, double z0,
                               double zc, double d, RadiusOf radius) {
  if (d <= g.bottomTangentRadiusSq) {
    const double T = g.bottomSlope;
    if (T == 0) return z0;
    if (p.toolType == kToolOval) {
      if (d < g.ovalSemiAxisESq)
        return z0 + g.ovalSemiAxisF * (1 - std::sqrt(1 - d / g.ovalSemiAxisESq));
      return z0 + g.ovalSemiAxisF;
    }
    if (g.flatCentreRadius == 0) return z0 + T * radius();
    if (d <= g.flatCentreRadiusSq) return z0;
    return z0 + (radius() - g.flatCentreRadius) * T;
  }
  if (d <= g.sideTangentRadiusSq) {
    const double R = g.cornerRadius, R2 = g.cornerRadiusSq, xc = g.cornerCentreRadius;
    if (xc == 0) return d < R2 ? zc - std::sqrt(R2 - d) : zc;
    if (p.cornerRadiusSigned > 0) {
      const double u = radius() - xc;
      return u < R ? zc - std::sqrt(R2 - u * u) : zc;
    }
    const double v = R - radius() + xc;
    return v < R ? (zc - R) + std::sqrt(R2 - v * v) : zc - R;
  }
  return z0 + g.sideCotangent * radius() + g.sideLineOffset;
}

// Shoulder, neck and shank at upperRadiusSq < d <= shankRadiusSq.  With a
// neck (kinds 3 and 13) the shank beyond the neck's top rises from L2 + L3
// at the neck's top radius with the shoulder's slope, the neck within it
// from L2 at the cutter's top with its own slope; without one the shoulder
// rises from L2 at the cutter's top.
//
// The work height queries take the radii enlarged for the grid, flat up to
// them (kGridRadii), and form the base sums in single precision (Z float).
template <bool kGridRadii, typename Z, typename RadiusOf>
inline double NeckZoneHeightOf(const ToolProfileShape& p, const ActiveToolGeometry& g, Z z0,
                               double d, RadiusOf radius) {
  const double cutterTop = kGridRadii ? g.gridUpperRadius : g.upperRadius;
  if (p.lengthKind == kLength3 || p.lengthKind == kLength3A) {
    if (d > g.neckTopRadiusSq) {
      const Z base = z0 + static_cast<Z>(p.L2) + static_cast<Z>(p.L3);
      if (kGridRadii && d <= g.gridNeckRadiusSq) return base;
      const double neckTop = kGridRadii ? g.gridNeckRadius : g.neckTopRadius;
      return base + (radius() - neckTop) * g.shoulderSlope;
    }
    const Z base = z0 + static_cast<Z>(p.L2);
    if (kGridRadii && d <= g.gridUpperRadiusSq) return base;
    return base + (radius() - cutterTop) * g.neckSlope;
  }
  const Z base = z0 + static_cast<Z>(p.L2);
  if (kGridRadii && d <= g.gridUpperRadiusSq) return base;
  return base + (radius() - cutterTop) * g.shoulderSlope;
}

template <typename RadiusOf>
inline double NeckZoneHeight(const ToolProfileShape& p, const ActiveToolGeometry& g, double z0,
                             double d, RadiusOf radius) {
  return NeckZoneHeightOf<false>(p, g, z0, d, radius);
}

// The holder of a defined arbor at shankRadiusSq < d <= outerRadiusSq.
// Returns false when no step covers d.
template <typename RadiusOf>
inline bool HolderZoneHeight(const ToolProfileShape& p, const ActiveToolGeometry& g, double z0,
                             double d, RadiusOf radius, double* z) {
  const int n = p.arborStepCount;
  const double* Ra = g.arborStepRadius;
  const double* Ra2 = g.arborStepRadiusSq;
  const double* H = g.arborStepTop;
  // A sloped step from top h to h + 1 between radii k and k + 1; base and
  // rise are each rounded to float before they are added.
  auto slope = [&](int h, int k) {
    const float base = static_cast<float>(z0 + H[h]);
    const float rise =
        static_cast<float>((H[h + 1] - H[h]) * (radius() - Ra[k]) / (Ra[k + 1] - Ra[k]));
    return static_cast<double>(base) + static_cast<double>(rise);
  };
  if (p.arborForm == 2) {
    for (int i = 1; i <= n + 1; ++i) {
      if (Ra2[i] < d) continue;
      if (i == 1) {
        *z = z0 + H[0];
      } else if (p.arborKinds[i - 2] != 0) {
        *z = slope(i - 2, i - 1);
      } else {
        *z = z0 + H[i - 1];
      }
      return true;
    }
    return false;
  }
  if (p.arborForm == 1) {
    if (d <= Ra2[0]) {
      *z = z0 + H[0];
      return true;
    }
    for (int i = 1; i <= n; ++i) {
      if (Ra2[i] < d) continue;
      *z = slope(i - 1, i - 1);
      return true;
    }
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    if (Ra2[i] >= d) {
      *z = z0 + H[i - 1];
      return true;
    }
  }
  return false;
}

// The whole assembly's underside at d (the profile height of the sweeps);
// recessHeight is a radius mill's recess flat f above the tip.
template <typename RadiusOf>
inline double AssemblyProfileHeight(const ToolProfileShape& p, const ActiveToolGeometry& g,
                                    double recessHeight, double z0, double zc, double d,
                                    RadiusOf radius) {
  // A radius mill is a torus lip round a flat recess at height f: the flat
  // bottom zone of the other tools would put its underside at the tip inside
  // the lip, where the tool cannot reach.
  if (p.toolType == kToolRadius && d <= g.upperRadiusSq) {
    if (d <= g.recessRadiusSq) return z0 + recessHeight;
    double u = g.cornerCentreRadius - radius();
    double rest = g.cornerRadiusSq - u * u;
    return zc - (rest > 0 ? std::sqrt(rest) : 0.0);
  }
  if (d <= g.upperRadiusSq) return CutterZoneHeight(p, g, z0, zc, d, radius);
  if (d <= g.shankRadiusSq) return NeckZoneHeight(p, g, z0, d, radius);
  double z;
  if (p.arborDefined && d <= g.outerRadiusSq && HolderZoneHeight(p, g, z0, d, radius, &z)) return z;
  // Beyond the holder the side line goes on.
  return z0 + g.sideCotangent * radius() + g.sideLineOffset;
}

}  // namespace korvel
