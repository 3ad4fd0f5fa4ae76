// The optional block skip dialog: switches "/" (or "/1") to "/9".
#pragma once

namespace korvel {

// Check boxes of switches 1-9.
inline constexpr int kBlockSkipFirstId = 1169;
inline int BlockSkipCheckId(int n) {
  return kBlockSkipFirstId + n - 1;
}

struct BlockSkipModel {
  int switches[10] = {};  // index 0 is not the dialog's and stays as it was

  static BlockSkipModel FromSettings();
  void Flip(int n);  // 1-9
};

// 1 while any of switches 1-9 is on.
int OptionalSkipActive(const int switches[10]);

// OK: the ten switches are stored (index 0 as it was) and the active flag
// set from them.
void CommitBlockSkip(const BlockSkipModel& model);

}  // namespace korvel
