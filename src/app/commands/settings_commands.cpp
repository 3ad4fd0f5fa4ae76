/*
 * Runs the settings dialogs and the command-menu toggle. A typical command fills a model from the
 * active settings, lets the dialog edit that local copy and commits it only when the dialog
 * returns 1, so Cancel simply drops the copy. Where a setting shows elsewhere, the command then
 * repaints the view, the title or a button label. The Ask functions and the optimise dialog work
 * the same way but return the answer to a caller that waits for it.
 */
#include "app/commands/settings_commands.h"

#include "app/commands/commands.h"
#include "app/dialogs/block_skip_dialog.h"
#include "app/dialogs/clear_penki_dialog.h"
#include "app/dialogs/color_setting_dialog.h"
#include "app/dialogs/difference_paint_dialog.h"
#include "app/dialogs/discoloration_dialog.h"
#include "app/dialogs/emphasis_pen_dialog.h"
#include "app/dialogs/expand_rate_dialog.h"
#include "app/dialogs/initial_condition_dialog.h"
#include "app/dialogs/interference_check_dialog.h"
#include "app/dialogs/optimize_nc_dialog.h"
#include "app/dialogs/resize_work_dialog.h"
#include "app/dialogs/tool_offset_dialog.h"
#include "app/dialogs/tool_parameter_dialog.h"
#include "app/dialogs/version_dialog.h"
#include "app/dialogs/work_coordinate_dialog.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/view_state.h"

namespace korvel {

namespace {

// What a changed colour or band needs: the whole view drawn again.
void RepaintWholeView(WindowHandle window) {
  // The flags are set before UpdateWindow, which paints at once and must find them. In no-display
  // mode they are still set, but nothing is invalidated.
  gViewJustChanged = gViewRedrawRequest = gShellRunState.viewRedrawRequest = 1;
  if (!gShellShared.noDisplayMode) {
    InvalidateRect(window, &gShellLayout.viewRect, true);
    UpdateWindow(window);
  }
  SetModeCursor();
  PlayShellSound("workset", false);
}

}  // namespace

// Only stores the settings; repainting is left to the caller, so the dialogs can also be used
// without a redraw.
int SettingsDialogForCommand(WindowHandle owner, int commandId) {
  if (commandId == IDM_VIEW_COLORS) {
    ColorSettingModel m = ColorSettingModel::FromActive();
    if (ShowColorSettingDialog(owner, m) != 1) return 0;
    CommitColorSettings(m);
    return 1;
  }
  if (commandId == IDM_VIEW_DISCOLORATION) {
    DiscolorationModel m = DiscolorationModel::FromSettings();
    if (ShowDiscolorationDialog(owner, m) != 1) return 0;
    CommitDiscoloration(m);
    return 1;
  }
  return 0;
}

LResult ColorSettingCommand(WindowHandle window, int id, LParam) {
  if (SettingsDialogForCommand(window, id) == 1) RepaintWholeView(window);
  return 0;
}

LResult ToolOffsetCommand(WindowHandle window, int id, LParam) {
  // Any id but the length offsets means kind 0. The same number selects the table and the button
  // label.
  const int kind = id == IDM_RUN_LENGTH_OFFSETS ? 1 : 0;
  ToolOffsetModel m = ToolOffsetModel::FromTables(kind);
  // The modifyCtlFile choice is read after the dialog has closed, so a change made while it was
  // open counts.
  if (ShowToolOffsetDialog(window, m) == 1)
    CommitToolOffsets(m, gSettingsDialogState.modifyCtlFile);
  // Drawn after Cancel too.
  DrawOffsetButtonLabel(kind);
  return 0;
}

// Works like the tool offsets, with 2 as the label number after their 0 and 1.
LResult WorkCoordinateCommand(WindowHandle window, int, LParam) {
  WorkCoordinateModel m = WorkCoordinateModel::FromTable();
  if (ShowWorkCoordinateDialog(window, m) == 1)
    CommitWorkCoordinates(m, gSettingsDialogState.modifyCtlFile);
  DrawOffsetButtonLabel(2);
  return 0;
}

LResult BlockSkipCommand(WindowHandle window, int, LParam) {
  BlockSkipModel m = BlockSkipModel::FromSettings();
  if (ShowBlockSkipDialog(window, m) == 1) CommitBlockSkip(m);
  return 0;
}

LResult InterferenceCheckCommand(WindowHandle window, int, LParam) {
  InterferenceCheckModel m = InterferenceCheckModel::FromSettings();
  if (ShowInterferenceCheckDialog(window, m) != 1) return 0;
  CommitInterferenceChecks(m);
  // Comes after the commit, so that the title is made from the new settings.
  UpdateMainWindowTitle(window);
  return 0;
}

LResult ExpandRateCommand(WindowHandle window, int, LParam) {
  ExpandRateModel m = ExpandRateModel::FromSettings();
  if (ShowExpandRateDialog(window, m) == 1) CommitExpandRate(m);
  return 0;
}

LResult ResizeWorkCommand(WindowHandle window, int, LParam) {
  ResizeWorkModel m = ResizeWorkModel::FromSettings();
  if (ShowResizeWorkDialog(window, m) == 1) CommitResizeWork(m);
  return 0;
}

LResult ToolParameterCommand(WindowHandle window, int, LParam) {
  ToolParameterModel m = ToolParameterModel::FromSettings();
  if (ShowToolParameterDialog(window, m) == 1) CommitToolParameters(m);
  return 0;
}

// On OK the save flags are committed first, then both side windows are brought in line with the
// model. Cancel returns before either window is touched.
LResult InitialConditionCommand(WindowHandle window, int, LParam) {
  InitialConditionModel m = InitialConditionModel::FromSettings();
  if (ShowInitialConditionDialog(window, m) != 1) return 0;
  CommitInitialConditionSaveFlags(m);
  // The command-menu and tool-display flags also say whether the windows
  // are open: a change goes through the command that opens or closes the
  // window, so flag and window never part.
  WindowHandle menu = gShellWindows.commandMenuWindow;
  // The command menu can exist while hidden, so its visibility is compared. The tool window counts
  // as open as soon as it exists.
  const bool menuShown = menu && IsWindow(menu) && IsWindowVisible(menu);
  // The command is a toggle, so it is sent only when the wish and the window differ; sending it
  // always would close a menu that should stay open. SendMessage returns after the command has
  // run.
  if (menu && IsWindow(menu) && (m.viewP != 0) != menuShown)
    SendMessage(window, kWmCommand, IDM_VIEW_COMMAND_MENU, 0);
  // Stored after the toggle, which writes viewP itself. This also covers the case where there is
  // no menu window and nothing was sent.
  gSavedWindowState.viewP = m.viewP;
  WindowHandle tool = gShellWindows.toolDisplayWindow;
  const bool toolOpen = tool && IsWindow(tool);
  // The same rule as for the menu: with viewT at 1 and the window open, nothing is sent.
  if ((m.viewT != 0) != toolOpen) SendMessage(window, kWmCommand, IDM_VIEW_TOOL_WINDOW, 0);
  gSavedWindowState.viewT = m.viewT;
  return 0;
}

LResult VersionCommand(WindowHandle window, int, LParam) {
  ShowVersionDialog(window);
  return 0;
}

LResult CommandMenuCommand(WindowHandle window, int, LParam) {
  WindowHandle menu = gShellWindows.commandMenuWindow;
  Rect frame;
  if (menu && IsWindow(menu) && GetWindowRect(window, &frame)) {
    int mx = 0, my = 0, tx = 0, ty = 0;
    // Places both side panels from the main window's right and bottom edges; only the menu's pair
    // is used here.
    SidePanelPositions(frame.right, frame.bottom, &mx, &my, &tx, &ty);
    // The window that is there decides, so that flag and window agree.
    const bool shown = IsWindowVisible(menu);
    // With kSwpNoSize the two zeros are ignored and the menu keeps its size. One call moves it and
    // changes its visibility.
    SetWindowPos(menu, mx, my, 0, 0, kSwpNoSize | (shown ? kSwpHideWindow : kSwpShowWindow));
    // Holds the state after the call, the opposite of what was found.
    gSavedWindowState.viewP = shown ? 0 : 1;
  } else {
    // Without the window only the start-up choice can change.
    gSavedWindowState.viewP = gSavedWindowState.viewP ? 0 : 1;
  }
  UpdateMenuChecks(gShellWindows.mainMenu);
  // Gives the keyboard back to the main window.
  SetFocus(window);
  return 0;
}

// The array is filled only on OK, so after a 0 the caller must not rely on its contents.
int AskStripPens(WindowHandle owner, int selected[17]) {
  ClearPenkiModel m;
  if (ShowClearPenkiDialog(owner, m) != 1) return 0;
  CommitClearPenki(m, selected);
  return 1;
}

// The caller's pen and width are the dialog's starting values, so both must be set before the
// call.
int AskEmphasis(WindowHandle owner, int* pen, double* width) {
  EmphasisPenModel m{*pen, *width};
  if (ShowEmphasisPenDialog(owner, m) != 1) return 0;
  *pen = m.pen;
  *width = m.width;
  return 1;
}

int AskDifferencePaint(WindowHandle owner) {
  DifferencePaintModel m = DifferencePaintModel::FromSettings();
  if (ShowDifferencePaintDialog(owner, m) != 1) return 0;
  CommitDifferencePaint(m);
  return 1;
}

// The commit comes before the return, so a run started on 1 finds the new settings in place.
int ShowOptimizeDialogForRun(WindowHandle window) {
  OptimizeNcModel m = OptimizeNcModel::FromSettings();
  if (ShowOptimizeNcDialog(window, m) != 1) return 0;
  CommitOptimizeNc(m);
  return 1;
}

}  // namespace korvel
