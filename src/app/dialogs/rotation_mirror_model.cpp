/*
 * Keeps the turn or mirror code within kRotate90 to kMirrorY: a stored code outside that range is
 * read as kRotate90, and SetCode ignores one.
 */
#include "app/dialogs/rotation_mirror_model.h"

#include "work/work_edits.h"

namespace korvel {

RotationMirrorModel RotationMirrorModel::FromSettings() {
  int c = gRotateMirrorCode;
  return {c >= kRotate90 && c <= kMirrorY ? c : kRotate90};
}

void RotationMirrorModel::SetCode(int newCode) {
  if (newCode < kRotate90 || newCode > kMirrorY) return;
  code = newCode;
  gRotateMirrorCode = code;
}

}  // namespace korvel
