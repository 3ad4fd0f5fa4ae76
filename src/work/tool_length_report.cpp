/*
 * Turns the measurements collected in gToolLengthReport into one text line for the current tool,
 * and separately sums the volume between the current heights and their backup. The report line is
 * built up in memory in a fixed order, from the tool name through the checked lengths to the cause
 * of a stop, and goes to the file in one write. The measurements are then reset so that the next
 * line starts fresh. The volume compares the two height buffers, so it means something only once
 * the backup has been filled.
 */
#include "work/tool_length_report.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

double gTotalRemovedVolume = 0;

namespace {

// Both numbers are passed whatever the format holds; a format with one field ignores the second.
// The two language texts must therefore take the same fields in the same order. Text past 159
// bytes is cut.
void Append(std::string& line, const char* japanese, const char* english, double a = 0,
            double b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, UiText(japanese, english), a, b);
  line += buf;
}

}  // namespace

void WriteToolLengthReportLine(int operatorStop, int reason) {
  ToolLengthReport& rep = gToolLengthReport;
  const bool output = gDefineSettings.arborCheckMode == 1 || gDefineSettings.heightCheckMode == 1 ||
                      gDefineSettings.chipWidthCheckMode == 1;
  // Returning here keeps the measurements gathered so far, since the reset stands at the end.
  if (!output || IsPathDrawing(gCuttingMode) || rep.pending != 1) return;
  const ActiveTool& t = gActiveTool;
  const bool english = gShellShared.englishUi != 0;
  // A number that is no table slot has no record to name, so the active tool stands in.
  const ToolRecord& record =
      gToolTable.IsSlot(gCurrentToolNumber) ? gToolTable.tools[gCurrentToolNumber] : t.tool;
  std::string line;
  char head[160];
  if (t.temporaryToolActive) {
    std::snprintf(head, sizeof head, "TMP:%s", GetToolTypeName(t.tool, english).c_str());
  } else {
    std::snprintf(head, sizeof head, "T%02d:%s", gCurrentToolNumber,
                  GetToolTypeName(record, english).c_str());
  }
  line += head;
  const int kind = t.length.kind;
  if (gDefineSettings.arborCheckMode == 1) {
    if (!t.arbor.defined && !t.attachmentMounted) {
      line += UiText(":ARBOR未定義（算出不能） ", ":ARBOR not defined ");
    } else {
      // The largest demand wins. With length type 1, kind kLength2, protrusion 40, L[2] 30 and
      // under-neck length 12, L becomes 42 and is printed as 43.000, one more than measured.
      double L = rep.protrusion;
      const int type = gDefineSettings.lengthType;
      if (type == 1 && kind == kLength2) L = std::max(L, t.length.L[2] + rep.underNeckLength);
      if (type == 1 && kind == kLength3)
        L = std::max(L, t.geometry.shankStartHeight + rep.underNeckLength);
      if (type == 4 && (kind == kLength2 || kind == kLength3)) L = std::max(L, rep.underNeckLength);
      rep.protrusion = L;
      Append(line, ":突出=%8.3f以上", ":Length=%8.3f", L + 1);
    }
    if (kind >= 2 && kind <= 9) {
      // A negative taper length means there is no usable value, so NG is printed in its place.
      if (rep.taperLength < 0) {
        Append(line, ":首下=%7.3f or Lt= NG", ":Lu=%7.3f or Lt= NG", rep.underNeckLength + 1);
      } else {
        Append(line, ":首下=%7.3f or Lt=%7.3f以上", ":Lu=%7.3f or Lt=%7.3f",
               rep.underNeckLength + 1, rep.taperLength + 1);
      }
    }
  }
  if (gDefineSettings.heightCheckMode == 1)
    Append(line, ":刃長=%8.3f以上", ":Height=%8.3f", rep.cuttingHeight + 1);
  // These two values are printed as measured, without the 1 added to the lengths above.
  if (gDefineSettings.chipWidthCheckMode == 1) {
    if (t.tool.type == kToolVertical) {
      Append(line, ":チップ幅=%8.3f以上", ":TipW=%8.3f", rep.tipWidth);
    } else if (t.tool.type == kToolRadius) {
      Append(line, ":中心高さ=%8.3f以上", ":CenterH=%8.3f", rep.centreHeight);
    } else {
      line += UiText(":NOT VERTICAL（算出不能）", ":NOT VERTICAL ");
    }
  }
  // The first match wins, so an operator stop hides the reason, and 7 must be tested before the
  // general case: 101 reads as an NC error, 100 as interference.
  if (operatorStop) {
    line += UiText(" *警告*中断(操作)", " *Warning*STOP(Operation)");
  } else if (reason == 7) {
    line += UiText(" *警告*中断(過負荷)", " *Warning*STOP(Over Load)");
  } else if (reason > 100) {
    line += UiText(" *警告*中断(NCエラー)", " *Warning*STOP(NC Error)");
  } else if (reason > 0) {
    line += UiText(" *警告*中断(干渉など)", " *Warning*STOP(Interference etc)");
  }
  line += '\n';
  // Without an open file the line is dropped, but the measurements are cleared all the same.
  if (std::FILE* f = gToolLengthReportFile.stream) std::fputs(line.c_str(), f);
  rep = ToolLengthReport{};
}

void ComputeRemovedVolume() {
  gTotalRemovedVolume = 0;
  const std::uint64_t n = gWorkGrid.nodeCount;
  const float* cur = gWorkHeights.current;
  if (n == 0 || !cur || !gDmfSettings.workDataLevel.keepBackup) return;
  const NodeArray<float>& a = gWorkHeights.bufferA;
  const NodeArray<float>& b = gWorkHeights.bufferB;
  const NodeArray<float>& other = cur == a.data() ? b : a;
  // The current heights must lie in one of the two buffers and the other must cover the whole
  // grid; otherwise the total stays at the 0 set on entry.
  if (!other.exists() || other.count() < n || (cur != a.data() && cur != b.data())) return;
  const float* old = other.data();
  const int nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  double sum = 0;
  for (int iy = 0; iy < ny; ++iy) {
    const double rowWeight = (iy == 0 || iy == ny - 1) ? 0.5 : 1.0;
    const std::uint64_t base = static_cast<std::uint64_t>(iy) * nx;
    double row = 0, edges = 0;
    for (int ix = 0; ix < nx; ++ix) {
      const double dz = static_cast<double>(cur[base + ix]) - old[base + ix];
      if (ix == 0 || ix == nx - 1) {
        edges += dz;
      } else {
        row += dz;
      }
    }
    // Half weights on the edges make a corner count a quarter. On a 3 by 3 grid lowered by 1
    // throughout, the rows give -1, -2 and -1, so the sum is -4, matching its 2 by 2 cells.
    sum += rowWeight * (row + 0.5 * edges);
  }
  gTotalRemovedVolume = sum * gWorkGrid.cellArea;
}

}  // namespace korvel
