/*
 * Applies hand tools to the work at the cursor: welding, grinder and paper change heights, brush
 * and spatula set or clear the paint bit. A call turns the cursor into a grid node, walks to it in
 * steps, edits the nodes around each step, redraws the damaged area and logs a point. The stroke
 * log and the last node carry a stroke from one call to the next, and the grinder's level lasts
 * until EndHandToolStroke. The height and attribute arrays must exist; otherwise the calls do
 * nothing.
 */
#include "work/hand_tools.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "work/cut_step.h"
#include "work/work_model.h"

namespace korvel {

HandToolActive gHandToolActive;
// Slots below count are finished points. The slot at count is the one being written, and it
// becomes a point only when FinishCall advances count.
StrokeLog gStrokeLog;
HandToolStrokeState gHandToolStrokeState;

namespace {

constexpr std::int32_t kFirstStrokeCapacity = 10000;

struct Node {
  std::int32_t column, row;
};

void Sound(const char* name, int loop) {
  if (gDefineSettings.soundEnabled) PlayNamedSound(name, loop);
}

// Pens outside 0 to 15 get code 0 rather than an index past the table.
std::uint8_t PenCode(int pen) {
  return pen >= 0 && pen <= 15 ? kPenCodeTable[pen] : 0;
}

// Null when line numbers are not kept or have no buffer, so callers must test it before writing.
std::int32_t* LineLayer() {
  if (!gDmfSettings.workDataLevel.keepLineNumbers || !gCutLineNumbers.buffer.exists())
    return nullptr;
  return gCutLineNumbers.data();
}

// A last point flagged 1 means the stroke is still open; 0 means it ended there. An empty log has
// no open stroke.
bool StrokeContinues() {
  const StrokeLog& log = gStrokeLog;
  return log.count > 0 && static_cast<std::size_t>(log.count) <= log.flags.size() &&
         log.flags[static_cast<std::size_t>(log.count) - 1] == 1;
}

// Ends the stroke at the last logged point: the cursor left the work.
void EndStrokeHere() {
  StrokeLog& log = gStrokeLog;
  if (log.count > 0 && static_cast<std::size_t>(log.count) <= log.flags.size())
    log.flags[static_cast<std::size_t>(log.count) - 1] = 0;
}

// Makes slot count exist.  False when the log has stopped.
bool EnsureSlot() {
  StrokeLog& log = gStrokeLog;
  if (log.stopped) return false;
  const std::size_t need = static_cast<std::size_t>(log.count) + 1;
  if (log.flags.size() >= need) return true;
  try {
    // Doubling keeps reallocation rare: the 10001st point takes 10000 slots to 20000. An empty log
    // starts again from one slot.
    log.flags.resize(std::max(need, log.flags.size() * 2));
    log.points.resize(log.flags.size() * 3);
  } catch (const std::bad_alloc&) {
    // Once stopped, later calls return at the top, so the message is not repeated for every point.
    // The tools go on working without logging.
    log.stopped = 1;
    ShowMessageBox(gShellShared.mainWindow,
                   UiText("ストローク点の記録がいっぱいです。これ以降の点は記録されません。",
                          "The stroke log is full: no further points are logged."),
                   "Stroke", kMbOk | kMbIconWarning);
    return false;
  }
  return true;
}

// Writes into the slot at count without advancing it, so the steps of one call overwrite each
// other and only the last is kept. EnsureSlot must have succeeded first.
void WriteSlot(double x, double y, double z) {
  StrokeLog& log = gStrokeLog;
  const std::size_t at = static_cast<std::size_t>(log.count);
  log.flags[at] = 1;
  log.points[3 * at] = static_cast<float>(x);
  log.points[3 * at + 1] = static_cast<float>(y);
  log.points[3 * at + 2] = static_cast<float>(z);
}

// False outside the grid; the node must not be used as an index then.
bool CursorNode(Node* node) {
  GetCellUnderCursor(&node->column, &node->row);
  return node->column >= 0 && node->row >= 0 && node->column < gWorkGrid.nx &&
         node->row < gWorkGrid.ny;
}

// The steps of one call from start to end: n = the distance in nodes,
// rounded, at least 1; step i at start + (end - start) i / n.
template <typename Visit>
void WalkSteps(Node start, Node end, Visit visit) {
  const float ddx = static_cast<float>(end.column - start.column);
  const float ddy = static_cast<float>(end.row - start.row);
  const float distance = std::sqrt(ddx * ddx + ddy * ddy);
  // From (10,10) to (13,14) the distance is 5, so 5 steps; step 2 gives 11.3 and 11.7, cut to
  // (11,11). The start itself is not visited unless it is also the end, which then gets the single
  // step.
  const int n = std::max(1, static_cast<int>(distance + 0.5f));
  for (int i = 1; i <= n; ++i) {
    Node at = end;
    if (i < n) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      // The added 0.1 keeps a value that rounding left just under a whole number from being cut to
      // the node below.
      at.column = static_cast<std::int32_t>(static_cast<float>(start.column) + ddx * f + 0.1f);
      at.row = static_cast<std::int32_t>(static_cast<float>(start.row) + ddy * f + 0.1f);
    }
    visit(at);
  }
}

void ResetDamage() {
  gScreenDamageRect = ScreenDamageRect{};
  // An inside-out rectangle stands for empty: the first node added sets all four sides.
  gScreenDamageRect.maxX = gScreenDamageRect.maxY = -9999;
  gScreenDamageRect.minX = gScreenDamageRect.minY = 9999;
}

// Grows the damage by a node's projected position as the view last drew it.
void GrowDamageByProjection(std::uint64_t index) {
  const WorkViewArrays& v = gWorkViewArrays;
  const std::uint64_t n = gWorkGrid.nodeCount;
  // The array holds all x values first and then all y values, hence the need for 2n entries and
  // the offset n. Without a complete projection the damage stays as it is.
  if (!v.projectedNodes.data || v.projectedNodes.count < 2 * n || index >= n) return;
  const int x = v.projectedNodes.data[index], y = v.projectedNodes.data[index + n];
  ScreenDamageRect& r = gScreenDamageRect;
  r.maxX = std::max(r.maxX, x);
  r.maxY = std::max(r.maxY, y);
  r.minX = std::min(r.minX, x);
  r.minY = std::min(r.minY, y);
}

// Closes a call: the slot written by its steps becomes one logged point, and the last node becomes
// the place from which the next call may continue. A call in which no step acted leaves both
// unchanged.
void FinishCall(bool didSomething, Node last) {
  if (!didSomething) return;
  StrokeLog& log = gStrokeLog;
  if (!log.stopped && static_cast<std::size_t>(log.count) < log.flags.size()) {
    ++log.count;
    ShowStrokePointFields();
  }
  gHandToolStrokeState.lastColumn = last.column;
  gHandToolStrokeState.lastRow = last.row;
}

}  // namespace

int AllocateStrokeBuffers() {
  try {
    gStrokeLog.flags.assign(kFirstStrokeCapacity, 0);
    gStrokeLog.points.assign(3 * static_cast<std::size_t>(kFirstStrokeCapacity), 0.0f);
  } catch (const std::bad_alloc&) {
    // Either vector may have been the one that failed, so both are dropped together.
    FreeStrokeBuffers();
    return 0;
  }
  return 1;
}

void FreeStrokeBuffers() {
  gStrokeLog = StrokeLog{};
}

// Empties the log but keeps its buffers. The last node goes to -1, which fails the range tests, so
// no walk starts from it.
void ClearStrokeLog() {
  gStrokeLog.count = 0;
  gStrokeLog.stopped = 0;
  gHandToolStrokeState.lastColumn = gHandToolStrokeState.lastRow = -1;
}

void ApplyHandToolStroke(WindowHandle owner, int type, float amount, float width) {
  (void)owner;
  if (gWorkState <= kNoWork || amount == 0 || !gWorkHeights.current || !gWorkAttributes.current)
    return;
  if (type < kHandWelding || type > kHandPaper) return;
  Node cursor;
  if (!CursorNode(&cursor)) {
    // Leaving the work closes the stroke, so coming back elsewhere does not draw a line across the
    // gap.
    EndStrokeHere();
    return;
  }
  HandToolStrokeState& st = gHandToolStrokeState;
  const bool continues = StrokeContinues();
  // Holding the implement still does nothing further; a new stroke that
  // starts where the last one ended acts at once.
  if (continues && cursor.column == st.lastColumn && cursor.row == st.lastRow) return;

  const double p = gWorkGrid.gridPitch;
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  // Half the width in whole nodes, cut down: width 5 at pitch 0.4 gives 6, a square of 13 by 13
  // nodes.
  const std::int32_t h = static_cast<std::int32_t>(width * 0.5 / p);
  const bool grinder = type == kHandGrinder;
  const bool welding = type == kHandWelding;
  Node start = cursor;
  // Only the grinder fills the path since the last call. Welding and paper start at the cursor and
  // so act once per call.
  if (continues && grinder && st.lastColumn >= 0 && st.lastColumn < nx && st.lastRow >= 0 &&
      st.lastRow < ny)
    start = Node{st.lastColumn, st.lastRow};
  const int pen = welding ? gDefineSettings.weldingPen
                          : (grinder ? gDefineSettings.grinderPen : gDefineSettings.paperPen);
  const std::uint8_t code = PenCode(pen);
  const double halfWidthSq = static_cast<double>(width) * width / 4.0;
  float* heights = gWorkHeights.current;
  std::uint8_t* attrs = gWorkAttributes.current;
  std::int32_t* lines = LineLayer();
  const double* offset = gCurrentWorkOffset;

  st.redrawColourState = 0;
  // Held until ReleaseMainDc at the end; the returns inside the step function leave only that
  // step, so the pair stays matched.
  AcquireMainDc();
  bool visited = false;
  bool grinding = false;
  Node last = cursor;
  WalkSteps(start, cursor, [&](Node c) {
    const std::uint64_t centre = static_cast<std::uint64_t>(c.row) * nx + c.column;
    const float hc = heights[centre];
    if (welding) {
      st.redrawColourState = 4;
      Sound("welding", 0);
    } else if (grinder) {
      // Once a level is set, the centre must lie above it by no more than one pass. With level 10
      // and amount -0.5, 10.3 is ground, while 11 and 10 are passed over.
      if (st.grinderLevel != kNoGrinderLevel &&
          !(st.grinderLevel < hc && hc + amount <= st.grinderLevel))
        return;
      // The sound is started as a loop, so it is started once per call and not at each step.
      if (!grinding) {
        grinding = true;
        Sound("grinder2", 1);
        ShowGrinderCursor();
      }
    } else {
      Sound("paper", 0);
    }
    if (EnsureSlot()) {
      // The logged height is the one the centre is meant to reach, taken relative to the work
      // offset. hc was read before the nodes change, so the amount is not counted twice.
      const double z = (grinder && st.grinderLevel != kNoGrinderLevel)
                           ? static_cast<double>(st.grinderLevel) - offset[2]
                           : static_cast<double>(hc + amount) - offset[2];
      WriteSlot(c.column * p + gWorkBox.originX - offset[0],
                c.row * p + gWorkBox.originY - offset[1], z);
    }
    ResetDamage();
    gWorkState = kChangedWork;
    float highest = -1e30f;
    for (std::int32_t col = std::max(0, c.column - h); col <= std::min(nx - 1, c.column + h);
         ++col) {
      for (std::int32_t row = std::max(0, c.row - h); row <= std::min(ny - 1, c.row + h); ++row) {
        const std::int32_t dx = col - c.column, dy = row - c.row;
        // Welding leaves a round spot, the other tools a square one. With width 4 and pitch 1, the
        // node 2 across and 1 up has 5 > 4 and is left out.
        if (welding && static_cast<double>(dx * dx + dy * dy) * p * p > halfWidthSq) continue;
        const std::uint64_t at = static_cast<std::uint64_t>(row) * nx + col;
        float& z = heights[at];
        bool change = false;
        if (!grinder) {
          z += amount;
          // The first node ground in a stroke fixes the level; the remaining nodes of this step
          // and the later steps are brought down to it.
          change = true;
        } else if (st.grinderLevel == kNoGrinderLevel) {
          z += amount;
          st.grinderLevel = z;
          change = true;
        } else if (z + amount <= st.grinderLevel && z > st.grinderLevel) {
          z = st.grinderLevel;
          change = true;
        }
        if (change) {
          // A changed node loses the attribute and line number of whatever shaped it before.
          attrs[at] = code;
          if (lines) lines[at] = 0;
          EnableMenuCommand(kCmdPaintWholeSurface);
          highest = std::max(highest, z);
        }
        GrowDamageRectForCell(col, row, at, z);
      }
    }
    visited = true;
    last = c;
    // The damage was reset for this step, so each redraw covers just the nodes around it.
    RedrawDamagedRegion();
    // Every raised node counts, not only the centre: material above the
    // recorded top would never be cut.
    if (welding && highest > gWorkBox.topZ) {
      gWorkBox.topZ = highest;
      ShowWorkSizeFields();
    }
  });
  FinishCall(visited, last);
  ReleaseMainDc();
  st.redrawColourState = 0;
}

void StrokeBrushOrSpatula(WindowHandle owner, float width) {
  (void)owner;
  if (gWorkState <= kNoWork || width == 0 || !gWorkHeights.current || !gWorkAttributes.current)
    return;
  Node cursor;
  if (!CursorNode(&cursor)) {
    EndStrokeHere();
    return;
  }
  HandToolActive& active = gHandToolActive;
  HandToolStrokeState& st = gHandToolStrokeState;
  const bool brush = active.brush != 0;
  // In spatula mode with the spatula not yet active, the call only sounds and remembers the node;
  // nothing is logged or wiped.
  if (!brush && active.mouseMode == kMouseModeSpatula && !active.spatula) {
    Sound("hera1", 0);
    st.lastColumn = cursor.column;
    st.lastRow = cursor.row;
    return;
  }
  const bool continues = StrokeContinues();
  const double p = gWorkGrid.gridPitch;
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  const std::int32_t h = static_cast<std::int32_t>(width * 0.5 / p);
  const double* offset = gCurrentWorkOffset;
  // Brush and spatula leave heights alone, so the point can be logged once, before the walk, with
  // the height as it stands.
  if (EnsureSlot()) {
    const std::uint64_t at = static_cast<std::uint64_t>(cursor.row) * nx + cursor.column;
    WriteSlot(cursor.column * p + gWorkBox.originX - offset[0],
              cursor.row * p + gWorkBox.originY - offset[1],
              static_cast<double>(gWorkHeights.current[at]) - offset[2]);
  }
  Node start = cursor;
  // Both tools fill the path since the last call, so a fast movement leaves no gaps.
  if (continues && st.lastColumn >= 0 && st.lastColumn < nx && st.lastRow >= 0 && st.lastRow < ny)
    start = Node{st.lastColumn, st.lastRow};
  int previousX, previousY, currentX, currentY;
  GetCursorPositions(&previousX, &previousY, &currentX, &currentY);
  // The spatula works pushed up the screen or sideways, not pulled down.
  const bool pulledDown = !brush && previousY < currentY;
  std::uint8_t* attrs = gWorkAttributes.current;
  AcquireMainDc();
  bool sounding = false;
  Node last = cursor;
  WalkSteps(start, cursor, [&](Node c) {
    // Recorded even when pulled down, so the stroke's position follows the cursor although nothing
    // is wiped.
    last = c;
    if (pulledDown) return;
    if (!sounding) {
      sounding = true;
      Sound(brush ? "hake" : "hera2", 1);
    }
    ResetDamage();
    for (std::int32_t col = std::max(0, c.column - h); col <= std::min(nx - 1, c.column + h);
         ++col) {
      for (std::int32_t row = std::max(0, c.row - h); row <= std::min(ny - 1, c.row + h); ++row) {
        const std::uint64_t at = static_cast<std::uint64_t>(row) * nx + col;
        if (brush) {
          // Only the paint bit changes; the rest of the attribute byte survives both tools.
          attrs[at] |= kAttrPaint;
          gWorkMarksState = 2;
          gWorkState = kChangedWork;
        } else {
          attrs[at] = static_cast<std::uint8_t>(attrs[at] & ~kAttrPaint);
          if (gWorkMarksState == 1) gWorkMarksState = 2;
        }
        // The heights are unchanged, so the last drawn projection still tells where the node is on
        // the screen.
        GrowDamageByProjection(at);
      }
    }
    RedrawDamagedRegion();
  });
  FinishCall(true, last);
  ReleaseMainDc();
}

// Stops the looping sound before the closing one is played. Dropping the grinder level lets the
// next stroke find its own, and clearing the flags after the choice leaves no tool active.
void EndHandToolStroke() {
  HandToolActive& a = gHandToolActive;
  StopSound();
  const char* closing = nullptr;
  if (a.welding)
    closing = "weldoku";
  else if (a.grinder)
    closing = "grindoff";
  else if (a.paper)
    closing = "paperoku";
  else if (a.brush)
    closing = "kanoku";
  else if (a.spatula)
    closing = "heraoku";
  if (closing) Sound(closing, 0);
  gHandToolStrokeState.grinderLevel = kNoGrinderLevel;
  a.welding = a.grinder = a.paper = a.brush = a.spatula = 0;
}

// Also releases the stroke buffers; logging still works afterwards, because EnsureSlot grows them
// from nothing.
void ResetHandTools() {
  gHandToolActive = HandToolActive{};
  gStrokeLog = StrokeLog{};
  gHandToolStrokeState = HandToolStrokeState{};
}

}  // namespace korvel
