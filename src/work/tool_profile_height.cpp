#include "work/tool_profile_height.h"

#include <cmath>

#include "settings/tools/active_tool.h"

namespace korvel {

namespace {

// r is taken from d only when a zone asks for it, so that both entry points
// give the same value when r is exactly sqrt(d).
template <typename RadiusOf>
double ProfileHeight(double z0, double zc, double d, RadiusOf radius) {
  const ActiveTool& a = gActiveTool;
  const ActiveToolGeometry& g = a.geometry;
  const int type = a.tool.type;

  // A radius mill is a torus lip round a flat recess at height f: the flat
  // bottom zone of the other tools would put its underside at the tip inside
  // the lip, where the tool cannot reach.
  if (type == kToolRadius && d <= g.upperRadiusSq) {
    if (d <= g.recessRadiusSq) return z0 + a.tool.f;
    double u = g.cornerCentreRadius - radius();
    double rest = g.cornerRadiusSq - u * u;
    return zc - (rest > 0 ? std::sqrt(rest) : 0.0);
  }

  // Bottom.
  if (d <= g.bottomTangentRadiusSq) {
    const double T = g.bottomSlope;
    if (T == 0) return z0;
    if (type == kToolOval) {
      if (d < g.ovalSemiAxisESq)
        return z0 + g.ovalSemiAxisF * (1 - std::sqrt(1 - d / g.ovalSemiAxisESq));
      return z0 + g.ovalSemiAxisF;
    }
    if (g.flatCentreRadius == 0) return z0 + T * radius();
    if (d <= g.flatCentreRadiusSq) return z0;
    return z0 + (radius() - g.flatCentreRadius) * T;
  }
  // Corner.
  if (d <= g.sideTangentRadiusSq) {
    const double R = g.cornerRadius, R2 = g.cornerRadiusSq, xc = g.cornerCentreRadius;
    if (xc == 0) return d < R2 ? zc - std::sqrt(R2 - d) : zc;
    if (a.tool.R > 0) {
      double u = radius() - xc;
      return u < R ? zc - std::sqrt(R2 - u * u) : zc;
    }
    double v = R - radius() + xc;
    return v < R ? (zc - R) + std::sqrt(R2 - v * v) : zc - R;
  }
  // Side.
  if (d <= g.upperRadiusSq) return z0 + g.sideCotangent * radius() + g.sideLineOffset;
  // Shoulder, neck and shank.
  const ToolLengthRecord& L = a.length;
  const double L2 = L.L[1], L3 = L.L[2];
  if (d <= g.shankRadiusSq) {
    if (L.kind == kLength3 || L.kind == kLength3A) {
      if (d > g.neckTopRadiusSq)
        return z0 + L2 + L3 + (radius() - g.neckTopRadius) * g.shoulderSlope;
      return z0 + L2 + (radius() - g.upperRadius) * g.neckSlope;
    }
    return z0 + L2 + (radius() - g.upperRadius) * g.shoulderSlope;
  }
  // Holder.
  const ArborRecord& arbor = a.arbor;
  if (arbor.defined && d <= g.outerRadiusSq) {
    const int n = std::min(std::max(arbor.stepCount, 0), kArborMaxSteps);
    const double* Ra = g.arborStepRadius;
    const double* Ra2 = g.arborStepRadiusSq;
    const double* H = g.arborStepTop;
    if (arbor.form == 2) {
      for (int i = 1; i <= n + 1; ++i) {
        if (Ra2[i] < d) continue;
        if (i == 1) return z0 + H[0];
        if (arbor.kinds[i - 2] != 0) {
          float base = static_cast<float>(z0 + H[i - 2]);
          float rise = static_cast<float>((H[i - 1] - H[i - 2]) * (radius() - Ra[i - 1]) /
                                          (Ra[i] - Ra[i - 1]));
          return static_cast<double>(base) + static_cast<double>(rise);
        }
        return z0 + H[i - 1];
      }
    } else if (arbor.form == 1) {
      if (d <= Ra2[0]) return z0 + H[0];
      for (int i = 1; i <= n; ++i) {
        if (Ra2[i] < d) continue;
        float base = static_cast<float>(z0 + H[i - 1]);
        float rise =
            static_cast<float>((H[i] - H[i - 1]) * (radius() - Ra[i - 1]) / (Ra[i] - Ra[i - 1]));
        return static_cast<double>(base) + static_cast<double>(rise);
      }
    } else {
      for (int i = 1; i <= n; ++i) {
        if (Ra2[i] >= d) return z0 + H[i - 1];
      }
    }
  }
  return z0 + g.sideCotangent * radius() + g.sideLineOffset;
}

}  // namespace

float GetToolProfileHeight(double z0, double zc, double r, double d) {
  return static_cast<float>(ProfileHeight(z0, zc, d, [r] { return r; }));
}

float GetToolProfileHeightSq(double z0, double zc, double d) {
  return static_cast<float>(ProfileHeight(z0, zc, d, [d] { return std::sqrt(d); }));
}

}  // namespace korvel
