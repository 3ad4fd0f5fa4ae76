/*
 * Writes the text lists a cutting run leaves behind and names the stop-mode checks that a step set
 * off. Alarm records go to interference.txt, or step by step to interference2.txt; both use the
 * one stream in gInterferenceList, and interference2Active decides which list gets the text. The
 * limit list in gRunLists has its own order: opened for a tool, filled with tool lines and
 * records, then closed and shown at the run end.
 */
#include "app/run/run_lists.h"

#include <cstring>
#include <string>

#include "app/automation/command_line.h"
#include "app/run/run_services.h"
#include "app/shell/desktop_open.h"
#include "app/shell/shell_state.h"
#include "app/shell/run_state.h"
#include "app/shell/sounds.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "platform/ui/window.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"
#include "view/view_state.h"
#include "work/cut_step.h"
#include "work/run_shared.h"

namespace korvel {

RunLists gRunLists;

namespace {

// The index is the bit number in alarmKindFlags, so the order must match those bits: flags 5 (bits
// 0 and 2) print "RAPID(G00) + OVER LENGTH".
constexpr const char* kAlarmKindNames[kAlarmKindCount] = {
    "RAPID(G00)", "ARBOR",       "OVER LENGTH", "OVER CHIP",   "TAPER",
    "TOO FAST",   "ATTATCHMENT", "SPINDLE",     "LOW SPINDLE", "OVER SPINDLE"};

bool IsRapidKind() {
  return gCurrentMove.motionMode == kRapidMotion;
}
bool IsTooFast() {
  // Rapid moves are left out, so a step is never both kinds; a feed equal to rapidFeedrate already
  // counts.
  return gCurrentMove.motionMode != kRapidMotion &&
         gCurrentMove.feed >= gDefineSettings.rapidFeedrate;
}

// The spindle's fault for a step that cut: 1 standing, 2 too slow, 3 too
// fast, 0 none.
int SpindleFault() {
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.SpindleDirection == 0) return 1;
  // The range applies to direction 1 only, and both limits are still allowed speeds.
  if (gSpindleSpeedLimits.given && m.SpindleDirection == 1) {
    if (m.SpindleSpeed < gSpindleSpeedLimits.lowest) return 2;
    if (m.SpindleSpeed > gSpindleSpeedLimits.highest) return 3;
  }
  return 0;
}

void Append(char* out, int size, int* count, const char* sep, const char* name) {
  std::size_t used = std::strlen(out);
  std::string piece = (*count > 0 ? std::string(sep) : std::string()) + name;
  // A name that does not fit together with its separator and the closing zero is dropped whole,
  // never cut. The count still rises, so it tells the kinds that fired, not the names written.
  if (used + piece.size() + 1 <= static_cast<std::size_t>(size)) std::strcat(out, piece.c_str());
  ++*count;
}

// The line of the current block in its own program.  The reader keeps
// SubLine for sub-programs of the memory image only; a sub-program file
// counts its lines in its level.
int CurrentBlockLine() {
  const NcReadState& r = gNcReadState;
  // SubDepth counts from 1 and Levels from 0: at depth 2 the running level is Levels[1].
  return r.SubDepth > 0 ? r.Levels[r.SubDepth - 1].SubLevelLine : r.MainLine;
}

// "%d:%s" in the main program, "%s:%d:%s" inside a sub-program.
void WriteBlockHead(std::FILE* f) {
  const NcReadState& r = gNcReadState;
  if (r.SubDepth > 0) {
    const SubprogramLevel& l = r.Levels[r.SubDepth - 1];
    std::fprintf(f, "%s:%d:%s", l.SubName, CurrentBlockLine(), r.BlockText);
  } else {
    std::fprintf(f, "%d:%s", r.MainLine, r.BlockText);
  }
}

}  // namespace

int StepStopModeKinds(char* out, int size, const char* sep) {
  const DefineSettings& d = gDefineSettings;
  const CutStepResults& s = gCutStepResults;
  out[0] = '\0';
  int n = 0;
  // The stop value differs from check to check: 2 here and for the spindle, 3 for height and chip
  // width, 4 for the arbor. DecideRunResultCode tests other values for all of these but the
  // spindle.
  if (d.toolInterferenceMode == 2) {
    if (IsRapidKind())
      Append(out, size, &n, sep, "RAPID(G00)");
    else if (IsTooFast())
      Append(out, size, &n, sep, "TOO FAST");
  }
  if (d.heightCheckMode == 3 && s.overLengthFlag) Append(out, size, &n, sep, "LENGTH");
  if (d.chipWidthCheckMode == 3 && s.overChipFlag) Append(out, size, &n, sep, "CHIP");
  if (d.arborCheckMode == 4) {
    if (s.taperFlag)
      Append(out, size, &n, sep, "TAPER");
    else if (s.holderFlag)
      Append(out, size, &n, sep, "ARBOR");
  }
  if (d.spindleCheckMode == 2 && s.somethingCut) {
    static const char* kSpindle[] = {nullptr, "SPINDLE", "LOW SPINDLE", "OVER SPINDLE"};
    int f = SpindleFault();
    if (f) Append(out, size, &n, sep, kSpindle[f]);
  }
  return n;
}

// The first test looks at the move alone: in mode 2 a rapid move answers 1 whether or not the step
// cut anything.
int StepStopModeFired() {
  const DefineSettings& d = gDefineSettings;
  const CutStepResults& s = gCutStepResults;
  if (d.toolInterferenceMode == 2 && (IsRapidKind() || IsTooFast())) return 1;
  if (d.arborCheckMode == 4 && (s.holderFlag || s.taperFlag || s.attachmentFlag)) return 1;
  if (d.heightCheckMode == 3 && s.overLengthFlag) return 1;
  if (d.chipWidthCheckMode == 3 && s.overChipFlag) return 1;
  if (d.spindleCheckMode == 2 && s.somethingCut && SpindleFault()) return 1;
  return 0;
}

void LogInterference() {
  if (gPauseAlarmState == 0) return;
  InterferenceListState& l = gInterferenceList;
  // With the second list active only the text is skipped; the alarm state, panel and sound below
  // are still handled.
  if (!l.interference2Active) {
    // Opened at the first alarm, so a run without one does not touch an older interference.txt.
    if (!l.file) {
      l.file = OpenFileStream("interference.txt", "w");
      if (l.file) std::fputs("<<< INTERFERENCE INFORMATION >>>\n--------------", l.file.get());
    }
    if (std::FILE* f = l.file.get()) {
      std::fputc('\n', f);
      int n = 0;
      for (int k = 0; k < kAlarmKindCount; ++k) {
        if (!(l.alarmKindFlags & (1u << k))) continue;
        std::fprintf(f, "%s%s", n > 0 ? " + " : "", kAlarmKindNames[k]);
        ++n;
      }
      std::fputc('\n', f);
      WriteBlockHead(f);
    }
  }
  // Left at kAlarmContact, this would make the run end decide an alarm result for a step that was
  // only logged.
  gAlarmDisplayState = kNoContact;
  l.alarmKindFlags = 0;
  if (!gShellShared.noDisplayMode && gRunViewHooks.repaintToolPanel)
    gRunViewHooks.repaintToolPanel(1);
  PlayShellSound("SystemHand", false);
  gPauseAlarmState = 2;
}

void OpenInterference2Log() {
  InterferenceListState& l = gInterferenceList;
  if (!StepStopModeFired()) return;
  // The file's presence is the switch: it must exist beforehand, and opening it for writing
  // empties it.
  if (!FileExists("interference2.txt")) {
    l.interference2Active = 0;
    return;
  }
  l.interference2Active = 1;
  l.file = OpenFileStream("interference2.txt", "w");
  if (l.file) std::fputs("<<< INTERFERENCE2 INFORMATION >>>\n--------------", l.file.get());
  l.interference2LastLine = 0;
}

void LogInterference2Line() {
  InterferenceListState& l = gInterferenceList;
  std::FILE* f = l.file.get();
  int line = CurrentBlockLine();
  if (line != l.interference2LastLine && f) {
    std::fputc('\n', f);
    WriteBlockHead(f);
  }
  l.interference2LastLine = line;
  if (!f) return;
  char kinds[160];
  StepStopModeKinds(kinds, sizeof kinds, "+");
  std::fprintf(f, "%s:", kinds);
}

void OpenLimitFileForTool(int tool) {
  // The limits table may be shorter than the slot range, so both are checked before indexing.
  if (!gToolTable.IsSlot(tool) || gToolTable.limits.size() <= static_cast<std::size_t>(tool))
    return;
  int kind = gToolTable.limits[tool].kind;
  RunLists& l = gRunLists;
  if (kind == kLimitP) {
    l.limit = OpenFileStream("limitp.txt", "w");
    l.limitKind = 1;
  } else if (kind == kLimitSP) {
    l.limit = OpenFileStream("limitsp.txt", "w");
    l.limitKind = 2;
  } else {
    return;
  }
  l.limitLines = 0;
}

void WriteLimitToolLine(int tool) {
  // Not counted in limitLines, so a list holding tool lines only is not shown.
  if (gRunLists.limit) std::fprintf(gRunLists.limit.get(), "T%02d\n", tool);
}

void WriteLimitRecord(double value, int cutKind) {
  RunLists& l = gRunLists;
  if (!l.limit) return;
  const double* p = gToolPosition.controlPoint;
  const char* tail = cutKind == 1   ? "(V)\n"
                     : cutKind == 2 ? "(U)\n"
                     : cutKind == 3 ? "(D)\n"
                                    : "(A)\n";
  // For example "12:X1.000000Y2.000000Z-3.000000:0.500000(U)"; the line is the main program's even
  // inside a sub-program.
  std::fprintf(l.limit.get(), "%d:X%fY%fZ%f:%f%s", gNcReadState.MainLine, p[0], p[1], p[2], value,
               tail);
  ++l.limitLines;
}

void ShowLimitFile() {
  RunLists& l = gRunLists;
  // The stream is released first, so the desktop program finds the complete text.
  l.limit.reset();
  if (l.limitLines <= 0 || gCommandLineBatch.noEventLists) return;
  const char* name = nullptr;
  if (l.limitKind == 1) {
    name = "limitp.txt";
  } else if (gToolTable.IsSlot(gCurrentToolNumber) &&
             gToolTable.limits.size() > static_cast<std::size_t>(gCurrentToolNumber) &&
             gToolTable.limits[gCurrentToolNumber].kind == kLimitSP) {
    name = "limitsp.txt";
  }
  if (name) shell::OpenWithDesktop(gShellWindows.mainWindow, name);
}

void ResetRunLists() {
  gRunLists.limit.reset();
  gRunLists = RunLists{};
}

}  // namespace korvel
