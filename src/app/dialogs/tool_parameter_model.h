// The sizes of the hand-finishing tools.
#pragma once

#include <string>

namespace korvel {

inline constexpr int kHandToolSizeCount = 8;
// Edits 129-136: welding height and width, grinder depth and width, paper
// depth and width, brush width, spatula width.
inline constexpr int kIdHandToolFirst = 129;

struct ToolParameterModel {
  float sizes[kHandToolSizeCount] = {};

  static ToolParameterModel FromSettings();
  std::string Text(int i) const;
  // A size must be positive: anything else keeps the size as it was.
  void Read(int i, const std::string& text);
};

void CommitToolParameters(const ToolParameterModel& model);

}  // namespace korvel
