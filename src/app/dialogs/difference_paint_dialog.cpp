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
  const Shown shown{FormatFixed(model.s.margin, 3, 8), FormatInt(model.s.pen),
                    FormatFixed(model.s.growthRadius, 3, 8)};
  auto fill = [&](WindowHandle d, DifferencePaintModel& m) {
    SetDlgItemText(d, kIdDiffMargin, shown.margin.c_str());
    SetDlgItemText(d, kIdDiffPenNumber, shown.pen.c_str());
    SetDlgItemText(d, kIdDiffWidth, shown.width.c_str());
    Marks(d, m);
  };
  auto read = [&](WindowHandle d, DifferencePaintModel& m) {
    bool fits = ReadChangedField(d, kIdDiffMargin, shown.margin, &m.s.margin);
    fits = ReadChangedField(d, kIdDiffPenNumber, shown.pen, &m.s.pen) && fits;
    fits = ReadChangedField(d, kIdDiffWidth, shown.width, &m.s.growthRadius) && fits;
    if (!fits) {
      ShowDialogProblem(d, NotANumberProblem());
      return false;
    }
    const std::string warning = m.Validate();
    if (warning.empty()) return true;
    ShowMessageBox(d, warning.c_str(), kWarningCaption, kMbOk | kMbTopmost);
    return false;
  };
  auto click = [](WindowHandle d, int id, DifferencePaintModel& m) -> LResult {
    switch (id) {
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
      default:
        return 0;
    }
    Marks(d, m);
    return 1;
  };
  return RunModelDialog(kDifferencePaintTemplate, owner, model, fill, read,
                        OnButtonClick(click));
}

}  // namespace korvel
