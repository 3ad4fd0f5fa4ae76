// The offset dialog: the D or H offsets 1-999 with their wear, twenty to a
// page, edited on working copies and written back into the controller
// definition only when something changed.
#pragma once

#include <string>
#include <vector>

namespace korvel {

enum : int {
  kIdOffsetTab = 1070,
  kIdOffsetModifyCtl = 1131,
  kIdOffsetHeader1 = 1194,
  kIdWearHeader1 = 1195,
  kIdOffsetHeader2 = 1196,
  kIdWearHeader2 = 1197,
};
inline constexpr int kOffsetRowsPerPage = 20;
inline constexpr int kOffsetPageCount = 50;
inline constexpr int kLastOffsetNumber = 999;
// Row r (1-20): its label, offset edit and wear edit.
inline int OffsetRowLabelId(int r) {
  return 1070 + r;
}
inline int OffsetRowValueId(int r) {
  return 1090 + r;
}
inline int OffsetRowWearId(int r) {
  return 1110 + r;
}

struct ToolOffsetModel {
  int kind = 0;                     // 0 D numbers, 1 H numbers
  int memoryType = 3;               // 1 offsets without wear; 2, 3 with wear
  std::vector<float> offset, wear;  // by number, 0-999
  int page = 0;

  // Working copies of the kind's tables.
  static ToolOffsetModel FromTables(int kind);

  static std::string TabLabel(int tab);
  std::string Title() const;
  int RowNumber(int r) const { return kOffsetRowsPerPage * page + r; }
  // Number 1000 has no row: blank and disabled.
  bool RowUsed(int r) const { return RowNumber(r) <= kLastOffsetNumber; }
  bool WearEnabled() const { return memoryType == 2 || memoryType == 3; }
  std::string RowLabel(int r) const;
  std::string OffsetText(int r) const;
  std::string WearText(int r) const;
  // A page's fields read back: a field still showing what it was given keeps
  // the value it stands for, so an untouched page changes nothing.
  void ReadRow(int r, const std::string& offsetText, const std::string& wearText);
  // True when numbers 1-999 differ from the tables (the wear only where the
  // memory type has one).
  bool DiffersFromTables() const;
};

// OK: the working copies go into the tables (the wear only with wear);
// when something changed and modifyCtlFile is set the definition is
// rewritten.  The rewrite's result, or 1 when none was needed.
int CommitToolOffsets(const ToolOffsetModel& model, int modifyCtlFile);

}  // namespace korvel
