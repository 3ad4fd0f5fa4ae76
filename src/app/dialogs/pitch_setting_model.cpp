/*
 * Carries the pitch values between gPitchSettings and the dialog's model, and brings the work grid
 * into line after an OK. FromSettings copies the settings in, Validate judges the edited values
 * and Store writes them back; the two automatic switches bypass Store and write to the settings on
 * each change. Store leaves gridPitch alone: here it takes configuredPitch only in
 * ApplyPitchWithoutWork, while no work exists.
 */
#include "app/dialogs/pitch_setting_model.h"

#include "platform/ui/message_box.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/info_panel.h"
#include "work/work_model.h"

namespace korvel {

PitchSettingModel PitchSettingModel::FromSettings() {
  const PitchSettings& p = gPitchSettings;
  PitchSettingModel m;
  m.workPitch = p.configuredPitch;
  m.autoPitch = p.pitchAuto;
  m.maxNodes = p.autoPitchCellBudget;
  m.minimumPitch = p.minimumWorkPitch;
  m.movePitch = p.movePitch;
  m.autoMovePitch = p.movePitchAuto;
  m.moveRate = p.movePitchFactor;
  return m;
}

void PitchSettingModel::SetAutoPitch(bool on) {
  autoPitch = on ? 1 : 0;
  gPitchSettings.pitchAuto = autoPitch;
}

void PitchSettingModel::SetAutoMovePitch(bool on) {
  autoMovePitch = on ? 1 : 0;
  gPitchSettings.movePitchAuto = autoMovePitch;
  // Switching on recomputes movePitch right away; switching off leaves the last value in place.
  FollowMovePitch();
}

void PitchSettingModel::FollowMovePitch() {
  // A workPitch of 0.5 with a moveRate of 2 gives a movePitch of 1.0.
  if (autoMovePitch) movePitch = workPitch * moveRate;
}

DialogProblem PitchNotPositiveProblem() {
  return {UiText("ピッチが0.0以下になっています。", "The pitch is 0.0 or less."),
          UiText("警告", "Warning")};
}

DialogProblem PitchSettingModel::Validate() const {
  // A moving pitch or rate of 0 would divide a move into endless steps.
  if (workPitch <= 0 || movePitch <= 0 || (autoMovePitch && moveRate <= 0))
    return PitchNotPositiveProblem();
  return {};
}

void PitchSettingModel::Store() const {
  PitchSettings& p = gPitchSettings;
  p.autoPitchCellBudget = maxNodes;
  p.configuredPitch = workPitch;
  p.minimumWorkPitch = minimumPitch;
  p.movePitch = movePitch;
  p.movePitchFactor = static_cast<float>(moveRate);  // held in single precision
}

void ApplyPitchWithoutWork() {
  if (gWorkState == kNoWork) {
    gPitchSettings.gridPitch = gPitchSettings.configuredPitch;
    gWorkGrid.gridPitch = gPitchSettings.gridPitch;
    // cellArea is derived from gridPitch, so the two must change together: a pitch of 0.5 gives an
    // area of 0.25.
    gWorkGrid.cellArea = gWorkGrid.gridPitch * gWorkGrid.gridPitch;
    SelectCurrentTool(gCurrentToolNumber, 0, gPitchSettings.gridPitch);
  }
  ViewDrawInfoPanel();
}

void AfterPitchSettingFromMenu(WindowHandle owner) {
  if (gWorkState != kNoWork && gPitchSettings.configuredPitch != gPitchSettings.gridPitch) {
    MessageBox(owner,
               UiText("被切削材の精度は、再定義時に反映されます。",
                      "Work pitch is reflected, When redefining work."),
               "KORVELMK2", kMbOk | kMbTopmost);
    ViewDrawInfoPanel();
    return;
  }
  // Reached without a work, or with one whose grid pitch already agrees; in the second case the
  // call only redraws the panel.
  ApplyPitchWithoutWork();
}

}  // namespace korvel
