// The work edit commands' dialogs: each opens its dialog on the settings as
// they stand, and the dialog keeps what an OK commits.
#include "app/commands/settings_commands.h"
#include "app/commands/work_edit_commands.h"
#include "app/dialogs/cutting_volume_dialog.h"
#include "app/dialogs/define_work_by_2points_dialog.h"
#include "app/dialogs/define_work_by_origin_dialog.h"
#include "app/dialogs/merge_work_dialog.h"
#include "app/dialogs/move_work_dialog.h"
#include "app/dialogs/offset_work_dialog.h"
#include "app/dialogs/reverse_setting_dialog.h"
#include "app/dialogs/rotary_method_dialog.h"
#include "app/dialogs/rotation_mirror_dialog.h"
#include "app/dialogs/thin_work_dialog.h"
#include "app/dialogs/xyz_cut_dialog.h"

namespace korvel {

namespace {

// Show is a template argument so that each instance is a plain function of the owner alone, which
// is the signature the dialog slots take. Model must offer a static FromSettings.
template <class Model, int (*Show)(WindowHandle, Model&)>
int Ask(WindowHandle owner) {
  Model m = Model::FromSettings();
  // Only 1 counts as OK; a result of 2 or -1 comes back as 0.
  return Show(owner, m) == 1 ? 1 : 0;
}

// Stands apart from Ask because its model is built by FromWork, not FromSettings.
int AskXyzCut(WindowHandle owner) {
  XyzCutModel m = XyzCutModel::FromWork();
  return ShowXyzCutDialog(owner, m) == 1 ? 1 : 0;
}

// The file kind is needed to build the model, so the one-argument Ask does not fit.
int AskReverse(WindowHandle owner, int fileKind) {
  ReverseSettingModel m = ReverseSettingModel::FromSettings(fileKind);
  return ShowReverseSettingDialog(owner, m) == 1 ? 1 : 0;
}

int AskRotary(WindowHandle owner, int fileKind) {
  RotaryMethodModel m = RotaryMethodModel::FromSettings(fileKind);
  return ShowRotaryMethodDialog(owner, m) == 1 ? 1 : 0;
}

// *preference is written only after an OK, so a cancel leaves the caller's value alone. A model
// preference of -3 gives -1, while 0 and above give 1.
int AskMerge(WindowHandle owner, int* preference) {
  MergeWorkModel m = MergeWorkModel::FromSettings();
  if (ShowMergeWorkDialog(owner, m) != 1) return 0;
  *preference = m.preference < 0 ? -1 : 1;
  return 1;
}

// The dialog's result is dropped and 1 returned, so the caller goes on however it was closed.
int ShowRemovedVolume(WindowHandle owner) {
  CuttingVolumeModel m = CuttingVolumeModel::FromSettings();
  ShowCuttingVolumeDialog(owner, m);
  return 1;
}

// Hands over the addresses of the global pen and width, with no model between, so whatever
// AskEmphasis writes there takes effect at once.
int AskEmphasisSettings(WindowHandle owner) {
  return AskEmphasis(owner, &gEmphasisSettings.pen, &gEmphasisSettings.width);
}

}  // namespace

// Sets every slot of gWorkEditDialogs, so answers put there earlier are replaced; tests must set
// theirs afterwards.
void InstallWorkEditDialogs() {
  WorkEditDialogs& d = gWorkEditDialogs;
  d.defineBy2Points = &Ask<DefineWorkBy2PointsModel, ShowDefineWorkBy2PointsDialog>;
  d.defineByOrigin = &Ask<DefineWorkByOriginModel, ShowDefineWorkByOriginDialog>;
  d.offset = &Ask<OffsetWorkModel, ShowOffsetWorkDialog>;
  d.rotateMirror = &Ask<RotationMirrorModel, ShowRotationMirrorDialog>;
  d.move = &Ask<MoveWorkModel, ShowMoveWorkDialog>;
  d.xyzCut = &AskXyzCut;
  d.thin = &Ask<ThinWorkModel, ShowThinWorkDialog>;
  d.reverseSetting = &AskReverse;
  d.rotaryMethod = &AskRotary;
  d.merge = &AskMerge;
  d.removedVolume = &ShowRemovedVolume;
  d.stripPen = &AskStripPens;
  d.emphasis = &AskEmphasisSettings;
  d.differencePaint = &AskDifferencePaint;
}

}  // namespace korvel
