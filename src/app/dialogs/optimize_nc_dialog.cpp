/*
 * Runs the optimise dialog over its model: a button goes to the model's Click and the dialog is
 * then redrawn from the result. The escape height is the exception, put in once and read back only
 * on acceptance. Storing the settings is left to CommitOptimizeNc.
 */
#include "app/dialogs/optimize_nc_dialog.h"

#include <iterator>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"

namespace korvel {

namespace {

// These are exactly the controls for which Enabled can return false; an id newly handled there
// must be added here or its look will not change.
constexpr int kEnableIds[] = {kOptNcIds[0],    kIdCutDataName, kIdCutDataAutoName, kCutDataIds[0],
                              kIdEscapeHeight, kIdEscapeLabel, kIdOptNcName,       kIdOptNcAutoName,
                              kOptCutIds[0],   kOptCutIds[1],  kOptCutIds[2],      kOptAirIds[0],
                              kOptAirIds[1],   kOptAirIds[2],  kOptAirIds[3]};

// Redraws all groups because one click can disable controls of another and change a file name. The
// height field is left out, so text typed there survives.
void Refresh(WindowHandle d, const OptimizeNcModel& m) {
  MarkRadio(d, kOptCutIds, 3, m.optCut);
  MarkRadio(d, kOptAirIds, 4, m.optAirCut);
  MarkRadio(d, kCutDataIds, 5, m.cutData);
  MarkRadio(d, kOptNcIds, 3, m.optNc);
  MarkCheck(d, kIdCutDataAutoName, m.cutDataNameMode != 0);
  MarkCheck(d, kIdOptNcAutoName, m.optNcNameMode != 0);
  SetDlgItemText(d, kIdCutDataName, m.CutDataNamePreview().c_str());
  SetDlgItemText(d, kIdOptNcName, m.OptNcNamePreview().c_str());
  for (int id : kEnableIds) EnableItem(d, id, m.Enabled(id));
}

}  // namespace

int ShowOptimizeNcDialog(WindowHandle owner, OptimizeNcModel& model) {
  // Has to live until the dialog ends, as fill and read hold it by reference.
  const std::string shownHeight = FormatFixed(model.escapeHeight, 3, 8);
  auto fill = [&](WindowHandle d, OptimizeNcModel& m) {
    SetDlgItemText(d, kIdEscapeHeight, shownHeight.c_str());
    Refresh(d, m);
  };
  auto read = [&](WindowHandle d, OptimizeNcModel& m) {
    if (ReadChangedField(d, kIdEscapeHeight, shownHeight, &m.escapeHeight)) return true;
    ShowDialogProblem(d, NotANumberProblem());
    return false;
  };
  auto click = [](WindowHandle d, int id, OptimizeNcModel& m) -> LResult {
    m.Click(id);
    Refresh(d, m);
    return 1;
  };
  return RunModelDialog(kOptimizeNcTemplate, owner, model, fill, read, OnButtonClick(click));
}

}  // namespace korvel
