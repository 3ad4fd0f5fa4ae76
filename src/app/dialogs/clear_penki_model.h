// The strip-pen dialog: which pen marks to remove.
#pragma once

namespace korvel {

// Pens 1-15: their check boxes and swatches (the emphasis dialog uses the
// same ids for its radio buttons).
inline constexpr int kPenControlIds[15] = {1020, 1021, 1022, 1047, 1044, 1045, 1046, 1068,
                                           1070, 1072, 1074, 1076, 1078, 1080, 1084};
inline constexpr int kPenSwatchIds[15] = {1030, 1031, 1032, 1040, 1041, 1042, 1043, 1069,
                                          1071, 1073, 1075, 1077, 1079, 1081, 1085};
inline constexpr int kIdClearAll = 1024;

// The pen 1-15 of a check box or swatch id, or 0.
int PenOfControl(int controlId);

// Always starts with nothing chosen.
struct ClearPenkiModel {
  bool pens[15] = {};
  bool all = false;

  void FlipPen(int pen);  // 1-15
  // Flips the all-toggle and gives every pen its new value.
  void FlipAll();
  // 16 when every pen is chosen, else 0.
  int Result() const;
};

// OK: selected[1..15] the chosen pens, selected[16] set when all are.
void CommitClearPenki(const ClearPenkiModel& model, int selected[17]);

}  // namespace korvel
