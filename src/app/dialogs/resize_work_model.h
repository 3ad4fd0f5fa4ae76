// How resizing and moving the main window affect the work drawing and the
// side panels.
#pragma once

namespace korvel {

// Per setting its "yes" and "no" radio buttons.
inline constexpr int kResizeRadioIds[3][2] = {{126, 124}, {127, 128}, {130, 131}};

struct ResizeWorkModel {
  int values[3] = {0, 1, 1};  // resize the work, move panels on resize, on move

  static ResizeWorkModel FromSettings();
  void Click(int controlId);
};

void CommitResizeWork(const ResizeWorkModel& model);

}  // namespace korvel
