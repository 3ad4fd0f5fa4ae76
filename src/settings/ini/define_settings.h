// The general settings of the [Define] section: display, work definition and
// control point, grid and move pitches, hand tools, process checks,
// clearances, worker threads, discoloration, difference marking, keys and
// the size of the tool table.  Read once at start-up; dialogs and commands
// change many of them later.
#pragma once

#include <string>

#include "platform/profile.h"

namespace korvel {

// TOOL CLEARANCE and ARBOR CLEARANCE.
enum ClearanceMode : int { kClearanceNo = 0, kClearanceYes = 1, kClearanceFixed = 2 };

// TOOL BASE POINT: the point of the tool the NC positions refer to.
enum ToolBasePoint : int {
  kBaseBottom = 0,
  kBaseBallCenter = 1,
  kBaseFCenter = 2,
  kBaseRHeight = 3,
  kBaseLengthTop = 4,
  kBaseArborTop = 5,
};

struct DefineSettings {
  // View and display.
  int meshMode = 0;
  int displayGuidance = 2;  // 2 detail at once, 1 ask, 0 never
  int targetAreaOn = 0;
  double targetArea[6] = {0, 0, 0, 0, 0, 0};  // x1, y1, z1, x2, y2, z2
  double expandRate = 5.0;
  double toolDialogZoomRate = 2.0;
  int pathStart = 0;
  int pathResult = 1;
  int toolDisplay = 1;
  int constructionPoint = 0;
  int boundaryBox = 1;
  int basicAxis = 1;
  int progressBar = 1;
  std::string progressName;
  int updateOnResize = 0;
  int ignoreG00 = 0;
  int imeVersionNew = 1;  // 0 OLD: the message pump only drops messages

  // Work definition and control point.
  float workMargin[3] = {0, 0, 0};
  int newControlPointD = 0;  // 0 BOX-TOP, 1 CURRENT, 2 SPECIFY
  int newControlPoint = 0;
  double specifiedPointD[3] = {0, 0, 100};
  double specifiedPoint[3] = {0, 0, 100};

  // Hand tools.
  float weldingHeight = 0.5f, weldingWidth = 5.0f;
  int weldingPen = 0;
  float grinderDepth = 1.0f, grinderWidth = 3.0f;
  int grinderPen = 0;
  float paperDepth = 0.1f, paperWidth = 1.0f;
  int paperPen = 0;
  float brushWidth = 1.0f;
  float heraWidth = 1.0f;

  // Process checks: tool interference 0 off, 1 listed, 2 stop; holder
  // 0 off, 1 output, 2 cut, 3 on, 4 stop; height and chip width 0 off,
  // 1 output, 2 on, 3 stop; spindle 0 off, 1 on, 2 stop.
  int toolInterferenceMode = 1;
  int arborCheckMode = 3;
  int heightCheckMode = 0;
  int chipWidthCheckMode = 0;
  int spindleCheckMode = 1;
  int alarmStopConfigured = 0;         // 1 when any check is set to stop the run
  double rapidFeedrate = 999999999.0;  // a feed at or above this counts as rapid

  // Checks and clearances.
  int lengthType = 1;
  int toolBasePoint = kBaseBottom;
  int toolClearanceMode = 0;  // 0 NO, 1 YES, 2 the value below
  double toolClearance = 0;
  int arborClearanceMode = 0;
  double arborClearance = 0;

  // Threads, offsets, volume and tool table.
  int differenceMode = 0;  // 1 difference lines stay shown
  int cutSlices = 0;       // threadnc: slices of a tool footprint
  int cutWorkerThreads = 0;
  int offsetWorkerCount = 1;
  int volumeUnit = 0;  // 1 m3
  float offsetValue = 5.0f;
  int maxMagazine = 200;
  int thinCount = 5;
  int thinXEdge = 1;
  int thinYEdge = 1;

  // Sound and keys (virtual-key codes of STOP/GO and abort).
  int soundEnabled = 0;
  int stopGoKey = 17;
  int abortKey = 27;

  friend bool operator==(const DefineSettings&, const DefineSettings&) = default;
};
extern DefineSettings gDefineSettings;

struct SpindleSpeedLimits {
  double lowest = 0;
  double highest = 0;
  int given = 0;
  friend bool operator==(const SpindleSpeedLimits&, const SpindleSpeedLimits&) = default;
};
extern SpindleSpeedLimits gSpindleSpeedLimits;

// Grid and move pitches.  The work grid's pitch lives here because the
// command line and the settings reader set it before any work exists.
struct PitchSettings {
  double gridPitch = 0;
  double configuredPitch = 0;
  int pitchAuto = 0;
  int autoPitchCellBudget = 20000;
  double minimumWorkPitch = 0.001;
  double movePitch = 0;
  int movePitchAuto = 0;
  double movePitchFactor = 1.0;
  friend bool operator==(const PitchSettings&, const PitchSettings&) = default;
};
extern PitchSettings gPitchSettings;

// How differences against the basic model are marked.
struct DifferenceSettings {
  int side = 1;  // -1 work below the model, 1 above
  double margin = 0.01;
  int direction = 0;  // 1 along the surface normal, 0 by height
  int markByPen = 0;  // 0 paint
  int pen = 1;
  int clearUnmarked = 1;
  double growthRadius = 0.0;
  friend bool operator==(const DifferenceSettings&, const DifferenceSettings&) = default;
};
extern DifferenceSettings gDifferenceSettings;

// The two blocks of [Define] as the start-up reader reads them: the display
// keys before the definition-file names, the rest after the editor sections.
// The colour keys are read with the first block.
void ReadDefineDisplaySettings(const ProfileFile& profile);
void ReadDefineGeneralSettings(const ProfileFile& profile);

void ResetDefineSettings();

}  // namespace korvel
