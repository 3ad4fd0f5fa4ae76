/*
 * Holds the thinning count and edge choices, and predicts from the present grid and work box how
 * large the thinned work will be.
 */
#include "app/dialogs/thin_work_model.h"

#include <algorithm>
#include <cmath>

#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "work/work_model.h"

namespace korvel {

ThinWorkModel ThinWorkModel::FromSettings() {
  return {gDefineSettings.thinCount, gDefineSettings.thinXEdge ? 1 : 0,
          gDefineSettings.thinYEdge ? 1 : 0};
}

ThinEstimate ThinWorkModel::Estimate(int n) const {
  if (n < 2) n = 1;
  ThinEstimate e;
  // As ThinWorkGrid counts: from the last column and row index.
  auto count = [n](std::int64_t last, int add) {
    // An empty grid arrives as -1 and is treated like a single node.
    if (last < 0) last = 0;
    // Indices 0, n, 2n and so on are kept. With 12 columns last is 11, and n = 5 keeps 0, 5 and
    // 10, so c is 3; adding the end makes it 4. With 11 columns the end, 10, is already kept and
    // nothing is added.
    std::int64_t c = last / n + 1;
    if (add && (last / n) * n < last) ++c;
    return std::max<std::int64_t>(c, 2);
  };
  e.columns = count(static_cast<std::int64_t>(gWorkGrid.nx) - 1, xAdd);
  e.rows = count(static_cast<std::int64_t>(gWorkGrid.ny) - 1, yAdd);
  e.nodes = e.columns * e.rows;
  const int level = gDmfSettings.workSaveLevel;
  // The save level sets the bytes per node: 5000 nodes at level 1 give 5000 * 4 + 168 = 20168
  // bytes.
  const std::int64_t perNode = level == 1 ? 4 : level == 2 ? 5 : 9;
  e.dmfBytes = e.nodes * perNode + 168;
  // A height of 10 with n = 5 gives 2 steps and so 3 layers.
  double layers = std::ceil((gWorkBox.topZ - gWorkBox.bottomZ) / n) + 1;
  // The value is cast to an integer below, so a non-finite one must be replaced first, and the cap
  // of 1e12 keeps the cast in range.
  if (!std::isfinite(layers) || layers < 2) layers = 2;
  layers = std::min(layers, 1e12);
  e.dmeBytes = (e.nodes + static_cast<std::int64_t>(layers) * (e.columns + e.rows)) * 30 + 152;
  return e;
}

DialogProblem ThinWorkModel::CountProblem() {
  return {"2以上の値を設定して下さい。", "間引き数エラー"};
}

void ThinWorkModel::Store() const {
  gDefineSettings.thinCount = count;
  gDefineSettings.thinXEdge = xAdd;
  gDefineSettings.thinYEdge = yAdd;
}

std::string WithThousandsSeparators(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2, with
    // six left, and before the 5, with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

}  // namespace korvel
