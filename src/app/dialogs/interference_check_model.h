// The interference-check dialog: how each check of the run reacts.
#pragma once

namespace korvel {

// The radio buttons of each group by value: rapid moves, arbor and taper,
// available cutting height, chip width.  0 where a group has fewer values.
inline constexpr int kCheckGroupCount = 4;
inline constexpr int kCheckRadioIds[kCheckGroupCount][5] = {{1338, 1339, 1346, 0, 0},
                                                            {1341, 1343, 1342, 1344, 1354},
                                                            {1347, 1348, 1349, 1355, 0},
                                                            {1351, 1352, 1353, 1356, 0}};
inline constexpr int kCheckValueCount[kCheckGroupCount] = {3, 5, 4, 4};

struct InterferenceCheckModel {
  int modes[kCheckGroupCount] = {};  // INTERFERENCE, ARBOR CHECK, HEIGHT CHECK, CHIP-W CHECK

  static InterferenceCheckModel FromSettings();
  // The group and value of a radio button; false for another id.
  static bool RadioOf(int controlId, int* group, int* value);
  void Click(int controlId);
};

// 1 when any check pauses the run: rapid 2, arbor 4, height 3, chip 3,
// spindle 2.
int PauseChecksActive(int rapid, int arbor, int height, int chip, int spindle);

// OK: the four modes are stored and the pause flag recomputed with the
// spindle check, which the dialog leaves as it is.
void CommitInterferenceChecks(const InterferenceCheckModel& model);

}  // namespace korvel
