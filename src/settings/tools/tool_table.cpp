/*
 * Keeps the program-wide tool table with the tool numbers and default arbor beside it, and manages
 * the memory of its slots. AllocToolTable sizes the eight arrays together and sets maxMagazine,
 * which IsSlot tests, so the two slot-clearing functions do nothing until it has succeeded.
 * FreeToolTable drops the arrays and maxMagazine in one swap, which makes IsSlot refuse again. The
 * naming function works on a record alone and does not touch the table.
 */
#include "settings/tools/tool_table.h"

#include <algorithm>
#include <new>

namespace korvel {

ToolTable gToolTable;
ArborRecord gDefaultArbor;
int gCurrentToolNumber = 0;
int gPreparedToolNumber = 0;
int gHighestMagazineNumber = 0;

int AllocToolTable(int maxMagazine) {
  FreeToolTable();
  int n = std::clamp(maxMagazine, 1, kMaxMagazineLimit);
  std::size_t slots = static_cast<std::size_t>(n) + 1;
  try {
    // The arrays grow in a local table that is moved in when complete, so gToolTable never shows a
    // maxMagazine that one of its arrays is too short for.
    ToolTable t;
    t.usedFlags.assign(slots, 0);
    t.tools.resize(slots);
    t.lengths.resize(slots);
    t.arbors.resize(slots);
    t.feedOpt.resize(slots);
    t.limits.resize(slots);
    t.shift.assign(slots, 0.0f);
    t.pen.assign(slots, 0);
    t.maxMagazine = n;
    gToolTable = std::move(t);
  } catch (const std::bad_alloc&) {
    FreeToolTable();
    return -9;
  }
  return 1;
}

void FreeToolTable() {
  // Swapping with empty vectors hands the memory back, not just the sizes.
  ToolTable empty;
  std::swap(gToolTable, empty);
}

void ClearToolSlot(int slot) {
  if (!gToolTable.IsSlot(slot)) return;
  gToolTable.tools[slot] = ToolRecord{};
  gToolTable.lengths[slot] = ToolLengthRecord{};
  gToolTable.arbors[slot] = ArborRecord{};
  gToolTable.feedOpt[slot] = ToolFeedOptRecord{};
  gToolTable.limits[slot] = ToolLimitRecord{};
  gToolTable.shift[slot] = 0.0f;
  gToolTable.pen[slot] = 0;
}

void EmptyNcToolSlot() {
  if (!gToolTable.IsSlot(0)) return;
  // Five fields change here; the slot's dimensions, name, profile and defined flag keep their
  // values.
  gToolTable.tools[0].type = -1;
  gToolTable.pen[0] = -1;
  gToolTable.shift[0] = kNoShiftGiven;
  gToolTable.arbors[0].defined = 0;
  gToolTable.lengths[0].kind = kLengthNone;
}

bool HasPercentBeforeComma(std::string_view text) {
  auto pct = text.find('%');
  auto comma = text.find(',');
  return pct != std::string_view::npos && comma != std::string_view::npos && pct < comma;
}

std::string GetToolTypeName(const ToolRecord& tool, bool english) {
  if (!tool.defined) return english ? "No Tool" : "工具無し";
  if (!tool.name.empty()) return tool.name;
  switch (tool.type) {
    case kToolBall:
      return english ? "Ball End mill" : "ボールエンドミル";
    case kToolFlat:
      return english ? "Flat End mill" : "フラットエンドミル";
    case kToolBull:
      return english ? "Bull End mill" : "ブルエンドミル";
    case kToolTaperBall:
      return english ? "Taper Ball End mill" : "テーパーボールエンドミル";
    case kToolVertical:
      return english ? "Vertical Mill" : "バーティカルミル";
    case kToolOval:
      // The comparison is with the body radius: D 20 with e 12 is Oval-R because 12 > 10, while e
      // 10 stays a plain oval.
      if (tool.e > tool.D / 2) return english ? "Oval-R Mill" : "複合楕円ミル";
      return english ? "Oval Mill" : "オーバルミル";
    case kToolTThrow:
      return english ? "T-Throw" : "Tスロー";
    case kToolRadius:
      return english ? "Radius Mill" : "ラジアスミル";
    case kToolKegaki:
      return english ? "Kegaki Tool" : "ケガキ工具";
    case kToolImportDxf:
      return "Import Dxf";
    case kToolImport:
      return "Import Tool";
    default:
      return english ? "Other Tool" : "その他の工具";
  }
}

void ResetToolTableState() {
  FreeToolTable();
  gDefaultArbor = ArborRecord{};
  gCurrentToolNumber = 0;
  gPreparedToolNumber = 0;
  gHighestMagazineNumber = 0;
}

}  // namespace korvel
