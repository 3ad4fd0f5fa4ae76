/*
 * Drives the pitch field and the initial control point controls of a work definition dialog.
 * FromSettings loads the shared values, Init shows them, Command answers the controls, and
 * ReadPitch checks the typed pitch before it enters the model. The control point mode and a
 * confirmed point go to gDefineSettings at once, which is why KeepWhatActedAtOnce carries them
 * from the dialog's copy to the kept model.
 */
#include "app/dialogs/work_definition_common.h"

#include <cstdio>

#include "app/dialogs/control_point_dialog.h"
#include "app/dialogs/pitch_setting_dialog.h"
#include "platform/profile.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "view/info_panel.h"

namespace korvel {

namespace {

// The format must hold exactly three conversions for doubles; text beyond 127 characters is cut.
std::string PointText(const char* format, const double p[3]) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, p[0], p[1], p[2]);
  return buffer;
}

}  // namespace

WorkDefinitionCommon WorkDefinitionCommon::FromSettings() {
  WorkDefinitionCommon c;
  c.workPitch = gPitchSettings.configuredPitch;
  c.autoPitch = gPitchSettings.pitchAuto;
  c.minimumPitch = gPitchSettings.minimumWorkPitch;
  c.controlPointMode = gDefineSettings.newControlPoint;
  for (int i = 0; i < 3; ++i) c.specifiedPoint[i] = gDefineSettings.specifiedPoint[i];
  return c;
}

void WorkDefinitionCommon::SetControlPointMode(int mode) {
  controlPointMode = mode;
  gDefineSettings.newControlPoint = mode;
}

// The model and gDefineSettings take the point first, so it counts for this run even when there is
// no settings file and the result is 0. The file gets the compact form, such as
// "(10.000,20.500,0.000)".
int WorkDefinitionCommon::ConfirmSpecifiedPoint(const double p[3]) {
  for (int i = 0; i < 3; ++i) specifiedPoint[i] = gDefineSettings.specifiedPoint[i] = p[i];
  if (gProgramPaths.settingsFilePath.empty()) return 0;
  return WriteProfileString(gProgramPaths.settingsFilePath, "Define", "SPECIFIED POINT",
                            PointTextAfterEdit());
}

DialogProblem WorkDefinitionCommon::ValidatePitch() const {
  if (autoPitch) return {};
  if (workPitch <= 0) return PitchNotPositiveProblem();
  // A pitch equal to the minimum passes: with 0.001 as the minimum, 0.0005 is refused and 0.001 is
  // taken.
  if (workPitch < minimumPitch) {
    char ja[160], en[160];
    std::snprintf(ja, sizeof ja, "ピッチが最小ピッチ %.3f より小さくなっています。", minimumPitch);
    std::snprintf(en, sizeof en, "The pitch is below the minimum pitch %.3f.", minimumPitch);
    return {UiText(ja, en), UiText("警告", "Warning")};
  }
  return {};
}

std::string WorkDefinitionCommon::PointTextAtStart() const {
  return PointText("( %.3f, %.3f, %.3f )", specifiedPoint);
}

std::string WorkDefinitionCommon::PointTextAfterEdit() const {
  return PointText("(%.3f,%.3f,%.3f)", specifiedPoint);
}

void WorkDefinitionCommonGlue::Init(WindowHandle d) {
  ShowPitch(d);
  int mode = c_.controlPointMode;
  // An unknown mode is only shown as box top; the model keeps its value until a button is clicked.
  if (mode < 0 || mode > 2) mode = 0;
  CheckRadioButton(d, kIdControlPointBoxTop, kIdControlPointSpecify, kIdControlPointBoxTop + mode);
  SetDlgItemText(d, kIdControlPointText, c_.PointTextAtStart().c_str());
}

void WorkDefinitionCommonGlue::ShowPitch(WindowHandle d) {
  SetDlgItemDouble(d, kIdWorkPitch, c_.workPitch);
  EnableWindow(GetDlgItem(d, kIdWorkPitch), c_.PitchEnabled());
}

// The work pitch and the minimum pitch are not taken over, so after Cancel the kept model still
// has its own.
void WorkDefinitionCommon::KeepWhatActedAtOnce(const WorkDefinitionCommon& shown) {
  controlPointMode = shown.controlPointMode;
  for (int i = 0; i < 3; ++i) specifiedPoint[i] = shown.specifiedPoint[i];
  autoPitch = shown.autoPitch;
}

LResult WorkDefinitionCommonGlue::Other(WindowHandle d, unsigned message, WParam wParam) {
  if (message != kWmCommand) return 0;
  return Command(d, LoWord(wParam), HiWord(wParam)) ? 1 : 0;
}

// The radio buttons are claimed for any notification, the two push buttons only for a click. False
// leaves the command to the caller.
bool WorkDefinitionCommonGlue::Command(WindowHandle d, int id, int code) {
  if (id >= kIdControlPointBoxTop && id <= kIdControlPointSpecify) {
    // The button ids follow the mode numbers, so the distance from the first one is the mode.
    if (code == kBnClicked) c_.SetControlPointMode(id - kIdControlPointBoxTop);
    return true;
  }
  if (id == kIdControlPointEdit && code == kBnClicked) {
    ControlPointModel point = ControlPointModel::ForPoint(c_.specifiedPoint);
    if (ShowControlPointDialog(d, point) == 1) {
      // The point dialog edits its own model, so c_ changes only after its OK.
      c_.ConfirmSpecifiedPoint(point.point);
      SetDlgItemText(d, kIdControlPointText, c_.PointTextAfterEdit().c_str());
    }
    return true;
  }
  if (id == kIdPitchDetail && code == kBnClicked) {
    PitchSettingModel pitch = PitchSettingModel::FromSettings();
    int ok = ShowPitchSettingDialog(d, pitch);
    // Taken before the result is looked at, because PitchEnabled needs the new switch in both
    // branches.
    c_.autoPitch = pitch.autoPitch;
    if (ok == 1) {
      c_.workPitch = pitch.workPitch;
      c_.minimumPitch = pitch.minimumPitch;
      ApplyPitchWithoutWork();
      // After OK the field takes the confirmed pitch in place of whatever was typed there.
      ShowPitch(d);
    } else {
      ViewDrawInfoPanel();
      // The automatic switch acts even when cancelled; the pitch the user
      // typed here is still the one asked for.
      EnableWindow(GetDlgItem(d, kIdWorkPitch), c_.PitchEnabled());
    }
    return true;
  }
  return false;
}

bool WorkDefinitionCommonGlue::ReadPitch(WindowHandle d) {
  double pitch = 0;
  // Text that is no number reads as none, and is refused as such.
  if (!ReadDialogNumber(d, kIdWorkPitch, &pitch)) pitch = 0;
  // Validated on a copy, so a refused pitch does not reach c_.
  WorkDefinitionCommon next = c_;
  next.workPitch = pitch;
  if (DialogProblem p = next.ValidatePitch(); p.Any()) {
    ShowDialogProblem(d, p);
    return false;
  }
  c_.workPitch = pitch;
  return true;
}

}  // namespace korvel
