/*
 * Shows the stock box as two corners and, at OK, checks it and stores it with the pitch. Reading
 * works on local numbers and a copy of the model, so the model's box and the settings change only
 * after the checks have passed.
 */
#include "app/dialogs/define_work_by_2points_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kMinIds[3] = {142, 143, 144};
constexpr int kMaxIds[3] = {145, 146, 147};
}  // namespace

int ShowDefineWorkBy2PointsDialog(WindowHandle owner, DefineWorkBy2PointsModel& model) {
  auto fill = [](WindowHandle d, DefineWorkBy2PointsModel& m) {
    const WorkDefinitionBox& b = m.box;
    const double lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
    for (int i = 0; i < 3; ++i) {
      SetDlgItemDouble(d, kMinIds[i], lo[i]);
      SetDlgItemDouble(d, kMaxIds[i], hi[i]);
    }
    WorkDefinitionCommonGlue(m.common).Init(d);
  };
  auto read = [](WindowHandle d, DefineWorkBy2PointsModel& m) {
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i)
      if (!ReadDialogNumber(d, kMinIds[i], &lo[i]) || !ReadDialogNumber(d, kMaxIds[i], &hi[i])) {
        ShowDialogProblem(d, NotANumberProblem());
        return false;
      }
    DefineWorkBy2PointsModel next = m;
    next.box = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    // The minimum must be strictly lower, so 10 and 10 is refused like a reversed pair. The first
    // bad axis is the one reported.
    for (int i = 0; i < 3; ++i)
      if (!(lo[i] < hi[i])) {
        ShowDialogProblem(d, ReversedBoxProblem(i));
        return false;
      }
    if (!WorkDefinitionCommonGlue(m.common).ReadPitch(d)) return false;
    // The copy in next was made before ReadPitch; without this line the assignment below would put
    // the earlier common part back.
    next.common = m.common;
    m = next;
    m.Store();
    return true;
  };
  return RunWorkDefinitionDialog(148, owner, model, fill, read);
}

}  // namespace korvel
