/*
 * Keeps the editable copy of the work coordinate table and evaluates what is typed into its
 * fields. FromTable fills the copy, ReadField changes one value in it, and CommitWorkCoordinates
 * writes it back. Labels, texts and edits find their entry through RowEntry, so the page has to be
 * set before a row is used.
 */
#include "app/dialogs/work_coordinate_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/dialogs/dialog_text.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/controller/controller_writeback.h"
#include "settings/files/line_scan.h"

namespace korvel {

namespace {

// The conversion of the C library on a field: blanks skipped, then the
// longest number; *end is where it stopped (the start when nothing was
// converted).
double Convert(const std::string& text, std::size_t from, std::size_t* end) {
  // strchr also finds the terminator, hence the separate test for '\0', which keeps an embedded
  // null from being skipped as a blank.
  std::size_t at = from;
  while (at < text.size() && std::strchr(" \t\r\n\v\f", text[at]) && text[at] != '\0') ++at;
  int used = 0;
  const double v = ConvertDecimal(text.c_str() + at, &used);
  *end = used > 0 ? at + static_cast<std::size_t>(used) : from;
  return v;
}

}  // namespace

int EvaluateSimpleExpression(std::string_view input, double* result) {
  const std::string text(input.substr(0, kDialogNumberChars));
  std::size_t firstEnd = 0;
  double value = Convert(text, 0, &firstEnd);
  *result = FiniteOrZero(value);
  const std::size_t lead = text.find_first_of("0123456789-.\n");
  if (lead == std::string::npos) return 0;
  // Searching behind both the lead character and the first number keeps a sign from being taken
  // for the operator: in "-5-2" lead is 0 and firstEnd is 2, so the second minus is found and the
  // result is -7.
  const std::size_t from = std::max(lead + 1, firstEnd);
  const std::size_t op = text.find_first_of("-+*/", from);
  if (op == std::string::npos) return 0;
  std::size_t secondEnd = 0;
  const double second = Convert(text, op + 1, &secondEnd);
  switch (text[op]) {
    case '+':
      value += second;
      break;
    case '-':
      value -= second;
      break;
    case '*':
      value *= second;
      break;
    default:
      if (second != 0.0) value /= second;
      break;
  }
  *result = FiniteOrZero(value);
  return 1;
}

WorkCoordinateModel WorkCoordinateModel::FromTable() {
  WorkCoordinateModel m;
  // Entry 0 is copied as well, so that an entry number is directly its index.
  m.entries.resize(kWorkCoordinateEntries);
  for (int n = 0; n < kWorkCoordinateEntries; ++n)
    for (int a = 0; a < 3; ++a) m.entries[n][a] = gWorkCoordinateTable.entry[n][a];
  m.family = gControllerSettings.controllerFamily;
  for (int a = 0; a < 3; ++a) m.axisLetters[a] = gControllerSettings.axisNameLetters[a];
  return m;
}

std::string WorkCoordinateModel::TabLabel(int tab) {
  return FormatInt(kWorkRowsPerPage * tab + 1);
}

// For family 0, row 1 of page 0 gives "1(G54)", row 7 gives "7(P1)" and row 10 of page 19 gives
// "200(P194)". Other families show the bare entry number.
std::string WorkCoordinateModel::RowLabel(int r) const {
  const int n = RowEntry(r);
  char buf[48];
  if (family != 0)
    std::snprintf(buf, sizeof buf, "%d", n);
  else if (page == 0 && r <= 6)
    std::snprintf(buf, sizeof buf, "%d(G5%d)", r, r + 3);
  else
    std::snprintf(buf, sizeof buf, "%d(P%d)", n, n - 6);
  return buf;
}

std::string WorkCoordinateModel::FieldText(int r, int axis) const {
  return FormatFixed(entries[RowEntry(r)][axis], 3, 10);
}

void WorkCoordinateModel::ReadField(int r, int axis, std::string_view text) {
  const int n = RowEntry(r);
  // FieldText indexes the entries without a check, so this test has to come before the comparison
  // below.
  if (n < 1 || n > kLastWorkEntry || axis < 0 || axis > 2) return;
  if (text == FieldText(r, axis)) return;
  double v = 0;
  EvaluateSimpleExpression(text, &v);
  entries[n][axis] = v;
}

bool WorkCoordinateModel::DiffersFromTable() const {
  for (int n = 1; n <= kLastWorkEntry; ++n)
    for (int a = 0; a < 3; ++a)
      if (entries[n][a] != gWorkCoordinateTable.entry[n][a]) return true;
  return false;
}

int CommitWorkCoordinates(const WorkCoordinateModel& model, int modifyCtlFile) {
  // Compared before the loop overwrites the table; afterwards the two would be equal and the
  // rewrite would not run.
  const bool changed = modifyCtlFile && model.DiffersFromTable();
  for (int n = 1; n <= kLastWorkEntry; ++n)
    for (int a = 0; a < 3; ++a) gWorkCoordinateTable.entry[n][a] = model.entries[n][a];
  if (!changed) return 1;
  return RewriteCtlWorkCoordinates();
}

}  // namespace korvel
