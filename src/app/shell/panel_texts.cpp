/*
 * Keeps the last text per panel field under the rectangle's four edges, so lookup needs exactly
 * the same rectangle and a redraw replaces the text.
 */
#include "app/shell/panel_texts.h"

namespace korvel {

PanelTexts gPanelTexts;

void NotePanelField(const PanelRect& rect, const std::string& text, int) {
  gPanelTexts.byField[{rect.left, rect.top, rect.right, rect.bottom}] = text;
}

std::string PanelFieldText(const PanelRect& rect) {
  auto it = gPanelTexts.byField.find({rect.left, rect.top, rect.right, rect.bottom});
  return it == gPanelTexts.byField.end() ? std::string() : it->second;
}

}  // namespace korvel
