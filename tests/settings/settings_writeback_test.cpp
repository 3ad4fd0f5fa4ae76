/*
 * Checks how settings are turned into text and saved to korvel.ini, and that a later read gives
 * the same values back. The first tests call the formatters directly on the global work settings.
 * The others use SettingsStart: they read an ini text, save through SaveSettingsToIni, and then
 * look at the file, at the globals, or at both after a restart. Window position and message boxes
 * come from the fixture's recorder.
 */
#include "settings/ini/settings_writeback.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/profile.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/services/view_services.h"
#include "settings_test_env.h"

namespace korvel {
namespace {

using test::SettingsStart;

const std::string kData = KORVEL_TEST_DATA_DIR "/settings/";

// Whole numbers lose their point up to 2147483647, while 1e10, which no 32-bit integer holds,
// keeps a bare point at the end. Negative zero is written without its sign.
TEST(LengthFormat, WholeNumbersAndTrimmedDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {12.5, "12.5"},
      {0.25, "0.25"},
      {100, "100"},
      {-3.0, "-3"},
      {0.1, "0.1"},
      // Six decimals would read back as another value: every digit it needs.
      {1e-9, "1.0000000000000001e-09"},
      {1.0 / 3, "0.33333333333333331"},
      {-0.0, "0"},
      {150.25, "150.25"},
      {-12.5, "-12.5"},
      {1e10, "10000000000."},
      {2147483647.0, "2147483647"},
      {1e300, "1.0000000000000001e+300"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLength(c.value), c.text) << c.value;
}

TEST(WorkSpecs, BoxAndAnchorTexts) {
  // This test has no fixture to reset the globals, so it sets the defaults itself here and again
  // at its end.
  gWorkDefinitionBox = WorkDefinitionBox{};
  gWorkAnchorSpec = WorkAnchorSpec{};
  EXPECT_EQ(FormatWorkBoxSpec(), "(0,0,0,100,100,30)");
  EXPECT_EQ(FormatWorkAnchorSpec(), "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)");
  gWorkDefinitionBox = {0, 0, -12.5, 150.25, 80, 0};
  EXPECT_EQ(FormatWorkBoxSpec(), "(0,0,-12.5,150.25,80,0)");
  // The first number of each axis is the anchor and the other three follow it in the text. On the
  // second axis 1 gives BACK, and both 0 and 2 give CENTER.
  gWorkAnchorSpec.axis[0] = {2, 10.5, 0.1, 1};
  gWorkAnchorSpec.axis[1] = {1, 20, 0, 0};
  gWorkAnchorSpec.axis[2] = {0, 5, 0, 2.25};
  std::string text = FormatWorkAnchorSpec();
  EXPECT_EQ(text, "(CENTER,10.5,0.1,1,BACK,20,0,0,CENTER,5,0,2.25)");
  // The reader takes back what the writer gave (an anchor of 2 reads as centre).
  WorkAnchorSpec written = gWorkAnchorSpec;
  written.axis[0].anchor = 0;
  gWorkAnchorSpec = WorkAnchorSpec{};
  ParseInitialSize2(text);
  EXPECT_EQ(gWorkAnchorSpec, written);
  gWorkDefinitionBox = WorkDefinitionBox{};
  gWorkAnchorSpec = WorkAnchorSpec{};
}

TEST_F(SettingsStart, DisplayOffWritesOnlyTheSwitchesAndTheWork) {
  // No ini file exists in either folder, so defaults apply and the reader settles on the program
  // folder for the path.
  ReadStartupSettings();
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  // Nothing was there: the file is made where the reader chose.
  EXPECT_EQ(test::ReadWholeFile(ProgramFolder() + "korvel.ini"),
            "[Save]\nDISPLAY=0\nVIEW_P=0\nVIEW_T=0\nWORK COLOR=0\nTOOL COLOR=0\nLINE COLOR=0\n"
            "BACKGROUND=0\n[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,30)\n"
            "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\n");
}

TEST_F(SettingsStart, PlacementIsSavedOnlyWhenAskedAndNotMinimised) {
  ReadIni("[Save]\nDISPLAY=1\nX=1\nY=2\nWIDE=3\nHEIGHT=4\nSCREENS=1\n");
  // A minimised window has no useful placement, so the values read from the file stay, both on
  // disk and in memory.
  recorder_->windowIconic = 1;
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  ProfileFile p;
  p.Load(StartFolder() + "korvel.ini");
  EXPECT_EQ(p.GetInt("Save", "X", 0), 1);
  EXPECT_FALSE(p.Find("Save", "SHOW", nullptr));
  EXPECT_EQ(gSavedWindowState.x, 1);

  // The same save with the window open takes its placement from the recorder: 10, 20, 800 by 600
  // on 2 screens.
  recorder_->windowIconic = 0;
  recorder_->windowShowState = 3;
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  // Loaded again because p still holds the file as it was before the second save.
  p.Load(StartFolder() + "korvel.ini");
  EXPECT_EQ(p.GetInt("Save", "X", 0), 10);
  EXPECT_EQ(p.GetInt("Save", "Y", 0), 20);
  EXPECT_EQ(p.GetInt("Save", "WIDE", 0), 800);
  EXPECT_EQ(p.GetInt("Save", "HEIGHT", 0), 600);
  EXPECT_EQ(p.GetInt("Save", "SCREENS", 0), 2);
  EXPECT_EQ(p.GetInt("Save", "SHOW", 0), 3);
  // Saving also brings the state in memory up to date, not just the file.
  EXPECT_EQ(gSavedWindowState.wide, 800);
  EXPECT_EQ(gSavedWindowState.show, 3);
}

TEST_F(SettingsStart, AHandEditedFileChangesOnlyTheKeysWeOwn) {
  ReadIni(test::ReadWholeFile(kData + "hand_edited.ini"));
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  // Compares the whole text, so a change to comments, order or spacing that the expected file does
  // not have would fail.
  EXPECT_EQ(test::ReadWholeFile(StartFolder() + "korvel.ini"),
            test::ReadWholeFile(kData + "hand_edited_after.ini"));
}

TEST_F(SettingsStart, ReadWriteReadGivesTheSameGroups) {
  ReadIni(
      "[Save]\nDISPLAY=1\nWORK COLOR=1\nTOOL COLOR=1\nLINE COLOR=1\nBACKGROUND=1\nVIEW_P=1\n"
      "[Define]\nTOOL-TOP COLOR MODE=PEN\nTOP-PATH COLOR MODE=SPECIFIED\nPEN9 COLOR=(9,8,7)\n"
      "ARBOR COLOR=WHITE\nMINUS COLOR=(1.5,2,3)\nCHANGE2 COLOR=(1,1,1)\nPITCH(WORK)=0.25\n"
      "[DMFdata]\nINITIAL SIZE=(0,0,-12.5,150.25,80,0)\n"
      "INITIAL SIZE2=(RIGHT,10.5,0.1,1,CENTER,20,0,0,TOP,5,0,2.25)\n");
  // The values expected after the save: with DISPLAY=1 the placement comes from the recorder's
  // window, and the rest stays as read.
  SavedWindowState saved = gSavedWindowState;
  saved.x = 10;
  saved.y = 20;
  saved.wide = 800;
  saved.height = 600;
  saved.screens = 2;
  ActiveColors colours = gActiveColors;
  int toolTopMode = gColorModes.toolTopColorMode;
  int topPathMode = gColorModes.topPathColorMode;
  WorkDefinitionBox box = gWorkDefinitionBox;
  WorkAnchorSpec anchors = gWorkAnchorSpec;
  DefineSettings define = gDefineSettings;
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  EXPECT_EQ(gSavedWindowState, saved);

  // Starts with fresh globals in the same folders, so what the next read finds can only come from
  // the saved file.
  Restart();
  ReadStartupSettings();
  EXPECT_EQ(gSavedWindowState, saved);
  EXPECT_EQ(gActiveColors, colours);
  EXPECT_EQ(gColorModes.toolTopColorMode, toolTopMode);
  EXPECT_EQ(gColorModes.topPathColorMode, topPathMode);
  EXPECT_EQ(gWorkDefinitionBox, box);
  EXPECT_EQ(gWorkAnchorSpec, anchors);
  EXPECT_EQ(gDefineSettings, define);
  EXPECT_EQ(gPitchSettings.gridPitch, 0.25);
}

TEST_F(SettingsStart, ANumberNoBoxCanHaveIsNeitherReadNorWritten) {
  // 1E999 would read as infinity, be saved as "inf", and the next read would
  // skip it and shift the following values by one field.
  ReadIni(
      "[DMFdata]\nINITIAL SIZE=(0,1E999,0,50,60,70)\n"
      "INITIAL SIZE2=(RIGHT,1e999,1,2,BACK,2,3,4,TOP,5,6,7)\n");
  // One impossible number rejects the whole entry: the valid 50, 60 and 70 are not taken either,
  // and the box keeps all its defaults.
  EXPECT_EQ(gWorkDefinitionBox, WorkDefinitionBox{});
  EXPECT_EQ(gWorkAnchorSpec, WorkAnchorSpec{});
  const std::string path = StartFolder() + "korvel.ini";
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  EXPECT_EQ(test::ReadWholeFile(path).find("inf"), std::string::npos);
  // A box that holds one anyway keeps the text the file has.
  ReadIni("[DMFdata]\nINITIAL SIZE=(1,2,3,4,5,6)\n");
  // Set directly in memory, since the reader would not let it in. The writer then leaves out this
  // key, and the old line stays in the file.
  gWorkDefinitionBox.minY = std::numeric_limits<double>::infinity();
  ASSERT_EQ(SaveSettingsToIni(nullptr), 1);
  const std::string saved = test::ReadWholeFile(path);
  EXPECT_EQ(saved.find("inf"), std::string::npos);
  EXPECT_NE(saved.find("INITIAL SIZE=(1,2,3,4,5,6)"), std::string::npos) << saved;
}

TEST_F(SettingsStart, AFailedWriteIsReportedAndLosesNothing) {
  ReadIni("[Save]\nDISPLAY=0\n");
  std::string path = StartFolder() + "korvel.ini";
  // Taken before the failing save, to show at the end that the real file was not touched.
  std::string before = test::ReadWholeFile(path);
  // The settings path names a folder that went away.
  gProgramPaths.settingsFilePath = StartFolder() + "gone/korvel.ini";
  // The folder does not exist and the save does not create it, so the result is 0.
  EXPECT_EQ(SaveSettingsToIni(nullptr), 0);
  // The user is told once, in a box whose caption is the path that could not be written.
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].caption, gProgramPaths.settingsFilePath);
  EXPECT_EQ(test::ReadWholeFile(path), before);
}

}  // namespace
}  // namespace korvel
