/*
 * Edits the colours and the two modes held in the model and redraws the controls after a change. A
 * click either flips a mode box or opens the chooser for the entry behind a button or swatch.
 * Nothing here touches the active colours, so the caller has to commit the model after OK.
 */
#include "app/dialogs/color_setting_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "platform/ui/color_dialog.h"

namespace korvel {

namespace {

void ShowEntry(WindowHandle d, const ColorSettingModel& m, const ColorEntryControl& e) {
  SetDlgItemSwatch(d, e.swatchId, m.colors.slots[e.editSlot]);
  // The swatch opens the chooser as the button does, so both follow the mode.
  const bool on = m.EntryEnabled(e.editSlot);
  EnableItem(d, e.buttonId, on);
  EnableItem(d, e.swatchId, on);
}

void ShowAll(WindowHandle d, const ColorSettingModel& m) {
  for (const auto& e : kColorEntryControls) ShowEntry(d, m, e);
  MarkCheck(d, kIdTopPathByPen, m.TopPathByPen());
  MarkCheck(d, kIdToolTopByPen, m.ToolTopByPen());
}

}  // namespace

int ShowColorSettingDialog(WindowHandle owner, ColorSettingModel& model) {
  auto fill = [](WindowHandle d, ColorSettingModel& m) { ShowAll(d, m); };
  auto click = [](WindowHandle d, int id, ColorSettingModel& m) -> LResult {
    if (id == kIdTopPathByPen || id == kIdToolTopByPen) {
      if (id == kIdTopPathByPen) m.FlipTopPathByPen();
      if (id == kIdToolTopByPen) m.FlipToolTopByPen();
      // A mode flip also changes which entries can be clicked, so more than the check box must be
      // redrawn.
      ShowAll(d, m);
      return 1;
    }
    const int slot = ColorEntryOfControl(id);
    // The slot is tested first because EntryEnabled says true for -1, which would then index
    // slots.
    if (slot < 0 || !m.EntryEnabled(slot)) return 0;
    if (ChooseColourFrom(d, &m.colors.slots[slot])) ShowAll(d, m);
    return 1;
  };
  return RunModelDialog(kColorSettingTemplate, owner, model, fill, kNothingToRead,
                        OnButtonClick(click));
}

}  // namespace korvel
