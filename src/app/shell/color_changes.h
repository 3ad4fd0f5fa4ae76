// Making the colour dialog's edits active: only the pens and shade ramps
// whose colour changed are made again, so that an apply with no change
// touches nothing.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// What an apply made again, for tests: ramp bases and pen names ("work",
// "pen3 paths", "tool top", "background brush", ...), in the order made.
struct ColorRebuildLog {
  std::vector<int> ramps;
  std::vector<std::string> pens;
};

// For every entry of EditColors (but the user colour) that differs from its
// entry in ActiveColors: copies it and makes again what is drawn with it.
// The ramps of pens 1-3 share their bases with the cut directions and are
// made only while colours go by pen; pens 4-15 own theirs in both modes.
void ApplyColorChanges(ColorRebuildLog* log = nullptr);

// The colour the tool top is drawn in: its own colour (TOOL-TOP COLOR MODE
// 1) or the current tool's pen; stored as the colour in force and the
// tool-top pen made in it when it differs.
void RenewToolTopPenInForce(ColorRebuildLog* log = nullptr);

}  // namespace korvel
