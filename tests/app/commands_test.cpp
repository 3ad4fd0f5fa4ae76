/*
 * Checks the path from a menu command id to its handler, and the step count used for a move. The
 * table tests look up handlers without running them, for ids that must have one and ids that must
 * not. The dispatch test sends real command messages to the window and compares the work before
 * and after. The step tests call MoveStepCount directly with lengths, pitches and scribing
 * diameters.
 */
#include "app/commands/commands.h"

#include <gtest/gtest.h>

#include "app/run/move_stepping.h"
#include "app/shell/command_ids.h"
#include "run_fixture.h"

namespace korvel::test {
namespace {

// Kept by hand: a new command is covered only once its id is added here. The mouse modes aren't
// consecutive, so a loop from the first to the last would include ids that this list leaves out.
constexpr int kEveryCommand[] = {
    IDM_NC_SELECT,
    IDM_NC_SELECT_OPTIMAL_WORK,
    IDM_NC_VERIFY_REPORT,
    IDM_NC_EDITOR,
    IDM_EXIT,
    IDM_WORK_LOAD,
    IDM_WORK_LOAD_AXIS_SWING,
    IDM_WORK_LOAD_TURN_OVER,
    IDM_WORK_DEFINE_2_POINTS,
    IDM_WORK_DEFINE_ORIGIN,
    IDM_WORK_SAVE,
    IDM_WORK_MERGE,
    IDM_WORK_ROTATE_MIRROR,
    IDM_WORK_MOVE,
    IDM_WORK_OFFSET,
    IDM_WORK_XYZ_CUT,
    IDM_WORK_THIN,
    IDM_WORK_PAINT_ALL,
    IDM_WORK_STRIP_PAINT,
    IDM_WORK_STRIP_PEN,
    IDM_WORK_EMPHASIS,
    IDM_WORK_REMOVED_VOLUME,
    IDM_WORK_BASIC_MODEL,
    IDM_WORK_DIFFERENCE_PAINT,
    IDM_WORK_PRINT,
    IDM_WORK_SAVE_IMAGE,
    IDM_RUN_REAL,
    IDM_RUN_SKIP,
    IDM_RUN_RESULT,
    IDM_RUN_FAST_SKIP,
    IDM_RUN_FAST_RESULT,
    IDM_RUN_TIP_PATH,
    IDM_RUN_COMMAND_PATH,
    IDM_RUN_BLOCK_SKIP,
    IDM_STOP_M00,
    IDM_STOP_M01,
    IDM_STOP_SINGLE_BLOCK,
    IDM_STOP_DEFINED,
    IDM_STOP_NONE,
    IDM_RUN_INTERFERENCE_CHECKS,
    IDM_RUN_CONTROL_POINT,
    IDM_RUN_RADIUS_OFFSETS,
    IDM_RUN_LENGTH_OFFSETS,
    IDM_RUN_WORK_COORDINATES,
    IDM_RUN_OPTIMIZE_NC,
    IDM_FILE_TOOL_TABLE,
    IDM_FILE_CONTROLLER,
    IDM_FILE_MACHINE,
    IDM_VIEW_COMMAND_MENU,
    IDM_VIEW_TOOL,
    IDM_VIEW_TOOL_WINDOW,
    IDM_VIEW_AXES,
    IDM_VIEW_PROGRESS_BAR,
    IDM_VIEW_BOUNDARY_BOX,
    IDM_VIEW_PATH_WHILE_CUTTING,
    IDM_VIEW_PATH_IN_RESULT,
    IDM_VIEW_PATH_POINTS,
    IDM_VIEW_DISCOLORATION,
    IDM_VIEW_COLORS,
    IDM_VIEW_COLOR_BY_PEN,
    IDM_VIEW_COLOR_BY_DIRECTION,
    IDM_VIEW_MESH,
    IDM_VIEW_OPTIMIZE_DRAWING,
    IDM_VIEW_DIFFERENCE_TEMPORARY,
    IDM_VIEW_DIFFERENCE_ALWAYS,
    IDM_VIEW_RESIZE_SETTING,
    IDM_VIEW_EXPAND_RATE,
    IDM_OPTION_SOUND,
    IDM_OPTION_PITCH,
    IDM_OPTION_HAND_TOOLS,
    IDM_SAVE_LEVEL_1,
    IDM_SAVE_LEVEL_2,
    IDM_SAVE_LEVEL_3,
    IDM_DATA_LEVEL_1,
    IDM_DATA_LEVEL_2,
    IDM_DATA_LEVEL_3,
    IDM_DATA_LEVEL_4,
    IDM_OPTION_INITIAL_CONDITION,
    IDM_OUTPUT_STROKE_NC,
    IDM_HELP,
    IDM_HELP_WEB_PAGE,
    IDM_HELP_VERSION,
    IDM_PLUGIN_SIMULATION_1,
    IDM_PLUGIN_SIMULATION_2,
    IDM_PLUGIN_SIMULATION_3,
    IDM_PLUGIN_MODIFY_1,
    IDM_PLUGIN_MODIFY_2,
    IDM_PLUGIN_MODIFY_3,
    IDM_PLUGIN_NCCOM_SWITCH,
    IDM_MOUSE_MODE_1,
    IDM_MOUSE_MODE_2,
    IDM_MOUSE_MODE_3,
    IDM_MOUSE_MODE_4,
    IDM_MOUSE_MODE_5,
    IDM_MOUSE_MODE_6,
    IDM_MOUSE_MODE_7,
    IDM_MOUSE_MODE_8,
    IDM_MOUSE_MODE_9,
    IDM_MOUSE_MODE_11,
    IDM_MOUSE_MODE_14,
};

TEST(CommandTable, EveryCommandIdReachesAHandler) {
  for (int id : kEveryCommand) EXPECT_NE(FindCommandHandler(id), nullptr) << id;
}

// The list mixes ids near the command values with plain outsiders such as 0 and 65535; a lookup
// must return null for them instead of a neighbouring handler.
TEST(CommandTable, IdsWithoutAHandlerAndOutsideBothRangesHaveNone) {
  for (int id : {32780, 32791, 106, 103, 262, 800, 802, 32770, 32954, 40000, 0, 65535})
    EXPECT_EQ(FindCommandHandler(id), nullptr) << id;
}

class CommandDispatch : public RunFixture {};

TEST_F(CommandDispatch, AnUnknownIdOrAnEmptyPluginSlotChangesNothing) {
  StartWithWork(21, 21, 1.0, 30);
  WorkSnapshot before = TakeWork();
  // The braces turn the named ids into int, so that the whole list has one element type. The two
  // plugin ids do have handlers, but their slots are empty here.
  for (int id : {32780, 32791, 106, int{IDM_PLUGIN_SIMULATION_1}, int{IDM_PLUGIN_MODIFY_3}}) {
    EXPECT_EQ(SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0), 0);
    // Pending events are handled before the next id is sent, so work that a command might have
    // queued shows up in the checks below.
    ProcessPendingEvents();
  }
  // The snapshot from before the loop covers the work; the other checks make sure that no cut
  // started, the window survived and no message box appeared.
  EXPECT_TRUE(TakeWork() == before);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_TRUE(responder_->Boxes().empty());
}

// The inputs of MoveStepCount in call order, followed by the expected count. The diameter matters
// only when kegaki is true.
struct StepCountCase {
  double length, movePitch, gridPitch;
  bool kegaki;
  double diameter;
  long long steps;
};

TEST(MoveSteps, TheCountFollowsThePitchAndTheScribingToolsDiameter) {
  // In the scribing row half of the diameter 2.0 is 1.0, less than the pitch of 4.0, so a length
  // of 10 takes 10 steps. The last row would need 1e18 steps and is held at kMaxStepsPerMove.
  const StepCountCase cases[] = {
      {10.0, 0.5, 0.5, false, 0, 20},   // exactly k pitches: k steps
      {0.2, 0.5, 0.5, false, 0, 1},     // shorter than the pitch: one step
      {10.0, 4.0, 0.5, true, 2.0, 10},  // scribing: at most half the diameter apart
      {10.0, 1.0, 0.5, true, 0.0, 10},  // a diameter of 0 adds no rule
      {10.0, 0.0, 0.5, false, 0, 20},   // no move pitch: the grid's
      {10.0, -1.0, 0.0, false, 0, 1},   // no pitch at all: one step
      {1e12, 1e-6, 0.5, false, 0, kMaxStepsPerMove},
  };
  for (const StepCountCase& c : cases)
    EXPECT_EQ(MoveStepCount(c.length, c.movePitch, c.gridPitch, c.kegaki, c.diameter), c.steps)
        << c.length << " / " << c.movePitch;
}

}  // namespace
}  // namespace korvel::test
