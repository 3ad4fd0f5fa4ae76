/*
 * Edits an anchor, a size and two margins for each axis, together with the common pitch part.
 * Filling sets the radios and fields from the model. Reading goes into a copy, which replaces the
 * model and is stored only once it has passed validation.
 */
#include "app/dialogs/define_work_by_origin_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {

// Per axis: the first of the three anchor radios (-1, 0, 1), the size and
// the two margins.
constexpr int kAnchorIds[3] = {1379, 1389, 1399};
constexpr int kSizeIds[3] = {1383, 1393, 1403};
constexpr int kLowIds[3] = {1385, 1395, 1405};
constexpr int kHighIds[3] = {1387, 1397, 1407};

}  // namespace

int ShowDefineWorkByOriginDialog(WindowHandle owner, DefineWorkByOriginModel& model) {
  auto fill = [](WindowHandle d, DefineWorkByOriginModel& m) {
    for (int i = 0; i < 3; ++i) {
      const WorkAnchorAxis& a = m.anchors.axis[i];
      // Reduced to its sign because it is added to a control id below: an anchor of 3 counts as 1.
      // For X, -1 then selects 1379 and 1 selects 1381.
      int anchor = a.anchor < 0 ? -1 : a.anchor > 0 ? 1 : 0;
      CheckRadioButton(d, kAnchorIds[i], kAnchorIds[i] + 2, kAnchorIds[i] + 1 + anchor);
      SetDlgItemDouble(d, kSizeIds[i], a.size);
      SetDlgItemDouble(d, kLowIds[i], a.lowMargin);
      SetDlgItemDouble(d, kHighIds[i], a.highMargin);
    }
    WorkDefinitionCommonGlue(m.common).Init(d);
  };
  auto read = [](WindowHandle d, DefineWorkByOriginModel& m) {
    DefineWorkByOriginModel next = m;
    for (int i = 0; i < 3; ++i) {
      WorkAnchorAxis& a = next.anchors.axis[i];
      // Radio k stands for anchor k - 1. With none checked, the anchor copied from the model
      // stays.
      for (int k = 0; k < 3; ++k)
        if (IsDlgButtonChecked(d, kAnchorIds[i] + k) == kBstChecked) a.anchor = k - 1;
      // Stops at the first bad field; what was read before it sits in next and is dropped on
      // return.
      if (!ReadDialogNumber(d, kSizeIds[i], &a.size) ||
          !ReadDialogNumber(d, kLowIds[i], &a.lowMargin) ||
          !ReadDialogNumber(d, kHighIds[i], &a.highMargin)) {
        ShowDialogProblem(d, NotANumberProblem());
        return false;
      }
    }
    if (!WorkDefinitionCommonGlue(m.common).ReadPitch(d)) return false;
    // Must come before Validate, which checks the pitch held in next.
    next.common = m.common;
    if (DialogProblem p = next.Validate(); p.Any()) {
      ShowDialogProblem(d, p);
      return false;
    }
    m = next;
    m.Store();
    return true;
  };
  return RunWorkDefinitionDialog(280, owner, model, fill, read);
}

}  // namespace korvel
