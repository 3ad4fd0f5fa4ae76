// What both work definition dialogs share: the pitch field with its detail
// button, and the initial control point (its mode and the specified point,
// both of which take effect at once).
#pragma once

#include <string>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"

namespace korvel {

struct WorkDefinitionCommon {
  double workPitch = 1.0;  // WorkPitchSetting
  int autoPitch = 0;
  double minimumPitch = 0.001;
  int controlPointMode = 0;  // 0 box top, 1 current position, 2 specified
  double specifiedPoint[3] = {0, 0, 100};

  static WorkDefinitionCommon FromSettings();

  bool PitchEnabled() const { return !autoPitch; }
  // At once: ControlPointMode.
  void SetControlPointMode(int mode);
  // At once: SpecifiedControlPoint and [Define] SPECIFIED POINT in the
  // settings file.  1 when the file holds it.
  int ConfirmSpecifiedPoint(const double p[3]);
  // Refuses a pitch of 0 or less, or below the minimum pitch, unless the
  // pitch is chosen automatically.
  DialogProblem ValidatePitch() const;

  // The specified point as the dialog shows it at first and after an edit.
  std::string PointTextAtStart() const;
  std::string PointTextAfterEdit() const;
  // What acted at once in a dialog over a copy (the control point and the
  // automatic pitch switch) is taken from it, also after Cancel.
  void KeepWhatActedAtOnce(const WorkDefinitionCommon& shown);
};

// The glue of the shared fields inside a definition dialog's procedure.
class WorkDefinitionCommonGlue {
 public:
  explicit WorkDefinitionCommonGlue(WorkDefinitionCommon& common) : c_(common) {}
  void Init(WindowHandle dialog);
  // True when the command was one of the shared controls.
  bool Command(WindowHandle dialog, int id, int code);
  // Reads edit 140 into the model; false (after the message) when it must
  // not be stored.
  bool ReadPitch(WindowHandle dialog);
  // A definition dialog's messages but the start, OK and Cancel: 1 for one
  // of the shared controls' commands.
  LResult Other(WindowHandle dialog, unsigned message, WParam wParam);

 private:
  void ShowPitch(WindowHandle dialog);
  WorkDefinitionCommon& c_;
};

// A definition dialog over a copy of its model (see RunModelDialog): the
// shared controls answer their own commands, and what they store at once
// stands after Cancel too.
template <class Model, class Fill, class Read>
int RunWorkDefinitionDialog(int templateId, WindowHandle owner, Model& model, Fill fill,
                            Read read) {
  auto other = [](WindowHandle d, unsigned message, WParam w, LParam, Model& m) -> LResult {
    return WorkDefinitionCommonGlue(m.common).Other(d, message, w);
  };
  auto keep = [](Model& kept, const Model& m) { kept.common.KeepWhatActedAtOnce(m.common); };
  return RunModelDialog(templateId, owner, model, fill, read, other, keep);
}

}  // namespace korvel
