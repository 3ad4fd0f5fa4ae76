// The main window's title, the system's summary line, and the small path
// and number helpers used across the shell.
#pragma once

#include <string>

#include "platform/ui/window.h"
#include "work/run_shared.h"

namespace korvel {

// What the title is made of.
struct TitleParts {
  std::string machineName;
  int runPaused = 0;
  int externalWaitActive = 0;
  int goBlinkPhase = 0;
  int waitMCode = 0;
  int ncSelected = 0;
  std::string ncPath;
  std::string workPath;
  std::string toolTablePath, controllerPath, machinePath;
  int cuttingMode = kNoRun;  // a CuttingMode
  int workerOperationActive = 0;
  std::string operationCaption;
  int checkModes[4] = {0, 0, 0, 0};
  int english = 0;
};

// The title of the parts.
std::string ComposeMainWindowTitle(const TitleParts& parts);
// The parts as the system stands now.
TitleParts CurrentTitleParts();
// Rebuilds and sets the title; nothing while the progress owns it or a
// synchronised run waits for its partner.
void UpdateMainWindowTitle(WindowHandle window);

// 1 when the view may be drawn in full detail now (DISPLAY GUIDANCE asks
// with a box when set to YES).
int AskDetailDisplay(WindowHandle owner);

// The folder of a path with its trailing separator; "" when it has none.
std::string SplitPathDirectory(const std::string& path);
// The file name, with its extension (at most 31 characters) when asked.
std::string SplitPathFileName(const std::string& path, bool withExtension);

}  // namespace korvel
