#include "work/tool_profile_height.h"

#include <cmath>

#include "settings/tools/active_tool.h"
#include "work/tool_profile_zones.h"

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

  const ToolProfileShape p = MakeToolProfileShape(a);
  if (d <= g.upperRadiusSq) return CutterZoneHeight(p, g, z0, zc, d, radius);
  if (d <= g.shankRadiusSq) return NeckZoneHeight(p, g, z0, d, radius);
  double z;
  if (p.arborDefined && d <= g.outerRadiusSq && HolderZoneHeight(p, g, z0, d, radius, &z)) return z;
  // Beyond the holder the side line goes on.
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
