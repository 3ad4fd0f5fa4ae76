#include "app/dialogs/difference_paint_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

constexpr int kSideIds[2] = {kIdDiffMinus, kIdDiffPlus};  // side -1, +1
constexpr int kDirectionIds[2] = {kIdDiffHeight, kIdDiffNormal};
constexpr int kColourIds[2] = {kIdDiffPaint, kIdDiffPen};

struct Shown {
  std::string margin, pen, width;
};

void Marks(WindowHandle d, const DifferencePaintModel& m) {
  MarkRadio(d, kSideIds, 2, m.s.side > 0 ? 1 : 0);
  MarkRadio(d, kDirectionIds, 2, m.s.direction == 1 ? 1 : 0);
  MarkRadio(d, kColourIds, 2, m.s.markByPen == 1 ? 1 : 0);
  MarkCheck(d, kIdDiffKeepColour, m.KeepOriginalColour());
}

}  // namespace

int ShowDifferencePaintDialog(WindowHandle owner, DifferencePaintModel& model) {
  DifferencePaintModel m = model;
  Shown shown{FormatFixed(m.s.margin, 3, 8), FormatInt(m.s.pen),
              FormatFixed(m.s.growthRadius, 3, 8)};
  auto proc = [&](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      SetDlgItemText(d, kIdDiffMargin, shown.margin.c_str());
      SetDlgItemText(d, kIdDiffPenNumber, shown.pen.c_str());
      SetDlgItemText(d, kIdDiffWidth, shown.width.c_str());
      Marks(d, m);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    switch (LoWord(wParam)) {
      case kIdDiffPlus:
        m.s.side = 1;
        break;
      case kIdDiffMinus:
        m.s.side = -1;
        break;
      case kIdDiffHeight:
        m.s.direction = 0;
        break;
      case kIdDiffNormal:
        m.s.direction = 1;
        break;
      case kIdDiffPaint:
        m.s.markByPen = 0;
        break;
      case kIdDiffPen:
        m.s.markByPen = 1;
        break;
      case kIdDiffKeepColour:
        m.SetKeepOriginalColour(!m.KeepOriginalColour());
        break;
      case kIdOk: {
        bool fits = ReadChangedField(d, kIdDiffMargin, shown.margin, &m.s.margin);
        fits = ReadChangedField(d, kIdDiffPenNumber, shown.pen, &m.s.pen) && fits;
        fits = ReadChangedField(d, kIdDiffWidth, shown.width, &m.s.growthRadius) && fits;
        if (!fits) {
          ShowDialogProblem(d, NotANumberProblem());
          return 1;
        }
        const std::string warning = m.Validate();
        if (!warning.empty()) {
          ShowMessageBox(d, warning.c_str(), kWarningCaption, kMbOk | kMbTopmost);
          return 1;
        }
        EndDialog(d, 1);
        return 1;
      }
      case kIdCancel:
        EndDialog(d, 0);
        return 1;
      default:
        return 0;
    }
    Marks(d, m);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kDifferencePaintTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
