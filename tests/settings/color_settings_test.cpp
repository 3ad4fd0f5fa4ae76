/*
 * Checks how colours get from text into the two global colour tables. Keys of the settings file
 * set gActiveColors, while a colour file fills gEditColors, which becomes active when
 * CopyEditColorsToActive is called. The tests give slots telltale values, run a read or a copy,
 * and compare single slots or whole tables.
 */
#include "settings/ini/color_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "settings_test_env.h"

namespace korvel {
namespace {

using test::SettingsStart;

const std::string kData = KORVEL_TEST_DATA_DIR "/settings/";

// Covers the number rule: values are cut to whole numbers and held to 0 to 255, and missing ones
// count as 0. So (300,-5,20) becomes 255, 0, 20, which is 0x1400FF because red sits in the lowest
// byte.
TEST(ColourText, ToColourValue) {
  struct Case {
    const char* text;
    ColorRef expected;
  };
  const Case cases[] = {
      {"black", 0},
      {"White", 0xFFFFFF},
      {"BLACKX", 0},  // not the word: read by the number rule, no numbers
      {"(127,127,255)", 0xFF7F7F},
      {"(300,-5,20)", 0x1400FF},
      {"(10,20)", MakeColor(10, 20, 0)},
      {"(1.9,2.9,3.9)", MakeColor(1, 2, 3)},
      {"RGB 1 , 2 , 3", MakeColor(1, 2, 3)},
      {"", 0},
      {"(1e300,-1e300,nan)", MakeColor(255, 0, 0)},
  };
  for (const auto& c : cases) {
    // Starts from a colour that no case expects, so a parser that leaves the output untouched
    // fails.
    ColorRef out = 0x123456;
    ParseColorValue(c.text, &out);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST_F(SettingsStart, ColourKeysOfTheSettingsFile) {
  ReadIni(
      "[Define]\nWORK COLOR=black\nPEN15 COLOR=(1,2,3)\nBACKGROUND=(0,0,0)\n"
      "MAGAZINE NUMBER COLOR=White\nTOP-PATH COLOR MODE=PEN COLOR\nCOLOR MODE=OTHER\n");
  EXPECT_EQ(gActiveColors.slots[kColorWork], 0u);
  EXPECT_EQ(gActiveColors.slots[15], MakeColor(1, 2, 3));
  EXPECT_EQ(gActiveColors.slots[kColorBackground], 0u);
  EXPECT_EQ(gActiveColors.slots[kColorMagazineNumber], 0xFFFFFFu);
  // PEN1 has no key in the text, so it must still show its default green.
  EXPECT_EQ(gActiveColors.slots[kColorPen1], MakeColor(0, 255, 0));
  EXPECT_EQ(gColorModes.topPathColorMode, 0);
  EXPECT_EQ(gColorModes.toolTopColorMode, 1);
  EXPECT_EQ(gColorModes.colorMode, 1);
}

// WORK COLOR2 sets the same slot as CHANGE1 COLOR but yields to it, whatever the outcome of the
// default. The value NO counts as not given, so the older key applies again.
TEST_F(SettingsStart, ChangingBandOneAndItsOlderKey) {
  ReadIni("[Define]\nWORK COLOR2=(1,2,3)\n");
  EXPECT_EQ(gActiveColors.slots[kColorChange1], MakeColor(1, 2, 3));
  // The tables are global; without a restart the colour of the step before could pass for a result
  // of the next read.
  Restart();
  ReadIni("[Define]\nWORK COLOR2=(1,2,3)\nCHANGE1 COLOR=(4,5,6)\n");
  EXPECT_EQ(gActiveColors.slots[kColorChange1], MakeColor(4, 5, 6));
  Restart();
  ReadIni("[Define]\nWORK COLOR2=(1,2,3)\nCHANGE1 COLOR=NO\n");
  EXPECT_EQ(gActiveColors.slots[kColorChange1], MakeColor(1, 2, 3));
  Restart();
  ReadIni("[Define]\n");
  EXPECT_EQ(gActiveColors.slots[kColorChange1], MakeColor(255, 128, 255));
}

TEST_F(SettingsStart, ColourFileFillsTheEditTableOnly) {
  ReadStartupSettings();
  ActiveColors before = gActiveColors;
  ASSERT_EQ(ReadColorFile(kData + "colors.ctc"), 1);
  EXPECT_EQ(gActiveColors, before);  // the caller decides to make them active

  EditColors expected;
  // The file names just some slots, so the expected table starts as a copy of the active colours
  // and takes the file's values on top.
  CopyActiveColorsToEdit();
  expected = gEditColors;
  ASSERT_EQ(ReadColorFile(kData + "colors.ctc"), 1);
  expected.slots[kEditChange1] = MakeColor(9, 9, 9);  // the later line for the slot wins
  expected.slots[kEditBackground] = 0xFFFFFF;         // with its CR LF line end
  expected.slots[7] = MakeColor(7, 7, 7);
  expected.slots[kEditCutPath] = MakeColor(1, 2, 3);
  expected.slots[kEditUpCut] = MakeColor(255, 0, 20);
  expected.slots[kEditPlus] = 0;  // no colour text: black
  expected.slots[kEditMinus] = MakeColor(8, 9, 10);
  EXPECT_EQ(gEditColors, expected);  // pen 8 and unknown lines change nothing

  CopyEditColorsToActive();
  EXPECT_EQ(gActiveColors.slots[kColorCutPath], MakeColor(1, 2, 3));
  EXPECT_EQ(gActiveColors.slots[kColorControlPath], before.slots[kColorControlPath]);
  EXPECT_EQ(gActiveColors.slots[8], before.slots[8]);
}

TEST_F(SettingsStart, CommentsOnlyOrNoColourFileChangesNothing) {
  ReadStartupSettings();
  ActiveColors before = gActiveColors;
  // A marker for both reads. A missing file must leave it in place, while a successful read must
  // replace it, or the copy below would carry it into the active colours.
  gEditColors.slots[kEditWork] = 1;
  EXPECT_EQ(ReadColorFile(kData + "missing.ctc"), 0);
  EXPECT_EQ(gEditColors.slots[kEditWork], 1u);
  ASSERT_EQ(ReadColorFile(kData + "comments_only.ctc"), 1);
  CopyEditColorsToActive();
  EXPECT_EQ(gActiveColors, before);
}

TEST(ColourCopies, CarryEveryColourButTheUserPenAndPanelColours) {
  ResetColorSettings();
  // Values encode their source slot: 1000 + i for active and 5000 + i below for edit colours. A
  // slot copied to the wrong place shows in the number, and 1000-values left after the second copy
  // mark slots it must not touch.
  for (int i = 0; i < kActiveColorCount; ++i) gActiveColors.slots[i] = 1000 + i;
  gEditColors = EditColors{};
  CopyActiveColorsToEdit();
  EXPECT_EQ(gEditColors.slots[kEditWork], 1000u);
  EXPECT_EQ(gEditColors.slots[15], 1015u);
  EXPECT_EQ(gEditColors.slots[kEditChange1], 1000u + kColorChange1);
  EXPECT_EQ(gEditColors.slots[kEditVerticalCut], 1000u + kColorVerticalCut);
  EXPECT_EQ(gEditColors.slots[kEditToolTop], 1000u + kColorToolTop);
  EXPECT_EQ(gEditColors.slots[kEditBackground], 1000u + kColorBackground);
  EXPECT_EQ(gEditColors.slots[kEditUser], 0u);

  for (int i = 0; i < kEditColorCount; ++i) gEditColors.slots[i] = 5000 + i;
  CopyEditColorsToActive();
  EXPECT_EQ(gActiveColors.slots[kColorPenki], 5000u + kEditPenki);
  EXPECT_EQ(gActiveColors.slots[kColorMinus], 5000u + kEditMinus);
  EXPECT_EQ(gActiveColors.slots[kColorUser], 1000u + kColorUser);
  EXPECT_EQ(gActiveColors.slots[kColorActivePen], 1000u + kColorActivePen);
  EXPECT_EQ(gActiveColors.slots[kColorDiameterValue], 1000u + kColorDiameterValue);
  EXPECT_EQ(gActiveColors.slots[kColorMagazineNumber], 1000u + kColorMagazineNumber);
  ResetColorSettings();
}

}  // namespace
}  // namespace korvel
