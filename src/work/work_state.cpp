#include "work/work_state.h"

#include "settings/services/shell_services.h"
#include "settings/tools/tool_table_reader.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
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
}

void InstallWorkServices() {
  gToolTableReadHooks.forgetInterferenceTool = ForgetInterferenceTool;
  gShellHooks.workState = [] { return gWorkState; };
}

}  // namespace korvel
