// The work definition and work edit dialogs opened headless and driven by
// control id: filled and accepted, refused input keeps them open with the
// message, and a cancelled dialog applies nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/control_basis_point_dialog.h"
#include "app/dialogs/control_point_dialog.h"
#include "app/dialogs/cutting_volume_dialog.h"
#include "app/dialogs/define_work_by_2points_dialog.h"
#include "app/dialogs/define_work_by_origin_dialog.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/merge_work_dialog.h"
#include "app/dialogs/move_work_dialog.h"
#include "app/dialogs/offset_work_dialog.h"
#include "app/dialogs/pitch_setting_dialog.h"
#include "app/dialogs/reverse_setting_dialog.h"
#include "app/dialogs/rotary_method_dialog.h"
#include "app/dialogs/rotation_mirror_dialog.h"
#include "app/dialogs/thin_work_dialog.h"
#include "app/dialogs/xyz_cut_dialog.h"
#include "app/start/startup.h"
#include "platform/profile.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "support/temp_dir.h"
#include "support/ui_responder.h"
#include "work/model_rotation.h"
#include "work/work_edits.h"
#include "work/work_model.h"
#include "work/work_offset.h"

namespace korvel {
namespace {

// Opens the dialogs headless, with a responder playing the user. A test queues one script per
// dialog, keyed by template number, and one answer per expected message box, then calls the Show
// function, which runs the script and returns 1 when accepted or 0 when cancelled. Queues have to
// be filled before the dialog opens, and TearDown fails the test if a script or an answer was not
// used. The results are read from the global settings, which the fixture resets around a test,
// while the settings file lives in a temporary directory.
class WorkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllSubsystems();
    gPitchSettings.configuredPitch = gPitchSettings.gridPitch = 1.0;
    // A moving pitch of zero is refused by the pitch dialog, so a valid one is set here for tests
    // that do not touch that field.
    gPitchSettings.movePitch = 1.0;
    gProgramPaths.settingsFilePath = dir_.File("korvel.ini");
  }
  void TearDown() override {
    // A leftover script means a dialog did not open, and a leftover answer means an expected
    // message did not appear. Without these checks such a test could pass without running its
    // script.
    EXPECT_EQ(responder_.dialogs.PendingScripts(), 0u);
    EXPECT_EQ(responder_.PendingAnswers(), 0u);
    ResetAllSubsystems();
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    // Texts are kept in the order shown, so a comparison with Texts checks the number and the
    // sequence of the messages as well as their wording.
    std::vector<std::string> out;
    for (const MessageBoxRecord& r : responder_.Boxes()) out.push_back(r.text);
    return out;
  }

  test::TempDir dir_;
  test::TestResponder responder_;
};

using Texts = std::vector<std::string>;

TEST_F(WorkDialogs, EveryTemplateLoadsWithTheIdsItsProcedureUses) {
  // Pairs a template number with the control ids looked up in it. A missing id would otherwise
  // surface only when a script or a dialog procedure asks for that control.
  const std::vector<std::pair<int, std::vector<int>>> uses = {
      {139, {140, 141, 1171, 1172, 1173, 1174, 1175, 1176, 1366, 1, 2}},
      {148, {142, 143, 144, 145, 146, 147, 140, 1358, 1241, 1242, 1243, 1244, 1245, 1246}},
      {155, {1189, 1190, 1191, 156, 157, 158}},
      {225, {1192, 1049, 1050, 1051, 1052, 1193}},
      {280, {1379, 1380, 1381, 1389, 1390, 1391, 1399, 1400, 1401, 1383, 1393, 1403, 1385,
             1387, 1395, 1397, 1405, 1407, 140,  1358, 1242, 1243, 1244, 1245, 1246}},
      {278, {1364, 1365}},
      {224, {1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050}},
      {201, {204, 205, 206, 207, 1264, 1265}},
      {159, {160, 161, 162, 1330, 1331, 1332}},
      {235, {1209, 1141, 1142, 1143, 1210, 1146, 1147, 1148, 1149}},
      {223, {1038, 1039, 1040, 1041, 1042}},
      {279, {1000, 1349, 1344, 1004, 1005, 1006, 1007, 1008, 1009}},
      {220, {1036, 1206, 1207, 1208}},
      {216,
       {1014, 1019, 1016, 1018, 1015, 1017, 1255, 1256, 1257, 1258, 1253, 1254, 1251, 1252, 1181,
        1182}},
  };
  for (const auto& [id, controls] : uses) {
    DialogTemplate t = LoadDialogTemplate(id);
    // An assertion, not an expectation: with the wrong template there is no point in looking up
    // its controls.
    ASSERT_EQ(t.id, id);
    for (int c : controls) EXPECT_NE(t.Control(c), nullptr) << id << ": " << c;
  }
}

TEST_F(WorkDialogs, PitchDialogFollowsTheRateAndStoresOnOk) {
  PitchSettingModel m = PitchSettingModel::FromSettings();
  responder_.dialogs.Queue(139, [](WindowHandle d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1174)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1366)));
    // Typing into a disabled field has no effect, so the rate has to be typed again once the
    // automatic switch 1173 has enabled it.
    TypeDlgItemText(d, 1174, "2");  // disabled: refused
    ClickDlgButton(d, 1173);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1174)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 141)));
    TypeDlgItemText(d, 1174, "2");
    // Changing the work pitch recalculates the moving pitch while the dialog is open: 0.5 x 2
    // shows as 1.000 in field 141, which is itself disabled.
    TypeDlgItemText(d, 140, "0.5");
    EXPECT_EQ(GetDlgItemText(d, 141), "1.000");
    EXPECT_EQ(GetDlgItemText(d, 1176), "(仮)");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowPitchSettingDialog(nullptr, m), 1);
  EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, 0.5);
  EXPECT_DOUBLE_EQ(gPitchSettings.movePitch, 1.0);
  EXPECT_DOUBLE_EQ(gPitchSettings.movePitchFactor, 2.0);
  EXPECT_EQ(gPitchSettings.movePitchAuto, 1);
  // Accepting updates the caller's model along with the settings.
  EXPECT_DOUBLE_EQ(m.workPitch, 0.5);
}

TEST_F(WorkDialogs, PitchDialogRefusesBadPitchesAndCancelAppliesNothing) {
  const PitchSettings before = gPitchSettings;
  PitchSettingModel m = PitchSettingModel::FromSettings();
  const char* const bad[] = {"0", "-1", "", "abc"};
  // Five refusals follow: four bad work pitches and one moving pitch of zero. Empty and
  // non-numeric text get the same pitch message as zero, not a separate one about the number.
  for (int i = 0; i < 5; ++i) responder_.Queue(kIdOk);
  responder_.dialogs.Queue(139, [&](WindowHandle d) {
    for (const char* b : bad) {
      TypeDlgItemText(d, 140, b);
      ClickDlgButton(d, kIdOk);
      EXPECT_FALSE(DialogEnded(d)) << b;
    }
    // The work pitch is made valid again so that the moving pitch alone causes the fifth refusal.
    TypeDlgItemText(d, 140, "1");
    TypeDlgItemText(d, 141, "0");  // a moving pitch of nothing never ends a move
    ClickDlgButton(d, kIdOk);
    EXPECT_FALSE(DialogEnded(d));
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowPitchSettingDialog(nullptr, m), 0);
  EXPECT_EQ(Messages(), Texts(5, "ピッチが0.0以下になっています。"));
  EXPECT_EQ(responder_.Boxes()[0].caption, "警告");
  // The whole structure is compared, so a single setting changed by a refused or cancelled attempt
  // would show.
  EXPECT_EQ(gPitchSettings, before);
}

TEST_F(WorkDialogs, PitchDialogSwitchesActAtOnceEvenWhenCancelled) {
  PitchSettingModel m = PitchSettingModel::FromSettings();
  responder_.dialogs.Queue(139, [](WindowHandle d) {
    ClickDlgButton(d, 1171);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 140)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1172)));
    EXPECT_EQ(GetDlgItemText(d, 1175), "(仮)");
    // Typed but not accepted. Escape cancels, so the node limit stays at 20000, while the switch
    // clicked before it has already reached both the settings and the model.
    TypeDlgItemText(d, 1172, "12345");
    PressDlgKey(d, "Escape");
  });
  EXPECT_EQ(ShowPitchSettingDialog(nullptr, m), 0);
  EXPECT_EQ(gPitchSettings.pitchAuto, 1);
  EXPECT_EQ(gPitchSettings.autoPitchCellBudget, 20000);
  EXPECT_EQ(m.autoPitch, 1);
}

TEST_F(WorkDialogs, PitchFromTheMenuTellsAWorkItAppliesAtTheNextDefinition) {
  gWorkState = 1;
  gPitchSettings.configuredPitch = 0.5;
  // Only one answer is queued for two calls. The second call runs without a work, applies 0.5 to
  // the grid and must not show a message.
  responder_.Queue(kIdOk);
  AfterPitchSettingFromMenu(nullptr);
  EXPECT_EQ(Messages(), Texts{"被切削材の精度は、再定義時に反映されます。"});
  EXPECT_EQ(responder_.Boxes()[0].caption, "KORVELMK2");
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 1.0);
  gWorkState = 0;
  AfterPitchSettingFromMenu(nullptr);
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 0.5);
}

TEST_F(WorkDialogs, OriginDefinitionStoresAnchorsSizesAndPitch) {
  DefineWorkByOriginModel m = DefineWorkByOriginModel::FromSettings();
  responder_.dialogs.Queue(280, [](WindowHandle d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1379), kBstChecked);  // left, as the default anchors
    EXPECT_EQ(GetDlgItemText(d, 1383), " 100.000");
    EXPECT_EQ(GetDlgItemText(d, 1246), "( 0.000, 0.000, 100.000 )");
    // The anchor buttons come in threes per axis, standing for -1, 0 and 1. The third of X gives
    // 1, the middle one of Y gives 0, and Z is not touched and keeps -1.
    ClickDlgButton(d, 1381);
    ClickDlgButton(d, 1390);
    TypeDlgItemText(d, 1403, "25");
    TypeDlgItemText(d, 1405, "1.5");
    TypeDlgItemText(d, 140, "0.2");
    // Return accepts the dialog just as the OK button does.
    PressDlgKey(d, "Return");
  });
  EXPECT_EQ(ShowDefineWorkByOriginDialog(nullptr, m), 1);
  EXPECT_EQ(gWorkAnchorSpec.axis[0].anchor, 1);
  EXPECT_EQ(gWorkAnchorSpec.axis[1].anchor, 0);
  EXPECT_EQ(gWorkAnchorSpec.axis[2].anchor, -1);
  EXPECT_DOUBLE_EQ(gWorkAnchorSpec.axis[2].size, 25);
  EXPECT_DOUBLE_EQ(gWorkAnchorSpec.axis[2].lowMargin, 1.5);
  EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, 0.2);
}

TEST_F(WorkDialogs, OriginDefinitionRefusesBadFieldsAndCancelKeepsOnlyTheControlPoint) {
  const WorkAnchorSpec before = gWorkAnchorSpec;
  DefineWorkByOriginModel m = DefineWorkByOriginModel::FromSettings();
  // One answer per refusal. Each correction uncovers the next fault: text that is no number, a
  // width of zero, a pitch of zero, then a pitch below the minimum.
  for (int i = 0; i < 4; ++i) responder_.Queue(kIdOk);
  responder_.dialogs.Queue(280, [](WindowHandle d) {
    TypeDlgItemText(d, 1393, "wide");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 1393, "0");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 1393, "20");
    TypeDlgItemText(d, 140, "0");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 140, "0.0001");
    ClickDlgButton(d, kIdOk);
    EXPECT_FALSE(DialogEnded(d));
    // The control point choice is written by the click itself, so it outlives the cancel that
    // discards the sizes and the pitch.
    ClickDlgButton(d, 1243);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowDefineWorkByOriginDialog(nullptr, m), 0);
  EXPECT_EQ(Messages(), (Texts{"数値が正しくありません。", "Y軸方向の幅が0.0以下になっています。",
                               "ピッチが0.0以下になっています。",
                               "ピッチが最小ピッチ 0.001 より小さくなっています。"}));
  EXPECT_EQ(gWorkAnchorSpec, before);
  EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, 1.0);
  EXPECT_EQ(gDefineSettings.newControlPoint, 1);  // at once
  EXPECT_EQ(m.common.controlPointMode, 1);
}

TEST_F(WorkDialogs, ConfirmedSpecifiedPointIsWrittenAtOnceEvenWhenTheDefinitionIsCancelled) {
  const WorkDefinitionBox before = gWorkDefinitionBox;
  DefineWorkBy2PointsModel m = DefineWorkBy2PointsModel::FromSettings();
  // Two dialogs are nested here. The click on 1245 opens the point dialog, whose own script,
  // queued below, runs to its end before that click returns, so the new text can be checked on the
  // next line.
  responder_.dialogs.Queue(148, [](WindowHandle d) {
    TypeDlgItemText(d, 142, "-50");
    TypeDlgItemText(d, 140, "0.3");
    // Selects mode 2, the specified point, before the button that edits it.
    ClickDlgButton(d, 1244);
    ClickDlgButton(d, 1245);
    EXPECT_EQ(GetDlgItemText(d, 1246), "(10.000,20.000,30.000)");
    ClickDlgButton(d, kIdCancel);
  });
  responder_.dialogs.Queue(155, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 1189), "X");
    EXPECT_EQ(GetDlgItemText(d, 158), "  100.000");
    TypeDlgItemText(d, 156, "10");
    TypeDlgItemText(d, 157, "20");
    TypeDlgItemText(d, 158, "30");
    ClickDlgButton(d, kIdOk);
  });
  // The outer cancel drops the typed -50 and 0.3, but the point was confirmed in its own dialog
  // and is already in the settings and in the file.
  EXPECT_EQ(ShowDefineWorkBy2PointsDialog(nullptr, m), 0);
  EXPECT_EQ(GetProfileString(gProgramPaths.settingsFilePath, "Define", "SPECIFIED POINT", ""),
            "(10.000,20.000,30.000)");
  EXPECT_DOUBLE_EQ(gDefineSettings.specifiedPoint[2], 30);
  EXPECT_EQ(gDefineSettings.newControlPoint, 2);
  EXPECT_EQ(gWorkDefinitionBox, before);
  EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, 1.0);
}

TEST_F(WorkDialogs, TwoPointDefinitionRefusesAReversedBoxThenStoresIt) {
  DefineWorkBy2PointsModel m = DefineWorkBy2PointsModel::FromSettings();
  responder_.Queue(kIdOk);
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(148, [](WindowHandle d) {
    // The low X is 0, so -5 as the high X is a reversed box. Clearing the field afterwards gives
    // the message about the number instead, which shows the two checks apart.
    TypeDlgItemText(d, 145, "-5");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 145, "");
    ClickDlgButton(d, kIdOk);
    EXPECT_FALSE(DialogEnded(d));
    TypeDlgItemText(d, 145, "40");
    TypeDlgItemText(d, 147, "12.5");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowDefineWorkBy2PointsDialog(nullptr, m), 1);
  EXPECT_EQ(Messages(), (Texts{"X値の最大最小が逆転しています", "数値が正しくありません。"}));
  // Only the high X and high Z were changed; the other four values are the defaults.
  EXPECT_EQ(gWorkDefinitionBox, (WorkDefinitionBox{0, 0, 0, 40, 100, 12.5}));
}

TEST_F(WorkDialogs, DetailButtonSetsThePitchAndTheGridWithoutWork) {
  DefineWorkBy2PointsModel m = DefineWorkBy2PointsModel::FromSettings();
  responder_.dialogs.Queue(148, [](WindowHandle d) {
    // Opens the pitch dialog inside this one. Its OK applies the pitch and, as no work exists, the
    // grid as well, then the field here is refreshed. Cancelling the definition afterwards does
    // not take that back.
    ClickDlgButton(d, 1358);
    EXPECT_EQ(GetDlgItemText(d, 140), "0.500");
    ClickDlgButton(d, kIdCancel);
  });
  responder_.dialogs.Queue(139, [](WindowHandle d) {
    TypeDlgItemText(d, 140, "0.5");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowDefineWorkBy2PointsDialog(nullptr, m), 0);
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 0.5);
  EXPECT_DOUBLE_EQ(gWorkGrid.gridPitch, 0.5);
}

TEST_F(WorkDialogs, ControlPointDialogRefusesTextAndCancelKeepsThePoint) {
  const double p[3] = {1, 2, 3};
  ControlPointModel m = ControlPointModel::ForPoint(p);
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(155, [](WindowHandle d) {
    // A comma is not taken as a decimal point: the text is refused as a whole and not read as 2.
    TypeDlgItemText(d, 157, "2,5");
    ClickDlgButton(d, kIdOk);
    EXPECT_FALSE(DialogEnded(d));
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowControlPointDialog(nullptr, m), 0);
  EXPECT_EQ(m.point[1], 2);
}

TEST_F(WorkDialogs, MergeDialogStoresThePreferenceOnOkOnly) {
  MergeWorkModel m = MergeWorkModel::FromSettings();
  responder_.dialogs.Queue(278, [](WindowHandle d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1364), kBstChecked);
    // The buttons do not write through in this dialog, unlike the modes and switches of others, so
    // the cancel leaves the preference at 1. The second run makes the same click and accepts it as
    // -1.
    ClickDlgButton(d, 1365);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowMergeWorkDialog(nullptr, m), 0);
  EXPECT_EQ(gMergePreference, 1);
  responder_.dialogs.Queue(278, [](WindowHandle d) {
    ClickDlgButton(d, 1365);
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowMergeWorkDialog(nullptr, m), 1);
  EXPECT_EQ(gMergePreference, -1);
  EXPECT_EQ(m.preference, -1);
}

TEST_F(WorkDialogs, MoveDialogEnablesTheEditsOfItsMode) {
  gWorkBox.originX = 3;
  MoveWorkModel m = MoveWorkModel::FromSettings();
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(224, [](WindowHandle d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1045)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1048)));
    EXPECT_EQ(GetDlgItemText(d, 1048), "   3.000");
    ClickDlgButton(d, 1044);
    EXPECT_EQ(IsDlgButtonChecked(d, 1043), kBstUnchecked);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1045)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1050)));
    ClickDlgButton(d, 1044);  // a click on the box already on keeps its mode
    EXPECT_EQ(IsDlgButtonChecked(d, 1044), kBstChecked);
    // Uses the one queued answer. The ids are not in axis order: 1048 is X, 1050 is Y and 1049 is
    // Z, as the stored positions below show.
    TypeDlgItemText(d, 1049, "z");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 1049, "-2");
    TypeDlgItemText(d, 1050, "7");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowMoveWorkDialog(nullptr, m), 1);
  EXPECT_EQ(gWorkMoveSettings.mode, 2);
  // Left as prefilled from the origin of the work.
  EXPECT_DOUBLE_EQ(gWorkMoveSettings.position[0], 3);
  EXPECT_DOUBLE_EQ(gWorkMoveSettings.position[1], 7);
  EXPECT_DOUBLE_EQ(gWorkMoveSettings.position[2], -2);
}

TEST_F(WorkDialogs, MoveDialogCancelledKeepsOnlyTheMode) {
  MoveWorkModel m = MoveWorkModel::FromSettings();
  responder_.dialogs.Queue(224, [](WindowHandle d) {
    // Typed while the shift mode is still on, so the field accepts it. The cancel drops the 9, but
    // the change of mode that follows is kept.
    TypeDlgItemText(d, 1045, "9");
    ClickDlgButton(d, 1044);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowMoveWorkDialog(nullptr, m), 0);
  EXPECT_EQ(gWorkMoveSettings.mode, 2);
  EXPECT_EQ(gWorkMoveSettings.shift[0], 0);
}

TEST_F(WorkDialogs, OffsetDialogBoundarySwitchAndValue) {
  OffsetWorkModel m = OffsetWorkModel::FromSettings();
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(201, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, kIdOk), "実行(&G)");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1265)));
    ClickDlgButton(d, 1264);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1265)));
    ClickDlgButton(d, 1265);
    // Button 205 is direction 2, which disables the boundary switch without clearing it. Going on
    // to direction 3 with 207 enables it again, and it is still on when the dialog is accepted.
    ClickDlgButton(d, 205);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1265)));
    ClickDlgButton(d, 207);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1265)));
    // Fits a double but not the float the value is stored in, so it is refused like text that is
    // no number.
    TypeDlgItemText(d, 206, "1e40");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 206, "-2.5");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowOffsetWorkDialog(nullptr, m), 1);
  EXPECT_EQ(Messages(), Texts{"数値が正しくありません。"});
  EXPECT_EQ(gOffsetSettings.direction, 3);
  EXPECT_FLOAT_EQ(gDefineSettings.offsetValue, -2.5f);
  EXPECT_EQ(gOffsetSettings.paintedOnly, 1);
  EXPECT_EQ(gOffsetSettings.beyondBoundary, 1);
}

TEST_F(WorkDialogs, OffsetDialogCancelledKeepsDirectionAndValue) {
  OffsetWorkModel m = OffsetWorkModel::FromSettings();
  responder_.dialogs.Queue(201, [](WindowHandle d) {
    ClickDlgButton(d, 205);
    TypeDlgItemText(d, 206, "9");
    ClickDlgButton(d, 1264);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowOffsetWorkDialog(nullptr, m), 0);
  // Direction and value wait for OK, so both stay at their defaults, 1 and 5.0.
  EXPECT_EQ(gOffsetSettings.direction, 1);
  EXPECT_FLOAT_EQ(gDefineSettings.offsetValue, 5.0f);
  EXPECT_EQ(gOffsetSettings.paintedOnly, 1);  // at once
}

TEST_F(WorkDialogs, ReverseDialogKeepsAreForGridWorksOnly) {
  // The facet kind goes first, while the stored pen colour switch is still 0. In the other order a
  // 1 left by the grid kind could hide what the facet run does.
  for (int kind : {kWorkFileStl, kWorkFileDmf}) {
    ReverseSettingModel m = ReverseSettingModel::FromSettings(kind);
    responder_.dialogs.Queue(159, [kind](WindowHandle d) {
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 1331)), kind != kWorkFileStl);
      ClickDlgButton(d, 162);
      // For a facet model this control is disabled and the click does nothing, hence the 0
      // expected for that kind below.
      ClickDlgButton(d, 1331);
      ClickDlgButton(d, kIdOk);
    });
    EXPECT_EQ(ShowReverseSettingDialog(nullptr, m), 1);
    EXPECT_EQ(gTurnOverSettings.direction, 2);
    EXPECT_EQ(gTurnOverSettings.keepPenColour, kind == kWorkFileDmf ? 1 : 0);
  }
  ReverseSettingModel m = ReverseSettingModel::FromSettings(kWorkFileDmf);
  // Clears what the loop stored, so that a direction of 1 after the cancel can only be the
  // default.
  gTurnOverSettings = TurnOverSettings{};
  responder_.dialogs.Queue(159, [](WindowHandle d) {
    ClickDlgButton(d, 162);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowReverseSettingDialog(nullptr, m), 0);
  EXPECT_EQ(gTurnOverSettings.direction, 1);
}

TEST_F(WorkDialogs, RotaryDialogOffersZForFacetModelsOnly) {
  for (int kind : {int{kWorkFileDmf}, int{kWorkFileStl}, 6, int{kWorkFileDme}}) {
    // Set again on every pass, because accepting the dialog for a grid work stores axis 0 in its
    // place.
    gModelRotation.axis = 2;
    RotaryMethodModel m = RotaryMethodModel::FromSettings(kind);
    const bool z = kind == kWorkFileStl;
    responder_.dialogs.Queue(235, [z](WindowHandle d) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(d, 1143)), z);
      EXPECT_EQ(IsDlgButtonChecked(d, z ? 1143 : 1141), kBstChecked);
      // The centre field along the turning axis is the disabled one: 1149 for Z, 1146 for X.
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, z ? 1149 : 1146)), false);
      ClickDlgButton(d, 1143);  // hidden for grid works: nothing happens
      ClickDlgButton(d, kIdOk);
    });
    EXPECT_EQ(ShowRotaryMethodDialog(nullptr, m), 1) << kind;
    EXPECT_EQ(gModelRotation.axis, z ? 2 : 0) << kind;
  }
}

TEST_F(WorkDialogs, RotaryDialogReadsCentreAndAngle) {
  RotaryMethodModel m = RotaryMethodModel::FromSettings(kWorkFileDmf);
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(235, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 1148), "  90.000");
    ClickDlgButton(d, 1142);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1147)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1146)));
    TypeDlgItemText(d, 1146, "12");
    TypeDlgItemText(d, 1149, "-4");
    // An empty angle is refused and uses the queued answer. The centre typed before it stays in
    // the fields and is stored by the second OK.
    TypeDlgItemText(d, 1148, "");
    ClickDlgButton(d, kIdOk);
    TypeDlgItemText(d, 1148, "45");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowRotaryMethodDialog(nullptr, m), 1);
  EXPECT_EQ(gModelRotation.axis, 1);
  EXPECT_DOUBLE_EQ(gModelRotation.pivot[0], 12);
  EXPECT_DOUBLE_EQ(gModelRotation.pivot[2], -4);
  EXPECT_DOUBLE_EQ(gRotaryAngle, 45);
  // Built after the first run, so it starts from 45 degrees; the cancelled 10 must leave that
  // alone.
  RotaryMethodModel again = RotaryMethodModel::FromSettings(kWorkFileDmf);
  responder_.dialogs.Queue(235, [](WindowHandle d) {
    TypeDlgItemText(d, 1148, "10");
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowRotaryMethodDialog(nullptr, again), 0);
  EXPECT_DOUBLE_EQ(gRotaryAngle, 45);
}

TEST_F(WorkDialogs, RotationCodeIsSetByTheClickItself) {
  RotationMirrorModel m = RotationMirrorModel::FromSettings();
  responder_.dialogs.Queue(223, [](WindowHandle d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1040), kBstChecked);
    // The click writes the code itself, so the cancel after it returns 0 and still leaves the
    // mirror in force.
    ClickDlgButton(d, 1038);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowRotationMirrorDialog(nullptr, m), 0);
  EXPECT_EQ(gRotateMirrorCode, kMirrorX);
  responder_.dialogs.Queue(223, [](WindowHandle d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1038), kBstChecked);
    ClickDlgButton(d, 1041);
    // The buttons exclude each other: choosing 1041 releases 1038.
    EXPECT_EQ(IsDlgButtonChecked(d, 1038), kBstUnchecked);
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowRotationMirrorDialog(nullptr, m), 1);
  EXPECT_EQ(gRotateMirrorCode, kRotate180);
  EXPECT_EQ(m.code, kRotate180);
}

TEST_F(WorkDialogs, ThinDialogRefusesACountBelowTwoAndShowsTheSizes) {
  SetWorkGrid(100, 100, 1.0);
  gWorkBox.topZ = 30;
  gWorkBox.bottomZ = 0;
  // With 100 nodes a side and a count of 3 the last index 99 divides evenly, so 34 x 34 nodes
  // remain with or without the added ends.
  gDefineSettings.thinCount = 3;
  ThinWorkModel m = ThinWorkModel::FromSettings();
  responder_.Queue(kIdOk);
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(279, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 1008), "DMFサイズ = 4,792 Bytes");  // 34 x 34 x 4 + 168
    ClickDlgSpin(d, 1349, false);
    EXPECT_EQ(GetDlgItemText(d, 1000), "2");
    // A second step down has no effect: the spin stops at 2 by itself and shows no message.
    ClickDlgSpin(d, 1349, false);
    EXPECT_EQ(GetDlgItemText(d, 1000), "2");
    ClickDlgSpin(d, 1349, true);
    EXPECT_EQ(GetDlgItemText(d, 1000), "3");
    // A typed 1 goes past the spin's limit and is caught only on OK. The message appears and the
    // field is set to 2, the smallest valid count. Text that is no number gets the same message,
    // hence two answers.
    TypeDlgItemText(d, 1000, "1");
    ClickDlgButton(d, kIdOk);
    EXPECT_EQ(GetDlgItemText(d, 1000), "2");
    TypeDlgItemText(d, 1000, "many");
    ClickDlgButton(d, kIdOk);
    EXPECT_FALSE(DialogEnded(d));
    TypeDlgItemText(d, 1000, "4");
    ClickDlgButton(d, 1005);
    // The timer refreshes the sizes from the typed count: 99 / 4 = 24 and
    // 24 x 4 < 99, so 25 columns without the end and 26 rows with it.
    SendMessage(d, kWmTimer, 1, 0);
    // 25 x 26 = 650 nodes at 4 bytes, plus 168, is 2,768.
    EXPECT_EQ(GetDlgItemText(d, 1008), "DMFサイズ = 2,768 Bytes");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowThinWorkDialog(nullptr, m), 1);
  EXPECT_EQ(Messages(), Texts(2, "2以上の値を設定して下さい。"));
  EXPECT_EQ(responder_.Boxes()[0].caption, "間引き数エラー");
  EXPECT_EQ(gDefineSettings.thinCount, 4);
  EXPECT_EQ(gDefineSettings.thinXEdge, 0);
  EXPECT_EQ(gDefineSettings.thinYEdge, 1);
}

TEST_F(WorkDialogs, ThinDialogCancelledAppliesNothing) {
  ThinWorkModel m = ThinWorkModel::FromSettings();
  responder_.dialogs.Queue(279, [](WindowHandle d) {
    TypeDlgItemText(d, 1000, "7");
    ClickDlgButton(d, 1007);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowThinWorkDialog(nullptr, m), 0);
  // The defaults are a count of 5 and the Y end added. Both edits differ from them, so a leak past
  // the cancel would show.
  EXPECT_EQ(gDefineSettings.thinCount, 5);
  EXPECT_EQ(gDefineSettings.thinYEdge, 1);
}

TEST_F(WorkDialogs, VolumeDialogShowsTheVolume) {
  // The second value picks the unit: 0 keeps cubic millimetres, printed with three decimals.
  CuttingVolumeModel m{1234.5, 0};
  responder_.dialogs.Queue(220, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 1036), "1234.500 (立法mm)");
    PressDlgKey(d, "Escape");
  });
  EXPECT_EQ(ShowCuttingVolumeDialog(nullptr, m), 0);
  responder_.dialogs.QueueOk(220);
  EXPECT_EQ(ShowCuttingVolumeDialog(nullptr, m), 1);
}

// Gives the cut dialog a work to limit. The base SetUp must run first since it resets the work,
// and the grid of 101 x 51 nodes at pitch 1.0 covers the same 100 x 50 as the box.
class XyzCutDialogs : public WorkDialogs {
 protected:
  void SetUp() override {
    WorkDialogs::SetUp();
    gWorkBox = WorkBox{0, 0, -5, 100, 50, 30, -5};
    SetWorkGrid(101, 51, 1.0);
  }
};

TEST_F(XyzCutDialogs, LimitsSnapAndTheEdgeCannotBeEnlarged) {
  XyzCutModel m = XyzCutModel::FromWork();
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(216, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 1014), "    30.00000");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1016)));
    // The checkbox turns the XMAX limit on; until then its field and its spin do nothing.
    ClickDlgButton(d, 1255);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1016)));
    // XMAX still stands at the edge of the work, so a step up is refused with the message that
    // takes the queued answer.
    ClickDlgSpin(d, 1253, true);
    TypeDlgItemText(d, 1016, "40.4");
    EXPECT_EQ(GetDlgItemText(d, 1016), "   40.000");
    ClickDlgButton(d, 1257);
    // 39.9 rounds to 40, which is XMAX, so XMIN is held one pitch below it at 39.
    TypeDlgItemText(d, 1015, "39.9");
    EXPECT_EQ(GetDlgItemText(d, 1015), "   39.000");
    TypeDlgItemText(d, 1014, "20");
    ClickDlgButton(d, 1181);
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowXyzCutDialog(nullptr, m), 1);
  EXPECT_EQ(Messages(), Texts{"大きくすることは出来ません"});
  EXPECT_EQ(responder_.Boxes()[0].caption, "KORVELMK2");
  // Ordered XMIN, YMIN, XMAX, YMAX. The Y limits were not turned on and are stored as the full
  // extent of the work.
  const double expected[4] = {39, 0, 40, 50};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(gXyzCutSettings.crop[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(gXyzCutSettings.zCut, 20);
  EXPECT_EQ(gXyzCutSettings.cutToBottom, 1);
}

TEST_F(XyzCutDialogs, TypedLimitsAreCheckedOnOkAndCancelAppliesNothing) {
  XyzCutModel m = XyzCutModel::FromWork();
  responder_.Queue(kIdOk);
  responder_.dialogs.Queue(216, [](WindowHandle d) {
    ClickDlgButton(d, 1256);
    SetDlgItemText(d, 1018, "abc");  // set without leaving the field
    ClickDlgButton(d, kIdOk);
    EXPECT_FALSE(DialogEnded(d));
    // Brings in a number too large for the work, but the cancel comes before any check of it, so
    // the stored YMAX stays at 0.
    SetDlgItemText(d, 1018, "120");
    ClickDlgButton(d, 1182);
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowXyzCutDialog(nullptr, m), 0);
  EXPECT_EQ(gXyzCutSettings.crop[3], 0);
  EXPECT_EQ(gXyzCutSettings.bottomToMinimum, 1);  // at once
  XyzCutModel again = XyzCutModel::FromWork();
  responder_.dialogs.Queue(216, [](WindowHandle d) {
    ClickDlgButton(d, 1256);
    SetDlgItemText(d, 1018, "120");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(ShowXyzCutDialog(nullptr, again), 1);
  // On OK 120 is brought back to the extent of 50. That happens without a message, as no answer is
  // queued for this run.
  EXPECT_DOUBLE_EQ(gXyzCutSettings.crop[3], 50);
}

TEST_F(WorkDialogs, EnglishInterfaceBuildsTheEnglishTexts) {
  // Must be set before the dialog opens, since the window title and the control texts are checked
  // as soon as the script starts.
  gShellShared.englishUi = 1;
  OffsetWorkModel m = OffsetWorkModel::FromSettings();
  responder_.dialogs.Queue(201, [](WindowHandle d) {
    EXPECT_EQ(GetWindowText(d), "Offset");
    EXPECT_EQ(GetDlgItemText(d, kIdOk), "GO(&G)");
    EXPECT_EQ(GetDlgItemText(d, 1264), "Only Paint Part");
    ClickDlgButton(d, kIdCancel);
  });
  EXPECT_EQ(ShowOffsetWorkDialog(nullptr, m), 0);
}

TEST_F(WorkDialogs, BasisPointWindowShowsTheOffsetAndClosesOnAPress) {
  ControlBasisPointModel m;
  m.offset[0] = 12.5;
  // This window is not modal: the call returns while it is open, so the test drives it directly
  // and queues no script.
  WindowHandle w = OpenControlBasisPointWindow(nullptr, 40, 50, m);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(ControlBasisPointWindow(), w);
  EXPECT_EQ(GetDlgItemText(w, 1049), "下記のようにズレがあります");
  EXPECT_EQ(GetDlgItemText(w, 1050), "   12.500");
  EXPECT_EQ(GetDlgItemText(w, 1052), "    0.000");
  // Releasing the right button closes the window. Pending events are processed before the check,
  // so that a close that was only posted is carried out as well.
  SendMessage(w, kWmRButtonUp, 0, 0);
  ProcessPendingEvents();
  EXPECT_FALSE(IsWindow(w));
  // The stored handle has to be cleared along with the window, or it would point to one that is
  // gone.
  EXPECT_EQ(ControlBasisPointWindow(), nullptr);
  WindowHandle again = OpenControlBasisPointWindow(nullptr, 0, 0, ControlBasisPointModel{});
  EXPECT_EQ(GetDlgItemText(again, 1049), "機械座標系と同一です。");
  // Closing through the function takes effect at once, with no events to process first. The last
  // call only drains what is left, so nothing reaches the next test.
  CloseControlBasisPointWindow();
  EXPECT_FALSE(IsWindow(again));
  ProcessPendingEvents();
}

}  // namespace
}  // namespace korvel
