#include "app/dialogs/define_work_by_origin_dialog.h"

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
  DefineWorkByOriginModel work = model;
  WorkDefinitionCommonGlue common(work.common);
  LResult r =
      AppDialogBox(280, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          for (int i = 0; i < 3; ++i) {
            const WorkAnchorAxis& a = work.anchors.axis[i];
            int anchor = a.anchor < 0 ? -1 : a.anchor > 0 ? 1 : 0;
            CheckRadioButton(d, kAnchorIds[i], kAnchorIds[i] + 2, kAnchorIds[i] + 1 + anchor);
            SetDlgItemDouble(d, kSizeIds[i], a.size);
            SetDlgItemDouble(d, kLowIds[i], a.lowMargin);
            SetDlgItemDouble(d, kHighIds[i], a.highMargin);
          }
          common.Init(d);
          return 1;
        }
        if (m != kWmCommand) return 0;
        const int id = LoWord(w);
        if (common.Command(d, id, HiWord(w))) return 1;
        if (id == kIdOk) {
          DefineWorkByOriginModel next = work;
          for (int i = 0; i < 3; ++i) {
            WorkAnchorAxis& a = next.anchors.axis[i];
            for (int k = 0; k < 3; ++k)
              if (IsDlgButtonChecked(d, kAnchorIds[i] + k) == kBstChecked) a.anchor = k - 1;
            if (!ReadDialogNumber(d, kSizeIds[i], &a.size) ||
                !ReadDialogNumber(d, kLowIds[i], &a.lowMargin) ||
                !ReadDialogNumber(d, kHighIds[i], &a.highMargin)) {
              ShowDialogProblem(d, NotANumberProblem());
              return 1;
            }
          }
          if (!common.ReadPitch(d)) return 1;
          next.common = work.common;
          if (DialogProblem p = next.Validate(); p.Any()) {
            ShowDialogProblem(d, p);
            return 1;
          }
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
  // The control point and the automatic pitch switch act at once.
  model.common.controlPointMode = work.common.controlPointMode;
  for (int i = 0; i < 3; ++i) model.common.specifiedPoint[i] = work.common.specifiedPoint[i];
  model.common.autoPitch = work.common.autoPitch;
  if (r != 1) return 0;
  model = work;
  return 1;
}

}  // namespace korvel
