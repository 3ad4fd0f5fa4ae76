#include "app/dialogs/define_work_by_2points_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kMinIds[3] = {142, 143, 144};
constexpr int kMaxIds[3] = {145, 146, 147};
}  // namespace

int ShowDefineWorkBy2PointsDialog(WindowHandle owner, DefineWorkBy2PointsModel& model) {
  DefineWorkBy2PointsModel work = model;
  WorkDefinitionCommonGlue common(work.common);
  LResult r =
      AppDialogBox(148, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          const WorkDefinitionBox& b = work.box;
          const double lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
          for (int i = 0; i < 3; ++i) {
            SetDlgItemDouble(d, kMinIds[i], lo[i]);
            SetDlgItemDouble(d, kMaxIds[i], hi[i]);
          }
          common.Init(d);
          return 1;
        }
        if (m != kWmCommand) return 0;
        const int id = LoWord(w);
        if (common.Command(d, id, HiWord(w))) return 1;
        if (id == kIdOk) {
          double lo[3], hi[3];
          for (int i = 0; i < 3; ++i)
            if (!ReadDialogNumber(d, kMinIds[i], &lo[i]) ||
                !ReadDialogNumber(d, kMaxIds[i], &hi[i])) {
              ShowDialogProblem(d, NotANumberProblem());
              return 1;
            }
          DefineWorkBy2PointsModel next = work;
          next.box = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
          for (int i = 0; i < 3; ++i)
            if (!(lo[i] < hi[i])) {
              ShowDialogProblem(d, ReversedBoxProblem(i));
              return 1;
            }
          if (!common.ReadPitch(d)) return 1;
          next.common = work.common;
          work = next;
          work.Store();
          EndDialog(d, 1);
          return 1;
        }
        if (id == kIdCancel) {
          EndDialog(d, 0);
          return 1;
        }
        return 0;
      });
  model.common.controlPointMode = work.common.controlPointMode;
  for (int i = 0; i < 3; ++i) model.common.specifiedPoint[i] = work.common.specifiedPoint[i];
  model.common.autoPitch = work.common.autoPitch;
  if (r != 1) return 0;
  model = work;
  return 1;
}

}  // namespace korvel
