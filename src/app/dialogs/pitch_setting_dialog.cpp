/*
 * Edits the work and moving pitches, the numbers that go with them and two automatic switches.
 * Fill shows the model, Other reacts to commands while the dialog is open, and Accept checks the
 * numbers and stores them. The switches go into the model when clicked, and while the moving pitch
 * is automatic it is recomputed as the work pitch or rate is typed. The filling_ flag keeps fields
 * written by the code from being taken for typing.
 */
#include "app/dialogs/pitch_setting_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

enum : int {
  kIdAutoPitch = 1171,
  kIdMaxNodes = 1172,
  kIdAutoMovePitch = 1173,
  kIdMoveRate = 1174,
  kIdWorkMark = 1175,
  kIdMoveMark = 1176,
  kIdMinimumPitch = 1366,
};

// The dialog over the copy it was filled from.
class PitchDialog {
 public:
  explicit PitchDialog(PitchSettingModel& m) : m_(m) {}

  void Fill(WindowHandle d) {
    // Setting an edit field's text raises kEnChange during the call. Without the flag, and with
    // the moving pitch automatic, writing the work pitch would make Other read the rate field
    // before it is filled.
    filling_ = true;
    SetDlgItemDouble(d, kIdWorkPitch, m_.workPitch);
    CheckDlgButton(d, kIdAutoPitch, m_.autoPitch ? kBstChecked : kBstUnchecked);
    SetDlgItemDouble(d, kIdMaxNodes, m_.maxNodes);
    SetDlgItemDouble(d, kIdMinimumPitch, m_.minimumPitch);
    SetDlgItemDouble(d, kIdMovePitch, m_.movePitch);
    CheckDlgButton(d, kIdAutoMovePitch, m_.autoMovePitch ? kBstChecked : kBstUnchecked);
    SetDlgItemDouble(d, kIdMoveRate, m_.moveRate);
    filling_ = false;
    Enable(d);
  }

  // The commands but OK and Cancel.
  LResult Other(WindowHandle d, unsigned message, WParam w, LParam) {
    if (message != kWmCommand || filling_) return 0;
    const int id = LoWord(w), code = HiWord(w);
    switch (id) {
      case kIdAutoPitch:
        if (code != kBnClicked) return 0;
        m_.SetAutoPitch(IsDlgButtonChecked(d, id) == kBstChecked);
        // Enable writes the work mark only while autoPitch is on, so it has to be cleared here;
        // Enable then puts the moving mark back if that switch is still on.
        if (!m_.autoPitch) {
          SetDlgItemText(d, kIdWorkMark, "");
          SetDlgItemText(d, kIdMoveMark, "");
        }
        Enable(d);
        return 1;
      case kIdAutoMovePitch:
        if (code != kBnClicked) return 0;
        // Typed numbers are taken in first, so that the switch works from what the fields show.
        ReadFollowing(d);
        m_.SetAutoMovePitch(IsDlgButtonChecked(d, id) == kBstChecked);
        ShowMovePitch(d);
        Enable(d);
        return 1;
      case kIdWorkPitch:
      case kIdMoveRate:
        if (code == kEnChange && m_.autoMovePitch) {
          ReadFollowing(d);
          m_.FollowMovePitch();
          ShowMovePitch(d);
        }
        return 1;
      default:
        return 0;
    }
  }

  bool Accept(WindowHandle d) {
    // The entries go into a copy, so a refused one leaves m_ as it was.
    PitchSettingModel next = m_;
    double workPitch = 0, minimum = 0, move = 0, rate = 0;
    int nodes = 0;
    if (!ReadDialogInt(d, kIdMaxNodes, &nodes) || !ReadDialogNumber(d, kIdMinimumPitch, &minimum) ||
        !ReadDialogNumber(d, kIdMoveRate, &rate)) {
      ShowDialogProblem(d, NotANumberProblem());
      return false;
    }
    // A pitch that is no number counts as none, as the C library reads it.
    if (!ReadDialogNumber(d, kIdWorkPitch, &workPitch)) workPitch = 0;
    if (!ReadDialogNumber(d, kIdMovePitch, &move)) move = 0;
    // An unreadable pitch thus reaches Validate as 0, while an unreadable node count, minimum or
    // rate was refused above.
    next.maxNodes = nodes;
    next.workPitch = workPitch;
    next.minimumPitch = minimum;
    next.movePitch = move;
    next.moveRate = rate;
    if (DialogProblem p = next.Validate(); p.Any()) {
      ShowDialogProblem(d, p);
      return false;
    }
    m_ = next;
    m_.Store();
    return true;
  }

 private:
  void Enable(WindowHandle d) {
    EnableWindow(GetDlgItem(d, kIdWorkPitch), m_.WorkPitchEnabled());
    EnableWindow(GetDlgItem(d, kIdMaxNodes), m_.AutoPitchFieldsEnabled());
    EnableWindow(GetDlgItem(d, kIdMinimumPitch), m_.AutoPitchFieldsEnabled());
    EnableWindow(GetDlgItem(d, kIdMovePitch), m_.MovePitchEnabled());
    EnableWindow(GetDlgItem(d, kIdMoveRate), m_.MoveRateEnabled());
    // The provisional marks are Japanese only.
    const bool japanese = !gShellShared.englishUi;
    if (m_.autoPitch) SetDlgItemText(d, kIdWorkMark, japanese ? "(仮)" : "");
    if (m_.autoMovePitch) SetDlgItemText(d, kIdMoveMark, japanese ? "(仮)" : "");
    if (!m_.autoMovePitch) SetDlgItemText(d, kIdMoveMark, "");
  }

  // The two numbers the automatic moving pitch follows, as far as they read.
  void ReadFollowing(WindowHandle d) {
    // Used only after a successful read; while a half-typed rate is unreadable, the last good
    // moveRate stays in use.
    double v;
    if (ReadDialogNumber(d, kIdWorkPitch, &v)) m_.workPitch = v;
    if (ReadDialogNumber(d, kIdMoveRate, &v)) m_.moveRate = v;
  }

  // Rewrites the moving pitch alone, so the text in the field being typed in is not disturbed.
  void ShowMovePitch(WindowHandle d) {
    filling_ = true;
    SetDlgItemDouble(d, kIdMovePitch, m_.movePitch);
    filling_ = false;
  }

  PitchSettingModel& m_;
  bool filling_ = false;
};

}  // namespace

int ShowPitchSettingDialog(WindowHandle owner, PitchSettingModel& model) {
  // The automatic switches act at once.
  auto keep = [](PitchSettingModel& kept, const PitchSettingModel& m) {
    // The typed numbers are not copied, so after Cancel the caller's model still has its old ones.
    kept.autoPitch = m.autoPitch;
    kept.autoMovePitch = m.autoMovePitch;
  };
  return RunModelDialogOf<PitchDialog>(139, owner, model, keep);
}

}  // namespace korvel
