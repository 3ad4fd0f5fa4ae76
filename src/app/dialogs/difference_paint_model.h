// The difference-paint dialog: how differences to the basic model are
// marked.
#pragma once

#include <string>

#include "settings/ini/define_settings.h"

namespace korvel {

enum : int {
  kIdDiffPlus = 1322,
  kIdDiffMinus = 1323,
  kIdDiffMarginLabel = 1328,
  kIdDiffMargin = 1324,
  kIdDiffHeight = 1325,
  kIdDiffNormal = 1326,
  kIdDiffPaint = 1359,
  kIdDiffPen = 1360,
  kIdDiffPenNumber = 1361,
  kIdDiffKeepColour = 1368,
  kIdDiffWidthLabel = 1362,
  kIdDiffWidth = 1363,
};

struct DifferencePaintModel {
  DifferenceSettings s;

  static DifferencePaintModel FromSettings() { return {gDifferenceSettings}; }
  // "元の同色部分は維持" is checked while unmarked nodes keep their colour.
  bool KeepOriginalColour() const { return s.clearUnmarked == 0; }
  void SetKeepOriginalColour(bool keep) { s.clearUnmarked = keep ? 0 : 1; }
  // Empty when OK may close the dialog, else the warning to show (its
  // caption "Warning").
  std::string Validate() const;
};

inline constexpr const char* kPenNumberWarning = "Pen No = 1-15";
inline constexpr const char* kWarningCaption = "Warning";

void CommitDifferencePaint(const DifferencePaintModel& model);

}  // namespace korvel
