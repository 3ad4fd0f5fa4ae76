// What the information panel shows now: the last text drawn into each of
// its fields, kept by the field's rectangle, so that the shell can tell what
// a user reads there without reading pixels.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "settings/services/view_services.h"

namespace korvel {

struct PanelTexts {
  std::map<std::tuple<int, int, int, int>, std::string> byField;
};
extern PanelTexts gPanelTexts;

void NotePanelField(const PanelRect& rect, const std::string& text, int border);
// The text shown in the field at rect; empty when none was drawn there.
std::string PanelFieldText(const PanelRect& rect);

}  // namespace korvel
