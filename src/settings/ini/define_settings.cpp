/*
 * Turns the texts of the [Define] section into typed settings held in globals.
 * ReadDefineDisplaySettings and ReadDefineGeneralSettings are the two entry points: they fetch a
 * key's text with a default through Text, then match its leading word or scan it for numbers, and
 * leave larger groups to the helpers above them. Pitches, offset, control point and difference
 * marking given on the command line are kept. Some flags are switched in one direction only, so a
 * fresh read relies on the starting state set by the reset functions and ReadStartupSettings.
 * Order matters where one value builds on another, as the move pitch does on the grid pitch.
 */
#include "settings/ini/define_settings.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/system_info.h"
#include "settings/files/line_scan.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/tool_table.h"

namespace korvel {

DefineSettings gDefineSettings;
SpindleSpeedLimits gSpindleSpeedLimits;
PitchSettings gPitchSettings;
DifferenceSettings gDifferenceSettings;

namespace {

constexpr double kDefaultPitch = 1.0;
// Serves both as the default for an absent key and as the replacement for a count of zero or less.
constexpr int kDefaultMaxMagazine = 200;
constexpr int kDefaultThinCount = 5;

std::string Text(const ProfileFile& p, const char* key, const char* def,
                 int capacity = kProfileValueSize) {
  return p.GetString("Define", key, def, capacity);
}

float FirstNumberF(const std::string& s) {
  int cursor = 0;
  return ParseFirstNumberF(cursor, s.c_str());
}

// The first number anywhere, then the first behind each following comma.
void ReadNumbers(const std::string& s, double* out, int count) {
  // The cursor carries over from one element to the next, so the numbers have to be taken in
  // order; restarting it would read the first number again.
  int cursor = 0;
  for (int i = 0; i < count; ++i)
    out[i] = i == 0 ? ParseFirstNumber(cursor, s.c_str()) : ParseNextNumber(cursor, s.c_str());
}

// Finds the first character of "1234567890-." from the position on and
// converts the number there; false when there is none.
bool FindNumber(const std::string& s, std::size_t from, double* value, std::size_t* at) {
  // A start behind the end of the text counts as nothing found, and value and at then keep what
  // they held.
  if (from >= s.size()) return false;
  std::size_t pos = s.find_first_of("1234567890-.", from);
  if (pos == std::string::npos) return false;
  *value = FiniteOrZero(ConvertDecimal(s.c_str() + pos));
  *at = pos;
  return true;
}

// Prefers the count already held in the shared shell state and asks the system when that is not
// positive. The result is at least 1, which AllowedProcessorCount needs as the upper bound of its
// clamp.
int ProcessorCount() {
  int n = gShellShared.processorCount;
  if (n <= 0) GetProcessorInfo(&n, nullptr, nullptr, nullptr);
  return std::max(1, n);
}

// The processors this process may run on (taskset, a container's share):
// threads beyond them only take turns on the same cores.
int AllowedProcessorCount() {
  const int machine = ProcessorCount();
  cpu_set_t set;
  CPU_ZERO(&set);
  // Falls back to the machine's count when the mask cannot be read. Otherwise the number of
  // processors in the mask counts: 16 in the machine with 4 allowed gives 4.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return machine;
  return std::clamp(CPU_COUNT(&set), 1, machine);
}

// Three-way word keys such as NEW CONTROL POINT.
int ControlPointChoice(const std::string& v) {
  // Seven is the full length of all three words, so text behind the word does not matter. An
  // unknown word counts as BOX-TOP.
  if (MatchesWord(v, "BOX-TOP", 7)) return 0;
  if (MatchesWord(v, "CURRENT", 7)) return 1;
  if (MatchesWord(v, "SPECIFY", 7)) return 2;
  return 0;
}

// Any word other than these three, YES among them, gives 2. ReadChecks looks for the 3 of STOP
// when it decides whether an alarm may stop the run, so the codes must stay in step.
int OutputStopCheck(const std::string& v) {
  if (MatchesWord(v, "NO")) return 0;
  if (MatchesWord(v, "OUTPUT")) return 1;
  if (MatchesWord(v, "STOP")) return 3;
  return 2;
}

// NO, YES, else a number: the clearance mode and, for a number, its value.
void ReadClearance(const ProfileFile& p, const char* key, int* mode, double* clearance) {
  // The clearance is written in the fixed mode alone: "2.5" gives kClearanceFixed and 2.5, while
  // NO and YES leave the number as it was.
  std::string v = Text(p, key, "NO");
  *mode = MatchesWord(v, "NO")    ? kClearanceNo
          : MatchesWord(v, "YES") ? kClearanceYes
                                  : kClearanceFixed;
  if (*mode == kClearanceFixed) *clearance = ConvertValueNumber(v);
}

// Switches read as NO 0, ON 1, OFF 0, other 1.
int OnUnlessNoOrOff(const std::string& v) {
  if (MatchesWord(v, "NO")) return 0;
  if (MatchesWord(v, "ON")) return 1;
  if (MatchesWord(v, "OFF")) return 0;
  return 1;
}

// Stores the unit vector first and derives both angles from it. The elevation is the arcsine of
// the horizontal part, so it is measured from the vertical: (1,0,1) becomes (0.707,0,0.707) with
// azimuth 0 and elevation 45, and a light straight above has elevation 0.
void ReadLightVector(const ProfileFile& p) {
  double v[3];
  ReadNumbers(Text(p, "LIGHT VECTOR", "(0.0,0.0,1.0)"), v, 3);
  double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector of no length has no direction: the light stays straight above.
  if (!(length > 0) || !std::isfinite(length)) return;
  LightDirection& l = gLightDirection;
  l.x = v[0] / length;
  l.y = v[1] / length;
  l.z = v[2] / length;
  double h = std::sqrt(l.x * l.x + l.y * l.y);
  // Without a horizontal part there is no azimuth, and the division by h below would be zero by
  // zero.
  if (h == 0) {
    l.azimuth = 0;
    l.elevation = 0;
    return;
  }
  constexpr double kDeg = 180.0 / std::numbers::pi;
  // Rounding can push the quotient just past 1 or -1, where acos gives no number; the clamp
  // prevents that.
  l.azimuth = std::acos(std::clamp(l.x / h, -1.0, 1.0)) * kDeg;
  // acos covers 0 to 180 degrees, so the half with negative y is mirrored: (0,-1,1) first gives 90
  // and then 270.
  if (l.y < 0) l.azimuth = 360.0 - l.azimuth;
  l.elevation = std::asin(std::min(h, 1.0)) * kDeg;
}

void ReadOptimizeDrawing(const ProfileFile& p) {
  std::string v = Text(p, "OPTIMIZE DRAWING", "YES");
  int mode = 2;
  // NO_OLD has to be tested before NO, because MatchesWord compares leading letters and NO would
  // match it too. Anything else keeps mode 2.
  if (MatchesWord(v, "NO_OLD"))
    mode = 1;
  else if (MatchesWord(v, "NO"))
    mode = 0;
  gDisplayGrid.optimizeDrawing = mode;
  gDisplayGrid.optimizeDrawingOff = mode == 1 ? 1 : 0;
  gDisplayGrid.paintOptimizeDrawing = mode;
  // A dot size below 1 is raised to 1.
  gDisplayGrid.optimizeDots = std::max(1.0f, FirstNumberF(Text(p, "OPTIMIZE DOTS", "3")));
}

// A pitch of 0 means that nobody has set it yet; one set earlier, as by the command line, makes
// its key be passed over. The minimum is read first because the work pitch is raised to it, and
// the grid pitch comes before the move pitch because AUTO multiplies it.
void ReadPitches(const ProfileFile& p) {
  gPitchSettings.minimumWorkPitch = ConvertValueNumber(Text(p, "MINIMUM PITCH(WORK)", "0.001"));
  if (gPitchSettings.gridPitch == 0) {
    std::string v = Text(p, "PITCH(WORK)", "1.0");
    if (MatchesWord(v, "AUTO")) {
      gPitchSettings.gridPitch = gPitchSettings.configuredPitch = kDefaultPitch;
      gPitchSettings.pitchAuto = 1;
      // The matched word guarantees four characters, so cutting them off is valid even for a bare
      // AUTO, which leaves an empty text. "AUTO5000" gives a budget of 5000; a count that is not
      // positive gives 20000.
      int budget = ProfileTextToInt(std::string_view(v).substr(4));
      gPitchSettings.autoPitchCellBudget = budget > 0 ? budget : 20000;
    } else {
      gPitchSettings.pitchAuto = 0;
      double pitch = ConvertValueNumber(v);
      // A pitch of nothing or less would make a grid without end; a pitch
      // below the smallest allowed is raised to it, as the automatic choice
      // does.
      if (!(pitch > 0) || !std::isfinite(pitch)) pitch = kDefaultPitch;
      // With a minimum of 0.001 a PITCH(WORK) of 0.0005 becomes 0.001. A minimum of zero or less
      // turns the limit off.
      if (gPitchSettings.minimumWorkPitch > 0 && pitch < gPitchSettings.minimumWorkPitch)
        pitch = gPitchSettings.minimumWorkPitch;
      gPitchSettings.gridPitch = gPitchSettings.configuredPitch = pitch;
    }
  }
  if (gPitchSettings.movePitch == 0) {
    std::string v = Text(p, "PITCH(MOVE)", "1.0");
    if (MatchesWord(v, "AUTO")) {
      gPitchSettings.movePitchAuto = 1;
      // The number behind AUTO is a factor on the grid pitch: "AUTO 0.5" with a grid pitch of 2.0
      // gives a move pitch of 1.0. If PITCH(WORK) was read as AUTO just above, gridPitch is the
      // default 1.0 at this point. A factor that is not a positive finite number becomes 1.0.
      double factor = ConvertValueNumber(std::string_view(v).substr(4));
      gPitchSettings.movePitchFactor = factor > 0 && std::isfinite(factor) ? factor : 1.0;
      gPitchSettings.movePitch = gPitchSettings.movePitchFactor * gPitchSettings.gridPitch;
    } else {
      gPitchSettings.movePitchAuto = 0;
      double pitch = ConvertValueNumber(v);
      // Every move is divided by this step: it must be a length.
      gPitchSettings.movePitch = pitch > 0 && std::isfinite(pitch) ? pitch : kDefaultPitch;
    }
  }
}

// Fills the check modes in layers: INTERFERENCE sets tool and holder together, then ARBOR CHECK
// may replace the holder mode. The summary flag at the end must come after all five modes are
// settled.
void ReadChecks(const ProfileFile& p) {
  DefineSettings& d = gDefineSettings;
  std::string v = Text(p, "INTERFERENCE", "YES");
  // NO turns the tool check off but leaves the holder check at 1, output; ARBOR CHECK=NO is what
  // brings the holder to 0.
  if (MatchesWord(v, "NO")) {
    gDefineSettings.toolInterferenceMode = 0;
    gDefineSettings.arborCheckMode = 1;
  } else if (MatchesWord(v, "TOOL")) {
    gDefineSettings.toolInterferenceMode = 1;
    gDefineSettings.arborCheckMode = 1;
  } else if (MatchesWord(v, "ARBOR", 5)) {
    gDefineSettings.toolInterferenceMode = 0;
    gDefineSettings.arborCheckMode = 3;
  } else if (MatchesWord(v, "STOP")) {
    gDefineSettings.toolInterferenceMode = 2;
    gDefineSettings.arborCheckMode = 3;
  } else {
    gDefineSettings.toolInterferenceMode = 1;
    gDefineSettings.arborCheckMode = 3;
  }
  // The default NG matches none of the words below, so without this key the holder mode chosen by
  // INTERFERENCE stays.
  v = Text(p, "ARBOR CHECK", "NG");
  // The position in this list is the stored mode, from NO as 0 to STOP as 4. INTERFERENCE=STOP
  // sets the holder to 3, and ARBOR CHECK=STOP raises it to 4.
  const char* arborWords[] = {"NO", "OUTPUT", "CUT", "YES", "STOP"};
  for (int i = 0; i < 5; ++i) {
    if (MatchesWord(v, arborWords[i])) {
      gDefineSettings.arborCheckMode = i;
      break;
    }
  }
  v = Text(p, "LENGTH TYPE", "TYPE1");
  d.lengthType = MatchesWord(v, "TYPE2")   ? 2
                 : MatchesWord(v, "TYPE3") ? 3
                 : MatchesWord(v, "TYPE4") ? 4
                                           : 1;
  v = Text(p, "TOOL BASE POINT", "BOTTOM");
  {
    // The longer words come first where one begins another.
    const char* words[] = {"BALL-CENTER", "F-CENTER", "R-HEIGHT", "LENGTH-TOP", "ARBOR-TOP"};
    // Text that matches none of the words, BOTTOM included, leaves this value.
    d.toolBasePoint = kBaseBottom;
    for (int i = 0; i < 5; ++i) {
      if (MatchesWord(v, words[i])) {
        // The words stand in the order of ToolBasePoint from kBaseBallCenter on, so BALL-CENTER at
        // index 0 gives 1 and ARBOR-TOP at index 4 gives 5. List and enum have to change together.
        d.toolBasePoint = i + 1;
        break;
      }
    }
  }
  gDefineSettings.heightCheckMode = OutputStopCheck(Text(p, "HEIGHT CHECK", "NO"));
  gDefineSettings.chipWidthCheckMode = OutputStopCheck(Text(p, "CHIP-W CHECK", "NO"));

  v = Text(p, "SPINDLE CHECK", "NO");
  if (MatchesWord(v, "NO"))
    gDefineSettings.spindleCheckMode = 0;
  else if (MatchesWord(v, "STOP"))
    gDefineSettings.spindleCheckMode = 2;
  else
    gDefineSettings.spindleCheckMode = 1;
  bool found = false;
  if (!MatchesWord(v, "NO")) {
    double low = 0, high = 0;
    std::size_t at = 0;
    // The search starts at index 3, which is just behind YES and on the last letter of STOP. For
    // "YES(500,8000)" the first number is found at 4, the comma at 7 and the second number behind
    // it, giving limits of 500 and 8000.
    if (FindNumber(v, 3, &low, &at)) {
      std::size_t comma = v.find(',', at + 1);
      if (comma != std::string::npos && FindNumber(v, comma + 1, &high, &at)) {
        // Both numbers must be present before the limits are stored; a single one changes nothing.
        gSpindleSpeedLimits = {low, high, 1};
        found = true;
      }
    }
  }
  // Limits marked as given by an earlier setting survive a key without a full pair.
  if (!found && !gSpindleSpeedLimits.given) gSpindleSpeedLimits = {0.0, 0.0, 0};

  v = Text(p, "RAPID FEEDRATE", "999999999.0");
  // NO gives the same very high threshold as an absent key.
  gDefineSettings.rapidFeedrate = MatchesWord(v, "NO") ? 999999999.0 : ConvertValueNumber(v);

  ReadClearance(p, "TOOL CLEARANCE", &d.toolClearanceMode, &d.toolClearance);
  ReadClearance(p, "ARBOR CLEARANCE", &d.arborClearanceMode, &d.arborClearance);

  // The stop code differs by check: 2 for tool and spindle, 3 for height and chip width, 4 for the
  // holder. The flag is raised here but not lowered, so clearing it takes ResetDefineSettings.
  if (gDefineSettings.toolInterferenceMode == 2 || gDefineSettings.arborCheckMode == 4 ||
      gDefineSettings.heightCheckMode == 3 || gDefineSettings.chipWidthCheckMode == 3 ||
      gDefineSettings.spindleCheckMode == 2)
    gDefineSettings.alarmStopConfigured = 1;
}

// Reads three bands from numbered keys, the first being "DISCOLORATION1 MODE". A band's mode is
// switched on here but not off, while its levels are overwritten on each read.
void ReadDiscoloration(const ProfileFile& p) {
  HeightColourBands& b = gHeightColourBands;
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i + 1);
    std::string mode = "DISCOLORATION" + n + " MODE";
    std::string upper = "DISCOLORATION" + n + " UPPER LEVEL";
    std::string lower = "DISCOLORATION" + n + " LOWER LEVEL";
    if (MatchesWord(Text(p, mode.c_str(), "OFF"), "ON")) b.bands[i].mode = 1;
    b.bands[i].upper = NarrowToFloat(ConvertValueNumber(Text(p, upper.c_str(), "0.0")));
    b.bands[i].lower = NarrowToFloat(ConvertValueNumber(Text(p, lower.c_str(), "0.0")));
    // The keys without a number are consulted only while band 1 is still off.
    if (i == 0 && b.bands[0].mode == 0) {
      // Older files name band 1 without its number.  Their levels default to
      // what the numbered keys gave, so a file with only those loses nothing.
      if (MatchesWord(Text(p, "DISCOLORATION MODE", "OFF"), "ON")) b.bands[0].mode = 1;
      std::string level;
      // Find tells an absent key from a present one, so the level from the numbered key is
      // replaced only when this line exists.
      if (p.Find("Define", "DISCOLORATION UPPER LEVEL", &level))
        b.bands[0].upper = NarrowToFloat(ConvertValueNumber(level));
      if (p.Find("Define", "DISCOLORATION LOWER LEVEL", &level))
        b.bands[0].lower = NarrowToFloat(ConvertValueNumber(level));
    }
  }
  // This is the number of the highest band that is on, not how many are on: with band 3 alone
  // switched on it is 3, so the modes of the lower bands still have to be checked.
  b.bandCount = b.bands[2].mode ? 3 : b.bands[1].mode ? 2 : b.bands[0].mode ? 1 : 0;
}

void ReadDifference(const ProfileFile& p) {
  // Arguments from the command line replace the whole group, so none of these keys is read then.
  if (gCommandLineSettings.differenceArgumentsGiven) return;
  DifferenceSettings& s = gDifferenceSettings;
  s.side = MatchesWord(Text(p, "DIFFERENCE AREA", "PLUS"), "MINUS") ? -1 : 1;
  s.margin = ConvertValueNumber(Text(p, "DIFFERENCE MARGIN", "0.01"));
  s.direction = MatchesWord(Text(p, "DIFFERENCE DIRECTION", "HEIGHT"), "NORMAL") ? 1 : 0;
  std::string v = Text(p, "DIFFERENCE COLOR", "PENKI");
  // PENKI begins with PEN and must be ruled out first. "PEN5" marks with pen 5; a number outside 1
  // to 15, as in "PEN20", falls back to pen 1.
  if (!MatchesWord(v, "PENKI") && MatchesWord(v, "PEN")) {
    s.markByPen = 1;
    int pen = ProfileTextToInt(std::string_view(v).substr(3));
    s.pen = pen >= 1 && pen <= 15 ? pen : 1;
  } else {
    s.markByPen = 0;
    s.pen = 1;
  }
  // The key says keep and the field says clear, so YES gives 0.
  s.clearUnmarked = MatchesWord(Text(p, "DIFFERENCE KEEP SAME COLOR", "NO"), "YES") ? 0 : 1;
  s.growthRadius = ConvertValueNumber(Text(p, "DIFFERENCE OFFSET", "0.0"));
}

void ReadThreadsAndTable(const ProfileFile& p) {
  DefineSettings& d = gDefineSettings;
  d.differenceMode = MatchesWord(Text(p, "DIFFERENCE MODE", "TMP"), "ALWAYS") ? 1 : 0;

  std::string v = Text(p, "threadnc", "NO");
  // Three forms are accepted: off, on with one slice per processor this process may use, or a
  // number of slices.
  if (MatchesWord(v, "NO") || MatchesWord(v, "OFF")) {
    d.cutSlices = 0;
  } else if (MatchesWord(v, "ON") || MatchesWord(v, "YES")) {
    d.cutSlices = AllowedProcessorCount();
  } else {
    // A count below one means no worker pool, as NO.
    d.cutSlices = std::max(0, ProfileTextToInt(v));
  }
  // One worker fewer than slices: 4 slices give 3 workers, and both 1 and 0 give none.
  d.cutWorkerThreads = d.cutSlices > 0 ? d.cutSlices - 1 : 0;

  // Unlike threadnc, off means one worker here rather than 0, and ON counts the processors of the
  // machine instead of the allowed set.
  v = Text(p, "MULTI THREAD", "YES");
  if (MatchesWord(v, "NO") || MatchesWord(v, "OFF"))
    d.offsetWorkerCount = 1;
  else if (MatchesWord(v, "ON") || MatchesWord(v, "YES"))
    d.offsetWorkerCount = ProcessorCount();
  else
    d.offsetWorkerCount = std::max(1, ProfileTextToInt(v));  // at least the one worker of NO

  // The default mm3 does not match m3, since the second character already differs.
  d.volumeUnit = MatchesWord(Text(p, "VOLUME UNIT", "mm3"), "m3") ? 1 : 0;
  if (!gCommandLineSettings.offsetRequested)
    d.offsetValue = NarrowToFloat(ConvertValueNumber(Text(p, "OFFSET VALUE", "5.0")));

  v = Text(p, "STOP KEY", "CTRL");
  // An unknown word gives the default key, 17 here and 27 for the abort key.
  gDefineSettings.stopGoKey = MatchesWord(v, "SPACE") ? 32 : MatchesWord(v, "PAUSE") ? 19 : 17;
  v = Text(p, "ESCAPE KEY", "ESC");
  gDefineSettings.abortKey = MatchesWord(v, "BREAK") ? 3 : MatchesWord(v, "PAUSE") ? 19 : 27;

  // A table of no slots cannot hold tool 1, which every read makes current.
  int magazines = p.GetInt("Define", "MAX MAGAZINE", kDefaultMaxMagazine);
  if (magazines <= 0) magazines = kDefaultMaxMagazine;
  // The count is limited before the table is allocated, so the setting and the requested size
  // agree. A failed allocation is reported and reading goes on.
  d.maxMagazine = std::min(magazines, kMaxMagazineLimit);
  if (AllocToolTable(d.maxMagazine) != 1) {
    ShowMessageBox(
        gShellShared.mainWindow,
        UiText("工具テーブルのメモリを確保できません。MAX MAGAZINE を小さくしてください。",
               "Memory over! The tool table does not fit; make MAX MAGAZINE smaller."),
        "MAX MAGAZINE", kMbOk | kMbIconError);
  }

  // Thinning divides the grid by this count; the dialog takes 2 or more.
  int thin = p.GetInt("Define", "THIN COUNT", kDefaultThinCount);
  // A count of 1 would leave the grid as it is and 0 cannot divide it, so both become 5.
  d.thinCount = thin >= 2 ? thin : kDefaultThinCount;
  d.thinXEdge = MatchesWord(Text(p, "THIN X-EDGE", "ADD"), "ADD") ? 1 : 0;
  d.thinYEdge = MatchesWord(Text(p, "THIN Y-EDGE", "ADD"), "ADD") ? 1 : 0;
}

}  // namespace

// Reads the first block of keys. The colours are read from the same profile in the middle of it,
// by ReadColorSettings.
void ReadDefineDisplaySettings(const ProfileFile& p) {
  DefineSettings& d = gDefineSettings;
  ReadLightVector(p);
  ReadOptimizeDrawing(p);
  // Switched on here but not off; the 0 comes from the defaults.
  if (MatchesWord(Text(p, "MESH MODE", "NO"), "YES")) d.meshMode = 1;
  std::string v = Text(p, "DISPLAY GUIDANCE", "DETAIL");
  d.displayGuidance = MatchesWord(v, "NO") ? 0 : MatchesWord(v, "YES") ? 1 : 2;
  v = Text(p, "TARGET AREA", "NO");
  if (MatchesWord(v, "NO")) {
    d.targetAreaOn = 0;
  } else {
    d.targetAreaOn = 1;
    // Fills x1, y1, z1, x2, y2, z2 in the order of the text. With NO the old corner values stay
    // and the flag alone turns the area off.
    ReadNumbers(v, d.targetArea, 6);
  }
  // Only OFF is acted on; ReadStartupSettings sets the perspective to 1 before this call.
  if (MatchesWord(Text(p, "PERSPECTIVE", "ON"), "OFF")) gViewState.perspective = 0;

  ReadColorSettings(p);

  d.pathStart = MatchesWord(Text(p, "PATH(START)", "NO"), "YES") ? 1 : 0;
  d.pathResult = MatchesWord(Text(p, "PATH(RESULT)", "YES"), "YES") ? 1 : 0;
  d.toolDisplay = MatchesWord(Text(p, "TOOL DISPLAY", "ON"), "OFF") ? 0 : 1;
  d.constructionPoint = MatchesWord(Text(p, "CONSTRUCTION POINT", "OFF"), "ON") ? 1 : 0;
  d.boundaryBox = MatchesWord(Text(p, "BOUNDARY BOX", "ON"), "OFF") ? 0 : 1;
  d.basicAxis = OnUnlessNoOrOff(Text(p, "BASIC AXIS", "YES"));
  d.progressBar = OnUnlessNoOrOff(Text(p, "PROGRESS BAR", "YES"));
  d.progressName = Text(p, "PROGRESS NAME", "", 24);
  v = Text(p, "UPDATE", "NO");
  d.updateOnResize = MatchesWord(v, "YES") || MatchesWord(v, "FULL") ? 1 : 0;
  gDefineSettings.soundEnabled = MatchesWord(Text(p, "SOUND", "OFF"), "OFF") ? 0 : 1;
  d.ignoreG00 = MatchesWord(Text(p, "IGNORE G00", "NO"), "YES") ? 1 : 0;
  d.imeVersionNew = MatchesWord(Text(p, "IME VERSION", "NEW"), "OLD") ? 0 : 1;
}

// Reads the second block. The tool table is allocated at its end, in ReadThreadsAndTable.
void ReadDefineGeneralSettings(const ProfileFile& p) {
  DefineSettings& d = gDefineSettings;
  ViewState& view = gViewState;
  // The present and the initial angle start out equal.
  view.azimuth = view.initialAzimuth =
      NarrowToFloat(ConvertValueNumber(Text(p, "ANGLE-A", "315.0")));
  view.elevation = view.initialElevation =
      NarrowToFloat(ConvertValueNumber(Text(p, "ANGLE-B", "45.0")));
  // Zooming out divides the zoom by this rate: it must be above nothing.
  double rate = ConvertValueNumber(Text(p, "EXPAND RATE", "5.0"));
  // A rate that fails the test leaves the present one, 5.0 after a reset.
  if (rate > 0 && std::isfinite(rate)) d.expandRate = rate;
  std::string v = Text(p, "TOOL DIALOG ZOOM RATE", "2.0");
  d.toolDialogZoomRate = MatchesWord(v, "MAX") ? 9999.0 : ConvertValueNumber(v);

  d.workMargin[0] = FirstNumberF(Text(p, "WORK MARGIN(X)", "0.0"));
  d.workMargin[1] = FirstNumberF(Text(p, "WORK MARGIN(Y)", "0.0"));
  d.workMargin[2] = FirstNumberF(Text(p, "WORK MARGIN(Z)", "0.0"));
  // A control point from the command line is kept and the key is not looked at.
  if (!gCommandLineSettings.controlPointGiven)
    ReadNumbers(Text(p, "CONTROL POINT", "(0.0,0.0,0.0)"), gToolPosition.controlPoint, 3);
  // The keys with and without the trailing D are two separate settings, as are the two specified
  // points below.
  d.newControlPointD = ControlPointChoice(Text(p, "NEW CONTROL POINTD", "BOX-TOP"));
  d.newControlPoint = ControlPointChoice(Text(p, "NEW CONTROL POINT", "BOX-TOP"));
  ReadNumbers(Text(p, "SPECIFIED POINTD", "(0.0,0.0,100.0)"), d.specifiedPointD, 3);
  ReadNumbers(Text(p, "SPECIFIED POINT", "(0.0,0.0,100.0)"), d.specifiedPoint, 3);

  ReadPitches(p);

  auto f = [&](const char* key, const char* def) {
    return NarrowToFloat(ConvertValueNumber(Text(p, key, def)));
  };
  d.weldingHeight = f("WELDING(HEIGHT)", "0.5");
  d.weldingWidth = f("WELDING(WIDTH)", "5.0");
  d.weldingPen = p.GetInt("Define", "WELDING(PEN)", 0);
  d.grinderDepth = f("GRINDER(DEPTH)", "1.0");
  d.grinderWidth = f("GRINDER(WIDTH)", "3.0");
  d.grinderPen = p.GetInt("Define", "GRINDER(PEN)", 0);
  d.paperDepth = f("PAPER(DEPTH)", "0.1");
  d.paperWidth = f("PAPER(WIDTH)", "1.0");
  d.paperPen = p.GetInt("Define", "PAPER(PEN)", 0);
  d.brushWidth = f("BRUSH(WIDTH)", "1.0");
  d.heraWidth = f("HERA(WIDTH)", "1.0");

  ReadChecks(p);
  ReadDiscoloration(p);
  ReadDifference(p);
  ReadThreadsAndTable(p);
}

// Puts back the four objects defined here; light, view, display grid and colour bands are not
// touched. It also sets both pitches to 0, so a call after the command line has been taken in
// would drop a pitch given there.
void ResetDefineSettings() {
  gDefineSettings = {};
  gSpindleSpeedLimits = {};
  gPitchSettings = {};
  gDifferenceSettings = {};
}

}  // namespace korvel
