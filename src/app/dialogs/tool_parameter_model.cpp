/*
 * Moves the hand tool sizes between the define settings and an editable copy.
 */
#include "app/dialogs/tool_parameter_model.h"

#include "app/dialogs/dialog_text.h"
#include "settings/ini/define_settings.h"

namespace korvel {

namespace {

// This order ties each index to its setting for loading and storing alike. The index is not
// checked, so callers stay within 0-7.
float* SizeSlots(DefineSettings& d, int i) {
  float* slots[kHandToolSizeCount] = {&d.weldingHeight, &d.weldingWidth, &d.grinderDepth,
                                      &d.grinderWidth,  &d.paperDepth,   &d.paperWidth,
                                      &d.brushWidth,    &d.heraWidth};
  return slots[i];
}

}  // namespace

ToolParameterModel ToolParameterModel::FromSettings() {
  ToolParameterModel m;
  for (int i = 0; i < kHandToolSizeCount; ++i) m.sizes[i] = *SizeSlots(gDefineSettings, i);
  return m;
}

std::string ToolParameterModel::Text(int i) const {
  return FormatFixed(sizes[i], 2, 4);
}

void ToolParameterModel::Read(int i, const std::string& text) {
  // Unchanged text keeps the stored float itself, with digits the text may not show.
  if (i < 0 || i >= kHandToolSizeCount || text == Text(i)) return;
  const float v = ReadFieldFloat(text);
  // A NaN fails this comparison too, so it also leaves the size alone.
  if (v > 0) sizes[i] = v;
}

void CommitToolParameters(const ToolParameterModel& model) {
  for (int i = 0; i < kHandToolSizeCount; ++i) *SizeSlots(gDefineSettings, i) = model.sizes[i];
}

}  // namespace korvel
