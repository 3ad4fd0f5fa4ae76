/*
 * Feeds lines of a [Define] section to the settings reader and compares the globals it fills with
 * expected values. The globals are shared, so a test that reads more than one section calls
 * Restart between the reads, and each result then depends on the start values plus one section.
 * Most of the keys are covered by one table of rows. The remaining tests cover what needs more
 * set-up or several results: thread counts taken from the processor, values that are already set
 * before the read, the light vector, the height bands and over-long text.
 */
#include "settings/ini/define_settings.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <functional>
#include <string>

#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "settings/tools/tool_table.h"
#include "settings_test_env.h"
#include "support/core_affinity.h"

namespace korvel {
namespace {

// ReadIni, Restart and recorder_ come from the base class; this class adds just the section header
// that the keys must stand under.
class DefineSettingsTest : public test::SettingsStart {
 protected:
  // Keys are separated by a newline inside lines, and the last one may go without, because one is
  // added here. A caller that ends with its own newline only adds a blank line.
  void ReadDefine(const std::string& lines) { ReadIni("[Define]\n" + lines + "\n"); }
};

// One row checks one field. A section that sets several fields therefore appears in several rows
// with the same text, as SPINDLE CHECK=STOP 500,800 does for its mode, both limits and the alarm
// flag.
struct DefineCase {
  const char* lines;
  // A function rather than a value, because the global must be read after the section has been
  // read, not while the table is being built. Returning double lets whole-number and
  // floating-point fields share one table.
  std::function<double()> field;
  double expected;
};

// Besides single keys, the rows fix how keys act on each other. INTERFERENCE=NO leaves
// arborCheckMode at 1, and it takes ARBOR CHECK=NO as well to bring it to 0; INTERFERENCE=ARBORS
// sets it to 3 and the tool mode to 0. STOP given to INTERFERENCE, HEIGHT CHECK, ARBOR CHECK or
// SPINDLE CHECK raises alarmStopConfigured, which YES does not. With PITCH(WORK)=0.5,
// PITCH(MOVE)=AUTO2 gives a move pitch of 2 * 0.5 = 1.0.
TEST_F(DefineSettingsTest, KeyLinesToFields) {
  // Numbers out of range end in one of two ways. Some are pulled to a limit: PITCH(WORK)=0.0001
  // becomes 0.001 unless MINIMUM PITCH(WORK)=0 lifts that floor, and OPTIMIZE DOTS=0.2 becomes 1.
  // Others fall back to a default: PEN0 and PEN16 give pen 1, THIN COUNT=1 gives 5. MAX MAGAZINE
  // does both, with 0 giving 200 and 2000000000 giving kMaxMagazineLimit. A spindle range needs
  // both ends: YES,1000 alone leaves the lowest speed at 0 and given at 0.
  const DefineCase cases[] = {
      {"INTERFERENCE=NO", [] { return gDefineSettings.toolInterferenceMode; }, 0},
      {"INTERFERENCE=NO", [] { return gDefineSettings.arborCheckMode; }, 1},
      {"INTERFERENCE=NO\nARBOR CHECK=NO", [] { return gDefineSettings.arborCheckMode; }, 0},
      {"INTERFERENCE=TOOL", [] { return gDefineSettings.arborCheckMode; }, 1},
      {"INTERFERENCE=ARBORS", [] { return gDefineSettings.toolInterferenceMode; }, 0},
      {"INTERFERENCE=ARBORS", [] { return gDefineSettings.arborCheckMode; }, 3},
      {"INTERFERENCE=STOP", [] { return gDefineSettings.toolInterferenceMode; }, 2},
      {"INTERFERENCE=STOP", [] { return gDefineSettings.alarmStopConfigured; }, 1},
      {"INTERFERENCE=YES", [] { return gDefineSettings.alarmStopConfigured; }, 0},
      {"INTERFERENCE=YES\nHEIGHT CHECK=STOP", [] { return gDefineSettings.alarmStopConfigured; },
       1},
      {"ARBOR CHECK=STOP", [] { return gDefineSettings.alarmStopConfigured; }, 1},
      {"ARBOR CHECK=CUT", [] { return gDefineSettings.arborCheckMode; }, 2},
      {"ARBOR CHECK=xx", [] { return gDefineSettings.arborCheckMode; }, 3},
      {"HEIGHT CHECK=OUTPUT", [] { return gDefineSettings.heightCheckMode; }, 1},
      {"HEIGHT CHECK=YES", [] { return gDefineSettings.heightCheckMode; }, 2},
      {"CHIP-W CHECK=STOP", [] { return gDefineSettings.chipWidthCheckMode; }, 3},
      {"LENGTH TYPE=type3", [] { return gDefineSettings.lengthType; }, 3},
      {"LENGTH TYPE=TYPE9", [] { return gDefineSettings.lengthType; }, 1},
      {"SPINDLE CHECK=YES,1000,12000", [] { return gDefineSettings.spindleCheckMode; }, 1},
      {"SPINDLE CHECK=YES,1000,12000", [] { return gSpindleSpeedLimits.lowest; }, 1000},
      {"SPINDLE CHECK=YES,1000,12000", [] { return gSpindleSpeedLimits.highest; }, 12000},
      {"SPINDLE CHECK=YES,1000", [] { return gSpindleSpeedLimits.lowest; }, 0},
      {"SPINDLE CHECK=YES,1000", [] { return gSpindleSpeedLimits.given; }, 0},
      {"SPINDLE CHECK=STOP 500,800", [] { return gDefineSettings.spindleCheckMode; }, 2},
      {"SPINDLE CHECK=STOP 500,800", [] { return gSpindleSpeedLimits.lowest; }, 500},
      {"SPINDLE CHECK=STOP 500,800", [] { return gSpindleSpeedLimits.highest; }, 800},
      {"SPINDLE CHECK=STOP 500,800", [] { return gDefineSettings.alarmStopConfigured; }, 1},
      {"SPINDLE CHECK=NO,1,2", [] { return gDefineSettings.spindleCheckMode; }, 0},
      {"SPINDLE CHECK=NO,1,2", [] { return gSpindleSpeedLimits.highest; }, 0},
      {"RAPID FEEDRATE=NO", [] { return gDefineSettings.rapidFeedrate; }, 999999999.0},
      {"RAPID FEEDRATE=20000", [] { return gDefineSettings.rapidFeedrate; }, 20000},
      {"TOOL CLEARANCE=YES", [] { return gDefineSettings.toolClearanceMode; }, 1},
      {"TOOL CLEARANCE=0.3", [] { return gDefineSettings.toolClearanceMode; }, 2},
      {"TOOL CLEARANCE=0.3", [] { return gDefineSettings.toolClearance; }, 0.3},
      {"ARBOR CLEARANCE=2", [] { return gDefineSettings.arborClearance; }, 2},
      {"PITCH(WORK)=AUTO", [] { return gPitchSettings.autoPitchCellBudget; }, 20000},
      {"PITCH(WORK)=AUTO", [] { return gPitchSettings.pitchAuto; }, 1},
      {"PITCH(WORK)=AUTO50000", [] { return gPitchSettings.autoPitchCellBudget; }, 50000},
      {"PITCH(WORK)=AUTO50000", [] { return gPitchSettings.gridPitch; }, 1.0},
      {"PITCH(WORK)=AUTO0", [] { return gPitchSettings.autoPitchCellBudget; }, 20000},
      {"PITCH(WORK)=0.25", [] { return gPitchSettings.configuredPitch; }, 0.25},
      {"PITCH(WORK)=0.5\nPITCH(MOVE)=AUTO2", [] { return gPitchSettings.movePitch; }, 1.0},
      {"PITCH(MOVE)=AUTO", [] { return gPitchSettings.movePitchFactor; }, 1.0},
      {"PITCH(MOVE)=AUTO", [] { return gPitchSettings.movePitchAuto; }, 1},
      {"PITCH(MOVE)=0.2", [] { return gPitchSettings.movePitch; }, 0.2},
      // A pitch of nothing or less would divide by zero or make no grid.
      {"PITCH(WORK)=0", [] { return gPitchSettings.gridPitch; }, 1.0},
      {"PITCH(WORK)=-2", [] { return gPitchSettings.configuredPitch; }, 1.0},
      {"PITCH(WORK)=fine", [] { return gPitchSettings.gridPitch; }, 1.0},
      {"PITCH(WORK)=0.0001", [] { return gPitchSettings.gridPitch; }, 0.001},
      {"MINIMUM PITCH(WORK)=0\nPITCH(WORK)=0.0001", [] { return gPitchSettings.gridPitch; },
       0.0001},
      {"PITCH(MOVE)=0", [] { return gPitchSettings.movePitch; }, 1.0},
      {"PITCH(MOVE)=-1", [] { return gPitchSettings.movePitch; }, 1.0},
      {"PITCH(MOVE)=AUTO-3", [] { return gPitchSettings.movePitchFactor; }, 1.0},
      {"OPTIMIZE DOTS=0.2", [] { return gDisplayGrid.optimizeDots; }, 1.0},
      {"OPTIMIZE DOTS=about 5", [] { return gDisplayGrid.optimizeDots; }, 5.0},
      {"OPTIMIZE DRAWING=NO_OLD", [] { return gDisplayGrid.optimizeDrawing; }, 1},
      {"OPTIMIZE DRAWING=NO", [] { return gDisplayGrid.paintOptimizeDrawing; }, 0},
      {"threadnc=4", [] { return gDefineSettings.cutSlices; }, 4},
      {"threadnc=4", [] { return gDefineSettings.cutWorkerThreads; }, 3},
      {"threadnc=YES", [] { return gDefineSettings.cutSlices; }, 4},
      {"threadnc=OFF", [] { return gDefineSettings.cutSlices; }, 0},
      {"threadnc=-2", [] { return gDefineSettings.cutWorkerThreads; }, 0},
      {"threadnc=-2", [] { return gDefineSettings.cutSlices; }, 0},
      {"MULTI THREAD=NO", [] { return gDefineSettings.offsetWorkerCount; }, 1},
      {"MULTI THREAD=ON", [] { return gDefineSettings.offsetWorkerCount; }, 4},
      {"MULTI THREAD=6", [] { return gDefineSettings.offsetWorkerCount; }, 6},
      {"MULTI THREAD=0", [] { return gDefineSettings.offsetWorkerCount; }, 1},
      {"DIFFERENCE COLOR=PEN7", [] { return gDifferenceSettings.markByPen; }, 1},
      {"DIFFERENCE COLOR=PEN7", [] { return gDifferenceSettings.pen; }, 7},
      {"DIFFERENCE COLOR=PEN16", [] { return gDifferenceSettings.pen; }, 1},
      {"DIFFERENCE COLOR=PEN0", [] { return gDifferenceSettings.pen; }, 1},
      {"DIFFERENCE COLOR=PENKI", [] { return gDifferenceSettings.markByPen; }, 0},
      {"DIFFERENCE KEEP SAME COLOR=YES", [] { return gDifferenceSettings.clearUnmarked; }, 0},
      {"DIFFERENCE AREA=MINUS", [] { return gDifferenceSettings.side; }, -1},
      {"DIFFERENCE DIRECTION=NORMAL", [] { return gDifferenceSettings.direction; }, 1},
      {"DIFFERENCE OFFSET=0.4", [] { return gDifferenceSettings.growthRadius; }, 0.4},
      {"DIFFERENCE MODE=ALWAYS", [] { return gDefineSettings.differenceMode; }, 1},
      {"STOP KEY=pause", [] { return gDefineSettings.stopGoKey; }, 19},
      {"STOP KEY=SPACE", [] { return gDefineSettings.stopGoKey; }, 32},
      {"STOP KEY=ALT", [] { return gDefineSettings.stopGoKey; }, 17},
      {"ESCAPE KEY=Break", [] { return gDefineSettings.abortKey; }, 3},
      {"ESCAPE KEY=PAUSE", [] { return gDefineSettings.abortKey; }, 19},
      {"MAX MAGAZINE=50", [] { return gToolTable.maxMagazine; }, 50},
      // A table without slots, or one beyond any memory, is not asked for.
      {"MAX MAGAZINE=0", [] { return gToolTable.maxMagazine; }, 200},
      {"MAX MAGAZINE=-5", [] { return gDefineSettings.maxMagazine; }, 200},
      {"MAX MAGAZINE=2000000000", [] { return gToolTable.maxMagazine; }, kMaxMagazineLimit},
      {"THIN COUNT=3", [] { return gDefineSettings.thinCount; }, 3},
      {"THIN COUNT=1", [] { return gDefineSettings.thinCount; }, 5},
      {"THIN COUNT=0", [] { return gDefineSettings.thinCount; }, 5},
      {"THIN X-EDGE=CUT", [] { return gDefineSettings.thinXEdge; }, 0},
      {"TARGET AREA=(1,2,3,4,5,6)", [] { return gDefineSettings.targetArea[5]; }, 6},
      {"TARGET AREA=(1,2,3,4,5,6)", [] { return gDefineSettings.targetAreaOn; }, 1},
      {"TARGET AREA=NO", [] { return gDefineSettings.targetAreaOn; }, 0},
      {"TOOL DIALOG ZOOM RATE=MAX", [] { return gDefineSettings.toolDialogZoomRate; }, 9999.0},
      {"EXPAND RATE=2.5", [] { return gDefineSettings.expandRate; }, 2.5},
      // Zooming out divides by the rate: a rate of nothing or less keeps the default.
      {"EXPAND RATE=0", [] { return gDefineSettings.expandRate; }, 5.0},
      {"EXPAND RATE=-2", [] { return gDefineSettings.expandRate; }, 5.0},
      {"EXPAND RATE=fast", [] { return gDefineSettings.expandRate; }, 5.0},
      {"PERSPECTIVE=OFF", [] { return gViewState.perspective; }, 0},
      {"ANGLE-A=30\nANGLE-B=60", [] { return gViewState.initialElevation; }, 60},
      {"ANGLE-A=30", [] { return gViewState.azimuth; }, 30},
      {"DISPLAY GUIDANCE=YES", [] { return gDefineSettings.displayGuidance; }, 1},
      {"DISPLAY GUIDANCE=NO", [] { return gDefineSettings.displayGuidance; }, 0},
      {"BASIC AXIS=OFF", [] { return gDefineSettings.basicAxis; }, 0},
      {"BASIC AXIS=ON", [] { return gDefineSettings.basicAxis; }, 1},
      {"PROGRESS BAR=NO", [] { return gDefineSettings.progressBar; }, 0},
      {"UPDATE=FULL", [] { return gDefineSettings.updateOnResize; }, 1},
      {"SOUND=ON", [] { return gDefineSettings.soundEnabled; }, 1},
      {"IME VERSION=OLD", [] { return gDefineSettings.imeVersionNew; }, 0},
      {"IGNORE G00=YES", [] { return gDefineSettings.ignoreG00; }, 1},
      {"NEW CONTROL POINT=SPECIFY", [] { return gDefineSettings.newControlPoint; }, 2},
      {"NEW CONTROL POINTD=CURRENT", [] { return gDefineSettings.newControlPointD; }, 1},
      {"NEW CONTROL POINTD=CURRENT", [] { return gDefineSettings.newControlPoint; }, 0},
      {"SPECIFIED POINT=(1,2,3.5)", [] { return gDefineSettings.specifiedPoint[2]; }, 3.5},
      {"CONTROL POINT=(10,20,30)", [] { return gToolPosition.controlPoint[1]; }, 20},
      {"WORK MARGIN(Y)=2.5", [] { return gDefineSettings.workMargin[1]; }, 2.5},
      {"WELDING(PEN)=3", [] { return gDefineSettings.weldingPen; }, 3},
      {"HERA(WIDTH)=2", [] { return gDefineSettings.heraWidth; }, 2},
      {"VOLUME UNIT=m3", [] { return gDefineSettings.volumeUnit; }, 1},
      {"OFFSET VALUE=1.5", [] { return gDefineSettings.offsetValue; }, 1.5},
  };
  for (const auto& c : cases) {
    // Rows depend on a fresh start. INTERFERENCE=YES expects alarmStopConfigured to be 0 directly
    // after a row whose STOP set it to 1.
    Restart();
    ReadDefine(c.lines);
    // Rows with the same text differ only in the field they read, so a failure message has to be
    // matched to its row by the text together with the expected value.
    EXPECT_DOUBLE_EQ(c.field(), c.expected) << c.lines;
  }
  // Malformed values fall back quietly: after rows such as ARBOR CHECK=xx and PITCH(WORK)=fine
  // there must be no message box.
  EXPECT_TRUE(recorder_->boxes.empty());
}

TEST_F(DefineSettingsTest, OneProcessorGivesOneSliceAndNoWorker) {
  // Has to be set before the read, since the word YES is turned into a count while the section is
  // being read.
  gShellShared.processorCount = 1;
  ReadDefine("threadnc=YES\nMULTI THREAD=YES");
  EXPECT_EQ(gDefineSettings.cutSlices, 1);
  // There is one worker fewer than there are slices: threadnc=4 gives 4 and 3 in the table above,
  // and one slice gives 0 here. The offset count below follows another rule and does not go under
  // 1.
  EXPECT_EQ(gDefineSettings.cutWorkerThreads, 0);
  EXPECT_EQ(gDefineSettings.offsetWorkerCount, 1);
}

// A process held to some of the machine's cores (taskset, a container)
// gets one slice per core it may use, not per core of the machine.
TEST_F(DefineSettingsTest, ThreadsOnGiveOneSlicePerCoreTheProcessMayUse) {
  // The hold must be in place before the read, because the cores the process may use are counted
  // at that moment.
  test::ScopedTwoCores two;
  // With a single allowed core there is nothing to hold to two, so the test is skipped instead of
  // failing on such a machine.
  if (!two.held()) GTEST_SKIP() << "fewer than two cores allowed";
  // Far more than the two cores held, so a result of 2 can only come from the cores the process
  // may use, not from this number.
  gShellShared.processorCount = 16;
  ReadDefine("threadnc=ON");
  // Kept in locals because Restart and the second read below overwrite the globals.
  const int slices = gDefineSettings.cutSlices;
  const int workers = gDefineSettings.cutWorkerThreads;
  Restart();
  ReadDefine("threadnc=3");
  const int counted = gDefineSettings.cutSlices;
  // All results are in locals by now, so the cores are given back before anything is compared.
  two.Release();
  EXPECT_EQ(slices, 2);
  EXPECT_EQ(workers, 1);
  // A count written out is taken as written.
  EXPECT_EQ(counted, 3);
}

// Puts values in place as the command line would, then reads a section that gives each of them a
// different value. Every preset must survive.
TEST_F(DefineSettingsTest, WhatTheCommandLineSetStands) {
  // No flag goes with the two pitches in this test, unlike the other values. The presets alone
  // must hold against the 1.0 that the section gives for both.
  gPitchSettings.gridPitch = 0.2;
  gPitchSettings.movePitch = 0.3;
  gToolPosition.controlPoint[2] = 50;
  // These three flags protect the control point, the offset value and the difference margin, in
  // that order. They have to be set before the section is read.
  gCommandLineSettings.controlPointGiven = 1;
  gCommandLineSettings.offsetRequested = 1;
  gCommandLineSettings.differenceArgumentsGiven = 1;
  gDifferenceSettings.margin = 0.5;
  gDefineSettings.offsetValue = 2;
  ReadDefine(
      "PITCH(WORK)=1.0\nPITCH(MOVE)=1.0\nCONTROL POINT=(0,0,0)\nOFFSET VALUE=9\n"
      "DIFFERENCE MARGIN=0.1");
  EXPECT_EQ(gPitchSettings.gridPitch, 0.2);
  EXPECT_EQ(gPitchSettings.movePitch, 0.3);
  EXPECT_EQ(gToolPosition.controlPoint[2], 50);
  EXPECT_EQ(gDefineSettings.offsetValue, 2);
  EXPECT_EQ(gDifferenceSettings.margin, 0.5);
}

// The vector is scaled to length 1 and also turned into two angles in degrees. Azimuth runs from
// the x axis towards y. Elevation is counted from straight above, so 0 is overhead and 90 is
// level.
TEST_F(DefineSettingsTest, LightDirection) {
  struct Case {
    const char* vector;
    double x, y, z, azimuth, elevation;
  };
  // For (-1,0,1) the length is the square root of 2, so x is -0.7071 and z is 0.7071, the azimuth
  // is 180 and the elevation 45. For (0,-1,0) the azimuth is 270 and not -90.
  const Case cases[] = {
      {"(0,0,5)", 0, 0, 1, 0, 0},
      {"(0,-1,0)", 0, -1, 0, 270, 90},
      {"(1,1,0)", 0.70710678118654746, 0.70710678118654746, 0, 45, 90},
      {"(-1,0,1)", -0.70710678118654746, 0, 0.70710678118654746, 180, 45},
      // No length, no direction: the light stays straight above.
      {"(0,0,0)", 0, 0, 1, 0, 0},
      {"none", 0, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    // The last two rows expect the start direction. Without a restart they would meet the
    // direction left by the row before them.
    Restart();
    ReadDefine(std::string("LIGHT VECTOR=") + c.vector);
    const LightDirection& l = gLightDirection;
    EXPECT_NEAR(l.x, c.x, 1e-12) << c.vector;
    EXPECT_NEAR(l.y, c.y, 1e-12) << c.vector;
    EXPECT_NEAR(l.z, c.z, 1e-12) << c.vector;
    EXPECT_NEAR(l.azimuth, c.azimuth, 1e-9) << c.vector;
    // asin is steep near 1: a unit vector one rounding short of it loses digits.
    EXPECT_NEAR(l.elevation, c.elevation, 1e-5) << c.vector;
  }
}

// The keys without a number are older names for band 1. bandCount is the number of the highest
// band switched on, not how many are on.
TEST_F(DefineSettingsTest, DiscolorationBandsAndTheirOlderNames) {
  ReadDefine(
      "DISCOLORATION1 MODE=ON\nDISCOLORATION1 UPPER LEVEL=5\nDISCOLORATION1 LOWER LEVEL=1\n"
      "DISCOLORATION MODE=OFF\nDISCOLORATION UPPER LEVEL=99\n");
  // The numbered keys win by name and not by order: the older MODE=OFF and level 99 come later in
  // the section, yet band 1 stays on with its upper level at 5.
  EXPECT_EQ(gHeightColourBands.bands[0].mode, 1);
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[0].upper, 5);
  EXPECT_EQ(gHeightColourBands.bandCount, 1);

  Restart();
  ReadDefine(
      "DISCOLORATION MODE=ON\nDISCOLORATION UPPER LEVEL=7\nDISCOLORATION LOWER LEVEL=-2\n"
      "DISCOLORATION3 MODE=ON\n");
  // With no numbered keys for band 1, the older ones fill it, and a level below zero is taken as
  // it is.
  EXPECT_EQ(gHeightColourBands.bands[0].mode, 1);
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[0].upper, 7);
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[0].lower, -2);
  // Band 2 is not mentioned, yet the count is 3, so code that walks the bands must expect one in
  // between that is off.
  EXPECT_EQ(gHeightColourBands.bandCount, 3);

  // Band 1 switched off with its numbered levels and no older keys keeps them.
  Restart();
  ReadDefine("DISCOLORATION1 UPPER LEVEL=4\nDISCOLORATION2 MODE=ON\n");
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[0].upper, 4);
  EXPECT_EQ(gHeightColourBands.bandCount, 2);
}

TEST_F(DefineSettingsTest, TextLongerThanItsFieldIsCut) {
  // The text has 28 characters, and the first 23 are kept.
  ReadDefine("PROGRESS NAME=0123456789012345678901234567");
  EXPECT_EQ(gDefineSettings.progressName, "01234567890123456789012");
}

}  // namespace
}  // namespace korvel
