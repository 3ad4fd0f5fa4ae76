// The expand rate: the factor of the zoom-in and zoom-out keys.
#pragma once

#include <string>

namespace korvel {

inline constexpr int kIdExpandRate = 164;

struct ExpandRateModel {
  double rate = 5.0;

  static ExpandRateModel FromSettings();
  std::string Text() const;
  // The field's value; a rate the zoom keys cannot divide by (0, negative,
  // no number) keeps the rate as it was.
  void Read(const std::string& text);
};

void CommitExpandRate(const ExpandRateModel& model);

}  // namespace korvel
