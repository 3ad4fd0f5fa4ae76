#include "app/dialogs/discoloration_dialog.h"

#include <string>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"
#include "view/info_panel.h"

namespace korvel {

namespace {

void Enables(WindowHandle d, const DiscolorationModel& m) {
  for (int k = 0; k < 3; ++k) {
    const BandControls& c = kBandControls[k];
    MarkCheck(d, c.check, m.On(k));
    EnableItem(d, c.check, m.CheckEnabled(k));
    for (int id : {c.upper, c.lower, c.fillUpper, c.fillLower})
      EnableItem(d, id, m.FieldsEnabled(k));
  }
}

}  // namespace

int ShowDiscolorationDialog(WindowHandle owner, DiscolorationModel& model) {
  DiscolorationModel m = model;
  std::string shown[3][2];
  for (int k = 0; k < 3; ++k) {
    shown[k][0] = FormatFixed(m.bands[k].upper, 3, 9);
    shown[k][1] = FormatFixed(m.bands[k].lower, 3, 9);
  }
  auto proc = [&](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      for (int k = 0; k < 3; ++k) {
        SetDlgItemText(d, kBandControls[k].upper, shown[k][0].c_str());
        SetDlgItemText(d, kBandControls[k].lower, shown[k][1].c_str());
      }
      Enables(d, m);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk) {
      bool fits = true;
      for (int k = 0; k < 3; ++k) {
        fits = ReadChangedField(d, kBandControls[k].upper, shown[k][0], &m.bands[k].upper) && fits;
        fits = ReadChangedField(d, kBandControls[k].lower, shown[k][1], &m.bands[k].lower) && fits;
      }
      if (!fits) {
        ShowDialogProblem(d, NotANumberProblem());
        return 1;
      }
      EndDialog(d, 1);
      return 1;
    }
    if (id == kIdCancel) {
      EndDialog(d, 0);
      return 1;
    }
    for (int k = 0; k < 3; ++k) {
      const BandControls& c = kBandControls[k];
      if (id == c.check) m.Flip(k);
      if (id == c.fillUpper || id == c.fillLower) {
        const float z = static_cast<float>(gPickedPoint[2]);
        SetDlgItemText(d, id == c.fillUpper ? c.upper : c.lower, FormatFixed(z, 3, 9).c_str());
      }
    }
    Enables(d, m);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kDiscolorationTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
