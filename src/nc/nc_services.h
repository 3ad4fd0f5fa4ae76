// What the NC reader and parser ask of the layers above them and of the NC
// parts not built into the reader: the external-editor link, the sub-program
// progress bar, the reader plug-in glue, tools defined from NC comments, the
// shell's opening of our lists.  The shell and the glue fill gNcServiceHooks;
// tests fill recorders.  An empty hook does what a system without that
// service would: no editor, no progress, no plug-in, nothing opened.
#pragma once

#include <cstdint>

namespace korvel {

struct NcServiceHooks {
  // The editor shows the NC line being processed (called only while a run cuts).
  void (*editorMoveCursor)(int line) = nullptr;
  void (*editorJumpToLine)(int line) = nullptr;
  // The sub-program progress bar: started with the file or program entered,
  // grown by the bytes read at depth 1, hidden when the main program resumes.
  void (*beginSubprogramProgress)(const char* name, std::int64_t size) = nullptr;
  void (*addSubprogramProgress)(std::int64_t n) = nullptr;
  void (*hideSubprogramProgress)() = nullptr;
  // Reader plug-in: selected when non-zero.  readPluginBlock fills BlockText
  // through the plug-in's path entry and returns its result flag (1 a block),
  // with the line it reported (0 none).  hasTotalBlock: the plug-in counts
  // blocks, so the main progress grows by one per block.
  int (*readerPluginSelected)() = nullptr;
  int (*readPluginBlock)(int* reportedLine) = nullptr;
  int (*readerHasTotalBlock)() = nullptr;
  // A block with a comment may define a tool through the NC-communication
  // plug-in.
  void (*defineToolFromBlock)(const char* blockText) = nullptr;
  // The per-process statistics are restarted by the "SAVE WORK AT EACH
  // PROCESS" directive, the first process taking the current tool.
  void (*restartProcessStatistics)(int firstTool) = nullptr;
  // The PROGRESS BAR setting (main progress by bytes read); off when unset.
  int (*progressBarOn)() = nullptr;
  // The current tool's diameter and length as the current-tool selection
  // derived them (D-/H-CODE VALUE AUTO); unset: the tool table's record.
  double (*activeToolDiameter)() = nullptr;
  double (*activeToolLength)() = nullptr;
};

extern NcServiceHooks gNcServiceHooks;

void EditorMoveCursor(int line);
void EditorJumpToLine(int line);
void BeginSubprogramProgress(const char* name, std::int64_t size);
void AddSubprogramProgress(std::int64_t n);
void HideSubprogramProgress();
bool ReaderPluginSelected();
void DefineToolFromBlock(const char* blockText);
double ActiveToolDiameter();
double ActiveToolLength();
void OpenWithShell(const char* path);

}  // namespace korvel
