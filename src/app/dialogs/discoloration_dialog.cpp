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
  std::string shown[3][2];
  for (int k = 0; k < 3; ++k) {
    shown[k][0] = FormatFixed(model.bands[k].upper, 3, 9);
    shown[k][1] = FormatFixed(model.bands[k].lower, 3, 9);
  }
  auto fill = [&](WindowHandle d, DiscolorationModel& m) {
    for (int k = 0; k < 3; ++k) {
      SetDlgItemText(d, kBandControls[k].upper, shown[k][0].c_str());
      SetDlgItemText(d, kBandControls[k].lower, shown[k][1].c_str());
    }
    Enables(d, m);
  };
  auto read = [&](WindowHandle d, DiscolorationModel& m) {
    bool fits = true;
    for (int k = 0; k < 3; ++k) {
      fits = ReadChangedField(d, kBandControls[k].upper, shown[k][0], &m.bands[k].upper) && fits;
      fits = ReadChangedField(d, kBandControls[k].lower, shown[k][1], &m.bands[k].lower) && fits;
    }
    if (!fits) ShowDialogProblem(d, NotANumberProblem());
    return fits;
  };
  auto click = [](WindowHandle d, int id, DiscolorationModel& m) -> LResult {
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
  return RunModelDialog(kDiscolorationTemplate, owner, model, fill, read, OnButtonClick(click));
}

}  // namespace korvel
