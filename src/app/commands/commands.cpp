/*
 * Routes the command ids of the main window to their handlers and carries out its closing. The
 * pairs in kRoutes are spread at compile time into two dense arrays and one separate slot for
 * IDM_HELP, so a lookup at run time is a range check and an index. OnCommand takes the id out of
 * the message, looks it up and calls the handler, or leaves the message to DefWindowProc. IDM_EXIT
 * goes the same way and ends in CloseMainWindow, which posts the close again for as long as a
 * handler, an ending run or a batch asked to stop still needs the window.
 */
#include "app/commands/commands.h"

#include <array>

#include "app/automation/batch_thread.h"
#include "app/automation/editor_link.h"
#include "app/commands/nc_commands.h"
#include "app/commands/print_command.h"
#include "app/commands/settings_commands.h"
#include "app/commands/view_commands.h"
#include "app/commands/work_commands.h"
#include "app/commands/work_edit_commands.h"
#include "app/input/mouse_tools.h"
#include "app/panels/tool_window.h"
#include "app/run/cutting_run.h"
#include "app/run/run_control.h"
#include "app/run/sim_plugin_run.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "platform/termination.h"

namespace korvel {

namespace {

// Base and count give the ids each array covers: 32771 to 32953 for the high one, 104 to 261 for
// the low one. A command whose id lies outside both needs a wider range here as well as its line
// in kRoutes.
constexpr int kHighBase = 32771;
constexpr int kHighCount = 183;
constexpr int kLowBase = 104;
constexpr int kLowCount = 158;

// Returns 0 whatever the run did, so the sender of the command can't read the outcome of a run
// from the result.
LResult RunHandler(WindowHandle window, int id, LParam lParam) {
  RunCommand(window, id, lParam);
  return 0;
}

// The three simulation items share this handler, so the id is passed on: it alone tells them
// apart.
LResult SimulationPluginHandler(WindowHandle window, int id, LParam) {
  SimulationPluginCommand(window, id);
  return 0;
}

LResult PrintHandler(WindowHandle window, int, LParam) {
  PrintViewCommand(window);
  return 0;
}

LResult ExitHandler(WindowHandle window, int, LParam) {
  return CloseMainWindow(window);
}

// One line of the routing list. Several ids may name the same handler, which then tells them apart
// by the id it is called with.
struct Route {
  int id;
  CommandHandler handler;
};

// The order of the lines doesn't matter for the lookup. If an id stood here twice, the later line
// would win, because Put overwrites the slot.
constexpr Route kRoutes[] = {
    {IDM_RUN_REAL, RunHandler},
    {IDM_RUN_SKIP, RunHandler},
    {IDM_RUN_RESULT, RunHandler},
    {IDM_RUN_TIP_PATH, RunHandler},
    {IDM_RUN_COMMAND_PATH, RunHandler},
    {IDM_RUN_OPTIMIZE_NC, RunHandler},
    {IDM_RUN_FAST_SKIP, RunHandler},
    {IDM_RUN_FAST_RESULT, RunHandler},
    {IDM_EXIT, ExitHandler},
    {IDM_NC_SELECT, NcSelectCommand},
    {IDM_NC_SELECT_OPTIMAL_WORK, NcSelectCommand},
    {IDM_NC_VERIFY_REPORT, NcVerifyReportCommand},
    {IDM_FILE_TOOL_TABLE, DefinitionFileCommand},
    {IDM_FILE_CONTROLLER, DefinitionFileCommand},
    {IDM_FILE_MACHINE, DefinitionFileCommand},
    {IDM_WORK_LOAD, WorkLoadCommand},
    {IDM_WORK_SAVE, WorkSaveCommand},
    {IDM_SAVE_LEVEL_1, SaveLevelCommand},
    {IDM_SAVE_LEVEL_2, SaveLevelCommand},
    {IDM_SAVE_LEVEL_3, SaveLevelCommand},
    {IDM_WORK_BASIC_MODEL, BasicModelCommand},
    {IDM_DATA_LEVEL_1, DataLevelCommand},
    {IDM_DATA_LEVEL_2, DataLevelCommand},
    {IDM_DATA_LEVEL_3, DataLevelCommand},
    {IDM_DATA_LEVEL_4, DataLevelCommand},
    // Simulation plug-in runs and printing.
    {IDM_PLUGIN_SIMULATION_1, SimulationPluginHandler},
    {IDM_PLUGIN_SIMULATION_2, SimulationPluginHandler},
    {IDM_PLUGIN_SIMULATION_3, SimulationPluginHandler},
    {IDM_WORK_PRINT, PrintHandler},
    // Plug-in formats, image, strokes, stop modes and the editor after a select.
    // Plug-in formats, image, strokes, stop modes, the NC-communication switch,
    // the control point and the editor after a select.
    {IDM_NC_EDITOR, NcEditorCommand},
    {IDM_WORK_SAVE_IMAGE, SaveImageCommand},
    {IDM_OUTPUT_STROKE_NC, StrokeNcCommand},
    {IDM_STOP_NONE, StopModeCommand},
    {IDM_STOP_M00, StopModeCommand},
    {IDM_STOP_M01, StopModeCommand},
    {IDM_STOP_SINGLE_BLOCK, StopModeCommand},
    {IDM_STOP_DEFINED, StopModeCommand},
    {IDM_PLUGIN_NCCOM_SWITCH, NcComSwitchCommand},
    {IDM_RUN_CONTROL_POINT, ControlPointCommand},
    // Defining and editing the work.
    {IDM_WORK_LOAD_AXIS_SWING, WorkLoadCommand},
    {IDM_WORK_LOAD_TURN_OVER, WorkLoadCommand},
    {IDM_WORK_MERGE, MergeWorkCommand},
    {IDM_WORK_DEFINE_2_POINTS, DefineWorkBy2PointsCommand},
    {IDM_WORK_DEFINE_ORIGIN, DefineWorkByOriginCommand},
    {IDM_WORK_OFFSET, OffsetWorkCommand},
    {IDM_WORK_ROTATE_MIRROR, RotateMirrorWorkCommand},
    {IDM_WORK_MOVE, MoveWorkCommand},
    {IDM_WORK_XYZ_CUT, XyzCutCommand},
    {IDM_WORK_THIN, ThinWorkCommand},
    {IDM_WORK_PAINT_ALL, PaintAllCommand},
    {IDM_WORK_STRIP_PAINT, StripPaintCommand},
    {IDM_WORK_STRIP_PEN, StripPenCommand},
    {IDM_WORK_EMPHASIS, EmphasisCommand},
    {IDM_WORK_REMOVED_VOLUME, RemovedVolumeCommand},
    {IDM_WORK_DIFFERENCE_PAINT, DifferencePaintCommand},
    {IDM_VIEW_DIFFERENCE_TEMPORARY, DifferenceDisplayCommand},
    {IDM_VIEW_DIFFERENCE_ALWAYS, DifferenceDisplayCommand},
    {IDM_PLUGIN_MODIFY_1, ModifyPluginCommand},
    {IDM_PLUGIN_MODIFY_2, ModifyPluginCommand},
    {IDM_PLUGIN_MODIFY_3, ModifyPluginCommand},
    // The settings dialogs.
    {IDM_VIEW_COLORS, ColorSettingCommand},
    {IDM_VIEW_DISCOLORATION, ColorSettingCommand},
    {IDM_RUN_RADIUS_OFFSETS, ToolOffsetCommand},
    {IDM_RUN_LENGTH_OFFSETS, ToolOffsetCommand},
    {IDM_RUN_WORK_COORDINATES, WorkCoordinateCommand},
    {IDM_RUN_BLOCK_SKIP, BlockSkipCommand},
    {IDM_RUN_INTERFERENCE_CHECKS, InterferenceCheckCommand},
    {IDM_VIEW_EXPAND_RATE, ExpandRateCommand},
    {IDM_VIEW_RESIZE_SETTING, ResizeWorkCommand},
    {IDM_OPTION_HAND_TOOLS, ToolParameterCommand},
    {IDM_OPTION_INITIAL_CONDITION, InitialConditionCommand},
    {IDM_HELP_VERSION, VersionCommand},
    {IDM_VIEW_COMMAND_MENU, CommandMenuCommand},
    // The display and option commands and the mouse modes of the view popup.
    {IDM_VIEW_TOOL, ViewDisplayCommand},
    {IDM_VIEW_AXES, ViewDisplayCommand},
    {IDM_VIEW_PROGRESS_BAR, ViewDisplayCommand},
    {IDM_VIEW_BOUNDARY_BOX, ViewDisplayCommand},
    {IDM_VIEW_PATH_WHILE_CUTTING, ViewDisplayCommand},
    {IDM_VIEW_PATH_IN_RESULT, ViewDisplayCommand},
    {IDM_VIEW_PATH_POINTS, ViewDisplayCommand},
    {IDM_VIEW_COLOR_BY_PEN, ViewDisplayCommand},
    {IDM_VIEW_COLOR_BY_DIRECTION, ViewDisplayCommand},
    {IDM_VIEW_MESH, ViewDisplayCommand},
    {IDM_VIEW_OPTIMIZE_DRAWING, ViewDisplayCommand},
    {IDM_OPTION_SOUND, ViewDisplayCommand},
    {IDM_OPTION_PITCH, ViewDisplayCommand},
    {IDM_HELP, ViewDisplayCommand},
    {IDM_HELP_WEB_PAGE, ViewDisplayCommand},
    {IDM_MOUSE_MODE_1, MouseModeCommand},
    {IDM_MOUSE_MODE_2, MouseModeCommand},
    {IDM_MOUSE_MODE_3, MouseModeCommand},
    {IDM_MOUSE_MODE_4, MouseModeCommand},
    {IDM_MOUSE_MODE_5, MouseModeCommand},
    {IDM_MOUSE_MODE_6, MouseModeCommand},
    {IDM_MOUSE_MODE_7, MouseModeCommand},
    {IDM_MOUSE_MODE_8, MouseModeCommand},
    {IDM_MOUSE_MODE_9, MouseModeCommand},
    {IDM_MOUSE_MODE_11, MouseModeCommand},
    {IDM_MOUSE_MODE_14, MouseModeCommand},
    // The tool display window.
    {IDM_VIEW_TOOL_WINDOW, ToolWindowCommand},
    // The external editor link.
};

// A slot left null means that the id has no handler, so the arrays must start out zeroed; the
// braces see to that.
struct Tables {
  std::array<CommandHandler, kHighCount> high{};
  std::array<CommandHandler, kLowCount> low{};
  CommandHandler help = nullptr;
};

// Files a handler under its id. IDM_HELP is tested first and has its own slot, so it needs no
// place in either range. An id outside both ranges is dropped without an error, and its command
// would then end in DefWindowProc.
constexpr void Put(Tables& t, int id, CommandHandler h) {
  if (id == IDM_HELP)
    t.help = h;
  else if (id - kHighBase >= 0 && id - kHighBase < kHighCount)
    t.high[id - kHighBase] = h;
  else if (id - kLowBase >= 0 && id - kLowBase < kLowCount)
    t.low[id - kLowBase] = h;
}

// Runs while compiling, so the finished table is constant data and can be used before any start-up
// code has run.
constexpr Tables MakeTables() {
  Tables t;
  for (const Route& r : kRoutes) Put(t, r.id, r.handler);
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

// Splits the ids at IDM_HELP, whereas Put files them by range alone. The two agree as long as
// IDM_HELP lies above the low range and below the high one. Id 106, for example, gives k = 2 and
// reads low[2]; id 32771 gives k = 0 and reads high[0].
CommandHandler FindCommandHandler(int id) {
  if (id == IDM_HELP) return kTables.help;
  if (id > IDM_HELP) {
    int k = id - kHighBase;
    // A gap inside the range yields null as well, because its slot was never filled, so callers
    // need just the one null test.
    return k >= 0 && k < kHighCount ? kTables.high[k] : nullptr;
  }
  int k = id - kLowBase;
  return k >= 0 && k < kLowCount ? kTables.low[k] : nullptr;
}

LResult OnCommand(WindowHandle window, WParam wParam, LParam lParam) {
  // Only the low word is the id. The high word plays no part in the routing, but DefWindowProc
  // still gets wParam whole.
  const int id = LoWord(wParam);
  CommandHandler h = FindCommandHandler(id);
  if (!h) return DefWindowProc(window, kWmCommand, wParam, lParam);
  return h(window, id, lParam);
}

// Returns 0 whether the window was destroyed or the close was merely put off, so a caller must not
// take the return as a sign that the window is gone.
LResult CloseMainWindow(WindowHandle window) {
  // The window must outlive every handler still on the stack; the close
  // comes back once they have returned.
  if (gShellRunState.handlerDepth > 0 || gRunState.handlerActive || gRunState.runEnding) {
    // Posted, not sent: a sent message would be handled at once, inside the very handler that has
    // to return first.
    PostMessage(window, kWmClose, 0, 0);
    return 0;
  }
  // Stands after the test above, so a suspended run is ended only when no handler is at work, and
  // before DestroyWindow, while the window it is given still exists.
  AbortSuspendedRun(window);
  // Asked to end during a batch: the batch takes the request at its next
  // step and writes its last words (the abort in the log) while the window
  // is still there to write them.
  if (TerminationRequested() && BatchThreadRunning()) {
    PostMessage(window, kWmClose, 0, 0);
    return 0;
  }
  // Reached only when both reasons for waiting are gone; each repeated close message makes both
  // tests afresh.
  DestroyWindow(window);
  return 0;
}

}  // namespace korvel
