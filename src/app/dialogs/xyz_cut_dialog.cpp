/*
 * Edits the cut levels and the four X and Y limits of a model. Fill writes the model into the
 * controls, Other follows scrolls, clicks and edits, and Accept reads all fields again, snaps the
 * limits and calls Store. The filling_ flag marks the changes made by the code itself, so that
 * Other does not take them for typing.
 */
#include "app/dialogs/xyz_cut_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int { kIdZCut = 1014, kIdZMinimum = 1019, kIdCutToBottom = 1181, kIdBottomToMinimum = 1182 };
// By XyzLimit: XMAX, YMAX, XMIN, YMIN.
constexpr int kEditIds[4] = {1016, 1018, 1015, 1017};
// Same order as kEditIds, because one index serves all three tables and the model: button 1257 is
// index 2, with edit 1015 and spin 1251.
constexpr int kButtonIds[4] = {1255, 1256, 1257, 1258};
constexpr int kSpinIds[4] = {1253, 1254, 1251, 1252};

// Gives -1 for an id outside the table, which callers use to tell foreign controls apart.
int LimitOf(const int (&ids)[4], int id) {
  for (int i = 0; i < 4; ++i)
    if (ids[i] == id) return i;
  return -1;
}

// Holds the model by reference, so the model has to outlive it. Edits reach the model while the
// dialog is open and not only in Accept.
class XyzCutDialog {
 public:
  explicit XyzCutDialog(XyzCutModel& m) : m_(m) {}

  void Fill(WindowHandle d) {
    // Setting an edit raises a change notification at once. Without the flag, showing zCut would
    // run ReadLevels while the minimum's edit is not yet filled.
    filling_ = true;
    SetDlgItemDouble(d, kIdZCut, m_.zCut);
    SetDlgItemDouble(d, kIdZMinimum, m_.zMinimum);
    CheckDlgButton(d, kIdCutToBottom, m_.cutToBottom ? kBstChecked : kBstUnchecked);
    CheckDlgButton(d, kIdBottomToMinimum, m_.bottomToMinimum ? kBstChecked : kBstUnchecked);
    for (int i = 0; i < 4; ++i) ShowLimit(d, i);
    filling_ = false;
  }

  // The messages but the start, OK and Cancel.
  LResult Other(WindowHandle d, unsigned message, WParam w, LParam l) {
    if (message == kWmVScroll) {
      // A scroll message carries the handle of the spin control in l, and its id tells the limit.
      int which = LimitOf(kSpinIds, GetDlgCtrlID(reinterpret_cast<WindowHandle>(l)));
      if (which < 0 || (LoWord(w) != kSbLineUp && LoWord(w) != kSbLineDown)) return 0;
      // The typed text is taken first, so the step starts from what the user sees. Text that is no
      // number is dropped, and ShowLimit then replaces it.
      ReadLimit(d, which);
      int r = m_.Spin(which, LoWord(w) == kSbLineUp);
      if (r == XyzCutModel::kSpinCannotEnlarge) ShowCannotEnlarge(d);
      ShowLimit(d, which);
      return 1;
    }
    if (message != kWmCommand || filling_) return 0;
    const int id = LoWord(w), code = HiWord(w);
    if (int which = LimitOf(kButtonIds, id); which >= 0 && code == kBnClicked) {
      m_.SetLimitOn(which, IsDlgButtonChecked(d, id) == kBstChecked);
      ShowLimit(d, which);
      return 1;
    }
    if (int which = LimitOf(kEditIds, id); which >= 0) {
      // Read on leaving the field and not at each key, since Snap could alter a half typed number.
      // Unreadable text is left standing here and is refused by Accept.
      if (code == kEnKillFocus && ReadLimit(d, which) && m_.Snap(which)) ShowLimit(d, which);
      return 1;
    }
    switch (id) {
      case kIdZCut:
      case kIdZMinimum:
        if (code == kEnChange) ReadLevels(d);
        return 1;
      case kIdCutToBottom:
        m_.SetCutToBottom(IsDlgButtonChecked(d, id) == kBstChecked);
        return 1;
      case kIdBottomToMinimum:
        m_.SetBottomToMinimum(IsDlgButtonChecked(d, id) == kBstChecked);
        return 1;
      default:
        return 0;
    }
  }

  bool Accept(WindowHandle d) {
    // Limits ahead of an unreadable one are already in the model by then, but Store is not
    // reached.
    for (int i = 0; i < 4; ++i)
      if (!ReadLimit(d, i)) {
        ShowDialogProblem(d, NotANumberProblem());
        return false;
      }
    if (!ReadLevels(d)) {
      ShowDialogProblem(d, NotANumberProblem());
      return false;
    }
    // The maxima first, so that each minimum is kept a pitch below them.
    for (int i : {kLimitXMax, kLimitYMax, kLimitXMin, kLimitYMin})
      if (m_.Snap(i)) ShowLimit(d, i);
    m_.Store();
    return true;
  }

 private:
  void ShowLimit(WindowHandle d, int which) {
    // Fill calls this inside its own guarded stretch, so the former flag is restored; clearing it
    // would end that guard after the first limit.
    bool was = filling_;
    filling_ = true;
    CheckDlgButton(d, kButtonIds[which], m_.limitOn[which] ? kBstChecked : kBstUnchecked);
    SetDlgItemDouble(d, kEditIds[which], m_.limit[which]);
    EnableWindow(GetDlgItem(d, kEditIds[which]), m_.limitOn[which] != 0);
    EnableWindow(GetDlgItem(d, kSpinIds[which]), m_.limitOn[which] != 0);
    filling_ = was;
  }

  bool ReadLimit(WindowHandle d, int which) {
    // A limit that is off counts as read and keeps its value, so the text in its disabled edit
    // cannot block OK.
    if (!m_.limitOn[which]) return true;
    double v;
    if (!ReadDialogNumber(d, kEditIds[which], &v)) return false;
    m_.limit[which] = v;
    return true;
  }

  bool ReadLevels(WindowHandle d) {
    double cut, minimum;
    // Both levels are taken or neither: while one edit cannot be read, the model keeps its last
    // pair.
    bool ok = ReadDialogNumber(d, kIdZCut, &cut) && ReadDialogNumber(d, kIdZMinimum, &minimum);
    if (ok) {
      m_.zCut = static_cast<float>(cut);
      m_.zMinimum = static_cast<float>(minimum);
    }
    return ok;
  }

  XyzCutModel& m_;
  bool filling_ = false;
};
}  // namespace

int ShowXyzCutDialog(WindowHandle owner, XyzCutModel& model) {
  // The two bottom switches act at once.
  auto keep = [](XyzCutModel& kept, const XyzCutModel& m) {
    kept.cutToBottom = m.cutToBottom;
    kept.bottomToMinimum = m.bottomToMinimum;
  };
  return RunModelDialogOf<XyzCutDialog>(216, owner, model, keep);
}

}  // namespace korvel
