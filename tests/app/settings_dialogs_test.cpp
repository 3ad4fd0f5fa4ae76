// The settings dialogs opened as the menu opens them, on the offscreen
// platform: filled by control id through the scripted responder, accepted
// and cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/settings_commands.h"
#include "app/commands/work_edit_commands.h"
#include "app/dialogs/clear_penki_dialog.h"
#include "app/dialogs/command_menu_dialog.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/difference_paint_dialog.h"
#include "app/dialogs/emphasis_pen_dialog.h"
#include "app/shell/command_ids.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/file_io.h"
#include "platform/ui/color_dialog.h"
#include "platform/ui/dialog.h"
#include "run_fixture.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/view_services.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"

namespace korvel::test {
namespace {

// Base for tests that open a dialog by its menu command. A script is queued under the dialog's id
// before the command is sent, runs against the open dialog, and has to close it with kIdOk or
// kIdCancel. The checks after the command then see what the dialog left in the settings.
class SettingsDialogs : public ShellStart {
 protected:
  void SetUp() override {
    ShellStart::SetUp();
    // Set before Start, so that a colour chooser nobody queued an answer for fails the test from
    // the first moment on.
    colours_.onUnexpected = [](const ColorDialogRequest&) {
      ADD_FAILURE() << "unexpected colour chooser";
    };
    Start();
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    // The expectations inside a script run only if its dialog opens, so a script left over would
    // mean checks silently skipped. The count is read through responder_, hence before the base
    // class tears down.
    EXPECT_EQ(dialogs().PendingScripts(), 0u) << "a queued dialog never came";
    ShellStart::TearDown();
  }
  TestDialogResponder& dialogs() { return responder_->dialogs; }
  void Command(int id) {
    SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0);
    // Handles what the command only posted, so that a test sees the finished state when Command
    // returns.
    ProcessPendingEvents();
  }
  static bool Enabled(WindowHandle d, int id) { return IsWindowEnabled(GetDlgItem(d, id)); }
  static bool Checked(WindowHandle d, int id) { return IsDlgButtonChecked(d, id) == kBstChecked; }

  ScriptedColorDialogResponder colours_;
};

TEST_F(SettingsDialogs, ColourDialogChoosesAColourAndFollowsTheModes) {
  const ColorRef oldPen3 = gActiveColors.slots[3];
  const ColorRef chosen = MakeColor(12, 34, 56);
  // Answers are used in the order they are queued: the colour goes to the pen 3 click, the cancel
  // to the click on the work swatch.
  colours_.Queue(chosen);
  colours_.QueueCancel();
  dialogs().Queue(218, [&](WindowHandle d) {
    std::uint32_t swatch = 0;
    ASSERT_TRUE(GetDlgItemSwatch(d, 1032, &swatch));
    EXPECT_EQ(swatch, oldPen3);
    EXPECT_TRUE(Enabled(d, 1049));
    EXPECT_FALSE(Checked(d, 1367));
    ClickDlgButton(d, 1022);  // pen 3: chosen
    // The swatch shows the new colour while the dialog is still open; gActiveColors is checked
    // only after it was accepted.
    ASSERT_TRUE(GetDlgItemSwatch(d, 1032, &swatch));
    EXPECT_EQ(swatch, chosen);
    ClickDlgButton(d, 1027);  // the work swatch: cancelled
    ClickDlgButton(d, 1367);  // the tool top follows the pen now
    EXPECT_TRUE(Checked(d, 1367));
    EXPECT_FALSE(Enabled(d, 1049));
    EXPECT_FALSE(Enabled(d, 1048)) << "the swatch goes with its button";
    ClickDlgButton(d, kIdOk);
  });
  const ColorRef work = gActiveColors.slots[kColorWork];
  Command(IDM_VIEW_COLORS);
  EXPECT_EQ(gActiveColors.slots[3], chosen);
  EXPECT_EQ(gActiveColors.slots[kColorWork], work);
  EXPECT_EQ(gShadeBrushes.colour[150 + 25], chosen) << "pen 3's ramp in the pen colour mode";
  EXPECT_EQ(gColorModes.toolTopColorMode, 0);
  // Both clicks must have reached the chooser. Without this count, a dead work swatch would look
  // the same as a cancelled choice.
  ASSERT_EQ(colours_.Requests().size(), 2u);
  EXPECT_EQ(colours_.Requests()[0].initial, oldPen3);
  EXPECT_EQ(colours_.Requests()[0].customColors[0], 0x00FFFFFFu) << "custom colours start white";

  colours_.Queue(MakeColor(1, 1, 1));
  dialogs().Queue(218, [](WindowHandle d) {
    ClickDlgButton(d, 1023);
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_VIEW_COLORS);
  EXPECT_EQ(gActiveColors.slots[kColorWork], work) << "a cancelled dialog changes nothing";
}

TEST_F(SettingsDialogs, ClearPenkiAndEmphasis) {
  dialogs().Queue(219, [](WindowHandle d) {
    EXPECT_FALSE(Checked(d, 1020));
    ClickDlgButton(d, 1020);
    ClickDlgButton(d, 1031);  // pen 2's swatch flips pen 2
    EXPECT_TRUE(Checked(d, 1021));
    ClickDlgButton(d, kIdOk);
  });
  // Indexed by pen number, 1 to 16, which is why there are 17 entries and index 0 is not looked
  // at.
  int selected[17] = {};
  ASSERT_EQ(AskStripPens(window_, selected), 1);
  // Pen 1 comes from its check box 1020 and pen 2 from its swatch 1031; pens 3 and 16 stand for
  // those nobody touched.
  EXPECT_TRUE(selected[1] && selected[2] && !selected[3] && !selected[16]);
  dialogs().Queue(219, [](WindowHandle d) {
    // Pen 1 was accepted a moment ago, so an empty box here shows that the choice is not carried
    // over to the next opening.
    EXPECT_FALSE(Checked(d, 1020)) << "the dialog starts cleared";
    ClickDlgButton(d, 1024);
    EXPECT_TRUE(Checked(d, 1084));
    ClickDlgButton(d, kIdOk);
  });
  ASSERT_EQ(AskStripPens(window_, selected), 1);
  EXPECT_TRUE(selected[16] && selected[15]);

  dialogs().Queue(277, [](WindowHandle d) {
    EXPECT_TRUE(Checked(d, 1025)) << "the paint by default";
    // The pen buttons count up from pen 1 at 1040, so pen 5 is 1044. Choosing a pen takes the mark
    // off the paint button 1025, as the two exclude each other.
    ClickDlgButton(d, 1044);  // pen 5
    EXPECT_FALSE(Checked(d, 1025));
    TypeDlgItemText(d, 1363, "4.5");
    ClickDlgButton(d, kIdOk);
  });
  // 99 is no pen, so the 5 checked below can only have been written by the dialog.
  int pen = 99;
  double width = 3.0;
  ASSERT_EQ(AskEmphasis(window_, &pen, &width), 1);
  EXPECT_EQ(pen, 5);
  EXPECT_DOUBLE_EQ(width, 4.5);
  dialogs().Queue(277, [](WindowHandle d) {
    ClickDlgButton(d, 1025);
    ClickDlgButton(d, kIdCancel);
  });
  // On cancel the result is 0 and both out values stay, so pen still holds the 5 of the accepted
  // dialog although the script had chosen the paint.
  EXPECT_EQ(AskEmphasis(window_, &pen, &width), 0);
  EXPECT_EQ(pen, 5) << "a cancelled dialog changes nothing";
}

// A number beyond what its value holds is refused with a warning, the
// dialog stays open and nothing is taken; a number that fits then is.
TEST_F(SettingsDialogs, ANumberOutOfRangeKeepsTheDialogOpen) {
  // Both texts are well-formed numbers, but their size is beyond a double, whose largest value is
  // about 1.8e308.
  for (const char* typed : {"1e999", "-1e400"}) {
    SCOPED_TRACE(typed);
    // This answers the warning box, not the dialog. It has to be queued first because the box
    // comes up in the middle of the script's first OK.
    responder_->Queue(kIdOk);
    bool stayedOpen = false;
    dialogs().Queue(277, [&](WindowHandle d) {
      TypeDlgItemText(d, 1363, typed);
      ClickDlgButton(d, kIdOk);
      // Has to be read between the two OK clicks; after the second one the dialog has ended in
      // either case.
      stayedOpen = !DialogEnded(d);
      TypeDlgItemText(d, 1363, "2.5");
      ClickDlgButton(d, kIdOk);
    });
    int pen = 1;
    double width = 3.0;
    ASSERT_EQ(AskEmphasis(window_, &pen, &width), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_DOUBLE_EQ(width, 2.5);
    ASSERT_FALSE(responder_->Boxes().empty());
    EXPECT_EQ(responder_->Boxes().back().text, NotANumberProblem().text);
  }
}

TEST_F(SettingsDialogs, DifferenceDialogKeepsAWrongPenOpen) {
  responder_->Queue(kIdOk);
  bool stayedOpen = false;
  dialogs().Queue(271, [&](WindowHandle d) {
    ClickDlgButton(d, 1360);  // by pen
    // 16 is the first number above the allowed 1 to 15. The refused OK must leave the dialog
    // usable, so that the same script can type 7 and go on.
    TypeDlgItemText(d, 1361, "16");
    ClickDlgButton(d, kIdOk);
    stayedOpen = !DialogEnded(d);
    TypeDlgItemText(d, 1361, "7");
    ClickDlgButton(d, 1323);
    ClickDlgButton(d, 1368);
    ClickDlgButton(d, kIdOk);
  });
  const double margin = gDifferenceSettings.margin;
  ASSERT_EQ(AskDifferencePaint(window_), 1);
  // Built afresh from the stored settings, so the checks below see what the accepted dialog saved
  // and not its own working copy.
  const DifferencePaintModel m = DifferencePaintModel::FromSettings();
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].text, "Pen No = 1-15");
  EXPECT_EQ(responder_->Boxes()[0].caption, "Warning");
  EXPECT_EQ(m.s.pen, 7);
  EXPECT_EQ(m.s.markByPen, 1);
  EXPECT_EQ(m.s.side, -1);
  EXPECT_EQ(m.s.clearUnmarked, 0);
  EXPECT_EQ(m.s.margin, margin) << "an untouched field keeps its value";
}

TEST_F(SettingsDialogs, DiscolorationBandsNestAndFillFromThePickedPoint) {
  // The Z of the picked point, which button 1169 copies into the upper limit of band 1.
  gPickedPoint[2] = 12.5;
  dialogs().Queue(217, [](WindowHandle d) {
    // Bands can only be switched on in order and off in reverse, so the bands in use are always
    // the first ones and a single bandCount describes them.
    EXPECT_FALSE(Enabled(d, 1020)) << "band 2 waits for band 1";
    EXPECT_FALSE(Enabled(d, 1019));
    ClickDlgButton(d, 1017);
    EXPECT_TRUE(Enabled(d, 1020));
    EXPECT_TRUE(Enabled(d, 1169));
    ClickDlgButton(d, 1169);
    // The number is written nine characters wide with three decimals, so 12.5 gets three leading
    // spaces.
    EXPECT_EQ(GetDlgItemText(d, 1019), "   12.500");
    TypeDlgItemText(d, 1018, "-1.25");
    ClickDlgButton(d, 1020);
    EXPECT_FALSE(Enabled(d, 1017)) << "band 1 stays while band 2 is on";
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_VIEW_DISCOLORATION);
  EXPECT_EQ(gHeightColourBands.bandCount, 2);
  // 12.5 and -1.25 have exact float values, so comparing for equality is sound here.
  EXPECT_EQ(gHeightColourBands.bands[0].upper, 12.5f);
  EXPECT_EQ(gHeightColourBands.bands[0].lower, -1.25f);
  // Switching band 2 off and then cancelling must leave the stored count at 2.
  dialogs().Queue(217, [](WindowHandle d) {
    ClickDlgButton(d, 1020);
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_VIEW_DISCOLORATION);
  EXPECT_EQ(gHeightColourBands.bandCount, 2);
}

// For dialogs whose values belong to the controller definition file. Its path is taken from the
// loaded definitions, and the write time tells whether an OK rewrote the file.
class ControllerDialogs : public SettingsDialogs {
 protected:
  std::string CtlPath() const { return gDefinitionFileState.entries[kDefCtl].path; }
  FileTime Stamp() const {
    FileTime t;
    GetFileLastWriteTime(CtlPath(), &t);
    return t;
  }
};

TEST_F(ControllerDialogs, OffsetPagesAndTheWriteBack) {
  ASSERT_FALSE(CtlPath().empty());
  const FileTime before = Stamp();
  dialogs().Queue(234, [](WindowHandle d) {
    EXPECT_EQ(GetWindowText(d), "工具径補正値(D-CODE)設定");
    EXPECT_EQ(GetDlgItemText(d, 1071), "D01");
    EXPECT_EQ(GetDlgItemText(d, 1091), "    5.000");
    // A page holds 20 offsets, so page index 49 starts at 49 * 20 + 1 = 981. Row 19 is D999, the
    // last one; row 20 has no offset, so its label is empty and its value field 1110 and wear
    // field 1130 are disabled.
    SelectDlgItem(d, 1070, 49);
    EXPECT_EQ(GetDlgItemText(d, 1071), "D981");
    EXPECT_EQ(GetDlgItemText(d, 1089), "D999");
    EXPECT_EQ(GetDlgItemText(d, 1090), "");
    EXPECT_FALSE(Enabled(d, 1110));
    EXPECT_FALSE(Enabled(d, 1130));
    // Going back to the first page must enable row 20 again, as D20 exists.
    SelectDlgItem(d, 1070, 0);
    EXPECT_TRUE(Enabled(d, 1110));
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_RUN_RADIUS_OFFSETS);
  // An OK without a change must leave the file alone; a rewrite would show in the write time or in
  // a .bak file.
  EXPECT_TRUE(Stamp() == before) << "nothing changed: nothing written";
  EXPECT_FALSE(std::filesystem::exists(CtlPath() + ".bak"));

  dialogs().Queue(234, [](WindowHandle d) {
    EXPECT_EQ(GetWindowText(d), "工具長補正値(H-CODE)設定");
    // Value fields start at 1091 and wear fields at 1111, one for each row, so 1092 is H02 on the
    // first page. After the change to page index 1 the first row is number 21, which makes 1111
    // the wear of H21.
    TypeDlgItemText(d, 1092, "121");
    SelectDlgItem(d, 1070, 1);         // the page is read back before it changes
    TypeDlgItemText(d, 1111, "0.25");  // H21 wear
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_RUN_LENGTH_OFFSETS);
  // H02 was typed on a page no longer shown at OK, so 121 arrives only if leaving the page stored
  // it.
  EXPECT_EQ(gToolOffsetTables.hValue[2], 121.0f);
  EXPECT_EQ(gToolOffsetTables.hWear[21], 0.25f);
  EXPECT_TRUE(std::filesystem::exists(CtlPath() + ".bak"));
  EXPECT_NE(ReadWholeFile(CtlPath()).find("H02= 121.0"), std::string::npos)
      << ReadWholeFile(CtlPath());

  // Unchecking "Modify CTL-File" counts at once, also when cancelled.
  dialogs().Queue(234, [](WindowHandle d) {
    ClickDlgButton(d, 1131);
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_RUN_RADIUS_OFFSETS);
  EXPECT_EQ(gSettingsDialogState.modifyCtlFile, 0);
}

// The zoom factor, a hand tool's size and an offset refuse a number beyond
// what they hold with the warning: the dialog stays open (an offset page
// stays on screen when another is chosen), nothing is taken, and a number
// that fits is taken once it is typed.
TEST_F(ControllerDialogs, ANumberBeyondRangeKeepsTheZoomAndToolDialogsOpen) {
  struct Case {
    const char* what;
    int dialog;
    int command;
    int field;
    const char* typed;
    bool floatField;
  };
  // 1e39 and -1e39 fit a double but pass the float limit of about 3.4e38, so they are tried on the
  // values held as float. The other texts are too large for a double as well.
  const Case cases[] = {
      {"expand rate", 162, IDM_VIEW_EXPAND_RATE, 164, "1e999", false},
      {"expand rate", 162, IDM_VIEW_EXPAND_RATE, 164, "-1e400", false},
      {"hand tool", 137, IDM_OPTION_HAND_TOOLS, 133, "1e999", true},
      {"hand tool", 137, IDM_OPTION_HAND_TOOLS, 133, "1e39", true},
      {"offset", 234, IDM_RUN_LENGTH_OFFSETS, 1092, "1e999", true},
      {"offset", 234, IDM_RUN_LENGTH_OFFSETS, 1092, "-1e39", true},
      {"offset wear", 234, IDM_RUN_LENGTH_OFFSETS, 1112, "1e400", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.typed);
    // Every round ends by accepting 2.5, so the values are set back first; otherwise a later round
    // could pass on what an earlier one stored.
    gDefineSettings.expandRate = 5.0;
    gDefineSettings.paperDepth = 0.5f;
    gToolOffsetTables.hValue[2] = 3.0f;
    gToolOffsetTables.hWear[2] = 0.0f;
    responder_->Queue(kIdOk);
    // An offset dialog warns twice, once when the script chooses another page and once at OK, and
    // each box needs its answer.
    if (c.dialog == 234) responder_->Queue(kIdOk);
    bool stayedOpen = false, pageStayed = true;
    std::string kept;
    dialogs().Queue(c.dialog, [&](WindowHandle d) {
      TypeDlgItemText(d, c.field, c.typed);
      if (c.dialog == 234) {
        // The refused page change must also put the list's selection back to 0. A list showing
        // page 1 above the rows of page 0 would mislead the user.
        SelectDlgItem(d, 1070, 1);
        pageStayed = GetDlgItemText(d, 1072) == "H02" &&
                     SendDlgItemMessage(d, 1070, kCbGetCurSel, 0, 0) == 0;
      }
      ClickDlgButton(d, kIdOk);
      stayedOpen = !DialogEnded(d);
      // Read before 2.5 is typed over it: the refused text must still be in the field.
      kept = GetDlgItemText(d, c.field);
      TypeDlgItemText(d, c.field, "2.5");
      ClickDlgButton(d, kIdOk);
    });
    Command(c.command);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(pageStayed);
    EXPECT_EQ(kept, c.typed) << "what was typed stays to be put right";
    // No answer may be left over, which for the offset dialog means that both warnings came.
    EXPECT_EQ(responder_->PendingAnswers(), 0u) << "the warning was shown";
    ASSERT_FALSE(responder_->Boxes().empty());
    EXPECT_EQ(responder_->Boxes().back().text, NotANumberProblem().text);
    if (c.dialog == 162) {
      EXPECT_EQ(gDefineSettings.expandRate, 2.5);
    } else if (c.dialog == 137) {
      EXPECT_EQ(gDefineSettings.paperDepth, 2.5f);
    } else if (c.field == 1092) {
      EXPECT_EQ(gToolOffsetTables.hValue[2], 2.5f);
    } else {
      // Field 1112 is the wear in the second row, H02. The value beside it must keep the 3 set
      // above.
      EXPECT_EQ(gToolOffsetTables.hWear[2], 2.5f);
      EXPECT_EQ(gToolOffsetTables.hValue[2], 3.0f);
    }
  }
}

TEST_F(ControllerDialogs, WorkCoordinatesTakeExpressions) {
  dialogs().Queue(263, [](WindowHandle d) {
    // Entries 1 to 6 are G54 to G59 and the P numbers follow from entry 7, so P is the entry
    // number less 6: entry 8 is P2 and entry 200 is P194.
    EXPECT_EQ(GetDlgItemText(d, 1280), "1(G54)");
    EXPECT_EQ(GetDlgItemText(d, 1287), "8(P2)");
    EXPECT_EQ(GetDlgItemText(d, 1189), "X");
    TypeDlgItemText(d, 1290, "10+5");
    // The expression is replaced by its result as soon as it is entered, without waiting for OK.
    EXPECT_EQ(GetDlgItemText(d, 1290), "    15.000");
    TypeDlgItemText(d, 1292, "2*-3");
    // A page holds ten entries, so page index 19 shows 191 to 200. Entry 1 is off the screen at
    // OK, and its values must have been kept when the page changed.
    SelectDlgItem(d, 1070, 19);
    EXPECT_EQ(GetDlgItemText(d, 1289), "200(P194)");
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_RUN_WORK_COORDINATES);
  EXPECT_EQ(gWorkCoordinateTable.entry[1][0], 15.0);
  // The second index is the axis, counted from X at 0. Field 1292 is two after the X field 1290,
  // so 2*-3 = -6 lands in index 2.
  EXPECT_EQ(gWorkCoordinateTable.entry[1][2], -6.0);
  // The backup holds the text from before the write, so it has to differ from the new file.
  EXPECT_NE(ReadWholeFile(CtlPath() + ".bak"), ReadWholeFile(CtlPath()));

  dialogs().Queue(263, [](WindowHandle d) {
    TypeDlgItemText(d, 1290, "99");
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_RUN_WORK_COORDINATES);
  EXPECT_EQ(gWorkCoordinateTable.entry[1][0], 15.0);
}

TEST_F(SettingsDialogs, RunOptionDialogs) {
  gDefineSettings.spindleCheckMode = 0;
  dialogs().Queue(272, [](WindowHandle d) {
    EXPECT_TRUE(Checked(d, 1339)) << "the sample's rapid check";
    ClickDlgButton(d, 1346);
    // The checks on this page exclude each other, so choosing 1346 takes the mark off 1339.
    EXPECT_FALSE(Checked(d, 1339));
    ClickDlgButton(d, 1356);
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_RUN_INTERFERENCE_CHECKS);
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  EXPECT_EQ(gDefineSettings.chipWidthCheckMode, 3);
  EXPECT_EQ(gDefineSettings.alarmStopConfigured, 1);

  dialogs().Queue(236, [](WindowHandle d) {
    // Switch n has its box at 1168 + n: 1177 is switch 9, and 1169 further down is switch 1.
    ClickDlgButton(d, 1177);
    EXPECT_TRUE(Checked(d, 1177));
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_RUN_BLOCK_SKIP);
  EXPECT_EQ(gOptionalSkipSwitches[9], 1);
  // Saved first because the sample settings decide how switch 1 starts; the cancelled click must
  // leave it as it was.
  const int switch1 = gOptionalSkipSwitches[1];
  dialogs().Queue(236, [](WindowHandle d) {
    ClickDlgButton(d, 1169);
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_RUN_BLOCK_SKIP);
  EXPECT_EQ(gOptionalSkipSwitches[1], switch1);

  gOptimizeSettings.cutData = 1;
  gOptimizeSettings.optNc = 1;
  dialogs().Queue(227, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, kIdOk), "実行(&G)");
    ClickDlgButton(d, 1067);
    EXPECT_FALSE(Enabled(d, 1070));
    EXPECT_FALSE(Enabled(d, 1259));
    // A click on a disabled button reports false and changes nothing. 1070 can be chosen only
    // after 1074 has enabled it again.
    EXPECT_FALSE(ClickDlgButton(d, 1070));
    ClickDlgButton(d, 1074);
    EXPECT_TRUE(Enabled(d, 1070));
    ClickDlgButton(d, 1070);
    EXPECT_FALSE(Enabled(d, 1067));
    EXPECT_FALSE(Enabled(d, 1261));
    // Field 1261 was disabled by the choice of 1070, so the 9 must not arrive and escapeHeight is
    // still 3 below.
    TypeDlgItemText(d, 1261, "9");  // disabled: stays
    ClickDlgButton(d, kIdOk);
  });
  // The result tells the caller whether to go on with the run: 1 after OK, 0 after a cancel.
  EXPECT_EQ(ShowOptimizeDialogForRun(window_), 1);
  EXPECT_EQ(gOptimizeSettings.cutData, 4);
  EXPECT_EQ(gOptimizeSettings.optNc, 0);
  EXPECT_EQ(gOptimizeSettings.escapeHeight, 3.0f);
  dialogs().QueueCancel(227);
  EXPECT_EQ(ShowOptimizeDialogForRun(window_), 0);
}

TEST_F(SettingsDialogs, WindowAndEnvironmentDialogs) {
  dialogs().Queue(103, [](WindowHandle d) {
    // rfind with position 0 tests only the start of the text, whatever system name follows.
    EXPECT_EQ(GetDlgItemText(d, 1089).rfind("OS: ", 0), 0u);
    EXPECT_EQ(GetDlgItemText(d, 1279), "undefined ");
    EXPECT_FALSE(GetDlgItemText(d, 1274).empty());
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_HELP_VERSION);

  dialogs().Queue(162, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 164), "5.00");
    TypeDlgItemText(d, 164, "0");
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_VIEW_EXPAND_RATE);
  EXPECT_EQ(gDefineSettings.expandRate, 5.0) << "the zoom keys cannot divide by 0";
  dialogs().Queue(162, [](WindowHandle d) {
    TypeDlgItemText(d, 164, "2.5");
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_VIEW_EXPAND_RATE);
  EXPECT_EQ(gDefineSettings.expandRate, 2.5);

  dialogs().Queue(137, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 129), "0.50");
    TypeDlgItemText(d, 136, "2");
    // A depth is stored without its sign, so -1 becomes 1.0.
    TypeDlgItemText(d, 131, "-1");
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_OPTION_HAND_TOOLS);
  EXPECT_EQ(gDefineSettings.heraWidth, 2.0f);
  EXPECT_EQ(gDefineSettings.grinderDepth, 1.0f);

  dialogs().Queue(127, [](WindowHandle d) {
    ClickDlgButton(d, 126);
    ClickDlgButton(d, 131);
    // 126 and 124 belong to one choice, so marking the first must clear the second.
    EXPECT_TRUE(Checked(d, 126) && !Checked(d, 124));
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_VIEW_RESIZE_SETTING);
  EXPECT_EQ(gDefineSettings.updateOnResize, 1);
  EXPECT_EQ(gShellLayout.movePanelsOnMove, 0);
  EXPECT_EQ(gShellLayout.movePanelsOnResize, 1);
}

TEST_F(SettingsDialogs, InitialConditionOpensTheCommandMenuItNames) {
  WindowHandle menu = gShellWindows.commandMenuWindow;
  ASSERT_TRUE(menu);
  // The menu may start shown or hidden, so the test compares with this starting value instead of
  // expecting a fixed one.
  const int viewP = gSavedWindowState.viewP;
  dialogs().Queue(207, [](WindowHandle d) {
    ClickDlgButton(d, 209);
    ClickDlgButton(d, 210);
    ClickDlgButton(d, 212);
    ClickDlgButton(d, kIdOk);
  });
  Command(IDM_OPTION_INITIAL_CONDITION);
  EXPECT_EQ(gSavedWindowState.viewP, viewP ? 0 : 1);
  EXPECT_EQ(IsWindowVisible(menu), gSavedWindowState.viewP != 0) << "flag and window agree";
  dialogs().Queue(207, [](WindowHandle d) {
    // The same box that flipped viewP above, this time followed by a cancel, must leave the flag
    // as the first dialog set it.
    ClickDlgButton(d, 210);
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_OPTION_INITIAL_CONDITION);
  EXPECT_EQ(gSavedWindowState.viewP, viewP ? 0 : 1);
  // The menu command flips the same flag, which brings flag and window back to where the test
  // began.
  Command(IDM_VIEW_COMMAND_MENU);
  EXPECT_EQ(gSavedWindowState.viewP, viewP);
  EXPECT_EQ(IsWindowVisible(menu), viewP != 0);
}

// A key together with the keyFromCommandMenu flag as it stood while the key message was handled.
// The flag is back at 0 once the click returns, so it cannot be checked afterwards.
struct KeySeen {
  WParam key;
  int flagged;
};
// Global because a window procedure is a plain function and has no test object to write to.
std::vector<KeySeen> gKeysSeen;

LResult RecordKeys(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  if (message == kWmKeyDown) {
    gKeysSeen.push_back({wParam, gSettingsDialogState.keyFromCommandMenu});
    return 0;
  }
  // Everything but key presses gets the default handling, so the frame can be created and
  // destroyed as usual.
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(SettingsDialogs, CommandMenuButtonsSendTheirKeys) {
  WindowHandle menu = gShellWindows.commandMenuWindow;
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetDlgItemText(menu, 165), "初期(&R)");
  EXPECT_EQ(GetDlgItemText(menu, 220), "保存(&B)");

  // A frame of the test's own takes the place of the shell window, so the buttons' keys are
  // recorded instead of being carried out as commands.
  MainWindowOptions o;
  o.proc = &RecordKeys;
  o.title = "keys";
  WindowHandle frame = CreateMainFrame(o);
  ASSERT_TRUE(frame);
  WindowHandle own = CreateCommandMenuWindow(frame);
  ASSERT_TRUE(own);
  gKeysSeen.clear();
  ClickDlgButton(own, 175);
  ClickDlgButton(own, 221);
  ClickDlgButton(own, 218);
  ASSERT_EQ(gKeysSeen.size(), 3u);
  EXPECT_EQ(gKeysSeen[0].key, WParam('1'));
  // Button 175 sends its key with the flag set, while 221 sends C without it, so the receiver can
  // tell the two kinds of button apart.
  EXPECT_EQ(gKeysSeen[0].flagged, 1);
  EXPECT_EQ(gKeysSeen[1].key, WParam('C'));
  EXPECT_EQ(gKeysSeen[1].flagged, 0);
  EXPECT_EQ(gKeysSeen[2].key, WParam('W'));
  EXPECT_EQ(gSettingsDialogState.keyFromCommandMenu, 0);
  // The menu window was created for this frame, so it goes first.
  DestroyWindow(own);
  DestroyWindow(frame);
}

// These commands work on a loaded work, so the test starts from RunFixture. It does not pass
// through the SettingsDialogs teardown and therefore counts the leftover scripts itself at its
// end.
class PaintDialogsFromTheMenu : public RunFixture {};

TEST_F(PaintDialogsFromTheMenu, TheWorkEditCommandsAskThroughThePaintDialogs) {
  StartWithWork(21, 21, 1.0, 30);
  responder_->dialogs.Queue(277, [](WindowHandle d) {
    EXPECT_EQ(GetDlgItemText(d, 1363), "   3.000") << "the width starts at 3.0";
    ClickDlgButton(d, 1045);  // pen 6
    TypeDlgItemText(d, 1363, "2");
    ClickDlgButton(d, kIdOk);
  });
  SendMessage(window_, kWmCommand, IDM_WORK_EMPHASIS, 0);
  EXPECT_EQ(gEmphasisSettings.pen, 6);
  EXPECT_EQ(gEmphasisSettings.width, 2.0);
  responder_->dialogs.Queue(271, [](WindowHandle d) {
    ClickDlgButton(d, 1326);
    ClickDlgButton(d, kIdCancel);
  });
  // The whole structure is copied, so that the comparison after the cancel covers more than the
  // one setting the script touched.
  const DifferenceSettings before = gDifferenceSettings;
  SendMessage(window_, kWmCommand, IDM_WORK_DIFFERENCE_PAINT, 0);
  EXPECT_EQ(gDifferenceSettings, before);
  EXPECT_EQ(responder_->dialogs.PendingScripts(), 0u);
}

class EnglishSettingsDialogs : public SettingsDialogs {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which starts the program: the command menu gets its texts
    // when it is created.
    english_ = true;
    SettingsDialogs::SetUp();
  }
};

TEST_F(EnglishSettingsDialogs, TextsAndTheCommandMenuAreEnglish) {
  WindowHandle menu = gShellWindows.commandMenuWindow;
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetWindowText(menu), "Menu");
  EXPECT_EQ(GetDlgItemText(menu, 165), "Init(&R)");
  EXPECT_EQ(GetDlgItemText(menu, 220), "Save(&B)");
  dialogs().Queue(272, [](WindowHandle d) {
    EXPECT_EQ(GetWindowText(d), "Check Interference");
    EXPECT_EQ(GetDlgItemText(d, 1343), "No/Ouput necessary length - Ignore in Fast");
    // The dialog is opened only for its texts, and the cancel keeps the settings as they are.
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_RUN_INTERFERENCE_CHECKS);
  dialogs().Queue(234, [](WindowHandle d) {
    EXPECT_EQ(GetWindowText(d), "Setting of H-CODE");
    EXPECT_EQ(GetDlgItemText(d, 1131), "Modify CTL-File");
    ClickDlgButton(d, kIdCancel);
  });
  Command(IDM_RUN_LENGTH_OFFSETS);
}

}  // namespace
}  // namespace korvel::test
