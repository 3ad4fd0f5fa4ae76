// The thinning dialog's model: keep every n-th node, with the ends added
// or cut, and the sizes the thinned work will take in the two file forms.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dialog_support.h"

namespace korvel {

struct ThinEstimate {
  std::int64_t columns = 0, rows = 0, nodes = 0;
  std::int64_t dmfBytes = 0;
  std::int64_t dmeBytes = 0;
};

struct ThinWorkModel {
  int count = 5;  // THIN COUNT
  int xAdd = 1;   // THIN X-EDGE ADD
  int yAdd = 1;

  static ThinWorkModel FromSettings();
  // The grid thinning makes of the present work with count n (below 2
  // counts as 1), counted as the thinning counts: by last indices.
  ThinEstimate Estimate(int n) const;
  // The spin: one up; one down while above 2.
  int SpinUp(int n) const { return n + 1; }
  int SpinDown(int n) const { return n > 2 ? n - 1 : n; }
  // "2以上の値を設定して下さい。" for a count below 2.
  static DialogProblem CountProblem();
  void Store() const;
};

// 1234567 as "1,234,567".
std::string WithThousandsSeparators(std::int64_t value);

}  // namespace korvel
