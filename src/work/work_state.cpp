#include "work/work_state.h"

#include "settings/services/shell_services.h"
#include "settings/tools/tool_table_reader.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/dmf_file.h"
#include "work/model_rotation.h"
#include "work/run_shared.h"
#include "work/work_backup.h"
#include "work/work_model.h"

namespace korvel {

void ResetWorkState() {
  ResetCutWorkers();
  ResetCutStepState();
  ResetWorkModel();
  ResetWorkBackup();
  ResetRunShared();
  ResetDmfFileState();
  ResetModelRotation();
}

void InstallWorkServices() {
  gToolTableReadHooks.forgetInterferenceTool = ForgetInterferenceTool;
  gShellHooks.workState = [] { return gWorkState; };
}

}  // namespace korvel
