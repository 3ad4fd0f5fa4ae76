/*
 * Carries out the commands that choose an NC program, its definition files and stop modes, and
 * those that check the program or write files from it. A select settles the path and reader
 * plug-in first, then refreshes the tools, marks the program as selected, and only then makes a
 * work from the extents the check pass found. The code shares global state: one-shot flags such as
 * ncGiven and macroFileGiven say where a path came from and are cleared once used, while
 * gNcErrorCode carries the outcome of a check pass. Unattended and noDisplayMode decide between a
 * message box and a log line, and whether anything is drawn.
 */
#include "app/commands/nc_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/dialogs/control_point_dialog.h"
#include "app/dialogs/file_dialogs.h"
#include "app/run/run_end.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "nc/block_reader.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/reader_plugin_glue.h"
#include "nc/run_statistics.h"
#include "nc/stroke_nc_writer.h"
#include "nc/verify_report.h"
#include "platform/file_io.h"
#include "platform/profile.h"
#include "platform/ui/message_box.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/tool_mesh.h"
#include "work/auto_pitch.h"
#include "work/hand_tools.h"
#include "work/work_backup.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// Tests by opening, so a file that exists but can't be opened for reading counts as missing.
bool CanRead(const std::string& path) {
  return static_cast<bool>(OpenFileStream(path, "rb"));
}

// True when nobody is there to answer a box. It depends on the current run mode, so the answer may
// change once runMode has been reset; code that clears the mode asks first.
bool Unattended() {
  return IsSilentBatchRun(gCommandLineBatch.runMode) || gCommandLineBatch.verifyMode >= 5;
}

// Keeps the two copies of the path in step: the shell's string and the reader's fixed buffer. A
// path longer than the buffer is cut there but still terminated, while the string keeps it whole.
void SetNcPath(const std::string& path) {
  gShellFiles.ncFilePath = path;
  std::snprintf(gNcReadState.NcPath, sizeof gNcReadState.NcPath, "%s", path.c_str());
}

// The reader slot whose extension list the NC file's name ends with.
void ChooseReaderPlugin(const std::string& path) {
  // Cleared before the search, so that a program no plug-in claims doesn't inherit the reader of
  // the one before. The first matching slot wins.
  gReaderPlugin.readerIndex = -1;
  const PluginFamilySlots& f = gPluginTable.families[kPluginRead];
  for (int i = 0; i < kPluginSlots; ++i) {
    const PluginSlot& s = f.slots[i];
    // The suffix may fill its array without a closing zero, so its length is bounded by the array.
    std::string list(s.suffix, strnlen(s.suffix, sizeof s.suffix));
    if (MatchesPluginExtension(s.handle, path, list)) {
      gReaderPlugin.readerIndex = i;
      return;
    }
  }
}

// Opens and closes the log around one record. The text in rest has to bring its own line end.
void LogRecord(const std::string& path, const char* rest) {
  OpenLogFile();
  WriteLogLine(path.c_str());
  AppendLogText(rest);
  CloseLogFile();
}

// The command-line program: as given, with ".NC", then in the program
// folder after the user agreed.  False when none opens.
bool ResolveCommandLineProgram(WindowHandle window, bool* refused) {
  // A name the command line could not open is tried again here, so that
  // the message and the log line name it.
  if (gShellFiles.ncFilePath.empty()) gShellFiles.ncFilePath = gCommandLineBatch.ncArgument;
  // A copy, because SetNcPath overwrites the shell's path while the candidates are still built
  // from the name as given.
  std::string given = gShellFiles.ncFilePath;
  if (given.empty()) return false;
  // Must come before the file tests, since a chosen reader plug-in makes them needless. It goes by
  // the name as given, without an added ".NC".
  ChooseReaderPlugin(given);
  std::string path = ResolveTableFilePath(gOutputSettings.ncDir, given);
  // A reader plug-in's source need not be a file the system can open.
  if (ReaderPluginIsSelected()) return SetNcPath(path), true;
  if (CanRead(path)) return SetNcPath(path), true;
  if (CanRead(path + ".NC")) return SetNcPath(path + ".NC"), true;
  std::string programDir = gProgramPaths.programFolder;
  // For a given name PART, this tries PART in the program folder and then PART.NC there. The first
  // one that opens is put to the user, and a no ends the search without trying the second.
  for (std::string candidate :
       {JoinDirAndName(programDir, given), JoinDirAndName(programDir, given) + ".NC"}) {
    if (programDir.empty() || !CanRead(candidate)) continue;
    // Nobody answers a question in an unattended run: the program that was
    // asked for is missing, and that is logged.
    if (Unattended()) return false;
    int answer = MessageBox(window, candidate.c_str(),
                            UiText("プログラム側ディレクトリのものでもよいですか？",
                                   "Is the one of the program side folder acceptable?"),
                            kMbYesNo | kMbIconQuestion | kMbTopmost);
    if (answer != kIdYes) {
      *refused = true;
      return false;
    }
    SetNcPath(candidate);
    return true;
  }
  return false;
}

// The tool display and the tool image follow a changed tool.
void RefreshToolViews() {
  // The dialog is painted in either case; the overlay needs a work to lie on, the display option
  // and a display.
  PaintToolDisplayDialog();
  if (gWorkState > kNoWork && gDefineSettings.toolDisplay && !gShellShared.noDisplayMode) {
    const double* p = gToolPosition.controlPoint;
    RedrawToolOverlay(p[0], p[1], p[2]);
    DrawScreenAxisTriad();
  }
}

// The label of a panel button, drawn again after its dialog covered it.
void DrawPanelLabel(const PanelRect& r, const char* japanese, const char* english) {
  // Both early returns stand before the canvas is acquired, so each acquire here is matched by its
  // release.
  if (gShellShared.noDisplayMode) return;
  const CanvasRect rect{r.left, r.top, r.right, r.bottom};
  if (rect.empty()) return;
  Canvas& c = ViewAcquireMainDc();
  c.DrawStatusText(rect, UiText(japanese, english), FieldBorder::kRaised);
  MarkWindowDirty(rect);
  ViewReleaseMainDc();
}

// A tool that a plug-in or the program put into the records is not the
// table's: the table is read again, and the NC-communication plug-in is
// asked about the whole program once more.
void RefreshPluginTools(WindowHandle window) {
  // Collects whether the tools were read or defined again, so that the overlay is redrawn once at
  // the end and not after each step.
  bool changed = false;
  if (gReaderPlugin.pluginToolsInTable || gActiveTool.temporaryToolActive) {
    gReaderPlugin.pluginToolsInTable = 0;
    gActiveTool.temporaryToolActive = 0;
    // Record 0 is emptied before the table is read, so that a tool put there for the last program
    // can't outlast the reading. Either list may be empty, hence the tests.
    if (!gToolTable.lengths.empty()) gToolTable.lengths[0].kind = kLengthNone;
    if (!gToolTable.arbors.empty()) gToolTable.arbors[0].defined = 0;
    ReadToolTable();
    ReportToolTableProblems(window);
    PaintToolDisplayDialog();
    changed = true;
  }
  // The answers and the whole-file flag belong to the previous program. They are dropped even
  // without a plug-in, and before DefineToolFromBlockF, so that it starts with none of them.
  gWholeFileToolsDefined = 0;
  gReaderPlugin.answers = NcComAnswerStates{};
  if (gPluginTable.ncCom.handle) {
    DefineToolFromBlockF();
    changed = true;
  }
  if (changed && gWorkState > kNoWork && gDefineSettings.toolDisplay &&
      !gShellShared.noDisplayMode) {
    const double* p = gToolPosition.controlPoint;
    RedrawToolOverlay(p[0], p[1], p[2]);
    DrawScreenAxisTriad();
  }
}

NcEditorOpener gNcEditorOpener = nullptr;

// Sends the menu command instead of calling the opener, so the tests in NcEditorCommand apply here
// too. The select must have set ncSelectedState by then, or the command does nothing. The message
// is sent, so the editor command has returned before the select goes on.
void OpenInEditorAfterSelect(WindowHandle window) {
  if (gShellShared.noDisplayMode || !gEditorSettings.selectOpen) return;
  SendMessage(window, kWmCommand, IDM_NC_EDITOR, 0);
}

}  // namespace

// Until an opener is set, the editor command does nothing and returns 0.
void SetNcEditorOpener(NcEditorOpener open) {
  gNcEditorOpener = open;
}

LResult NcEditorCommand(WindowHandle window, int, LParam) {
  // A reader plug-in's source is no text the editor could show.
  if (gShellFiles.ncSelectedState <= 0 || ReaderPluginIsSelected()) return 0;
  if (!gNcEditorOpener) return 0;
  gNcEditorOpener(window);
  // 1 says that the opener was called, not that an editor came up.
  return 1;
}

LResult NcComSwitchCommand(WindowHandle window, int, LParam) {
  ReaderPluginState& r = gReaderPlugin;
  // The switch is flipped before the menu and the tools are brought up to date, because the new
  // value decides which tools apply.
  r.konccomEnabled = r.konccomEnabled ? 0 : 1;
  UpdateMenuChecks(gShellWindows.mainMenu);
  if (r.konccomEnabled) {
    DefineToolFromBlockF();
  } else {
    // The plug-in's tools go: the table's own come back.
    ReadToolTable();
    ReportToolTableProblems(window);
    gMacroState.macroFileGiven = 0;
    if (!gShellShared.noDisplayMode) UpdateMainWindowTitle(window);
  }
  RefreshToolViews();
  return 0;
}

// The dialog works on a model of its own. The control point changes only on a result of 1, so a
// cancel leaves nothing to undo.
LResult ControlPointCommand(WindowHandle window, int, LParam) {
  ControlPointModel model = ControlPointModel::ForPoint(gToolPosition.controlPoint);
  const int ok = ShowControlPointDialog(window, model);
  if (ok == 1) {
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = model.point[a];
    if (!gShellShared.noDisplayMode) {
      SetCursorHandle(kCursorWait);
      ShowToolPositionFields(1);
      // The old tool image goes with the view as rendered.
      CopyBackBufferToWindow(ViewRect());
      if (gDefineSettings.toolDisplay && gWorkState > kNoWork) {
        const double* p = gToolPosition.controlPoint;
        // The mesh is projected at the new point first, because DrawToolOutline is given a canvas
        // and no position.
        ProjectToolMesh(p[0], p[1], p[2]);
        Canvas& c = ViewAcquireMainDc();
        DrawToolOutline(c);
        ViewReleaseMainDc();
      }
      DrawScreenAxisTriad();
      SetModeCursor();
    }
  }
  // Drawn after a cancel as well, since the dialog covered the button either way.
  DrawPanelLabel(panel::ControlPoint(), "\t制御点座標値", "\tControl Point");
  return ok == 1 ? 1 : 0;
}

LResult StopModeCommand(WindowHandle, int id, LParam) {
  if (id < IDM_STOP_NONE || id > IDM_STOP_DEFINED) return 0;
  // The mode is the distance from IDM_STOP_NONE, which itself gives 0. The stop ids must therefore
  // stay consecutive and in the order of the modes; the range test keeps other ids out.
  gStopMode = id - IDM_STOP_NONE;
  if (!gShellShared.noDisplayMode) DrawStopModeFields();
  UpdateMenuChecks(gShellWindows.mainMenu);
  return 0;
}

LResult StrokeNcCommand(WindowHandle window, int, LParam) {
  // Copies go to the dialog, so a cancel changes nothing. The path is kept for the next time once
  // it is chosen, even if writing then fails, but the folder is not written back to the settings.
  std::string folder = gOutputSettings.ncDir;
  std::string path = gShellFiles.strokeNcPath;
  if (!ShowSaveFileDialog(window, 2, &folder, &path)) return 0;
  gShellFiles.strokeNcPath = path;
  SetCursorHandle(kCursorWait);
  const StrokeLog& log = gStrokeLog;
  // The view only points into the stroke log, so the log must not grow or be cleared until the
  // program is written.
  StrokeLogView view{log.points.data(), log.flags.data(), log.count};
  const int written = WriteStrokeNcProgram(path, view);
  SetModeCursor();
  return written == 1 ? 1 : 0;
}

// Reports the error the last check pass left in gNcErrorCode, so it has to run before anything
// resets that code. With toLog the log is held open around ReportRunResult, and the line is ended
// here.
void ReportCheckPassError(WindowHandle window, bool toLog) {
  const int code = NcErrorResult(gNcErrorCode.load());
  if (toLog) {
    OpenLogFile();
    WriteLogLine(gShellFiles.ncFilePath.c_str());
    ReportRunResult(window, 1, gShellFiles.ncFilePath.c_str(), code);
    AppendLogText("\n");
    CloseLogFile();
    return;
  }
  ReportRunResult(window, 0, gShellFiles.ncFilePath.c_str(), code);
}

// Works on the list left by the last reading of the table, which is why it directly follows
// ReadToolTable. The log gets one line for each problem, each with the path; the box shows them
// all at once under the path as its title.
void ReportToolTableProblems(WindowHandle window) {
  const auto& problems = ToolTableReadProblems();
  if (problems.empty()) return;
  const std::string& path = gDefinitionFileState.entries[kDefTtl].path;
  if (Unattended() || gShellShared.noDisplayMode) {
    OpenLogFile();
    for (const ToolTableProblem& p : problems) {
      WriteLogLine(path.c_str());
      AppendLogText((" - " + p.text + "\n").c_str());
    }
    CloseLogFile();
    return;
  }
  std::string text;
  for (const ToolTableProblem& p : problems) text += p.text + "\n";
  MessageBox(window, text.c_str(), path.c_str(), kMbOk | kMbIconWarning | kMbTopmost);
}

// Makes a work that fits the selected program. Returns 1 when it was made, 0 when the check pass
// failed or no pitch was found, and -9 when memory ran out. The first two failures come before the
// grid is touched; at the third the old grid is already replaced.
int DefineOptimalWork(WindowHandle window) {
  if (gCommandLineBatch.runMode == kBatchDefineWorkOnly) gCommandLineBatch.runMode = kNoBatchRun;
  // Set only around the check pass and put back before any return, so that no later run starts in
  // checking mode.
  gCheckPassMode = kCheckData;
  RunNcDataCheck(window);
  gCheckPassMode = 0;
  // An erroneous program makes no work, and the work in memory keeps its
  // grid: nothing of the new box is taken before this test.
  if (gNcErrorCode.load() > 0) {
    ReportCheckPassError(window, gCommandLineBatch.runMode > kBatchLoadOnly || Unattended());
    return 0;
  }
  const RunStatistics& s = gRunStatistics;
  WorkDefinitionBox box;
  box.minX = s.MIN2[0];
  box.minY = s.MIN2[1];
  box.minZ = s.MIN2[2];
  box.maxX = s.MAX2[0];
  box.maxY = s.MAX2[1];
  box.maxZ = s.MAX2[2];
  // Minimum above maximum means that the second set of extents holds no box. The first set then
  // gives X and Y, and a slab 10 thick is laid 5 below its lowest Z: with MIN[2] = 2, the top is
  // at -3 and the bottom at -13.
  if (box.minX > box.maxX || box.minY > box.maxY) {
    box.minX = s.MIN[0];
    box.minY = s.MIN[1];
    box.maxX = s.MAX[0];
    box.maxY = s.MAX[1];
    box.maxZ = s.MIN[2] - 5.0;
    box.minZ = box.maxZ - 10.0;
  }
  // X and Y are widened on both sides before the pitch is picked, because the pitch depends on the
  // final size. The Z margin is added later, at the top only.
  const float* margin = gDefineSettings.workMargin;
  box.minX -= margin[0];
  box.maxX += margin[0];
  box.minY -= margin[1];
  box.maxY += margin[1];
  const double pitch = PickAutoPitch(box);
  // Written as a negated test so that a NaN is refused along with zero and negative values. No
  // error code is set here, so the select still opens the editor afterwards.
  if (!(pitch > 0)) return 0;
  // Counts grid points, not cells: the cells rounded to the nearest whole number, plus one. A
  // width of 100 at pitch 0.5 gives 201.5, cut to 201 points. At least two points are kept, so
  // that there is always one cell.
  const int nx = std::max(2, static_cast<int>((box.maxX - box.minX) / pitch + 1.5));
  const int ny = std::max(2, static_cast<int>((box.maxY - box.minY) / pitch + 1.5));

  gWorkDefinitionBox = box;
  ChooseAutoPitch();
  SetWorkGrid(nx, ny, gPitchSettings.gridPitch);
  // Comes after SetWorkGrid, because the tool is selected for the pitch of the new grid.
  SelectCurrentTool(gCurrentToolNumber, 0, gWorkGrid.gridPitch);
  gWorkBox.originX = box.minX;
  gWorkBox.originY = box.minY;
  gWorkBox.bottomZ = box.minZ - 10.0;
  gWorkDefinitionBox.minZ = gWorkBox.bottomZ;
  // The far edges are worked out again from the grid, so that they fall on its last point. A width
  // of 100.2 at pitch 0.5 has 201 points and so ends 100.0 from the origin.
  gWorkBox.maxX = gWorkDefinitionBox.maxX = box.minX + (nx - 1) * gWorkGrid.gridPitch;
  gWorkBox.maxY = gWorkDefinitionBox.maxY = box.minY + (ny - 1) * gWorkGrid.gridPitch;
  gWorkBox.topZ = gWorkDefinitionBox.maxZ = box.maxZ + margin[2];
  for (int a = 0; a < 3; ++a)
    gToolPosition.controlPoint[a] = gInterpreterModalState.ProgramStartPoint[a];
  SetInitialWorkOffset();

  gShellFiles.differenceMarksPresent = 0;
  if (!AllocateWorkArrays(1)) {
    // The old grid has been overwritten by now, so the earlier work can't be kept: the state says
    // there is none, and the menu follows.
    gWorkState = kNoWork;
    UpdateWorkMenuItems(gShellWindows.mainMenu);
    if (Unattended())
      LogRecord(gShellFiles.ncFilePath, " - Memory over! Try again!\n");
    else
      MessageBox(window, "Memory over! Try again!", "Work Size", kMbOk | kMbTopmost);
    return -9;
  }
  gWorkArraysAllocated = 1;
  gWorkMarksState = 0;
  gWorkState = kNoWork;
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
  // Taken after heights, line numbers and attributes have been reset, so the backup holds the work
  // as it is before any cutting.
  SaveWorkBackup();
  // Only a work that was made enables what works on it.
  UpdateWorkMenuItems(gShellWindows.mainMenu);
  gShellRunState.viewRedrawRequest = 1;
  if (!gShellShared.noDisplayMode) {
    InvalidateRect(window, nullptr, true);
    UpdateWindow(window);
  }
  PlayShellSound("workset", false);
  UpdateMenuChecks(gShellWindows.mainMenu);
  return 1;
}

// Selects a program from the command line, from a macro or from the file dialog, in that order of
// precedence. Returns 1 for a selected program, kNcSelectDeclined when the user refused the one in
// the program folder, kNcSelectNoMemory when the work didn't fit, and 0 otherwise. The path,
// reader and error code must be settled before DefineOptimalWork, which runs the check pass on
// them.
LResult NcSelectCommand(WindowHandle window, int id, LParam) {
  CommandLineBatch& b = gCommandLineBatch;
  const bool fromCommandLine = b.ncGiven != 0;
  const bool fromMacro = gMacroState.macroFileGiven != 0;
  // The work the command line named is the work of its program, loaded or
  // defined already; a later select is the user's own.
  const bool workNamed = b.workGiven != 0 || (fromCommandLine && b.workNamed != 0);
  // Cleared only after workNamed has taken its value, so it counts for this one select.
  if (fromCommandLine) b.workNamed = 0;
  bool chosen = true;
  if (fromCommandLine) {
    // The command line names the program once; a later select asks.
    b.ncGiven = 0;
    bool refused = false;
    if (!ResolveCommandLineProgram(window, &refused)) {
      // Taken before the run mode is cleared: it decides box or log line.
      const bool unattended = Unattended();
      gMacroState.macroFileGiven = 0;
      b.runMode = kNoBatchRun;
      if (refused) return kNcSelectDeclined;
      gNcErrorCode = 101;
      if (!unattended) {
        MessageBox(window, gShellFiles.ncFilePath.c_str(),
                   UiText("NCデータが存在しません", "The NC data does not exist."),
                   kMbOk | kMbTopmost);
      } else {
        LogRecord(gShellFiles.ncFilePath,
                  UiText(" - NCデータが存在しません\n", " - The NC data does not exist.\n"));
        // The batch thread closes the window after this; without it the
        // window closes itself, once.
        if (!BatchThreadCreated()) PostMessage(window, kWmClose, 0, 0);
      }
      return 0;
    }
  } else if (fromMacro) {
    // The macro has already stored its path in ncFilePath; SetNcPath is still needed to bring the
    // reader's buffer into line.
    ChooseReaderPlugin(gShellFiles.ncFilePath);
    SetForegroundWindow(window);
    SetNcPath(gShellFiles.ncFilePath);
  } else {
    std::string folder = gOutputSettings.ncDir;
    std::string path;
    std::string pattern =
        GetProfileString(gProgramPaths.settingsFilePath, "NCdata", "Target_NCfile", "*.NC", 259);
    // The reader is chosen only after a confirmed dialog, so a cancel keeps the path and plug-in
    // of the program selected before.
    chosen = ShowOpenNcFileDialog(window, &folder, pattern, &path) == 1;
    if (chosen) {
      gOutputSettings.ncDir = folder;
      SetNcPath(path);
      ChooseReaderPlugin(path);
    }
  }
  gRunState.subLine = 0;
  // Runs even when the dialog was cancelled, so the table's own tools come back in that case too.
  RefreshPluginTools(window);
  if (!chosen) return 0;

  gNcErrorCode = 0;
  EnableRunMenuItems(window, gShellWindows.mainMenu);
  gMacroState.macroFileGiven = 0;
  // 1 after the first select, 2 after every later one. The value 2 is what makes a select on a
  // kept work clear its cut line numbers below.
  gShellFiles.ncSelectedState = gShellFiles.ncSelectedState == 0 ? 1 : 2;
  if (!gShellShared.noDisplayMode) {
    UpdateMainWindowTitle(window);
    ShowSelectedProgramOnStrip(gShellFiles.ncFilePath);
  }
  if (gControllerSettings.memoryRunMode) {
    // The program may have changed under the same name: built again.
    gNcProgramImage.loadedFileTime = FileTime{};
    LoadNcProgramImage();
  }

  if (workNamed) return OpenInEditorAfterSelect(window), 1;
  // Starts as success, because a select that makes no work, or whose offer is declined, has still
  // selected its program.
  int made = 1;
  if (b.runMode > kBatchLoadOnly) {
    made = DefineOptimalWork(window);
  } else if (id == IDM_NC_SELECT) {
    if (gWorkState == kNoWork && Unattended()) {
      // A silent verify needs no work, and nobody could answer the offer.
    } else if (gWorkState == kNoWork) {
      // The question is left out only when the window is minimized, the program came from the
      // command line and a work is to be saved; the answer then counts as yes.
      bool ask = !(IsIconic(window) && fromCommandLine && b.saveWorkFormat > 0);
      int answer = ask ? MessageBox(window, gShellFiles.ncFilePath.c_str(),
                                    UiText("最適な被切削材をセットしますか？",
                                           "Is the most suitable work set?"),
                                    kMbYesNo | kMbIconQuestion | kMbTopmost)
                       : kIdYes;
      if (answer == kIdYes) {
        made = DefineOptimalWork(window);
      } else {
        MessageBox(window, gShellFiles.ncFilePath.c_str(),
                   UiText("被切削材をLOADして下さい", "Please Load Work."), kMbOk | kMbTopmost);
      }
    } else if (gShellFiles.ncSelectedState == 2) {
      ClearCutLineNumbers();
    }
  } else if (gWorkState == kNoWork) {
    made = DefineOptimalWork(window);
  } else {
    // An existing work is replaced only after a yes. On a no, the new program is selected over the
    // old work and the command still returns 1.
    int answer = MessageBox(window, gShellFiles.ncFilePath.c_str(),
                            UiText("被切削材を更新してよいですね？", "Do you update the work?"),
                            kMbYesNo | kMbIconQuestion | kMbTopmost);
    gShellFiles.workFilePath.clear();
    if (answer == kIdYes) made = DefineOptimalWork(window);
  }
  // Not after a check-pass error or a memory failure.
  if (made == 1 || (made == 0 && gNcErrorCode.load() == 0)) OpenInEditorAfterSelect(window);
  // Turns the -9 of DefineOptimalWork into the code callers know; a failed check pass or a missing
  // pitch gives 0.
  return made == 1 ? 1 : made == -9 ? kNcSelectNoMemory : 0;
}

LResult NcVerifyReportCommand(WindowHandle window, int, LParam lParam) {
  // Stays set until the report is written, unlike in DefineOptimalWork, so WriteVerifyReport also
  // runs in checking mode. Both branches meet again at the reset.
  gCheckPassMode = kCheckData;
  RunNcDataCheck(window);
  int written = 0;
  if (gNcErrorCode.load() > 0) {
    const int mode = gCommandLineBatch.runMode;
    // The log is used by batches from kBatchResultCutting up, and by a verify mode of 5 or more
    // when no batch beyond loading runs. Otherwise the error comes up in a box.
    const bool toLog = mode >= kBatchResultCutting ||
                       (mode <= kBatchLoadOnly && gCommandLineBatch.verifyMode >= 5);
    ReportCheckPassError(window, toLog);
  } else {
    for (int a = 0; a < 3; ++a)
      gToolPosition.controlPoint[a] = gInterpreterModalState.ProgramStartPoint[a];
    written = WriteVerifyReport(window, static_cast<int>(lParam));
  }
  gCheckPassMode = 0;
  return written;
}

// Changes the tool table, controller or machine file and reads it at once. An id that is neither
// the tool table's nor the controller's is taken as the machine's, so a further kind needs its own
// case here.
LResult DefinitionFileCommand(WindowHandle window, int id, LParam) {
  DefinitionKind kind = id == IDM_FILE_TOOL_TABLE   ? kDefTtl
                        : id == IDM_FILE_CONTROLLER ? kDefCtl
                                                    : kDefMtl;
  // For a macro the path already stands in the definition entry, so no dialog is shown. Otherwise
  // the entry is written only after a confirmed dialog, and a cancel returns before anything is
  // read.
  if (gMacroState.macroFileGiven) {
    SetForegroundWindow(window);
  } else {
    int dialogKind = kind == kDefTtl ? 0 : kind == kDefCtl ? 1 : 4;
    std::string* folder = kind == kDefTtl   ? &gTableSettings.ttlDir
                          : kind == kDefCtl ? &gTableSettings.ctlDir
                                            : &gTableSettings.mtlDir;
    std::string path;
    if (!ShowOpenFileDialog(window, dialogKind, folder, &path)) return 0;
    gDefinitionFileState.entries[kind].path = path;
  }
  gMacroState.macroFileGiven = 0;
  if (kind == kDefTtl) {
    ReadToolTable();
    ReportToolTableProblems(window);
    PlayShellSound("toolchg", false);
  } else if (kind == kDefCtl) {
    ReadControllerTable();
    PlayShellSound("workset", false);
    if (!gShellShared.noDisplayMode) InvalidateRect(window, nullptr, true);
  } else {
    ReadMachineTable();
    // The current tool is selected again after the machine file is read; the second call does so
    // at the pitch of the present grid.
    SelectCurrentTool(gCurrentToolNumber, 1, 0.0);
    SelectCurrentTool(gCurrentToolNumber, 0, gWorkGrid.gridPitch);
    // The attachment the new machine mounts is shown with the panel.
    if (gPluginTable.sync.handle && !gShellShared.noDisplayMode) DrawInfoPanel();
    PlayShellSound("workset", false);
  }
  if (!gShellShared.noDisplayMode) UpdateMainWindowTitle(window);
  // The controller branch reads no tools and selects none, so the tool views stay as they are.
  if (kind != kDefCtl) RefreshToolViews();
  return 1;
}

}  // namespace korvel
