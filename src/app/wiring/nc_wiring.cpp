/*
 * Connects the NC reader and the view's path drawing to the shell's progress display, the active
 * tool and the parsed NURBS curve. The hooks look at the globals on each call, so a later change
 * of tool, settings or curve is picked up without installing again.
 */
#include "app/wiring/nc_wiring.h"

#include <cstdint>

#include "app/shell/progress.h"
#include "nc/nc_services.h"
#include "nc/nurbs.h"
#include "settings/ini/define_settings.h"
#include "settings/tools/active_tool.h"
#include "view/nc_motion.h"

namespace korvel {

namespace {

int NurbsCurveForView(int* order, int* knotCount, const double** knots) {
  const NurbsCurve& c = gNurbsCurve;
  // Fewer points than the order make no curve: order 4 with 3 points returns 0, and the outputs
  // stay unwritten.
  if (!c.allocated || c.order < 1 || c.pointCount < c.order) return 0;
  *order = c.order;
  *knotCount = c.knotCount;
  *knots = c.knots.data();
  return 1;
}

}  // namespace

void InstallNcWiring() {
  NcServiceHooks& n = gNcServiceHooks;
  n.progressBarOn = [] { return gDefineSettings.progressBar != 0 ? 1 : 0; };
  n.beginSubprogramProgress = [](const char* name, std::int64_t size) {
    shell::BeginSubProgress(name, size < 0 ? 0 : size);
  };
  n.addSubprogramProgress = [](std::int64_t bytes) {
    // A negative count cast to unsigned would become a huge step.
    if (bytes > 0) shell::AddSubProgress(static_cast<std::uint64_t>(bytes));
  };
  n.hideSubprogramProgress = [] { shell::HideSubProgress(); };
  // A tool the program or a plug-in defined lives only in the active tool,
  // not in the table slot.
  n.activeToolDiameter = [] { return static_cast<double>(gActiveTool.tool.D); };
  n.activeToolLength = [] { return static_cast<double>(gActiveTool.tool.h); };

  ViewNurbsHooks& v = gViewNurbsHooks;
  v.curve = &NurbsCurveForView;
  v.evaluatePoint = &EvaluateNurbsPoint;
  v.spanLength = &NurbsSpanLength;
}

}  // namespace korvel
