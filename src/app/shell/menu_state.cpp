/*
 * Turns the program's global state into enabled, grayed and checked menu items. Items with a
 * command id are addressed by id, while top-level menus and the items a run affects are addressed
 * by position, so changing the menu's layout means changing the numbers here. Two shared helpers
 * carry the run states: SetRunMenus covers the wide set blocked by a run, SetRunItems the few
 * Cutting items that belong to the current mode. The public gray and enable functions call them
 * with opposite flags.
 */
#include "app/shell/menu_state.h"

#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "nc/reader_plugin_glue.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "work/reference_model.h"
#include "work/work_model.h"

namespace korvel {

namespace {

void Enable(MenuHandle menu, int id, bool on) {
  EnableMenuItem(menu, static_cast<unsigned>(id), kMfByCommand | (on ? kMfEnabled : kMfGrayed));
}

void Check(MenuHandle menu, int id, bool on) {
  CheckMenuItem(menu, static_cast<unsigned>(id), kMfByCommand | (on ? kMfChecked : kMfUnchecked));
}

// A negative position is skipped, which covers FromEnd in a menu shorter than its offset: 10 items
// and an offset of 14 give -4.
void EnableAt(MenuHandle menu, int position, bool on) {
  if (position < 0) return;
  EnableMenuItem(menu, static_cast<unsigned>(position),
                 kMfByPosition | (on ? kMfEnabled : kMfGrayed));
}

// The Cutting menu's positions counted from its end (plug-in items make it
// longer).
int FromEnd(MenuHandle cutting, int k) {
  // With 24 items an offset of 14 gives position 10; two plug-in items inserted before it make the
  // count 26 and the position 12, still the same item.
  return GetMenuItemCount(cutting) - k;
}

int SimulationPluginCount() {
  return gPluginTable.families[kPluginSim].count;
}

// What a run greys, and what the run's end gives back.
void SetRunMenus(WindowHandle window, MenuHandle menu, bool on) {
  MenuHandle nc = GetSubMenu(menu, kMenuNcData);
  for (int i = 0; i <= 2; ++i) EnableAt(nc, i, on);
  EnableAt(menu, kMenuWork, on);
  MenuHandle cutting = GetSubMenu(menu, kMenuCutting);
  for (int i : {0, 1, 2, 4, 5}) EnableAt(cutting, i, on);
  // The simulation plug-ins sit from position 6 on, so two of them take positions 6 and 7.
  for (int i = 0; i < SimulationPluginCount(); ++i) EnableAt(cutting, 6 + i, on);
  EnableAt(cutting, FromEnd(cutting, 14), on);
  EnableAt(cutting, FromEnd(cutting, 13), on);
  EnableAt(cutting, FromEnd(cutting, 1), on);
  EnableAt(menu, kMenuSettingsFiles, on);
  EnableAt(GetSubMenu(menu, kMenuDisplay), 5, on);
  EnableAt(menu, kMenuOutput, on);
  DrawMenuBar(window);
}

void SetRunItems(WindowHandle window, MenuHandle menu, bool on) {
  DrawMenuBar(window);
  MenuHandle cutting = GetSubMenu(menu, kMenuCutting);
  // The mode and the fast-run flag are read at the time of the call, so a gray and its matching
  // enable reach the same items only if neither has changed in between.
  if (gCuttingMode < kToolTipPathDrawing) {
    if (gRunModes.fastRun) {
      EnableAt(cutting, 4, on);
      EnableAt(cutting, 5, on);
    } else {
      for (int i = 0; i <= 2; ++i) EnableAt(cutting, i, on);
    }
    EnableAt(cutting, FromEnd(cutting, 11), on);
  } else {
    EnableAt(cutting, FromEnd(cutting, 14), on);
    EnableAt(cutting, FromEnd(cutting, 13), on);
  }
  DrawMenuBar(window);
}

}  // namespace

void EnableWorkMenuItems(MenuHandle menu) {
  for (int id :
       {IDM_WORK_SAVE, IDM_WORK_MERGE, IDM_WORK_ROTATE_MIRROR, IDM_WORK_MOVE, IDM_WORK_OFFSET,
        IDM_WORK_XYZ_CUT, IDM_WORK_THIN, IDM_WORK_PAINT_ALL, IDM_WORK_STRIP_PAINT,
        IDM_WORK_EMPHASIS, IDM_WORK_BASIC_MODEL, IDM_WORK_PRINT, IDM_WORK_SAVE_IMAGE})
    Enable(menu, id, true);
  // Slots without a loaded handle are passed over, so their items keep the state they had.
  const PluginFamilySlots& mods = gPluginTable.families[kPluginMod];
  for (int slot = 0; slot < mods.count; ++slot)
    if (mods.slots[slot].handle) Enable(menu, IDM_PLUGIN_MODIFY_1 + slot, true);
  // The last three items depend on more than a work: pen colouring, a kept backup and a basic
  // model path.
  Enable(menu, IDM_WORK_STRIP_PEN, gColorModes.colorMode == 0);
  Enable(menu, IDM_WORK_REMOVED_VOLUME, gDmfSettings.workDataLevel.keepBackup != 0);
  Enable(menu, IDM_WORK_DIFFERENCE_PAINT, !gBasicModelPath.empty());
}

void UpdateWorkMenuItems(MenuHandle menu) {
  // All four conditions must hold: a work state without allocated arrays, nodes or current heights
  // counts as no work.
  const bool work = gWorkState > kNoWork && gWorkArraysAllocated && gWorkGrid.nodeCount > 0 &&
                    gWorkHeights.current;
  if (work) {
    // This call comes first because it sets the difference-paint item from gBasicModelPath; the
    // line after it then replaces that answer.
    EnableWorkMenuItems(menu);
    // The path the difference paint reads is the one chosen or loaded.
    Enable(menu, IDM_WORK_DIFFERENCE_PAINT, !CurrentBasicModelPath().empty());
    return;
  }
  for (int id :
       {IDM_WORK_SAVE, IDM_WORK_MERGE, IDM_WORK_ROTATE_MIRROR, IDM_WORK_MOVE, IDM_WORK_OFFSET,
        IDM_WORK_XYZ_CUT, IDM_WORK_THIN, IDM_WORK_PAINT_ALL, IDM_WORK_STRIP_PAINT,
        IDM_WORK_STRIP_PEN, IDM_WORK_EMPHASIS, IDM_WORK_REMOVED_VOLUME, IDM_WORK_BASIC_MODEL,
        IDM_WORK_DIFFERENCE_PAINT, IDM_WORK_PRINT, IDM_WORK_SAVE_IMAGE, IDM_PLUGIN_MODIFY_1,
        IDM_PLUGIN_MODIFY_2, IDM_PLUGIN_MODIFY_3})
    Enable(menu, id, false);
}

// Checks are set both ways, so repeated calls are fine. The graying of the data-level entry at the
// end goes one way: nothing here enables it again once a work exists.
void UpdateMenuChecks(MenuHandle menu) {
  const DefineSettings& d = gDefineSettings;
  Check(menu, IDM_OPTION_SOUND, gDefineSettings.soundEnabled != 0);
  Check(menu, IDM_VIEW_PATH_WHILE_CUTTING, d.pathStart != 0);
  Check(menu, IDM_VIEW_PATH_IN_RESULT, d.pathResult != 0);
  Check(menu, IDM_VIEW_PATH_POINTS, d.constructionPoint != 0);
  Check(menu, IDM_VIEW_BOUNDARY_BOX, d.boundaryBox != 0);
  // The order is the numbering of gStopMode, 0 to 4; a value outside that range leaves all five
  // unchecked.
  static const int kStops[5] = {IDM_STOP_NONE, IDM_STOP_M00, IDM_STOP_M01, IDM_STOP_SINGLE_BLOCK,
                                IDM_STOP_DEFINED};
  for (int i = 0; i < 5; ++i) Check(menu, kStops[i], gStopMode == i);
  // Only the value 2 shows as checked; 0 and 1 both count as off.
  Check(menu, IDM_VIEW_OPTIMIZE_DRAWING, gDisplayGrid.optimizeDrawing == 2);
  Check(menu, IDM_VIEW_MESH, d.meshMode != 0);
  Check(menu, IDM_VIEW_COLOR_BY_PEN, gColorModes.colorMode == 0);
  Check(menu, IDM_VIEW_COLOR_BY_DIRECTION, gColorModes.colorMode != 0);
  // The choice between the two colourings is grayed while the mesh is shown, but its check mark
  // stays.
  Enable(menu, IDM_VIEW_COLOR_BY_PEN, d.meshMode == 0);
  Enable(menu, IDM_VIEW_COLOR_BY_DIRECTION, d.meshMode == 0);
  // The NC-communication switch is checked while the plug-in is switched
  // off; it is on from start-up until its command exists.
  if (gPluginTable.ncCom.handle)
    Check(menu, IDM_PLUGIN_NCCOM_SWITCH, gReaderPlugin.konccomEnabled == 0);
  Check(menu, IDM_VIEW_AXES, d.basicAxis != 0);
  Check(menu, IDM_VIEW_COMMAND_MENU, gSavedWindowState.viewP != 0);
  Check(menu, IDM_VIEW_TOOL, d.toolDisplay != 0);
  Check(menu, IDM_VIEW_TOOL_WINDOW, gSavedWindowState.viewT != 0);
  Check(menu, IDM_VIEW_PROGRESS_BAR, d.progressBar != 0);
  for (int level = 1; level <= 3; ++level)
    Check(menu, IDM_SAVE_LEVEL_1 + level - 1, gDmfSettings.workSaveLevel == level);
  const WorkDataLevel& l = gDmfSettings.workDataLevel;
  // Two flags give four levels: backup and line numbers 1, backup alone 2, line numbers alone 3,
  // neither 4.
  int dataLevel = l.keepBackup ? (l.keepLineNumbers ? 1 : 2) : (l.keepLineNumbers ? 3 : 4);
  for (int level = 1; level <= 4; ++level)
    Check(menu, IDM_DATA_LEVEL_1 + level - 1, dataLevel == level);
  Check(menu, IDM_VIEW_DIFFERENCE_ALWAYS, d.differenceMode != 0);
  Check(menu, IDM_VIEW_DIFFERENCE_TEMPORARY, d.differenceMode == 0);
  // The data level can only change before a work is made.
  if (gWorkState > kNoWork) EnableAt(GetSubMenu(menu, kMenuOptions), 5, false);
}

// Besides the menu bar this enables the Cutting menu's own items; items inside the other menus
// keep their state.
void EnableAllMenus(WindowHandle window, MenuHandle menu) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) EnableAt(menu, i, true);
  MenuHandle cutting = GetSubMenu(menu, kMenuCutting);
  for (int i = 0; i < GetMenuItemCount(cutting); ++i) EnableAt(cutting, i, true);
  DrawMenuBar(window);
}

// Graying the bar entries is enough to block the menus, and the items inside them keep their
// states.
void GrayAllMenus(WindowHandle window, MenuHandle menu) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) EnableAt(menu, i, false);
  DrawMenuBar(window);
}

void GrayMenusForRun(WindowHandle window, MenuHandle menu) {
  SetRunMenus(window, menu, false);
}

void EnableMenusAfterRun(WindowHandle window, MenuHandle menu) {
  // SetRunMenus does not touch the item 11 from the end, but SetRunItems may have grayed it.
  // Together the two steps give back everything SetRunItems can gray, whatever the mode is by now.
  MenuHandle cutting = GetSubMenu(menu, kMenuCutting);
  EnableAt(cutting, FromEnd(cutting, 11), true);
  SetRunMenus(window, menu, true);
}

void GrayRunMenuItems(WindowHandle window, MenuHandle menu) {
  SetRunItems(window, menu, false);
}

void EnableRunMenuItems(WindowHandle window, MenuHandle menu) {
  SetRunItems(window, menu, true);
}

}  // namespace korvel
