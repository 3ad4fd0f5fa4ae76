/*
 * Defines the run's hook tables, whose entries all start out null.
 */
#include "app/run/run_services.h"

namespace korvel {

RunViewHooks gRunViewHooks;
RunOutputHooks gRunOutputHooks;
RunNurbsHooks gRunNurbsHooks;
RunSyncHooks gRunSyncHooks;

}  // namespace korvel
