// The models of the work definition and work edit dialogs, without any
// widget: their rules, checks and the settings they take effect in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/dialogs/control_basis_point_model.h"
#include "app/dialogs/cutting_volume_model.h"
#include "app/dialogs/define_work_by_2points_model.h"
#include "app/dialogs/define_work_by_origin_model.h"
#include "app/dialogs/move_work_model.h"
#include "app/dialogs/offset_work_model.h"
#include "app/dialogs/pitch_setting_model.h"
#include "app/dialogs/reverse_setting_model.h"
#include "app/dialogs/rotary_method_model.h"
#include "app/dialogs/rotation_mirror_model.h"
#include "app/dialogs/thin_work_model.h"
#include "app/dialogs/xyz_cut_model.h"
#include "app/start/startup.h"
#include "platform/profile.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "support/temp_dir.h"
#include "work/model_rotation.h"
#include "work/work_edits.h"
#include "work/work_model.h"
#include "work/work_offset.h"

namespace korvel {
namespace {

// Drives the dialog models directly, with no window, and checks what reaches the global settings
// they share. A test builds a model, often from the current settings, changes its fields or calls
// its setters, then reads the globals back. Setters for switches and modes write through at once,
// while typed values wait in the model until Store. Those globals outlive a test, so the fixture
// resets the subsystems before and after, and starts from a pitch of 1.0. Rules with several edge
// cases are written as tables, one row per case.
class WorkDialogModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllSubsystems();
    // The reset has to come first, or it could undo these values.
    gPitchSettings.configuredPitch = gPitchSettings.gridPitch = 1.0;  // as the reader leaves it
  }
  void TearDown() override { ResetAllSubsystems(); }
};

TEST_F(WorkDialogModels, PitchRulesRefuseWhatGivesNoGridOrNoStep) {
  struct Case {
    double work, move, rate;
    int autoMove;
    bool accepted;
  } cases[] = {
      {1.0, 1.0, 1.0, 0, true},   {0.001, 0.5, 1.0, 0, true}, {0.0, 1.0, 1.0, 0, false},
      {-1.0, 1.0, 1.0, 0, false}, {1.0, 0.0, 1.0, 0, false},  {1.0, -0.1, 1.0, 0, false},
      {1.0, 1.0, 0.0, 1, false},  {1.0, 1.0, 0.0, 0, true},  // the rate only counts when automatic
  };
  for (const Case& c : cases) {
    PitchSettingModel m;
    m.workPitch = c.work;
    m.movePitch = c.move;
    m.moveRate = c.rate;
    m.autoMovePitch = c.autoMove;
    // Must run before Validate: with the automatic switch on it replaces the moving pitch by work
    // pitch times rate. The seventh row thus gets 1.0 x 0.0 = 0 and is refused, while the eighth,
    // with the switch off, keeps its typed 1.0 and passes.
    m.FollowMovePitch();
    DialogProblem p = m.Validate();
    EXPECT_EQ(!p.Any(), c.accepted) << c.work << " " << c.move << " " << c.rate;
    if (p.Any()) {
      EXPECT_EQ(p.text, "ピッチが0.0以下になっています。");
      EXPECT_EQ(p.caption, "警告");
    }
  }
  gShellShared.englishUi = 1;
  // A default-constructed model is already refused, so no field has to be set to get the message.
  // The text follows the language flag at the time of the call.
  PitchSettingModel m;
  EXPECT_EQ(m.Validate().text, "The pitch is 0.0 or less.");
  EXPECT_EQ(m.Validate().caption, "Warning");
}

TEST_F(WorkDialogModels, AutomaticMovingPitchFollowsWorkPitchTimesRate) {
  PitchSettingModel m = PitchSettingModel::FromSettings();
  m.workPitch = 0.5;
  m.moveRate = 2.0;
  // The product is 0.5 x 2.0 = 1.0, so a 7 that survives shows the field was not recalculated.
  m.movePitch = 7;
  m.FollowMovePitch();
  EXPECT_DOUBLE_EQ(m.movePitch, 7);  // not automatic: left alone
  // One call does three things: it recalculates the moving pitch, writes the switch to the
  // settings without Store, and swaps which of pitch and rate can be edited.
  m.SetAutoMovePitch(true);
  EXPECT_DOUBLE_EQ(m.movePitch, 1.0);
  EXPECT_EQ(gPitchSettings.movePitchAuto, 1);  // at once
  EXPECT_FALSE(m.MovePitchEnabled());
  EXPECT_TRUE(m.MoveRateEnabled());
  m.SetAutoPitch(true);
  EXPECT_EQ(gPitchSettings.pitchAuto, 1);
  EXPECT_FALSE(m.WorkPitchEnabled());
  EXPECT_TRUE(m.AutoPitchFieldsEnabled());
}

TEST_F(WorkDialogModels, PitchStoreAndTheGridWithoutWork) {
  PitchSettingModel m = PitchSettingModel::FromSettings();
  m.workPitch = 0.25;
  m.maxNodes = 5000;
  m.minimumPitch = 0.01;
  m.movePitch = 0.3;
  m.moveRate = 1.1;
  m.Store();
  EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, 0.25);
  EXPECT_EQ(gPitchSettings.autoPitchCellBudget, 5000);
  EXPECT_DOUBLE_EQ(gPitchSettings.minimumWorkPitch, 0.01);
  EXPECT_DOUBLE_EQ(gPitchSettings.movePitch, 0.3);
  // The rate passes through a float on its way to the settings. 1.1f is about 1.10000002, so
  // comparing with the double 1.1 would fail.
  EXPECT_DOUBLE_EQ(gPitchSettings.movePitchFactor, static_cast<double>(1.1f));
  gWorkState = 0;
  // With no work present the configured pitch goes straight to both copies of the grid pitch, the
  // one in the settings and the one in the grid itself.
  ApplyPitchWithoutWork();
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 0.25);
  EXPECT_DOUBLE_EQ(gWorkGrid.gridPitch, 0.25);
  gWorkState = 1;
  // 2.0 differs from the 0.25 in use, so the last check would notice if the pitch leaked into the
  // grid of an existing work.
  gPitchSettings.configuredPitch = 2.0;
  ApplyPitchWithoutWork();
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 0.25);  // a work keeps its grid
}

// The order of the checks shows in the second row: 0.0 is also below the minimum of 0.001, yet it
// gets the message for zero or less. Only a positive pitch such as 0.0005 reaches the minimum
// check.
TEST_F(WorkDialogModels, DefinitionPitchMustBePositiveAndNotBelowTheMinimum) {
  struct Case {
    double pitch;
    int autoPitch;
    const char* message;  // empty: accepted
  } cases[] = {
      {1.0, 0, ""},
      {0.0, 0, "ピッチが0.0以下になっています。"},
      {-2.0, 0, "ピッチが0.0以下になっています。"},
      {0.0005, 0, "ピッチが最小ピッチ 0.001 より小さくなっています。"},
      {0.0, 1, ""},  // chosen automatically: the field is not used
  };
  for (const Case& c : cases) {
    WorkDefinitionCommon w = WorkDefinitionCommon::FromSettings();
    w.workPitch = c.pitch;
    w.autoPitch = c.autoPitch;
    EXPECT_EQ(w.ValidatePitch().text, c.message) << c.pitch;
  }
}

// A box lists its low corner first, then its high corner, both as X, Y, Z. The third row has Y
// from 5 to 5: equal ends count as reversed, so a flat box is refused too.
TEST_F(WorkDialogModels, TwoPointBoxMustNotBeReversed) {
  struct Case {
    WorkDefinitionBox box;
    const char* message;
  } cases[] = {
      {{0, 0, 0, 10, 20, 5}, ""},
      {{10, 0, 0, 0, 20, 5}, "X値の最大最小が逆転しています"},
      {{0, 5, 0, 10, 5, 5}, "Y値の最大最小が逆転しています"},
      {{0, 0, 9, 10, 20, 5}, "Z値の最大最小が逆転しています"},
  };
  for (const Case& c : cases) {
    DefineWorkBy2PointsModel m = DefineWorkBy2PointsModel::FromSettings();
    m.box = c.box;
    EXPECT_EQ(m.Validate().text, c.message);
  }
  gShellShared.englishUi = 1;
  // The argument is the axis index, 0 for X.
  EXPECT_EQ(ReversedBoxProblem(0).text, "The maximum and the minimum of X value are reversed.");
}

TEST_F(WorkDialogModels, OriginDefinitionRefusesASizeOfNothing) {
  DefineWorkByOriginModel m = DefineWorkByOriginModel::FromSettings();
  EXPECT_FALSE(m.Validate().Any());
  m.anchors.axis[2].size = 0;
  EXPECT_EQ(m.Validate().text, "Z軸方向の高さが0.0以下になっています。");
  // Z is made valid again so that X is the only fault left. Zero and negative sizes are both
  // refused, and the message names the axis.
  m.anchors.axis[2].size = 5;
  m.anchors.axis[0].size = -1;
  EXPECT_EQ(m.Validate().text, "X軸方向の幅が0.0以下になっています。");
}

TEST_F(WorkDialogModels, ControlPointModeAndSpecifiedPointTakeEffectAtOnce) {
  // Confirming the point writes to the settings file, so the path is pointed into a temporary
  // directory before anything else happens.
  test::TempDir dir;
  gProgramPaths.settingsFilePath = dir.File("korvel.ini");
  WorkDefinitionCommon w = WorkDefinitionCommon::FromSettings();
  // Two formats are in play: the text at the start has blanks inside the brackets, the one after
  // an edit has none. The compact form is also what goes into the file.
  EXPECT_EQ(w.PointTextAtStart(), "( 0.000, 0.000, 100.000 )");
  w.SetControlPointMode(2);
  EXPECT_EQ(gDefineSettings.newControlPoint, 2);
  const double p[3] = {10, 20, 30};
  EXPECT_EQ(w.ConfirmSpecifiedPoint(p), 1);
  EXPECT_DOUBLE_EQ(gDefineSettings.specifiedPoint[1], 20);
  EXPECT_EQ(w.PointTextAfterEdit(), "(10.000,20.000,30.000)");
  EXPECT_EQ(GetProfileString(gProgramPaths.settingsFilePath, "Define", "SPECIFIED POINT", ""),
            "(10.000,20.000,30.000)");
}

TEST_F(WorkDialogModels, MoveModeActsAtOnceAndStoreWritesOnlyItsValues) {
  gWorkBox.originX = 5;
  gWorkBox.originY = 6;
  gWorkBox.lowestZ = -7;
  MoveWorkModel m = MoveWorkModel::FromSettings();
  // The target position is prefilled from where the work stands now, with Z taken from its lowest
  // point and not its top.
  EXPECT_EQ(m.position[0], 5);
  EXPECT_EQ(m.position[1], 6);
  EXPECT_EQ(m.position[2], -7);
  EXPECT_TRUE(m.ShiftEnabled());
  EXPECT_FALSE(m.PositionEnabled());
  m.SetMode(2);
  EXPECT_EQ(gWorkMoveSettings.mode, 2);
  EXPECT_TRUE(m.PositionEnabled());
  // The edited shift belongs to the mode that is off. Store writes the position for mode 2 and
  // leaves the stored shift at 0, although the model holds 99.
  m.shift[0] = 99;
  m.position[0] = 1;
  m.Store();
  EXPECT_EQ(gWorkMoveSettings.position[0], 1);
  EXPECT_EQ(gWorkMoveSettings.shift[0], 0);
}

// The boundary switch needs both conditions: painted-only on, and a direction other than 2.
TEST_F(WorkDialogModels, OffsetBoundarySwitchFollowsPaintedOnlyAndDirection) {
  struct Case {
    int painted, direction;
    bool enabled;
  } cases[] = {{0, 1, false}, {1, 1, true}, {1, 2, false}, {1, 3, true}, {0, 3, false}};
  for (const Case& c : cases) {
    OffsetWorkModel m;
    m.paintedOnly = c.painted;
    m.direction = c.direction;
    EXPECT_EQ(m.ObscureEnabled(), c.enabled) << c.painted << " " << c.direction;
  }
  OffsetWorkModel m = OffsetWorkModel::FromSettings();
  EXPECT_FLOAT_EQ(m.value, 5.0f);
  m.SetPaintedOnly(true);
  m.SetObscureBoundary(true);
  EXPECT_EQ(gOffsetSettings.beyondBoundary, 1);
  // Turning painted-only off also clears the boundary switch that depends on it, in the model and
  // in the settings, so no stale 1 is left behind a disabled control.
  m.SetPaintedOnly(false);
  EXPECT_EQ(m.obscureBoundary, 0);
  EXPECT_EQ(gOffsetSettings.paintedOnly, 0);
  EXPECT_EQ(gOffsetSettings.beyondBoundary, 0);
  // The value is stored as a float, whose largest finite value is about 3.4e38. Negative offsets
  // are allowed.
  EXPECT_TRUE(m.ValidateValue(1e39).Any());  // no float holds it
  EXPECT_FALSE(m.ValidateValue(-3.5).Any());
}

// The kind comes from the file's name, not from the filter it was picked
// with: only a model of facets can turn about Z, and only a grid work has
// marks to keep.
TEST_F(WorkDialogModels, RotaryAxisAndReverseKeepsByTheKindOfTheFile) {
  struct Case {
    int kind;
    bool zOffered;
    bool keeps;
  } cases[] = {
      {kWorkFileDmf, false, true},
      {kWorkFileStl, true, false},
      {6, false, true},
      {7, false, true},
      {kWorkFilePlugin2, false, true},
      {kWorkFileDme, false, true},
  };
  for (const Case& c : cases) {
    RotaryMethodModel r = RotaryMethodModel::FromSettings(c.kind);
    // The axis is set to Z for every kind, offered or not. Where it is not offered, EffectiveAxis
    // falls back to 0 without an error.
    r.SetAxis(2);
    EXPECT_EQ(r.ZAxisOffered(), c.zOffered) << c.kind;
    EXPECT_EQ(r.EffectiveAxis(), c.zOffered ? 2 : 0) << c.kind;
    EXPECT_EQ(ReverseSettingModel::FromSettings(c.kind).KeepsEnabled(), c.keeps) << c.kind;
  }
  RotaryMethodModel r = RotaryMethodModel::FromSettings(kWorkFileStl);
  r.SetAxis(1);
  // Axis 1 turns about Y, and a rotation does not depend on where along its own axis the centre
  // lies, so only that coordinate is disabled.
  EXPECT_TRUE(r.PivotEnabled(0));
  EXPECT_FALSE(r.PivotEnabled(1));
  EXPECT_TRUE(r.PivotEnabled(2));
  r.angle = 30;
  r.pivot[0] = 4;
  r.Store();
  EXPECT_EQ(gModelRotation.axis, 1);
  EXPECT_DOUBLE_EQ(gRotaryAngle, 30);
  // The angle is in degrees: the sine of 30 degrees is 0.5. The tolerance absorbs the rounding of
  // the conversion to radians.
  EXPECT_NEAR(gModelRotation.sine, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(gModelRotation.pivot[0], 4);
}

TEST_F(WorkDialogModels, RotationCodeActsAtOnce) {
  RotationMirrorModel m = RotationMirrorModel::FromSettings();
  EXPECT_EQ(m.code, 1);
  m.SetCode(kMirrorY);
  EXPECT_EQ(gRotateMirrorCode, kMirrorY);
  // A code outside the accepted ones is ignored, and the last valid one stays in force.
  m.SetCode(9);
  EXPECT_EQ(gRotateMirrorCode, kMirrorY);
}

// The estimate counts as the thinning does, from the last indices.
TEST_F(WorkDialogModels, ThinEstimateMatchesTheThinnedGrid) {
  // For 101 nodes and a count of 3 the last index is 100 = 33 x 3 + 1, giving 34 columns, or 35
  // with the end added. For 50 nodes it is 49 = 16 x 3 + 1, giving 17 rows or 18. For 3 nodes and
  // a count of 50 only index 0 would remain, so the result is raised to two.
  struct Case {
    int nx, ny, n, xAdd, yAdd;
    std::int64_t columns, rows;
  } cases[] = {
      {100, 100, 3, 1, 1, 34, 34},  // 99 = 33 x 3: no end to add
      {100, 100, 3, 0, 0, 34, 34}, {101, 50, 3, 1, 0, 35, 17},
      {101, 50, 3, 0, 1, 34, 18},  {10, 10, 1, 1, 1, 10, 10},  // below 2 counts as 1
      {3, 3, 50, 0, 0, 2, 2},                                  // never below two nodes
  };
  for (const Case& c : cases) {
    SetWorkGrid(c.nx, c.ny, 1.0);
    ThinWorkModel m{c.n, c.xAdd, c.yAdd};
    ThinEstimate e = m.Estimate(c.n);
    EXPECT_EQ(e.columns, c.columns) << c.nx << "/" << c.n;
    EXPECT_EQ(e.rows, c.rows) << c.ny << "/" << c.n;
    EXPECT_EQ(e.nodes, c.columns * c.rows);
  }
}

TEST_F(WorkDialogModels, ThinSizesBySaveLevelIn64Bits) {
  SetWorkGrid(100, 100, 1.0);
  gWorkBox.topZ = 30;
  gWorkBox.bottomZ = 0;
  ThinWorkModel m{3, 1, 1};
  // The save level sets the bytes per node. Level 1 gives 34 x 34 x 4 + 168 = 4,792 bytes, level 3
  // gives 34 x 34 x 9 + 168 = 10,572.
  for (auto [level, perNode] : {std::pair{1, 4}, {2, 5}, {3, 9}}) {
    gDmfSettings.workSaveLevel = level;
    EXPECT_EQ(m.Estimate(3).dmfBytes, 34 * 34 * perNode + 168);
  }
  // ceil(30 / 3) + 1 = 11 layers of the outline.
  EXPECT_EQ(m.Estimate(3).dmeBytes, (34 * 34 + 11 * (34 + 34)) * 30 + 152);
  // A grid whose bytes pass 32 bits.
  SetWorkGrid(60000, 60000, 0.01);
  gDmfSettings.workSaveLevel = 3;
  ThinEstimate big = m.Estimate(1);
  // The first factor is 64 bits wide so that the expected product does not overflow either: 3.6
  // billion nodes already pass a signed 32-bit integer.
  EXPECT_EQ(big.dmfBytes, std::int64_t{60000} * 60000 * 9 + 168);
  EXPECT_EQ(WithThousandsSeparators(big.dmfBytes), "32,400,000,168");
  EXPECT_EQ(WithThousandsSeparators(999), "999");
  EXPECT_EQ(WithThousandsSeparators(1000), "1,000");
  // Spinning down stops at 2, the smallest count the dialog accepts.
  EXPECT_EQ(m.SpinDown(2), 2);
  EXPECT_EQ(m.SpinDown(3), 2);
  EXPECT_EQ(m.SpinUp(2), 3);
  EXPECT_EQ(ThinWorkModel::CountProblem().text, "2以上の値を設定して下さい。");
  EXPECT_EQ(ThinWorkModel::CountProblem().caption, "間引き数エラー");
}

TEST_F(WorkDialogModels, VolumeInItsUnit) {
  // The volume is held in cubic millimetres; 2.5e9 divided by 1e9 gives 2.5 cubic metres. Metres
  // print with six decimals, millimetres with three.
  CuttingVolumeModel m{2500000000.0, 1};
  EXPECT_EQ(m.Text(), "2.500000 (立方m)");
  gShellShared.englishUi = 1;
  EXPECT_EQ(m.Text(), "2.500000 (Cubic m)");
  m.cubicMetres = 0;
  m.volume = -12.5;
  EXPECT_EQ(m.Text(), "-12.500 (Cubic mm)");
}

// Adds a work for the cut limits. The base SetUp runs first because it resets the work, and box
// and grid must agree: 101 x 51 nodes at pitch 1.0 span exactly 100 x 50.
class XyzCutModels : public WorkDialogModels {
 protected:
  void SetUp() override {
    WorkDialogModels::SetUp();
    gWorkBox.originX = 0;
    gWorkBox.originY = 0;
    gWorkBox.maxX = 100;
    gWorkBox.maxY = 50;
    gWorkBox.topZ = 30;
    gWorkBox.bottomZ = -5;
    SetWorkGrid(101, 51, 1.0);
  }
};

TEST_F(XyzCutModels, StartsFromTheWork) {
  XyzCutModel m = XyzCutModel::FromWork();
  EXPECT_FLOAT_EQ(m.zCut, 30);
  EXPECT_FLOAT_EQ(m.zMinimum, -5);
  EXPECT_EQ(m.limit[kLimitXMax], 100);
  EXPECT_EQ(m.limit[kLimitYMax], 50);
  EXPECT_EQ(m.limit[kLimitXMin], 0);
  for (int on : m.limitOn) EXPECT_EQ(on, 0);
}

TEST_F(XyzCutModels, TypedLimitsSnapToTheGridAndStayInsideTheWork) {
  // Rounding comes first, then the bounds. XMIN typed as 99.8 rounds to 100, which meets XMAX, so
  // it is held one pitch below at 99. XMAX typed as 3 with XMIN at 10 becomes 11.
  struct Case {
    int which;
    double typed, partner, expected;
  } cases[] = {
      {kLimitXMax, 40.4, 0, 40}, {kLimitXMax, 40.5, 0, 41},  // halves up
      {kLimitXMax, 120, 0, 100}, {kLimitXMax, 3, 10, 11},    // a pitch above XMIN
      {kLimitXMin, -4, 100, 0},  {kLimitXMin, 99.8, 100, 99}, {kLimitXMin, 12.49, 100, 12},
      {kLimitYMax, 60, 0, 50},   {kLimitYMin, 49.9, 50, 49},
  };
  for (const Case& c : cases) {
    XyzCutModel m = XyzCutModel::FromWork();
    m.SetLimitOn(c.which, true);
    m.limit[c.which] = c.typed;
    int partner = c.which == kLimitXMax   ? kLimitXMin
                  : c.which == kLimitXMin ? kLimitXMax
                  : c.which == kLimitYMax ? kLimitYMin
                                          : kLimitYMax;
    m.limit[partner] = c.partner;
    m.Snap(c.which);
    EXPECT_DOUBLE_EQ(m.limit[c.which], c.expected) << c.which << " " << c.typed;
  }
  XyzCutModel off = XyzCutModel::FromWork();
  off.limit[kLimitXMax] = 40.4;
  EXPECT_FALSE(off.Snap(kLimitXMax));  // a limit that is off is not checked
}

TEST_F(XyzCutModels, SpinsMoveByThePitchAndCannotEnlargeTheWork) {
  XyzCutModel m = XyzCutModel::FromWork();
  EXPECT_EQ(m.Spin(kLimitXMax, true), XyzCutModel::kSpinStopped);  // off
  m.SetLimitOn(kLimitXMax, true);
  m.SetLimitOn(kLimitXMin, true);
  EXPECT_EQ(m.Spin(kLimitXMax, true), XyzCutModel::kSpinCannotEnlarge);
  EXPECT_EQ(m.Spin(kLimitXMax, false), XyzCutModel::kSpinMoved);
  EXPECT_DOUBLE_EQ(m.limit[kLimitXMax], 99);
  EXPECT_EQ(m.Spin(kLimitXMin, false), XyzCutModel::kSpinCannotEnlarge);
  // Put close by hand to reach the other stop: XMIN moves from 0 to 1, and the next step would
  // meet XMAX at 2.
  m.limit[kLimitXMax] = 2;
  EXPECT_EQ(m.Spin(kLimitXMin, true), XyzCutModel::kSpinMoved);
  EXPECT_DOUBLE_EQ(m.limit[kLimitXMin], 1);
  EXPECT_EQ(m.Spin(kLimitXMin, true), XyzCutModel::kSpinStopped);  // a pitch below XMAX
  EXPECT_EQ(m.Spin(kLimitXMax, false), XyzCutModel::kSpinStopped);
  m.SetLimitOn(kLimitXMax, false);
  EXPECT_DOUBLE_EQ(m.limit[kLimitXMax], 100);  // back at the work's extent
}

TEST_F(XyzCutModels, StoreGivesTheBoxAndLevels) {
  XyzCutModel m = XyzCutModel::FromWork();
  m.SetCutToBottom(true);
  EXPECT_EQ(gXyzCutSettings.cutToBottom, 1);  // at once
  // Four different values show up any swap: the stored box runs XMIN, YMIN, XMAX, YMAX.
  m.limit[kLimitXMin] = 1;
  m.limit[kLimitYMin] = 2;
  m.limit[kLimitXMax] = 3;
  m.limit[kLimitYMax] = 4;
  m.zCut = 12;
  m.Store();
  EXPECT_EQ(gXyzCutSettings.crop[0], 1);
  EXPECT_EQ(gXyzCutSettings.crop[1], 2);
  EXPECT_EQ(gXyzCutSettings.crop[2], 3);
  EXPECT_EQ(gXyzCutSettings.crop[3], 4);
  EXPECT_FLOAT_EQ(gXyzCutSettings.zCut, 12);
}

TEST_F(WorkDialogModels, BasisPointIsTheMachineOriginOnlyWhenExactlyZero) {
  ControlBasisPointModel m;
  EXPECT_TRUE(m.SameAsMachine());
  EXPECT_EQ(m.StatusText(), "機械座標系と同一です。");
  // Too small to show in three decimals, so the value reads 0.000 while the status still reports a
  // difference. The test for sameness is on the number, not on its text.
  m.offset[2] = 0.0001;
  EXPECT_FALSE(m.SameAsMachine());
  EXPECT_EQ(m.StatusText(), "下記のようにズレがあります");
  EXPECT_EQ(m.ValueText(2), "    0.000");
  gShellShared.englishUi = 1;
  EXPECT_EQ(m.StatusText(), "different from Machine One.");
}

}  // namespace
}  // namespace korvel
