#include "app/commands/work_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/commands/plugin_work_files.h"
#include "app/commands/work_edit_commands.h"
#include "app/dialogs/file_dialogs.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "app/shell/view_copy.h"
#include "app/shell/work_view.h"
#include "nc/interpreter_state.h"
#include "platform/file_io.h"
#include "platform/replacing_file.h"
#include "platform/termination.h"
#include "platform/ui/message_box.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/png_snapshot.h"
#include "view/tool_mesh.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/dmf_file.h"
#include "work/dmfz_file.h"
#include "work/model_rotation.h"
#include "work/reference_model.h"
#include "work/rotated_model.h"
#include "work/stl_import.h"
#include "work/work_backup.h"
#include "work/work_edits.h"
#include "work/work_file_common.h"
#include "work/work_model.h"
#include "work/work_save.h"

namespace korvel {

namespace {

bool CanRead(const std::string& path) {
  return static_cast<bool>(OpenFileStream(path, "rb"));
}

bool Unattended() {
  const CommandLineBatch& b = gCommandLineBatch;
  // The run clears runMode; a silent batch is still unattended when it
  // saves afterwards.
  return IsSilentBatchRun(b.runMode) || b.batchErrorExit || b.offsetMode || b.mergeMode ||
         b.moveMode || b.rotateMode || b.paintMode || b.penStrip || b.modifyPluginItem ||
         b.differencePaint || gShellShared.noDisplayMode;
}

void LogRecord(const std::string& path, const char* rest) {
  // The run's log stays open for the batch to end it.
  const bool wasOpen = LogFile() != nullptr;
  if (!wasOpen) OpenLogFile();
  WriteLogLine(path.c_str());
  AppendLogText(rest);
  if (!wasOpen) CloseLogFile();
}

// The stock work of the definition box.
int DefineBoxWork() {
  ChooseAutoPitch();
  const double pitch = gPitchSettings.gridPitch;
  WorkDefinitionBox& box = gWorkDefinitionBox;
  const int nx = std::max(2, static_cast<int>((box.maxX - box.minX) / pitch + 1.5));
  const int ny = std::max(2, static_cast<int>((box.maxY - box.minY) / pitch + 1.5));
  if (!WorkGridFitsInMemory(nx, ny)) return -9;
  TakeWorkGrid(nx, ny, pitch, box.minX, box.minY, box.minZ, box.maxZ);
  box.maxX = gWorkBox.maxX;
  box.maxY = gWorkBox.maxY;
  if (!AllocateWorkArrays(1)) return -9;
  gWorkState = kNoWork;
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
  return 1;
}

// Where the tool stands on a new work.
void PlaceToolOnNewWork() {
  double* p = gToolPosition.controlPoint;
  switch (gDefineSettings.newControlPointD) {
    case 1:
      p[2] = std::max(p[2], gWorkBox.topZ);
      break;
    case 2:
      for (int a = 0; a < 3; ++a) p[a] = gDefineSettings.specifiedPointD[a];
      break;
    default:
      p[0] = gWorkBox.originX;
      p[1] = gWorkBox.originY;
      p[2] = gWorkBox.topZ;
      break;
  }
}

// The command-line or macro work, resolved; false when it does not open.
bool ResolveGivenWork(WindowHandle window, std::string* path, bool* refused) {
  if (gMacroState.macroFileGiven) return CanRead(*path);
  std::string resolved = ResolveTableFilePath(gDmfSettings.dmfDir, *path);
  if (CanRead(resolved)) return *path = resolved, true;
  std::string candidate = JoinDirAndName(gProgramPaths.programFolder, *path);
  if (!gProgramPaths.programFolder.empty() && CanRead(candidate)) {
    int answer = MessageBox(window, candidate.c_str(),
                            UiText("プログラム側ディレクトリのものでもよいですか？",
                                   "Is the one of the program side folder acceptable?"),
                            kMbYesNo | kMbIconQuestion | kMbTopmost);
    if (answer != kIdYes) {
      *refused = true;
      return false;
    }
    *path = candidate;
    return true;
  }
  return false;
}

}  // namespace

void TakeWorkGrid(int nx, int ny, double pitch, double originX, double originY, double bottomZ,
                  double topZ) {
  SetWorkGrid(nx, ny, pitch);
  SelectCurrentTool(gCurrentToolNumber, 0, pitch);
  gWorkBox.originX = originX;
  gWorkBox.originY = originY;
  gWorkBox.bottomZ = bottomZ;
  gWorkBox.maxX = originX + (nx - 1) * pitch;
  gWorkBox.maxY = originY + (ny - 1) * pitch;
  gWorkBox.topZ = topZ;
  gShellFiles.differenceMarksPresent = 0;
}

int WorkKindFromName(const std::string& path) {
  if (EndsWithNoCase(path, ".DMF") || EndsWithNoCase(path, ".DMFZ")) return 1;
  const int slot = LoadPluginSlotOfName(path);
  if (slot >= 0) return 6 + slot;
  if (EndsWithNoCase(path, ".DME")) return 101;
  return 2;
}

namespace {

// The turn about an axis the load is to make: from the command line, or as
// the rotary dialog left it.  A work file of the DMF family (and a DME
// file) is turned through the grid reader, which cannot turn about Z: such
// a choice turns it about X.
void TakeModelRotation(bool fromDialog, int kind) {
  ModelRotation& r = gModelRotation;
  if (!fromDialog) {
    const auto& c = gCommandLineBatch.modelRotation;
    r = ModelRotation{};
    r.axis = c.axis;
    // The two pivot values are the other two axes in order.
    int k = 0;
    for (int a = 0; a < 3; ++a) r.pivot[a] = a == c.axis ? 0.0 : c.pivot[k++];
    r.sine = c.sine;
    r.cosine = c.cosine;
  }
  r.on = 1;
  if (r.axis == 2 && kind != 2) r.axis = 0;
}

void TakeTurnOver() {
  const auto& c = gCommandLineBatch.loadAndReverse;
  TurnOverSettings& t = gTurnOverSettings;
  t.direction = c.axis == 2 ? 2 : 1;
  t.keepPaint = c.keep[0];
  t.keepPenColour = c.keep[1];
  t.keepCutDirection = c.keep[2];
}

// The kind the turn-over and axis dialogs are told: a work-loading
// plug-in's format counts as its own, whatever the dialog's filter was.
int DialogFileKind(const std::string& path) {
  const int kind = WorkKindFromName(path);
  if (kind != 2) return kind;
  const PluginFamilySlots& loaders = gPluginTable.families[kPluginLoad];
  for (int k = 0; k < loaders.count; ++k)
    if (MatchesPluginExtension(loaders.slots[k].handle, path, loaders.slots[k].suffix))
      return 6 + k;
  return kind;
}

std::string FileTitle(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 63);
}

}  // namespace

LResult WorkLoadCommand(WindowHandle window, int id, LParam) {
  CommandLineBatch& b = gCommandLineBatch;
  const bool rotate = id == IDM_WORK_LOAD_AXIS_SWING || b.modelRotation.on;
  const bool reverse = id == IDM_WORK_LOAD_TURN_OVER || b.loadAndReverse.on;
  gFileDialogState.modelRotation = rotate ? 1 : 0;
  gFileDialogState.loadAndReverse = reverse ? 1 : 0;
  // The purpose flags live for this one command.
  auto end = [&](LResult r) {
    gModelRotation.on = 0;
    b.modelRotation.on = 0;
    b.loadAndReverse.on = 0;
    gFileDialogState.modelRotation = gFileDialogState.loadAndReverse = 0;
    return r;
  };
  std::string path;
  const bool given = b.workGiven != 0 || gMacroState.macroFileGiven;
  if (given) {
    path = gMacroState.macroFileGiven ? gShellFiles.workFilePath : b.workPath;
    // The command line names the work once; a later load asks.
    b.workGiven = 0;
    bool refused = false;
    if (!path.empty() && !ResolveGivenWork(window, &path, &refused)) {
      gMacroState.macroFileGiven = 0;
      if (refused) return end(-1);
      if (Unattended()) {
        LogRecord(path, UiText(" - 被切削材データが存在しません\n",
                               " - The Work data does not exist.\n"));
      } else {
        MessageBox(window, path.c_str(),
                   UiText("被切削材データが存在しません", "The Work data does not exist."),
                   kMbOk | kMbTopmost);
      }
      return end(0);
    }
    if (rotate && !path.empty()) TakeModelRotation(false, DialogFileKind(path));
    if (reverse) TakeTurnOver();
  } else {
    std::string folder = gDmfSettings.dmfDir;
    int ok = ShowOpenFileDialog(window, 2, &folder, &path);
    if (ok) {
      const int kind = DialogFileKind(path);
      if (rotate) {
        if (!gWorkEditDialogs.rotaryMethod(window, kind)) ok = 0;
        if (ok) TakeModelRotation(true, kind);
      } else if (reverse) {
        if (!gWorkEditDialogs.reverseSetting(window, kind)) ok = 0;
      }
      if (ok && (rotate || reverse)) {
        // The basic model no longer fits the work.
        gBasicModelPath.clear();
        gShellFiles.basicModelTitle.clear();
        FreeBasicModelGrid();
        EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand | kMfGrayed);
      } else if (ok && !gBasicModelAtStart) {
        // The file loaded becomes the basic model, read again when needed.
        gBasicModelPath = path;
        gShellFiles.basicModelTitle = FileTitle(path);
        FreeBasicModelGrid();
      }
    }
    if (!gShellShared.noDisplayMode) UpdateWindow(window);
    UpdateMenuChecks(gShellWindows.mainMenu);
    if (!ok) return end(-1);
    gDmfSettings.dmfDir = folder;
    if (EndsWithNoCase(path, ".DMF") || EndsWithNoCase(path, ".DMFZ"))
      gFileDialogState.workOpenFilterIndex = 1;
  }
  gMacroState.macroFileGiven = 0;
  if (!path.empty()) gDmfSettings.dmfDir = DirectoryOfPath(path);

  int result;
  const int kind = path.empty() ? 0 : WorkKindFromName(path);
  const bool swung = ModelRotationOn();
  if (kind == 0)
    result = DefineBoxWork();
  else if (kind == 1)
    result = ModelRotationOn() ? LoadRotatedDmfWork(path) : LoadDmfOrDmfzWork(path);
  else if (kind >= 6 && kind <= 8)
    result = LoadPluginWork(window, kind - 6, path);
  else
    result = LoadStlWork(path, kind);
  gModelRotation.on = 0;
  if (result == 1 && reverse && TurnOverWork(gTurnOverSettings.direction) == 1)
    PlaySoundToEnd("press");
  if (result != 1) {
    // A failed allocation leaves no work: nothing may act on one.
    UpdateWorkMenuItems(gShellWindows.mainMenu);
    // A plug-in that declined said what it had to say itself; an unattended
    // run still logs that no work came of it.
    if (result == 0 && kind >= 6 && kind <= 8 && !Unattended()) return end(-1);
    // A load given up because the program is asked to end read nothing
    // wrong: the log says why it stopped.
    if (Unattended() && TerminationRequested())
      LogRecord(path, UiText(" - 読み込みを中止しました\n", " - The load was aborted.\n"));
    else if (Unattended())
      LogRecord(path,
                UiText(" - 被切削材データを読めません\n", " - The Work data cannot be read.\n"));
    return end(-1);
  }

  // Only a work that was made enables what works on it.
  UpdateWorkMenuItems(gShellWindows.mainMenu);
  // A basic model fitted to the old grid says nothing about the new one.
  FreeBasicModelGrid();
  gWorkMarksState = 0;
  gWorkArraysAllocated = 1;
  // A plug-in places the tool on its work itself.
  const bool plugin = kind >= 6 && kind <= 8;
  if (!gCommandLineSettings.controlPointGiven && !plugin) PlaceToolOnNewWork();
  gCommandLineSettings.controlPointGiven = 0;
  SaveWorkBackup();
  if (kind != 1 && gDmfSettings.stlFilter) FillStlPits();
  if (kind == 1 && gDmfSettings.bottomFilter == 1) ClampWorkToBottom();
  if (!plugin) {
    for (int a = 0; a < 3; ++a) gRunState.lastToolPoint[a] = gToolPosition.controlPoint[a];
  }
  SetInitialWorkOffset();
  gShellFiles.workFilePath = path;
  gShellFiles.workFileTitle = SplitPathFileName(path, false);
  gShellRunState.viewRedrawRequest = 1;
  if (!gShellShared.noDisplayMode) {
    // The first picture shows the new work whole, whichever way it came.
    FitViewToWork();
    if (gDmfSettings.stlCheck && !swung && !reverse && EndsWithNoCase(path, ".STL"))
      DrawStlPreview(DetectStlType(path), path);
    ProjectWorkToScreen();
    gViewRedrawRequest = 1;
    InvalidateRect(window, nullptr, true);
    UpdateWindow(window);
    UpdateMainWindowTitle(window);
  }
  if (id != IDM_WORK_LOAD_TURN_OVER) PlayShellSound("workset", false);
  UpdateMenuChecks(gShellWindows.mainMenu);
  return end(1);
}

LResult WorkSaveCommand(WindowHandle window, int, LParam lParam) {
  if (!gWorkArraysAllocated || gWorkGrid.nodeCount == 0) {
    if (lParam > 0) LogRecord(gCommandLineBatch.saveWorkPath, " - There is no work to save.\n");
    return 0;
  }
  int result = 0;
  std::string path;
  if (lParam <= 0) {
    std::string name = gShellFiles.workFilePath;
    if (!name.empty()) {
      std::size_t slash = name.find_last_of('/');
      name = slash == std::string::npos ? name : name.substr(slash + 1);
      std::size_t dot = name.rfind('.');
      if (dot != std::string::npos) name.resize(dot);
    }
    std::string folder = gDmfSettings.dmfDir;
    if (!ShowSaveFileDialog(window, 1, &folder, &name)) return 0;
    gDmfSettings.dmfDir = folder;
    path = name;
    const int format = gFileDialogState.saveFormatIndex;
    if (format >= 7 && format <= 9) return SavePluginWork(window, format - 7, path, false);
    if (format < 1 || format > 6) return 0;
    // The menu offers no compressed format: a DMF is plain whatever its name.
    result = format == 1 ? WriteDmfFile(path) : SaveWorkFile(format, path);
    if (format == 1) ReportWorkSaveResult(result);
  } else {
    const int format = static_cast<int>(lParam);
    path = gCommandLineBatch.saveWorkPath;
    // No name is no file: joined to the folder it would name the folder.
    if (path.empty()) {
      LogRecord(path, UiText(" - 保存先がありません\n", " - There is no save target.\n"));
      return 0;
    }
    ClearLastReplacingWriteError();
    if (path.find('/') == std::string::npos)
      path = JoinDirAndName(gDmfSettings.startupDmfDir, path);
    // A target folder that is not there yet is made, one level as for the
    // reports: the caller named it for this run's results.
    const std::string folder = DirectoryOfPath(path);
    if (!folder.empty() && !IsDirectory(folder)) CreateFolder(folder);
    if (EndsWithNoCase(path, ".STL")) {
      gFileDialogState.saveFormatIndex = format;
      result = SaveWorkFile(format >= 2 && format <= 4 ? format : 2, path);
    } else if (EndsWithNoCase(path, ".WRL")) {
      gFileDialogState.saveFormatIndex = format;
      result = SaveWorkFile(format == 6 ? 6 : 5, path);
    } else if (format >= 7 && format <= 9) {
      result = SavePluginWork(window, format - 7, path, true);
    } else {
      result = SaveWorkFile(1, path);
    }
    if (result != 1 && (Unattended() || NobodyAtScreen())) {
      const std::string cause = WorkSaveFailureCause(result);
      const std::string rest =
          UiText(" - 被切削材データを保存できません", " - The Work data cannot be saved") +
          (cause.empty() ? std::string() : ": " + cause) + UiText("\n", ".\n");
      LogRecord(path, rest.c_str());
      // Whoever started us reads the error stream, also where the writer's
      // own message went to the log.
      std::fprintf(stderr, "korvel: %s%s", path.c_str(), rest.c_str());
    }
  }
  return result == 1 ? 1 : 0;
}

LResult SaveImageCommand(WindowHandle window, int, LParam) {
  gViewRedrawRequest = gShellRunState.viewRedrawRequest = 0;
  // The image holds the whole work.
  if (!gShellShared.noDisplayMode && WantsViewWithEveryNode(window)) PaintViewWithEveryNode(window);
  DrawToolAndTriadIntoBackBuffer();

  std::string path;
  if (gMacroState.macroFileGiven) {
    gMacroState.macroFileGiven = 0;
    if (IsIconic(window)) return 0;
    SetForegroundWindow(window);
    path = gShellFiles.workFileTitle;
    if (path.empty()) return 0;
    if (!EndsWithNoCase(path, ".PNG")) path += ".PNG";
  } else {
    std::string folder = gDmfSettings.dmfDir;
    path = gShellFiles.workFileTitle;
    if (!ShowSaveFileDialog(window, 3, &folder, &path)) return 0;
  }
  const CanvasRect v = ViewRect();
  const int written =
      SaveDcRectAsPng(path, gViewBackBuffer, v.left, v.top, v.right - v.left, v.bottom - v.top);
  if (written != 1) {
    if (Unattended())
      LogRecord(path, UiText(" - 画像を保存できません\n", " - The image cannot be saved.\n"));
    else
      MessageBox(window, path.c_str(), UiText("画像を保存できません", "The image cannot be saved."),
                 kMbOk | kMbTopmost);
  }
  SetModeCursor();
  return written == 1 ? 1 : 0;
}

LResult SaveLevelCommand(WindowHandle, int id, LParam) {
  gDmfSettings.workSaveLevel = id - IDM_SAVE_LEVEL_1 + 1;
  UpdateMenuChecks(gShellWindows.mainMenu);
  return 0;
}

LResult BasicModelCommand(WindowHandle window, int, LParam) {
  gFileDialogState.selectingBasicModel = 1;
  std::string path = gBasicModelPath;
  bool chosen = true;
  if (!gMacroState.macroFileGiven) {
    std::string folder = gDmfSettings.dmfDir;
    chosen = ShowOpenFileDialog(window, 5, &folder, &path) == 1;
  }
  gFileDialogState.selectingBasicModel = 0;
  gMacroState.macroFileGiven = 0;
  if (!chosen) return 0;
  gBasicModelAtStart = 0;
  gBasicModelPath = path;
  std::size_t slash = path.find_last_of("/\\");
  gShellFiles.basicModelTitle =
      (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 63);
  shell::UpdateStatusBarTexts();
  if (path.empty()) return 0;
  if (LoadReferenceModel(window, path, &gBasicModelGrid.heights) != 1) return 0;
  EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand | kMfEnabled);
  if (gDefineSettings.differenceMode && gShellFiles.differenceMarksPresent >= 1) {
    gShellRunState.viewRedrawRequest = 1;
    if (!gShellShared.noDisplayMode) InvalidateRect(window, nullptr, true);
  }
  return 1;
}

LResult DataLevelCommand(WindowHandle window, int id, LParam) {
  WorkDataLevel& level = gDmfSettings.workDataLevel;
  const int k = id - IDM_DATA_LEVEL_1;
  if (k < 0 || k > 3) return 0;
  const WorkDataLevel before = level;
  level.keepBackup = k < 2 ? 1 : 0;
  level.keepLineNumbers = k % 2 == 0 ? 1 : 0;
  // The removed volume needs the backup; the mouse modes that look up the
  // NC line of a cell need the line layer.
  EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_REMOVED_VOLUME,
                 kMfByCommand | (level.keepBackup ? kMfEnabled : kMfGrayed));
  if (!level.keepLineNumbers) gMouseMode = 11;
  // A work already made gets the layers it now keeps at once, so that no
  // later command meets a layer that was never allocated.
  const bool grows = (level.keepBackup && !before.keepBackup) ||
                     (level.keepLineNumbers && !before.keepLineNumbers);
  if (grows && gWorkArraysAllocated && gWorkGrid.nodeCount > 0) {
    if (AllocateWorkArrays(0) == 1) {
      if (level.keepBackup && !before.keepBackup) SaveWorkBackup();
    } else {
      level = before;
      EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_REMOVED_VOLUME,
                     kMfByCommand | (level.keepBackup ? kMfEnabled : kMfGrayed));
      if (!gShellShared.noDisplayMode)
        MessageBox(window, "Memory over! Try again!", "Work Size", kMbOk | kMbTopmost);
    }
  }
  UpdateMenuChecks(gShellWindows.mainMenu);
  return 0;
}

}  // namespace korvel
