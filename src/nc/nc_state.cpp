/*
 * Brings the NC subsystem back to a known start and connects it to the settings readers through
 * hook tables. The reset calls one reset function after another, while the hooks write straight
 * into the shared interpreter state, so a reader can set plane, work index or nesting through a
 * function pointer alone.
 */
#include "nc/nc_state.h"

#include "nc/block_end.h"
#include "nc/canned_cycle.h"
#include "nc/check_pass.h"
#include "nc/compensation.h"
#include "nc/coordinate_systems.h"
#include "nc/cutting_time.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/nurbs.h"
#include "nc/reader_plugin_glue.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/nc_shared.h"

namespace korvel {

namespace {

void ApplyInitialPlaneHook(int initialPlane) {
  // SelectPlane takes no argument, so the plane has to stand in the modal state before the call.
  gInterpreterModalState.Plane = initialPlane;
  SelectPlane();
}

void SetWorkCoordinateIndexHook(int index) {
  gInterpreterModalState.WorkCoordinateIndex = index;
}

void ClearSubprogramNestingHook() {
  CloseAllSubprogramLevels();
  gNcReadState.SubPath[0] = '\0';
  gNcReadState.SubFolder[0] = '\0';
}

}  // namespace

void ResetNcState() {
  ResetInterpreterStateGroups();
  ResetNcErrors();
  ResetCoordinateSystems();
  ResetBlockEnd();
  ResetMotionProducer();
  ResetRunStatistics();
  ResetPendingMoveTime();
  ResetCheckPass();
  ResetReaderPluginGlue();
  ResetCannedCycles();
  ResetCompensation();
  FreeNurbsBuffers();
}

void InstallNcServices() {
  gNcHooks.applyInitialPlane = ApplyInitialPlaneHook;
  gNcHooks.setWorkCoordinateIndex = SetWorkCoordinateIndexHook;
  gNcHooks.clearSubprogramNesting = ClearSubprogramNestingHook;
  gNcHooks.controllerDefinitionRead = TakeControllerRunOptions;
  InstallReaderPluginGlue();
  gNcServiceHooks.restartProcessStatistics = RestartProcessStatistics;
}

void TakeControllerRunOptions() {
  const ControllerSettings& c = gControllerSettings;
  gStopMode = c.stopOption;
  // The switches are copied as 0 or 1, so a later change to the run's switches leaves the
  // controller definition as it was read.
  for (int n = 0; n < 10; ++n) gOptionalSkipSwitches[n] = c.blockSkipSwitches[n] ? 1 : 0;
}

}  // namespace korvel
