#include "nc/coordinate_words.h"

#include "nc/interpreter_state.h"
#include "settings/controller_reader.h"
#include "settings/controller_tables.h"
#include "settings/nc_shared.h"

namespace korvel {

namespace {

// The tool does not move while its program coordinates change by d.  The
// base of incremental words moves with it, so that "G55 G91 X5." moves the
// tool by 5 and not by 5 minus the origin difference.
void ReexpressRestingTool(const double oldOrigin[3], const double newOrigin[3]) {
  for (int a = 0; a < 3; ++a) {
    const double d = oldOrigin[a] - newOrigin[a];
    gCurrentMove.moveEnd[a] += d;
    gCurrentMove.blockEnd[a] += d;
    gInterpreterModalState.LastProgrammedPoint[a] += d;
  }
  for (int a = 0; a < 3; ++a) {
    gToolPoint[a] = gCurrentMove.blockEnd[a];
    gCurrentWorkOffset[a] = newOrigin[a];
  }
}

}  // namespace

void SelectWorkCoordinate(int index) {
  if (index < 1 || index >= kWorkCoordinateEntries) return;
  InterpreterModalState& m = gInterpreterModalState;
  m.WorkCoordinateIndex = index;
  const auto& w = gWorkCoordinateTable.entry;
  const auto& local = gLocalCoordinateTable.entry;
  double oldOrigin[3];
  double newOrigin[3];
  for (int a = 0; a < 3; ++a) {
    oldOrigin[a] = gCurrentWorkOffset[a];
    newOrigin[a] = w[0][a] + m.G92Shift[a] + w[index][a] + local[index][a];
  }
  ReexpressRestingTool(oldOrigin, newOrigin);
}

void WriteWorkOffsetWord(int number, int axis, double value) {
  if (number < 0 || number >= kWorkCoordinateEntries || axis < 0 || axis > 2) return;
  double& entry = gWorkCoordinateTable.entry[number][axis];
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.Incremental) {
    entry += value;
  } else {
    entry = value;
  }
  // The origin changes at once when the entry in use (or the external offset)
  // was written; writing another system's entry leaves the active origin.
  const int active = m.WorkCoordinateIndex;
  if (number != 0 && number != active) return;
  if (active < 0 || active >= kWorkCoordinateEntries) return;
  const auto& w = gWorkCoordinateTable.entry;
  gCurrentWorkOffset[axis] =
      w[0][axis] + m.G92Shift[axis] + w[active][axis] + gLocalCoordinateTable.entry[active][axis];
}

void WriteToolOffsetWord(int number, int l, double value) {
  if (number < 1 || number >= kToolOffsetEntries) return;
  ToolOffsetTables& t = gToolOffsetTables;
  const bool add = gInterpreterModalState.Incremental != 0;
  auto write = [&](float* table) {
    const float v = static_cast<float>(value);
    table[number] = add ? table[number] + v : v;
  };
  switch (gControllerSettings.toolOffsetMemoryType) {
    case 1:
      write(t.dValue);
      write(t.hValue);
      break;
    case 2:
      if (l == 10) {
        write(t.dValue);
        write(t.hValue);
      } else {
        write(t.dWear);
        write(t.hWear);
      }
      break;
    default:
      if (l == 10) {
        write(t.hValue);
      } else if (l == 11 || l == 1) {
        write(t.hWear);
      } else if (l == 12) {
        write(t.dValue);
      } else {
        write(t.dWear);
      }
      break;
  }
}

void WriteLocalShiftWord(int axis, double value) {
  const int index = gInterpreterModalState.WorkCoordinateIndex;
  if (index < 0 || index >= kWorkCoordinateEntries || axis < 0 || axis > 2) return;
  double& entry = gLocalCoordinateTable.entry[index][axis];
  if (gInterpreterModalState.Incremental) {
    entry += value;
  } else {
    entry = value;
  }
}

void WriteMirrorWord(int axis, double value, bool set) {
  if (axis < 0 || axis > 2) return;
  InterpreterModalState& m = gInterpreterModalState;
  m.MirrorCentre[axis] = value;
  m.MirrorAxis[axis] = set ? 1 : 0;
  // Mirroring stays on while any axis is still mirrored: cancelling X must
  // not silently drop a Y mirror.
  m.MirrorOn = (m.MirrorAxis[0] || m.MirrorAxis[1] || m.MirrorAxis[2]) ? 1 : 0;
}

void SelectOspWorkEntry(int entry) {
  if (entry < 0 || entry >= kWorkCoordinateEntries) return;
  gInterpreterModalState.WorkCoordinateIndex = entry;
  double oldOrigin[3];
  double newOrigin[3];
  for (int a = 0; a < 3; ++a) {
    oldOrigin[a] = gCurrentWorkOffset[a];
    newOrigin[a] = gWorkCoordinateTable.entry[entry][a];
  }
  ReexpressRestingTool(oldOrigin, newOrigin);
}

}  // namespace korvel
