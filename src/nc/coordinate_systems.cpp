#include "nc/coordinate_systems.h"

#include <cmath>
#include <limits>

#include "nc/coordinate_words.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"

namespace korvel {

CoordinateSystemState gCoordinateSystemState;

void ComputeWorkOrigin(int index, double origin[3]) {
  const auto& w = gWorkCoordinateTable.entry;
  const auto& local = gLocalCoordinateTable.entry;
  const InterpreterModalState& m = gInterpreterModalState;
  for (int a = 0; a < 3; ++a) {
    origin[a] = w[0][a] + m.G92Shift[a];
    if (index >= 0 && index < kWorkCoordinateEntries) origin[a] += w[index][a] + local[index][a];
  }
}

void ChangeWorkOriginKeepingTool(const double newOrigin[3]) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  for (int a = 0; a < 3; ++a) {
    const double d = gCurrentWorkOffset[a] - newOrigin[a];
    mv.moveEnd[a] += d;
    mv.blockEnd[a] += d;
    // The block start and the base of incremental words move too, so that
    // an arc centre or a G91 word after the change is measured from where
    // the tool really is.
    mv.blockStart[a] += d;
    m.LastProgrammedPoint[a] += d;
    gToolPosition.controlPoint[a] = mv.blockEnd[a];
    gCurrentWorkOffset[a] = newOrigin[a];
  }
}

// Word-level writes of coordinate_words.h.

void SelectWorkCoordinate(int index) {
  if (index < 1 || index >= kWorkCoordinateEntries) return;
  gInterpreterModalState.WorkCoordinateIndex = index;
  double origin[3];
  ComputeWorkOrigin(index, origin);
  ChangeWorkOriginKeepingTool(origin);
}

void WriteWorkOffsetWord(int number, int axis, double value) {
  if (number < 0 || number >= kWorkCoordinateEntries || axis < 0 || axis > 2) return;
  const InterpreterModalState& m = gInterpreterModalState;
  double& entry = gWorkCoordinateTable.entry[number][axis];
  if (m.Incremental) {
    entry += value;
  } else {
    entry = value;
  }
  // Only a write to the entry in force (or to the external offset) moves the
  // origin, and then to its full sum: writing G55 while G54 is active must
  // not switch the program to G55's values.
  const int index = m.WorkCoordinateIndex;
  if (number != 0 && number != index) return;
  double origin[3];
  ComputeWorkOrigin(index, origin);
  if (index == 0) {
    // OSP and HEIDENHAIN run on entry 0 alone.
    for (int a = 0; a < 3; ++a) origin[a] = gWorkCoordinateTable.entry[0][a];
  }
  double newOrigin[3] = {gCurrentWorkOffset[0], gCurrentWorkOffset[1], gCurrentWorkOffset[2]};
  newOrigin[axis] = origin[axis];
  ChangeWorkOriginKeepingTool(newOrigin);
}

void WriteToolOffsetWord(int number, int l, double value) {
  if (number < 1 || number >= kToolOffsetEntries) return;
  ToolOffsetTables& t = gToolOffsetTables;
  const bool add = gInterpreterModalState.Incremental != 0;
  // The tables hold floats: a value beyond them would become an infinity
  // that the write-back cannot write.
  bool fits = true;
  auto write = [&](float* table) {
    const double v = add ? static_cast<double>(table[number]) + value : value;
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) {
      fits = false;
      return;
    }
    table[number] = static_cast<float>(v);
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
  if (!fits) RaiseNcError(kNcErrorNumberRange);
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
  ChangeWorkOriginKeepingTool(gWorkCoordinateTable.entry[entry]);
}

namespace {

void FinishOspWorkShift() {
  InterpreterModalState& m = gInterpreterModalState;
  if (m.OspWorkSelect && m.BlockWords.g16 && m.OspWorkEntry >= 0 &&
      m.OspWorkEntry < kWorkCoordinateEntries) {
    CurrentMove& mv = gCurrentMove;
    for (int a = 0; a < 3; ++a) {
      if (m.AxisWordSeen[a]) {
        mv.blockEnd[a] += gCurrentWorkOffset[a] + gWorkCoordinateTable.entry[m.OspWorkEntry][a];
      }
    }
    m.WorkCoordinateIndex = 0;
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = mv.blockEnd[a];
  }
  m.OspWorkSelect = 0;
  m.OspWorkEntry = -1;
}

// G92: the block end is the position the tool is declared to stand at.
void FinishCoordinateSetting() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const bool shift = gControllerSettings.g92Mode != 1 || m.G92Done;
  if (shift) {
    // The tool's programmed position before the block (the block start) is
    // where it stands; ToolPoint would also carry the length offset and the
    // rotation, which the next moves add again.
    double newOrigin[3];
    for (int a = 0; a < 3; ++a) {
      const double d = mv.blockStart[a] - mv.blockEnd[a];
      if (gControllerSettings.controllerFamily == kFamilyDefault) m.G92Shift[a] += d;
      newOrigin[a] = gCurrentWorkOffset[a] + d;
    }
    // The tool stays put: its move end, ToolPoint and the rest follow the
    // origin; the block itself does not move.
    double end[3] = {mv.blockEnd[0], mv.blockEnd[1], mv.blockEnd[2]};
    ChangeWorkOriginKeepingTool(newOrigin);
    for (int a = 0; a < 3; ++a) {
      mv.blockStart[a] = mv.blockEnd[a] = end[a];
      m.LastProgrammedPoint[a] = end[a];
    }
  } else {
    // G92MODE MOVE, first G92 of the run: the tool is taken to stand at the
    // programmed point, the origin stays.
    for (int a = 0; a < 3; ++a) {
      m.LastProgrammedPoint[a] = mv.blockEnd[a];
      gToolPosition.controlPoint[a] = mv.blockEnd[a];
      mv.moveEnd[a] = mv.moveStart[a] = mv.blockEnd[a];
      mv.blockStart[a] = mv.blockEnd[a];
    }
  }
  if (!m.G92Done) {
    m.G92Done = 1;
    for (int a = 0; a < 3; ++a) m.ProgramStartPoint[a] = gCurrentWorkOffset[a] + mv.blockEnd[a];
  }
}

// G52: the new local shift of the entry in force takes effect; the tool
// stays where it is.
void FinishLocalShift() {
  CoordinateSystemState& s = gCoordinateSystemState;
  double origin[3];
  ComputeWorkOrigin(gInterpreterModalState.WorkCoordinateIndex, origin);
  for (int a = 0; a < 3; ++a) s.previousWorkOffset[a] = gCurrentWorkOffset[a];
  s.localShiftBlockSeen = 1;
  ChangeWorkOriginKeepingTool(origin);
}

}  // namespace

void FinishCoordinateSystemBlock() {
  InterpreterModalState& m = gInterpreterModalState;
  m.OffsetWriteL = 0;
  m.OffsetWritePending = 0;
  FinishOspWorkShift();
  if (m.BlockWords.g92) FinishCoordinateSetting();
  if (m.BlockWords.g52 && gControllerSettings.controllerFamily == kFamilyDefault) {
    FinishLocalShift();
  }
}

void ResetCoordinateSystems() {
  gCoordinateSystemState = CoordinateSystemState{};
}

}  // namespace korvel
