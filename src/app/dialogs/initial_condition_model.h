// What the next start restores: the window, the command menu, the tool
// display, and which colour groups are saved at exit.
#pragma once

namespace korvel {

enum : int {
  kIdInitPosition = 209,
  kIdInitCommandMenu = 210,
  kIdInitToolDialog = 213,
  kIdInitWorkColor = 211,
  kIdInitToolColor = 214,
  kIdInitLineColor = 215,
  kIdInitBackground = 212,
};

struct InitialConditionModel {
  int display = 0, viewP = 0, viewT = 0;
  int workColor = 0, toolColor = 0, lineColor = 0, background = 0;

  static InitialConditionModel FromSettings();
  int* FlagOf(int controlId);
  const int* FlagOf(int controlId) const;
  void Flip(int controlId);
};

// OK: the five flags that only matter at the next start and exit are
// stored.  The command-menu and tool-display flags also say whether those
// windows are open now, so they are left for the caller to change together
// with the windows.
void CommitInitialConditionSaveFlags(const InitialConditionModel& model);

}  // namespace korvel
