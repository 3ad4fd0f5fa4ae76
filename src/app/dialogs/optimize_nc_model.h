// The optimise dialog: what the optimising run does with cutting moves and
// air cuts and which of its two outputs it writes.  One output always stays
// chosen: choosing "none" for one disables "none" of the other.
#pragma once

#include <string>

namespace korvel {

enum : int {
  kIdOptCutGroup = 1231,
  kIdOptAirGroup = 1232,
  kIdCutDataGroup = 1233,
  kIdOptNcGroup = 1234,
  kIdEscapeLabel = 1262,
  kIdEscapeHeight = 1261,
  kIdCutDataName = 1257,
  kIdOptNcName = 1258,
  kIdCutDataAutoName = 1259,
  kIdOptNcAutoName = 1260,
};
inline constexpr int kOptCutIds[3] = {1060, 1061, 1062};
inline constexpr int kOptAirIds[4] = {1055, 1054, 1057, 1056};
inline constexpr int kCutDataIds[5] = {1067, 1068, 1069, 1073, 1074};
inline constexpr int kOptNcIds[3] = {1070, 1071, 1072};

struct OptimizeNcModel {
  int optCut = 1;
  int optAirCut = 3;
  float escapeHeight = 3.0f;
  int cutData = 2;
  int cutDataNameMode = 0;
  int optNc = 2;
  int optNcNameMode = 0;

  static OptimizeNcModel FromSettings();
  // Whether a control of the dialog can be used now.
  bool Enabled(int controlId) const;
  // A radio button or naming box; a control that is disabled changes
  // nothing.
  void Click(int controlId);
  std::string CutDataNamePreview() const;
  std::string OptNcNamePreview() const;
};

// OK: the seven settings are stored.
void CommitOptimizeNc(const OptimizeNcModel& model);

}  // namespace korvel
