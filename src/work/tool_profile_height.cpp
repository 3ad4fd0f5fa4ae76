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
  return AssemblyProfileHeight(MakeToolProfileShape(a), a.geometry, a.tool.f, z0, zc, d, radius);
}

}  // namespace

float GetToolProfileHeight(double z0, double zc, double r, double d) {
  return static_cast<float>(ProfileHeight(z0, zc, d, [r] { return r; }));
}

float GetToolProfileHeightSq(double z0, double zc, double d) {
  return static_cast<float>(ProfileHeight(z0, zc, d, [d] { return std::sqrt(d); }));
}

}  // namespace korvel
