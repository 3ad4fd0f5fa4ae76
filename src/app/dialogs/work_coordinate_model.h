// The work coordinate dialog: entries 1-200 of the work coordinate table,
// ten to a page, each field taking a number or a simple expression.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

enum : int {
  kIdWorkTab = 1070,
  kIdWorkModifyCtl = 1131,
  kIdWorkAxisLetterX = 1189,  // 1189-1191
  kIdWorkCoordinateLabel = 1320,
  kIdWorkNumberLabel = 1321,
};
inline constexpr int kWorkRowsPerPage = 10;
inline constexpr int kWorkPageCount = 20;
inline constexpr int kLastWorkEntry = 200;
inline int WorkRowLabelId(int r) {
  return 1279 + r;
}
// Row r (1-10), axis 0-2.
inline int WorkFieldId(int r, int axis) {
  return 1290 + 3 * (r - 1) + axis;
}

// One number, optionally followed by an operator and a second number
// ("10+5", "2*-3"); the result is written in every case.  1 when an
// operator was applied, else 0.  A division by 0 leaves the first number;
// text that is no number gives 0, and so does a result beyond the range of
// a double.  The operator is looked for only behind the first number, so
// "1e-3" is one number.
int EvaluateSimpleExpression(std::string_view text, double* result);

struct WorkCoordinateModel {
  std::vector<std::array<double, 3>> entries;  // 0-200; entry 0 is never edited
  int page = 0;
  int family = 0;  // the controller family: 0 labels G54-G59 and P1-P194
  char axisLetters[3] = {'X', 'Y', 'Z'};

  static WorkCoordinateModel FromTable();
  static std::string TabLabel(int tab);
  int RowEntry(int r) const { return kWorkRowsPerPage * page + r; }
  std::string RowLabel(int r) const;
  std::string FieldText(int r, int axis) const;
  // A field's text evaluated into the copy; a field still showing its
  // value keeps it exactly.
  void ReadField(int r, int axis, std::string_view text);
  bool DiffersFromTable() const;
};

// OK: entries 1-200 go into the table; when something changed and
// modifyCtlFile is set the definition is rewritten.  The rewrite's result,
// or 1 when none was needed.
int CommitWorkCoordinates(const WorkCoordinateModel& model, int modifyCtlFile);

}  // namespace korvel
