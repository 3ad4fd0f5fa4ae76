/*
 * Writes a second NC program whose feeds follow the cutting load of the simulated steps, and opens
 * and closes the cut data file beside it. Steps arrive one by one and gather in a single pending
 * record; like steps only move its end, and a change of feed, plane, move or kind turns the record
 * into NC words. Words equal to the last ones written are left out, so the last values must match
 * the text already in the file. Closing flushes the record before the files are committed, while
 * an incomplete run discards them.
 */
#include "nc/optimized_nc_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "nc/interpreter_state.h"
#include "nc/nc_output_file.h"
#include "nc/output_text.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/tools/active_tool.h"
#include "work/run_shared.h"
#include "work/work_heights.h"
#include "work/work_model.h"

namespace korvel {

OptimizeStepLoad gOptimizeStepLoad;
NcOutputWriterState gNcOutputWriterState;
NcOutputFiles gNcOutputFiles;

namespace {

constexpr const char* kSameAsOptNcJa =
    "カットデータの出力先が最適化NCデータと同じため、カットデータは書き込みませんでした。";
constexpr const char* kSameAsOptNcEn =
    "The cut data would overwrite the optimised NC program; the cut data was not written.";

NcOutputWriterState& W() {
  return gNcOutputWriterState;
}

bool OptNcActive() {
  return gOptimizeSettings.optNc > 0 && gNcOutputFiles.optNcOpen;
}

double Resolution() {
  // A resolution that is zero or negative counts as 1000, so divisions by it stay defined.
  const int r = gControllerSettings.unitResolution;
  return r > 0 ? r : 1000;
}

std::int64_t Increments(double value) {
  // Positions are compared as whole increments, not as doubles, so a change too small to print
  // gives no word: at 1000 both 1.0 and 1.0004 are 1000. A value that is not finite becomes 0, and
  // very large ones take the 64-bit path.
  const double v = value * Resolution();
  if (!std::isfinite(v)) return 0;
  if (std::fabs(v) < 2.0e9) return RoundHalfAway(v);
  return TruncateToInt64(v < 0 ? v - 0.5 : v + 0.5);
}

int LatheFactor() {
  // X is doubled only at the moment of writing. The last X is kept undoubled, so comparisons with
  // new positions still hold.
  return gOutputSettings.machineType == 2 ? 2 : 1;
}

void Put(std::string_view text) {
  gNcOutputFiles.optNcLine.append(text);
}

// Ends the line being built.  A line that got no word stays unwritten, so
// the program carries no empty lines.
void EndLine() {
  NcOutputFiles& f = gNcOutputFiles;
  if (f.optNcLine.empty()) return;
  f.optNcLine.push_back('\n');
  // With the file closed the text is still cleared, so it cannot turn up in a later program.
  if (f.optNcOpen) f.optNc.Write(f.optNcLine);
  f.optNcLine.clear();
}

void PutFeed(std::int64_t feed) {
  std::string s = "F";
  AppendInt(s, feed);
  Put(s);
}

void WriteStartCharacterLine() {
  const char c = gControllerSettings.endOfRecordChar;
  // A blank means that no such line is wanted. The line goes straight to the file and not through
  // the line buffer, so a line being built has to be ended first.
  if (c == ' ') return;
  const char line[2] = {c, '\n'};
  gNcOutputFiles.optNc.Write(line, 2);
}

std::int64_t MachineMaxFeed() {
  const float* m = gMachineSettings.axisMaxFeedrates;
  return TruncateToInt64(std::max({m[0], m[1], m[2]}));
}

int HeightAxis() {
  // An axis index outside 0 to 2 falls back to Z.
  const int a = gControllerSettings.workAxisIndices[2];
  return (a >= 0 && a <= 2) ? a : 2;
}

// The part of the title after which the suffix goes: the title cut to 63
// bytes (not inside a UTF-8 character), up to and with its first ".".
std::string TitleForSuffix(std::string_view path) {
  std::string title(FileTitleOf(path));
  if (title.size() > 63) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until it stands
    // at the start of one.
    std::size_t n = 63;
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
    title.resize(n);
  }
  const std::size_t dot = title.find('.');
  if (dot == std::string::npos) return title + ".";
  // Everything after the first dot goes: "PART.V2.NC" gives "PART.", and a title without a dot
  // gets one above.
  return title.substr(0, dot + 1);
}

// X and Y of a point where they changed.
void WriteXyWords(const double point[3]) {
  NcOutputWriterState& w = W();
  const std::int64_t x = Increments(point[0]), y = Increments(point[1]);
  if (x != w.lastX) {
    WriteAddressWord("X", x * LatheFactor());
    w.lastX = x;
  }
  if (y != w.lastY) {
    WriteAddressWord("Y", y);
    w.lastY = y;
  }
}

}  // namespace

std::string MakeTitleWithSuffix(std::string_view ncPath, std::string_view suffix) {
  // At most nine bytes of the suffix are used: "PART.NC" with the suffix "OPT" becomes "PART.OPT".
  return TitleForSuffix(ncPath) + std::string(suffix.substr(0, 9));
}

std::string MakeOptNcFileName(int autoNaming) {
  const OptimizeSettings& o = gOptimizeSettings;
  const std::string name =
      autoNaming ? MakeTitleWithSuffix(gNcReadState.NcPath, o.optNcSuffix) : "OPTNC.NC";
  const std::string& dir = o.optNcDir.empty() ? gOutputSettings.ncDir : o.optNcDir;
  return JoinDirAndName(dir, name);
}

// Modes 1 and 3 write a decimal point, the others the bare count of increments. At a resolution of
// 1000 the count 12500 becomes 12.5 in the first case and stays 12500 in the second.
void AppendAddressWord(std::string& out, const char* letter, std::int64_t n) {
  out.append(letter);
  const int mode = gControllerSettings.decimalPointMode;
  if (mode != 1 && mode != 3) {
    AppendInt(out, n);
    return;
  }
  if (n == 0) {
    out.append("0.0");
    return;
  }
  // Decimals of the resolution (1000: three), less the trailing zeros of the
  // count, at least one.
  int decimals = 0;
  for (std::int64_t r = static_cast<std::int64_t>(Resolution()); r >= 10; r /= 10) ++decimals;
  if (decimals == 0) {
    AppendInt(out, n);
    out.append(".0");
    return;
  }
  // The sign is taken off in unsigned arithmetic because the smallest 64-bit value has no positive
  // counterpart.
  std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  int shown = decimals;
  // One decimal always stays: 12000 loses two zeros and is written as 12.0, while 12345 keeps its
  // three decimals.
  while (shown > 1 && m % 10 == 0) {
    m /= 10;
    --shown;
  }
  AppendFixed(out, static_cast<double>(n) / Resolution(), shown);
}

void WriteAddressWord(const char* letter, std::int64_t n) {
  AppendAddressWord(gNcOutputFiles.optNcLine, letter, n);
}

// Needs w.start to be set already, since the known axis words are derived from it. The value -1
// means that nothing is pending or nothing has been written yet, and plane 17 is taken as in
// force, so a G17 word is not written for a first arc in that plane.
void ResetNcWriterState() {
  NcOutputWriterState& w = W();
  w.lastPlane = 17;
  w.pendingMode = w.pendingKind = w.pendingMotion = w.pendingLine = -1;
  w.pendingFeed = -1;
  w.lastMode = w.lastKind = w.lastMotion = w.lastLine = -1;
  w.lastFeed = -1;
  // The new program starts where the source starts: an axis at 0 there needs
  // no word until it moves (a word the source never gave would move a machine
  // standing elsewhere), while an axis that starts elsewhere is stated at the
  // first move, so that a first move to 0 is not lost.
  std::int64_t* last[3] = {&w.lastX, &w.lastY, &w.lastZ};
  for (int a = 0; a < 3; ++a) *last[a] = Increments(w.start[a]) == 0 ? 0 : kUnknownWord;
  w.loadValue = 0;
  gNcOutputFiles.binaryHeaderPending = 1;
  const float ew = gOptimizeSettings.escapeWidth;
  // A width of 0 in the settings stands for three grid pitches, so a pitch of 0.5 gives 1.5.
  w.escapeWidth = ew == 0.0f ? 3.0 * gWorkGrid.gridPitch : ew;
}

// The two files are opened independently: if one fails the result is 0, yet the other stays open
// and is written. Files left from an earlier run are discarded first.
int OpenNcOutputFiles() {
  NcOutputFiles& f = gNcOutputFiles;
  const OptimizeSettings& o = gOptimizeSettings;
  f.optNc.Discard();
  f.cutData.Discard();
  f.optNcOpen = f.cutDataOpen = 0;
  f.optNcLine.clear();
  int ok = 1;
  if (o.optNc > 0) {
    const std::string path = MakeOptNcFileName(o.optNcNameMode);
    if (OpenOutputTarget(f.optNc, path, {}, false) == kOutputOpened) {
      f.optNcOpen = 1;
      WriteStartCharacterLine();
    } else {
      ok = 0;
    }
  }
  if (o.cutData > 0) {
    const std::string path = MakeCutDataFileName(o.cutDataNameMode, o.cutData);
    // Settings of 3 and above select the binary form, which gets no start character line.
    f.cutDataBinary = o.cutData >= 3 ? 1 : 0;
    if (f.optNcOpen && NormalizedOutputPath(path) == NormalizedOutputPath(f.optNc.target())) {
      // Both names alike (the same suffix in AUTO naming): one file would
      // silently replace the other.
      ReportOutputProblem(kSameAsOptNcJa, kSameAsOptNcEn, path);
      ok = 0;
    } else if (OpenOutputTarget(f.cutData, path, {}, false) == kOutputOpened) {
      f.cutDataOpen = 1;
      const char c = gControllerSettings.endOfRecordChar;
      if (!f.cutDataBinary && c != ' ') {
        const char line[2] = {c, '\n'};
        f.cutData.Write(line, 2);
      }
      if (f.cutDataBinary) {
        // The binary form starts from a made-up predecessor with motion 92 at the tool's present
        // control point, and the header point is taken from the same place.
        CutDataRecord& p = f.previous;
        p = CutDataRecord{};
        p.tool = static_cast<std::int16_t>(gCurrentToolNumber);
        p.line = 0;
        p.motion = 92;
        p.x = static_cast<float>(gToolPosition.controlPoint[0]);
        p.y = static_cast<float>(gToolPosition.controlPoint[1]);
        p.z = static_cast<float>(gToolPosition.controlPoint[2]);
        p.feed = 0;
        p.criterion = 255;
        p.value = 0;
        p.optimizedFeed = 0;
        f.headerPoint[0] = p.x;
        f.headerPoint[1] = p.y;
        f.headerPoint[2] = p.z;
      }
    } else {
      ok = 0;
    }
  }
  NcOutputWriterState& w = W();
  const double* sp = gInterpreterModalState.ProgramStartPoint;
  // Taking off the work offset brings the start point into program coordinates. This has to come
  // before the reset below, which reads it.
  for (int a = 0; a < 3; ++a) w.start[a] = w.end[a] = sp[a] - gCurrentWorkOffset[a];
  ResetNcWriterState();
  return ok;
}

int CloseNcOutputFiles(int complete) {
  NcOutputFiles& f = gNcOutputFiles;
  int ok = 1;
  // An incomplete run leaves no committed output: both files and the half-built line are dropped
  // and the result is 0.
  if (!complete) {
    f.optNc.Discard();
    f.cutData.Discard();
    f.optNcOpen = f.cutDataOpen = 0;
    f.optNcLine.clear();
    return 0;
  }
  if (OptNcActive()) {
    // The last record is still pending here, as a record is written only when something ends it;
    // without this call the final move would be missing.
    WriteOptimizedNcMotion(1);
    EndLine();
    WriteStartCharacterLine();
  }
  if (f.optNcOpen) {
    f.optNcOpen = 0;
    if (!CommitOutputTarget(f.optNc)) ok = 0;
  }
  if (f.cutDataOpen) {
    const char c = gControllerSettings.endOfRecordChar;
    if (!f.cutDataBinary && c != ' ') {
      const char line[2] = {c, '\n'};
      f.cutData.Write(line, 2);
    }
    f.cutDataOpen = 0;
    // A failed commit of the NC program does not stop the cut data from being committed; it only
    // shows in the result.
    if (!CommitOutputTarget(f.cutData)) ok = 0;
  }
  f.optNcLine.clear();
  return ok;
}

void WriteG92Header() {
  NcOutputWriterState& w = W();
  NcOutputFiles& f = gNcOutputFiles;
  // A pending record is dropped here, not written, so a motion that belongs in the program has to
  // be flushed before.
  w.pendingMode = w.pendingKind = w.pendingMotion = w.pendingLine = -1;
  w.pendingFeed = -1;
  const double* bs = gCurrentMove.blockStart;
  if (OptNcActive()) {
    EndLine();
    // The G92 values become the last words written, so the next move states only the axes that
    // leave this position. X, Y and Z are all given here, changed or not.
    w.lastX = Increments(bs[0]);
    w.lastY = Increments(bs[1]);
    w.lastZ = Increments(bs[2]);
    WriteAddressWord("G92X", w.lastX * LatheFactor());
    WriteAddressWord("Y", w.lastY);
    WriteAddressWord("Z", w.lastZ);
    EndLine();
  }
  if (f.cutDataOpen && gOptimizeSettings.cutData > 0) {
    if (!f.cutDataBinary) {
      std::string s = "G92X";
      AppendFixed(s, bs[0] * LatheFactor());
      s += "Y";
      AppendFixed(s, bs[1]);
      s += "Z";
      AppendFixed(s, bs[2]);
      s += "\n";
      f.cutData.Write(s);
    } else {
      for (int a = 0; a < 3; ++a) f.headerPoint[a] = static_cast<float>(bs[a]);
      f.previous.x = f.headerPoint[0];
      f.previous.y = f.headerPoint[1];
      f.previous.z = f.headerPoint[2];
    }
  }
  // The next record starts from the declared position, which arc centres and escapes are measured
  // from.
  for (int a = 0; a < 3; ++a) w.start[a] = w.end[a] = bs[a];
}

std::int64_t LookupOptimizedFeed(int normal) {
  const CurrentMove& mv = gCurrentMove;
  const OptimizeSettings& o = gOptimizeSettings;
  const ActiveTool& t = gActiveTool;
  const std::int64_t F = TruncateToInt64(mv.feed);
  auto table = [&]() -> std::int64_t {
    // The pending mode still describes the record before this step, so the first feed after an
    // escape is the tool's floor feed, whatever the load.
    if (W().pendingMode == 0) return TruncateToInt64(t.optimizeFeedFloor);
    const ToolFeedOptRecord& r = t.feedOpt;
    const int s = gOptimizeStepLoad.cutDirectionSummary;
    // A cut direction that is out of range or has no values of its own uses set 0; if that is not
    // given either, the programmed feed stays.
    const int c = (s >= 0 && s <= 3 && r.given[s]) ? s : 0;
    if (!r.given[c]) return F;
    const int n = std::clamp(r.pairCount[c], 0, kFeedOptPairs);
    const double V = gOptimizeStepLoad.volumePerLength;
    for (int i = 0; i < n; ++i) {
      // The first limit below the load wins, so the limits are expected in falling order, with one
      // more feed than limits. With limits 20 and 10 and feeds 100, 200 and 300, a load of 15
      // gives 200 and a load of 5 gives 300.
      if (r.xValues[c][i] < V) return TruncateToInt64(r.yValues[c][i]);
    }
    return TruncateToInt64(r.yValues[c][n]);
  };
  if (mv.motionMode == kRapidMotion) {
    if (normal == 0) return F;
    // A rapid that is not an escape gets a real feed here, because it is written as G01 later.
    if (o.optCut == 0) return TruncateToInt64(t.optimizeFeedFloor);
    return table();
  }
  if (normal == 0) {
    if (o.optAirCut == 2)
      return t.feedOpt.given[0] ? TruncateToInt64(t.optimizeFeedCeiling) : MachineMaxFeed();
    if (o.optAirCut == 3) return MachineMaxFeed();
    return F;
  }
  // The load table is used for feed moves only with optCut 1; with other settings the programmed
  // feed passes through.
  if (o.optCut != 1) return F;
  return table();
}

std::int64_t WriteOptimizedBlock(int kind, int step) {
  NcOutputWriterState& w = W();
  const OptimizeSettings& o = gOptimizeSettings;
  const CurrentMove& mv = gCurrentMove;
  int normal = 1;
  // Normal 0 marks steps to be replaced by an escape in rapid: kind 0 when optAirCut is 1, kind 1
  // when optCut is 2. The rest stay feed moves.
  if ((kind == 0 && o.optAirCut == 1) || (kind == 1 && o.optCut == 2)) normal = 0;
  // The look-up reads the pending mode, so it has to run before the record is replaced below.
  const std::int64_t feed = LookupOptimizedFeed(normal);
  w.stepOptimizedFeed = feed;
  w.loadValue = gOptimizeStepLoad.volumePerLength;
  if (o.cutData > 0 && gNcOutputFiles.cutDataOpen) WriteCutDataRecord(step);
  if (OptNcActive()) {
    const int motion = mv.motionMode == kNurbsMotion ? kLinearMotion : mv.motionMode;
    const int plane = std::abs(mv.planeCode);
    const bool arc = IsArcMotion(motion);
    bool take = w.pendingMode == -1;
    // A record goes on until escape and normal change over. Normal steps also break it at the
    // first step of a move, a new arc plane or another feed: feeds of 500, 500, 400 within one
    // move give two records. Escape steps join across moves.
    if (!take && (normal != w.pendingMode ||
                  (normal == 1 &&
                   (step == 1 || (arc && plane != w.pendingPlane) || feed != w.pendingFeed)))) {
      // Written before the fields below are overwritten, with the end point still that of the
      // previous step.
      WriteOptimizedNcMotion(0);
      take = true;
    }
    if (take) {
      // A record that starts a chain takes its centre too: an arc there
      // would otherwise be written about the centre of an earlier arc.
      w.pendingMotion = motion;
      w.pendingLine = mv.mainFileLine;
      w.pendingPlane = plane;
      w.pendingFeed = feed;
      w.pendingMode = normal;
      w.pendingKind = kind;
      for (int a = 0; a < 3; ++a) w.centre[a] = mv.arcCentre[a];
    }
    // Outside the branch above on purpose: a step that joins the record has only this to add.
    for (int a = 0; a < 3; ++a) w.end[a] = gToolPosition.controlPoint[a];
  }
  return feed;
}

void WriteXyzWords(const double point[3]) {
  NcOutputWriterState& w = W();
  std::int64_t* last[3] = {&w.lastX, &w.lastY, &w.lastZ};
  static const char* const kLetters[3] = {"X", "Y", "Z"};
  for (int a = 0; a < 3; ++a) {
    const std::int64_t n = Increments(point[a]);
    // Comparing counts keeps an unmoved axis out of the line: from X10 Y5 to X10 Y8 only Y is
    // written.
    if (n == *last[a]) continue;
    WriteAddressWord(kLetters[a], a == 0 ? n * LatheFactor() : n);
    *last[a] = n;
  }
}

void WriteArcCenterWords() {
  NcOutputWriterState& w = W();
  const std::int64_t d[3] = {Increments(w.centre[0] - w.start[0]),
                             Increments(w.centre[1] - w.start[1]),
                             Increments(w.centre[2] - w.start[2])};
  w.lastI = d[0];
  w.lastJ = d[1];
  w.lastK = d[2];
  auto word = [](const char* letter, std::int64_t n) {
    if (n != 0) WriteAddressWord(letter, n);
  };
  switch (w.pendingPlane) {
    case 18:
      word("K", d[2]);
      word("I", d[0]);
      break;
    case 19:
      word("J", d[1]);
      word("K", d[2]);
      break;
    default:
      word("I", d[0]);
      word("J", d[1]);
      break;
  }
}

void WriteOptimizedNcMotion(int final) {
  NcOutputWriterState& w = W();
  const OptimizeSettings& o = gOptimizeSettings;
  if (w.pendingMode == -1) return;
  if (w.pendingMode == 1) {
    // Back from an escape of the other kind: over the start in rapid, down
    // to 2 mm above it, and the last 2 mm at the feed.
    if (w.lastMotion == kRapidMotion &&
        ((w.pendingKind == 1 && o.optAirCut == 1) || (w.pendingKind == 0 && o.optCut == 2))) {
      const std::int64_t sx = Increments(w.start[0]), sy = Increments(w.start[1]);
      bool moved = false;
      // The modal G00 of the escape is still in force, so these X and Y words travel in rapid. The
      // approach in Z follows only if one of them moved.
      if (sx != w.lastX) {
        WriteAddressWord("X", sx * LatheFactor());
        w.lastX = sx;
        moved = true;
      }
      if (sy != w.lastY) {
        WriteAddressWord("Y", sy);
        w.lastY = sy;
        moved = true;
      }
      if (moved) {
        EndLine();
        const std::int64_t sz = Increments(w.start[2]);
        if (sz != w.lastZ) {
          // A start at Z-5 is reached in rapid to Z-3 and then by G01 to Z-5. The height in
          // between is not stored as last Z, since the second word overwrites it at once.
          WriteAddressWord("Z", Increments(w.start[2] + 2.0));
          EndLine();
          Put("G01");
          WriteAddressWord("Z", sz);
          w.lastZ = sz;
          if (w.pendingFeed != w.lastFeed) {
            PutFeed(w.pendingFeed);
            w.lastFeed = w.pendingFeed;
          }
          EndLine();
          // Noting G01 as in force keeps the record below from repeating it.
          w.lastMotion = kLinearMotion;
          w.lastKind = 1;
          w.lastMode = 1;
        }
      }
    }
    // A rapid that stayed a normal record becomes G01, so that its F word takes effect.
    const int motion = w.pendingMotion == kRapidMotion ? kLinearMotion : w.pendingMotion;
    const bool arc = IsArcMotion(motion);
    // The plane goes with every arc whose plane is not the one in force,
    // whatever else changed, or the arc would be cut in the wrong plane.
    if (arc && w.pendingPlane != w.lastPlane) {
      std::string s = "G";
      AppendInt(s, w.pendingPlane);
      Put(s);
      w.lastPlane = w.pendingPlane;
    }
    if (w.pendingMode != w.lastMode || motion != w.lastMotion || w.pendingFeed != w.lastFeed) {
      if (motion != w.lastMotion) {
        Put(motion == kClockwiseArc ? "G02" : motion == kCounterClockwiseArc ? "G03" : "G01");
        w.lastMotion = motion;
      }
    }
    WriteXyzWords(w.end);
    // The start point is still that of this arc here; it moves on only after the line is ended.
    if (arc) WriteArcCenterWords();
    if (w.pendingFeed != w.lastFeed) {
      PutFeed(w.pendingFeed);
      w.lastFeed = w.pendingFeed;
    }
    EndLine();
    w.lastMode = 1;
    w.lastKind = w.pendingKind;
    w.lastLine = w.pendingLine;
    for (int a = 0; a < 3; ++a) w.start[a] = w.end[a];
    return;
  }

  // An escape record.
  if (final) {
    if (w.lastMotion != kRapidMotion) {
      Put("G00");
      w.lastMotion = kRapidMotion;
    }
    // The last escape goes to where the tool stands now, Z on a line of its own before X and Y,
    // with no clearance lift.
    for (int a = 0; a < 3; ++a) w.end[a] = gToolPosition.controlPoint[a];
    const std::int64_t ez = Increments(w.end[2]);
    if (ez != w.lastZ) {
      WriteAddressWord("Z", ez);
      w.lastZ = ez;
    }
    EndLine();
    WriteXyWords(w.end);
    EndLine();
  } else {
    // The start point and last words stay as they are on this return, so the next record runs on
    // from before the gap. It needs the same program line on both sides and a gap within the
    // escape width in X and in Y.
    if (w.pendingLine == gCurrentMove.mainFileLine && w.pendingLine == w.lastLine &&
        std::fabs(w.start[0] - w.end[0]) <= w.escapeWidth &&
        std::fabs(w.start[1] - w.end[1]) <= w.escapeWidth) {
      // A short air gap within one line: bridged by the next record.
      return;
    }
    if (w.lastMotion != kRapidMotion) {
      Put("G00");
      w.lastMotion = kRapidMotion;
    }
    const int za = HeightAxis();
    const double shift = gActiveTool.activeShift;
    // A Z nobody knows yet counts as low: the escape lifts.
    const double lastZ = static_cast<double>(w.lastZ) / Resolution();
    // The last Z is turned into machine terms before it is compared with the top of the work. A
    // tool already above the top is not lifted again.
    if (w.lastZ == kUnknownWord || lastZ + gCurrentWorkOffset[za] - shift <= gWorkBox.topZ) {
      double lift = w.start[2];
      if (w.start[0] != w.end[0] || w.start[1] != w.end[1]) {
        // The clearance height comes back in machine terms; the program is
        // written in the active work system.
        const double h = GetMaxWorkHeightAlongSegment(w.start, w.end);
        // This is the reverse of the conversion in the test above. With a clearance height of 50,
        // no shift, a work offset of 20 and an escape height of 5, the lift is to Z35.
        lift = h + shift - gCurrentWorkOffset[za] + gOptimizeSettings.escapeHeight;
      }
      const std::int64_t lz = Increments(lift);
      if (lz != w.lastZ) {
        WriteAddressWord("Z", lz);
        w.lastZ = lz;
      }
    }
    EndLine();
    // Lift, travel and descent go on separate lines, so Z does not move together with X and Y.
    WriteXyWords(w.end);
    EndLine();
    const std::int64_t ez = Increments(w.end[2]);
    if (ez != w.lastZ) {
      WriteAddressWord("Z", ez);
      w.lastZ = ez;
    }
    EndLine();
  }
  // This is how the next feed record sees that it comes back from an escape and needs the
  // approach. The last feed is left alone, as F is modal and survives the rapid.
  w.lastMotion = kRapidMotion;
  w.lastKind = 0;
  w.lastMode = 0;
  w.lastLine = w.pendingLine;
  for (int a = 0; a < 3; ++a) w.start[a] = w.end[a];
}

// Flushes what is pending and then forgets the last words, so the next move states X, Y, Z, the
// motion code and the feed anew. The plane in force is kept.
void FinishOptimizedNc() {
  NcOutputWriterState& w = W();
  WriteOptimizedNcMotion(1);
  EndLine();
  w.pendingMode = w.pendingKind = w.pendingMotion = w.pendingLine = -1;
  w.pendingFeed = -1;
  w.lastMode = w.lastKind = w.lastMotion = w.lastLine = -1;
  w.lastFeed = -1;
  w.lastX = w.lastY = w.lastZ = kUnknownWord;
}

// Tool 0, M code -1 and S code 0 mean that the word is not given, so M0 can still be written. The
// text goes straight to the file, so the line being built is ended first to keep the order. A
// pending motion is not flushed here; one that belongs ahead of the codes must be finished before.
void WriteOptimizedNcCodes(int tool, int mCode, int sCode) {
  if (!OptNcActive()) return;
  EndLine();
  std::string s;
  if (tool != 0) {
    s += "T";
    AppendInt(s, tool, 2, true);
  }
  if (mCode != -1) {
    s += "M";
    AppendInt(s, mCode, 2, true);
  }
  if (sCode != 0) {
    s += "S";
    AppendInt(s, sCode);
  }
  s += "\n";
  gNcOutputFiles.optNc.Write(s);
}

// Open files are discarded, not committed, and the state returns to its plain defaults, whereas
// ResetNcWriterState prepares a run from its start point.
void ResetOptimizedNcWriter() {
  NcOutputFiles& f = gNcOutputFiles;
  f.optNc.Discard();
  f.cutData.Discard();
  f.optNcOpen = f.cutDataOpen = 0;
  f.cutDataBinary = 0;
  f.binaryHeaderPending = 0;
  f.optNcLine.clear();
  f.previous = CutDataRecord{};
  f.current = CutDataRecord{};
  for (float& v : f.headerPoint) v = 0;
  gNcOutputWriterState = NcOutputWriterState{};
  gOptimizeStepLoad = OptimizeStepLoad{};
}

}  // namespace korvel
