/*
 * Builds the main window's title in two steps: CurrentTitleParts copies the global state into a
 * plain structure, and ComposeMainWindowTitle turns that structure into text.
 * UpdateMainWindowTitle joins the two and decides when the title must be left alone. The path
 * helpers here supply the short names in the title, and AskDetailDisplay answers whether a thinned
 * view may be drawn in full.
 */
#include "app/shell/title.h"

#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/file_io.h"
#include "platform/ui/message_box.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/shell_services.h"
#include "work/run_shared.h"

namespace korvel {

// In English, machine "M1" with "a.nc" selected, tables "t.ttl", "c.ctl" and "m.mtl", no run and
// all checks 0 gives "M1 - a.nc(t,c,m)Check-NNNN".
std::string ComposeMainWindowTitle(const TitleParts& t) {
  auto text = [&](const char* ja, const char* en) { return std::string(t.english ? en : ja); };
  std::string title = t.machineName;
  // A paused run that waits shows its M code, such as " - M6", in place of the file names. The
  // code appears in one blink phase only, so it flashes as the title is rebuilt.
  if (t.runPaused && t.externalWaitActive) {
    if (t.goBlinkPhase) title += " - M" + std::to_string(t.waitMCode);
  } else {
    title += " - ";
    title += t.ncSelected > 0 ? SplitPathFileName(t.ncPath, true)
                              : text("NCデータ未選択", "Not Selected");
    if (!t.workPath.empty()) title += "/" + SplitPathFileName(t.workPath, true);
    title += "(" + SplitPathFileName(t.toolTablePath, false) + "," +
             SplitPathFileName(t.controllerPath, false) + "," +
             SplitPathFileName(t.machinePath, false) + ")";
  }
  // A run takes precedence over an operation caption. The comparison relies on kNoRun being lower
  // than the run modes.
  if (t.cuttingMode > kNoRun) {
    title += " - ";
    if (t.cuttingMode == kRealCutting) title += text("加工 : 実切削:", "Cutting : Real:");
    if (t.cuttingMode == kSkipCutting) title += text("加工 : スキップ:", "Cutting : Skip:");
    if (t.cuttingMode == kResultCutting) title += text("加工 : 結果表示", "Cutting : Result");
  } else if (t.workerOperationActive || !t.operationCaption.empty()) {
    title += " - " + t.operationCaption;
  }
  title += text(" 干渉チェック-", "Check-");
  // The letters depend on the position: 2 reads S in the first place, C in the second and Y in the
  // last two. Modes {1, 2, 1, 2} give "YCOY"; a value outside the listed ones gives S.
  int m1 = t.checkModes[0], m2 = t.checkModes[1];
  title += m1 == 0 ? 'N' : m1 == 1 ? 'Y' : 'S';
  title += m2 == 0 ? 'N' : m2 == 1 ? 'O' : m2 == 2 ? 'C' : m2 == 3 ? 'Y' : 'S';
  for (int i = 2; i < 4; ++i) {
    int m = t.checkModes[i];
    title += m == 0 ? 'N' : m == 1 ? 'O' : m == 2 ? 'Y' : 'S';
  }
  return title;
}

TitleParts CurrentTitleParts() {
  TitleParts t;
  t.machineName = gMachineSettings.machineName;
  t.runPaused = gRunPaused;
  t.externalWaitActive = gRunState.externalWaitActive;
  t.goBlinkPhase = gRunState.goBlinkPhase;
  t.waitMCode = gRunState.externalWaitMCode;
  t.ncSelected = gShellFiles.ncSelectedState;
  t.ncPath = gShellFiles.ncFilePath;
  t.workPath = gShellFiles.workFilePath;
  t.toolTablePath = gDefinitionFileState.entries[kDefTtl].path;
  t.controllerPath = gDefinitionFileState.entries[kDefCtl].path;
  t.machinePath = gDefinitionFileState.entries[kDefMtl].path;
  t.cuttingMode = gCuttingMode;
  t.workerOperationActive = gShellRunState.workerOperationActive.load();
  t.operationCaption = shell::gProgressState.operationCaption;
  t.checkModes[0] = gDefineSettings.toolInterferenceMode;
  t.checkModes[1] = gDefineSettings.arborCheckMode;
  t.checkModes[2] = gDefineSettings.heightCheckMode;
  t.checkModes[3] = gDefineSettings.chipWidthCheckMode;
  t.english = gShellShared.englishUi;
  return t;
}

void UpdateMainWindowTitle(WindowHandle window) {
  if (gRunState.externalWaitActive && gSyncSettings.syncMode > 0) return;
  // Both conditions are needed: a minimised window without a run or operation still gets its
  // normal title, and so does a visible one during a run.
  if (gCutRunState.mainWindowIconic &&
      (gCuttingMode > kNoRun || gShellRunState.workerOperationActive.load()))
    return;
  SetWindowText(window, ComposeMainWindowTitle(CurrentTitleParts()).c_str());
}

int AskDetailDisplay(WindowHandle owner) {
  // 0 declines and any value other than 0 and 1 agrees, both without a box; only 1 asks the user.
  switch (gDefineSettings.displayGuidance) {
    case 0:
      return 0;
    case 1:
      return ShowMessageBox(owner, UiText("精度を上げても良いですか？", "Detail Display?"),
                            UiText("現在表示が間引かれています", "Skip Displaying"),
                            kMbTopmost | kMbIconQuestion | kMbYesNo) == kIdYes
                 ? 1
                 : 0;
    default:
      return 1;
  }
}

std::string SplitPathDirectory(const std::string& path) {
  std::size_t last = path.rfind(kPathSeparator);
  if (last == std::string::npos) return {};
  // The separator is kept and the result is cut at 259 characters.
  return path.substr(0, std::min<std::size_t>(last + 1, 4 + 255));
}

std::string SplitPathFileName(const std::string& path, bool withExtension) {
  std::string name(FileTitleOf(path));
  std::size_t dot = name.rfind('.');
  std::string ext;
  // The last dot splits the name, so "part.v2.nc" gives "part.v2" and ".nc". A dot in first place
  // starts no extension: ".ini" stays whole even when the extension is not wanted.
  if (dot != std::string::npos && dot > 0) {
    ext = name.substr(dot);
    name.resize(dot);
  }
  // The 31 characters include the dot.
  if (withExtension) name += ext.substr(0, 31);
  return name;
}

}  // namespace korvel
