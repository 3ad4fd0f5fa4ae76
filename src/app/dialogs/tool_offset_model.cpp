/*
 * Copies one pair of controller tables into a model, D for kind 0 and H otherwise, lets page rows
 * be read and changed as text, and writes the result back. Row methods turn a row of the current
 * page into an entry number through RowNumber, after RowUsed has confirmed that the row has one.
 * CommitToolOffsets updates the tables each time, but rewrites the control file only if asked to
 * and a value differed.
 */
#include "app/dialogs/tool_offset_model.h"

#include <cstdio>

#include "app/dialogs/dialog_text.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/controller/controller_writeback.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

float* OffsetTable(int kind) {
  return kind == 0 ? gToolOffsetTables.dValue : gToolOffsetTables.hValue;
}
float* WearTable(int kind) {
  return kind == 0 ? gToolOffsetTables.dWear : gToolOffsetTables.hWear;
}

void TakeField(float& value, const std::string& text) {
  // The shown text may be rounded, so unchanged text is not parsed: that would replace the stored
  // float with its rounded form and make DiffersFromTables report a change nobody made.
  if (text == FormatFixed(value, 3, 9)) return;
  value = ReadFieldFloat(text);
}

}  // namespace

ToolOffsetModel ToolOffsetModel::FromTables(int kind) {
  ToolOffsetModel m;
  m.kind = kind == 0 ? 0 : 1;
  m.memoryType = gControllerSettings.toolOffsetMemoryType;
  const float* o = OffsetTable(m.kind);
  const float* w = WearTable(m.kind);
  // The tables are copied from entry 0 on, so number n has the same index in the model and in the
  // table.
  m.offset.assign(o, o + kToolOffsetEntries);
  m.wear.assign(w, w + kToolOffsetEntries);
  return m;
}

std::string ToolOffsetModel::TabLabel(int tab) {
  const int first = kOffsetRowsPerPage * tab + 1;
  char buf[16];
  // The label is the first number on the page, padded to two digits on the first five pages: tab 0
  // gives 01.
  std::snprintf(buf, sizeof buf, tab < 5 ? "%02d" : "%d", first);
  return buf;
}

std::string ToolOffsetModel::Title() const {
  return kind == 0 ? UiText("工具径補正値(D-CODE)設定", "Setting of D-CODE")
                   : UiText("工具長補正値(H-CODE)設定", "Setting of H-CODE");
}

std::string ToolOffsetModel::RowLabel(int r) const {
  if (!RowUsed(r)) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, kind == 0 ? "D%02d" : "H%02d", RowNumber(r));
  return buf;
}

std::string ToolOffsetModel::OffsetText(int r) const {
  return RowUsed(r) ? FormatFixed(offset[RowNumber(r)], 3, 9) : std::string();
}

std::string ToolOffsetModel::WearText(int r) const {
  return RowUsed(r) && WearEnabled() ? FormatFixed(wear[RowNumber(r)], 3, 9) : std::string();
}

void ToolOffsetModel::ReadRow(int r, const std::string& offsetText, const std::string& wearText) {
  if (!RowUsed(r)) return;
  const int n = RowNumber(r);
  TakeField(offset[n], offsetText);
  if (WearEnabled()) TakeField(wear[n], wearText);
}

bool ToolOffsetModel::DiffersFromTables() const {
  const float* o = OffsetTable(kind);
  const float* w = WearTable(kind);
  // Entry 0 takes no part, here or in CommitToolOffsets; numbers start at 1.
  for (int n = 1; n <= kLastOffsetNumber; ++n) {
    if (offset[n] != o[n]) return true;
    if (WearEnabled() && wear[n] != w[n]) return true;
  }
  return false;
}

int CommitToolOffsets(const ToolOffsetModel& model, int modifyCtlFile) {
  // Must be worked out before the loop below: once the model is copied into the tables nothing
  // would differ, and the control file would not be rewritten.
  const bool changed = modifyCtlFile && model.DiffersFromTables();
  float* o = OffsetTable(model.kind);
  float* w = WearTable(model.kind);
  for (int n = 1; n <= kLastOffsetNumber; ++n) {
    o[n] = model.offset[n];
    // With wear disabled the wear table keeps its values, just as DiffersFromTables leaves wear
    // out of the comparison.
    if (model.WearEnabled()) w[n] = model.wear[n];
  }
  // No rewrite needed counts as success and gives 1; otherwise the caller gets the result of the
  // rewrite, which starts after the tables have their new values.
  if (!changed) return 1;
  return RewriteCtlOffsetMemory(model.kind);
}

}  // namespace korvel
