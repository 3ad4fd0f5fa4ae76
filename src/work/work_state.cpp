/*
 * Resets the work modules one after another in a fixed order, and assigns two function pointers in
 * the hook tables of settings.
 */
#include "work/work_state.h"

#include "settings/services/shell_services.h"
#include "settings/tools/tool_table_reader.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/difference_marking.h"
#include "work/dmf_file.h"
#include "work/hand_tools.h"
#include "work/model_rotation.h"
#include "work/reference_model.h"
#include "work/rotated_model.h"
#include "work/run_shared.h"
#include "work/work_backup.h"
#include "work/work_edits.h"
#include "work/work_model.h"
#include "work/work_offset.h"

namespace korvel {

void ResetWorkState() {
  // The offset workers read the work and the model copies: they end first.
  ResetWorkOffset();
  ResetDifferenceMarking();
  ResetCutWorkers();
  ResetCutStepState();
  ResetWorkModel();
  ResetWorkBackup();
  ResetRunShared();
  ResetDmfFileState();
  ResetModelRotation();
  ResetRotatedModel();
  ResetReferenceModels();
  ResetWorkEdits();
  ResetHandTools();
}

void InstallWorkServices() {
  gToolTableReadHooks.forgetInterferenceTool = ForgetInterferenceTool;
  // With no capture the lambda converts to a plain function pointer, and it reads gWorkState at
  // each call, so the caller gets the current value, not the one at installation.
  gShellHooks.workState = [] { return gWorkState; };
}

}  // namespace korvel
