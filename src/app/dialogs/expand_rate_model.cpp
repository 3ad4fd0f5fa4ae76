#include "app/dialogs/expand_rate_model.h"

#include "app/dialogs/dialog_text.h"
#include "settings/ini/define_settings.h"

namespace korvel {

ExpandRateModel ExpandRateModel::FromSettings() {
  return {gDefineSettings.expandRate};
}

std::string ExpandRateModel::Text() const {
  return FormatFixed(rate, 2, 4);
}

void ExpandRateModel::Read(const std::string& text) {
  if (text == Text()) return;
  const double v = ReadFieldNumber(text);
  if (v > 0) rate = v;
}

void CommitExpandRate(const ExpandRateModel& model) {
  gDefineSettings.expandRate = model.rate;
}

}  // namespace korvel
