// The settings dialogs' models without any widget: values, enable rules,
// validation and what OK leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/dialogs/block_skip_model.h"
#include "app/dialogs/clear_penki_model.h"
#include "app/dialogs/color_setting_model.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/difference_paint_model.h"
#include "app/dialogs/discoloration_model.h"
#include "app/dialogs/expand_rate_model.h"
#include "app/dialogs/initial_condition_model.h"
#include "app/dialogs/interference_check_model.h"
#include "app/dialogs/optimize_nc_model.h"
#include "app/dialogs/resize_work_model.h"
#include "app/dialogs/tool_offset_model.h"
#include "app/dialogs/tool_parameter_model.h"
#include "app/dialogs/version_model.h"
#include "app/dialogs/work_coordinate_model.h"
#include "app/shell/color_changes.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/shell_state.h"
#include "app/wiring/app_services.h"
#include "nc/interpreter_state.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/controller/controller_writeback.h"
#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/tools/active_tool.h"
#include "support/program_start.h"
#include "support/temp_dir.h"
#include "view/gdi_resources.h"

namespace korvel::test {
namespace {

// Shared fixture for tests whose models read and commit program-wide settings. Each test starts
// from reset resource, dialog and shell state, so values committed by one test cannot decide
// another. Derived fixtures must call this SetUp before adding their own state, or the resets
// would wipe it.
class SettingsModels : public ProgramStart {
 protected:
  void SetUp() override {
    ProgramStart::SetUp();
    ResetGdiResources();
    ResetSettingsDialogState();
    ResetShellState();
  }
  // Undoes the set-up in reverse: the GDI state goes first, while the base class's program state
  // is still in place.
  void TearDown() override {
    ResetGdiResources();
    ProgramStart::TearDown();
  }
};

// ---- numbers in fields ----

TEST(DialogText, ThousandsSeparators) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {{"1234", "1,234"},
                {"123", "123"},
                {"1000000", "1,000,000"},
                {"0", "0"},
                {"999999999999999999", "999,999,999,999,999,999"},
                {"1234567890123456789", "1234567890123456789"},  // more than 18 digits
                {"", ""}};
  for (const auto& c : kCases) {
    // InsertThousandsSeparators edits its argument in place, so each case works on its own copy.
    std::string t = c.in;
    InsertThousandsSeparators(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST(DialogText, FieldsReadAtMost24CharactersAndNoNumberIsZero) {
  EXPECT_DOUBLE_EQ(ReadFieldNumber("   1.500"), 1.5);
  EXPECT_DOUBLE_EQ(ReadFieldNumber("abc"), 0.0);
  EXPECT_DOUBLE_EQ(ReadFieldNumber(""), 0.0);
  EXPECT_DOUBLE_EQ(ReadFieldNumber("1e999"), 0.0) << "beyond a double is no number";
  EXPECT_FALSE(FieldNumberFits("1e999", 1e308)) << "and is refused where it is typed";
  // The limit applies to the magnitude, so a sign does not help: -1e39 is beyond 3.4e38 while
  // -1e38 is within it.
  EXPECT_FALSE(FieldNumberFits(" -1e39", 3.4e38));
  EXPECT_TRUE(FieldNumberFits(" -1e38", 3.4e38));
  EXPECT_TRUE(FieldNumberFits("abc", 1.0)) << "no number is the C library's 0";
  // The 24-character limit counts leading blanks. After 23 blanks the 7 is character 24 and is
  // read; after 24 blanks it is character 25 and is cut off, leaving only blanks, which read as 0.
  EXPECT_DOUBLE_EQ(ReadFieldNumber(std::string(23, ' ') + "7"), 7.0);
  EXPECT_DOUBLE_EQ(ReadFieldNumber(std::string(24, ' ') + "7"), 0.0);
  EXPECT_EQ(ReadFieldFloat("1e300"), 0.0f) << "beyond a float is no number";
  // The arguments are value, decimals and minimum width. "1.500" takes five characters, so four
  // blanks pad it to nine; "5.00" already fills its four.
  EXPECT_EQ(FormatFixed(1.5, 3, 9), "    1.500");
  EXPECT_EQ(FormatFixed(5.0, 2, 4), "5.00");
}

// At most one operator is worked out, and the return value tells whether one was found. A leading
// sign or an exponent's sign does not count, so "-5" and "1e-3" return 0. Dividing by zero keeps
// the left operand yet still returns 1, and a product beyond a double becomes 0.
TEST(EvaluateSimpleExpression, Table) {
  const struct {
    const char* text;
    const char* shown;  // as the field shows it again, "%10.3f" trimmed
    int applied;
  } kCases[] = {
      {"10+5", "15.000", 1},    {"10 - 2.5", "7.500", 1}, {"-5", "-5.000", 0},
      {"-5-3", "-8.000", 1},    {"2*-3", "-6.000", 1},    {"8/0", "8.000", 1},
      {"3/4", "0.750", 1},      {"abc", "0.000", 0},      {"1e-3", "0.001", 0},
      {"2.5e1+1", "26.000", 1}, {"  12.5", "12.500", 0},  {"1e308*10", "0.000", 1},
      {"", "0.000", 0},
  };
  for (const auto& c : kCases) {
    // Starts at a value no case expects, so a call that returned without storing a result would
    // show up as 99.000 instead of passing for 0.
    double r = 99;
    EXPECT_EQ(EvaluateSimpleExpression(c.text, &r), c.applied) << c.text;
    std::string shown = FormatFixed(r, 3, 10);
    shown.erase(0, shown.find_first_not_of(' '));
    EXPECT_EQ(shown, c.shown) << c.text;
  }
}

// ---- colours ----

class ColorChanges : public SettingsModels {
 protected:
  // The base SetUp resets the GDI state, so the pens and brushes can only be built after it has
  // run.
  void SetUp() override {
    SettingsModels::SetUp();
    CreateGdiResources();
  }
  // An edit table that differs from the active one in the given slots.
  static void Change(int editSlot) {
    // Copying first makes the edit table equal to the active one, so the slot altered next is the
    // only difference ApplyColorChanges can find. The XOR with a nonzero mask guarantees a
    // different colour whatever the slot held.
    CopyActiveColorsToEdit();
    gEditColors.slots[editSlot] ^= 0x00102030u;
  }
};

// Ramps are named by their first brush index and lie 50 apart, so pen 8 owns the one at 8 * 50 =
// 400. Pen 3's place at 150 is shared with the vertical cut: colour mode 0 gives it to the pen,
// mode 1 to the cut. The up cut at 50 likewise rebuilds its ramp only in mode 1.
TEST_F(ColorChanges, EachEntryRebuildsOnlyWhatDrawsWithIt) {
  const struct {
    int editSlot;
    int colourMode;
    std::vector<int> ramps;
    std::vector<std::string> pens;
  } kCases[] = {
      {kEditWork, 0, {0}, {"work", "pen0 paths"}},
      {kEditPen1 + 2, 1, {}, {"pen3 paths"}},  // ramp 150 is the vertical cut's
      {kEditPen1 + 2, 0, {150}, {"pen3 paths"}},
      {kEditPen1 + 7, 1, {400}, {"pen8 paths"}},  // pens 4-15 own their ramps
      {kEditUpCut, 1, {50}, {}},
      {kEditUpCut, 0, {}, {}},
      {kEditVerticalCut, 1, {150}, {}},
      {kEditChange2, 0, {850}, {}},
      {kEditPenki, 1, {950}, {}},
      {kEditUser, 0, {}, {}},
      {kEditToolSide, 0, {}, {"tool side"}},
      {kEditTopPath, 0, {}, {"top path"}},
      {kEditMinus, 0, {}, {"minus"}},
      {kEditBackground, 0, {}, {"background brush"}},
      {kEditToolTop, 0, {}, {"tool top"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.editSlot);
    // The mode has to be set before applying, because it decides whether a changed colour has a
    // ramp to rebuild.
    gColorModes.colorMode = c.colourMode;
    Change(c.editSlot);
    ColorRebuildLog log;
    ApplyColorChanges(&log);
    // Whole lists are compared, so a needless rebuild or a different order fails just as a missing
    // one does.
    EXPECT_EQ(log.ramps, c.ramps);
    EXPECT_EQ(log.pens, c.pens);
    // Everything but the user colour is active now, so a second apply has
    // nothing to do.
    ColorRebuildLog again;
    ApplyColorChanges(&again);
    EXPECT_TRUE(again.ramps.empty() && again.pens.empty());
  }
}

TEST_F(ColorChanges, RebuiltObjectsTakeTheNewColour) {
  CopyActiveColorsToEdit();
  gEditColors.slots[kEditPen1 + 4] = MakeColor(10, 20, 30);
  gEditColors.slots[kEditChange3] = MakeColor(200, 100, 50);
  gEditColors.slots[kEditBackground] = MakeColor(1, 2, 3);
  ApplyColorChanges();
  EXPECT_EQ(gActiveColors.slots[kColorPen1 + 4], MakeColor(10, 20, 30));
  // Slot kEditPen1 + 4 is pen 5, whose ramp starts at 5 * 50 = 250. The entry 25 places into a
  // ramp carries the chosen colour unshaded, which makes it the one to compare; the third change
  // colour's ramp at 900 is checked the same way.
  EXPECT_EQ(gShadeBrushes.colour[250 + 25], MakeColor(10, 20, 30));
  EXPECT_EQ(gDisplayPens.colour[5][1].colour, MakeColor(10, 20, 30));
  // A rebuild replaces the colour only; this path pen must still be dotted afterwards.
  EXPECT_EQ(gDisplayPens.colour[5][1].style, PenStyle::kDot);
  EXPECT_EQ(gShadeBrushes.colour[900 + 25], MakeColor(200, 100, 50));
  EXPECT_EQ(gBackgroundBrush.colour, MakeColor(1, 2, 3));
}

TEST_F(ColorChanges, ToolTopPenFollowsTheColourInForce) {
  gActiveTool.activePen = 2;
  gColorModes.toolTopColorMode = 0;  // the pen's colour
  // SetUp built the pens before the active pen and the mode were chosen here, so they are built
  // again to make the tool top start out in pen 2's colour.
  CreateGdiResources();
  const ColorRef pen2 = gActiveColors.slots[2];
  ColorSettingModel m = ColorSettingModel::FromActive();
  EXPECT_FALSE(m.EntryEnabled(kEditToolTop)) << "button and swatch follow the mode";
  EXPECT_TRUE(m.EntryEnabled(kEditTopPath));
  // Written straight into the model, past the disabled button, to show that the stored tool top
  // colour and the colour the pen draws with are separate things.
  m.colors.slots[kEditToolTop] = MakeColor(9, 9, 9);
  CommitColorSettings(m);
  EXPECT_EQ(gDisplayPens.toolTop.colour, pen2) << "the tool top still follows pen 2";
  EXPECT_EQ(gActiveColors.slots[kColorToolTop], MakeColor(9, 9, 9));

  // A fresh model starts from the colours just committed, so the mode is the only difference. The
  // log can therefore hold nothing but the tool top pen, even though no colour slot changes.
  m = ColorSettingModel::FromActive();
  m.FlipToolTopByPen();
  EXPECT_TRUE(m.EntryEnabled(kEditToolTop));
  ColorRebuildLog log;
  CommitColorSettings(m, &log);
  EXPECT_EQ(gColorModes.toolTopColorMode, 1);
  EXPECT_EQ(gDisplayPens.toolTop.colour, MakeColor(9, 9, 9));
  // With the tool top on its own colour, the active-pen slot takes that colour too instead of pen
  // 2's.
  EXPECT_EQ(gActiveColors.slots[kColorActivePen], MakeColor(9, 9, 9));
  EXPECT_EQ(log.pens, std::vector<std::string>{"tool top"});
}

TEST_F(ColorChanges, UntouchedDialogRebuildsNothingAndKeepsModes) {
  // Mode 0 means the top path follows the pen. It is set by hand so that a commit which put a
  // default back would be noticed.
  gColorModes.topPathColorMode = 0;
  ColorSettingModel m = ColorSettingModel::FromActive();
  EXPECT_TRUE(m.TopPathByPen());
  ColorRebuildLog log;
  CommitColorSettings(m, &log);
  EXPECT_TRUE(log.ramps.empty());
  EXPECT_TRUE(log.pens.empty());
  EXPECT_EQ(gColorModes.topPathColorMode, 0);
  EXPECT_EQ(gColorModes.toolTopColorMode, 1);
}

TEST_F(ColorChanges, UserColourStaysInTheEditTable) {
  ColorSettingModel m = ColorSettingModel::FromActive();
  m.colors.slots[kEditUser] = MakeColor(7, 7, 7);
  CommitColorSettings(m);
  // The user colour is not part of the active table, so FromActive has to keep the edit table's
  // value for this slot rather than lose it when the active colours are copied over.
  EXPECT_EQ(ColorSettingModel::FromActive().colors.slots[kEditUser], MakeColor(7, 7, 7));
}

TEST(ColorEntries, EveryEditSlotHasOneButtonAndSwatch) {
  std::vector<int> slots, ids;
  for (const auto& e : kColorEntryControls) {
    slots.push_back(e.editSlot);
    ids.push_back(e.buttonId);
    ids.push_back(e.swatchId);
    EXPECT_EQ(ColorEntryOfControl(e.buttonId), e.editSlot);
    EXPECT_EQ(ColorEntryOfControl(e.swatchId), e.editSlot);
  }
  // Sorted, the slots must read 0, 1, 2 and so on; a slot listed twice pushes the following ones
  // out of step.
  std::sort(slots.begin(), slots.end());
  for (int i = 0; i < kEditColorCount; ++i) EXPECT_EQ(slots[i], i);
  std::sort(ids.begin(), ids.end());
  // Buttons and swatches share one id space, since ColorEntryOfControl looks up both. After
  // sorting, equal ids would be neighbours, so finding no adjacent pair proves there are no
  // duplicates.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are unique";
}

// ---- paint ----

TEST(ClearPenki, AllOneByOneGivesTheSameAsCheckAll) {
  ClearPenkiModel one;
  // Result is checked before each flip, so it must stay 0 with none up to fourteen pens chosen.
  // Only the fifteenth turns it into 16, the value for all pens.
  for (int p = 1; p <= 15; ++p) {
    EXPECT_EQ(one.Result(), 0);
    one.FlipPen(p);
  }
  EXPECT_EQ(one.Result(), 16);
  ClearPenkiModel all;
  all.FlipAll();
  EXPECT_EQ(all.Result(), 16);
  // Taking one pen out drops the result to 0 but leaves the check-all toggle on. That is why the
  // next FlipAll clears every pen instead of putting pen 8 back.
  all.FlipPen(8);
  EXPECT_EQ(all.Result(), 0);
  all.FlipAll();  // the toggle was on: all off
  for (bool p : all.pens) EXPECT_FALSE(p);
  // Control ids do not run in step with the pens: 1069 and 1084 lie 15 apart while pens 8 and 15
  // lie 7 apart, so a plain subtraction cannot replace the lookup. The check-all box belongs to no
  // pen and gives 0.
  EXPECT_EQ(PenOfControl(1084), 15);
  EXPECT_EQ(PenOfControl(1069), 8);
  EXPECT_EQ(PenOfControl(kIdClearAll), 0);
}

TEST(DifferencePaint, PenNumberIsCheckedOnlyInPenMode) {
  const struct {
    int byPen, pen;
    bool ok;
  } kCases[] = {{1, 0, false}, {1, 16, false}, {1, 1, true},  {1, 15, true},
                {0, 0, true},  {0, 99, true},  {1, -3, false}};
  for (const auto& c : kCases) {
    DifferencePaintModel m;
    m.s.markByPen = c.byPen;
    m.s.pen = c.pen;
    // Validate returns the message to show, and an empty string means the input is accepted.
    // Outside pen mode even 99 passes, because the number is not used as a condition there.
    EXPECT_EQ(m.Validate().empty(), c.ok) << c.byPen << " " << c.pen;
    if (!c.ok) {
      EXPECT_EQ(m.Validate(), "Pen No = 1-15");
    }
  }
  DifferencePaintModel m;
  // The setting is stored the other way round from the question put to the user: keeping the
  // original colour means clearUnmarked is 0.
  m.SetKeepOriginalColour(true);
  EXPECT_EQ(m.s.clearUnmarked, 0);
}

TEST(Discoloration, BandsNest) {
  // Band arguments count from 0, so Flip(2) is band 3. A flip that would break the nesting is
  // ignored without an error, and Count shows whether it took effect.
  DiscolorationModel m;
  // Band 3 cannot come on before band 2, nor band 2 before band 1.
  m.Flip(2);
  m.Flip(1);
  EXPECT_EQ(m.Count(), 0);
  m.Flip(0);
  m.Flip(1);
  m.Flip(2);
  EXPECT_EQ(m.Count(), 3);
  // Band 1 cannot go off while band 2 is on; band 2 not while band 3 is.
  EXPECT_FALSE(m.CheckEnabled(0));
  EXPECT_FALSE(m.CheckEnabled(1));
  EXPECT_TRUE(m.CheckEnabled(2));
  m.Flip(0);
  m.Flip(1);
  EXPECT_EQ(m.Count(), 3);
  m.Flip(2);
  EXPECT_EQ(m.Count(), 2);
  // Count is 2 here, so the limits of bands 1 and 2 can be edited and those of band 3 cannot.
  EXPECT_TRUE(m.FieldsEnabled(1));
  EXPECT_FALSE(m.FieldsEnabled(2));
}

TEST_F(SettingsModels, DiscolorationOkStoresModesCountAndLevels) {
  DiscolorationModel m = DiscolorationModel::FromSettings();
  // Only the first band is switched on, so OK must store a count of 1 along with that band's mode
  // and limits.
  m.Flip(0);
  m.bands[0].upper = 10.5f;
  m.bands[0].lower = -2.0f;
  CommitDiscoloration(m);
  EXPECT_EQ(gHeightColourBands.bandCount, 1);
  EXPECT_EQ(gHeightColourBands.bands[0].mode, 1);
  EXPECT_EQ(gHeightColourBands.bands[0].upper, 10.5f);
}

// ---- controller memory ----

class ControllerMemory : public SettingsModels {
 protected:
  void SetUp() override {
    SettingsModels::SetUp();
    // Each D and H line holds an offset and a wear value. D981 has four decimals, one more than
    // the dialog shows, which lets the tests tell a stored value from one read back off the
    // screen.
    path_ = dir_.Write("machine.ctl",
                       "NAME(MAX20) DIALOG\n"
                       "MEMORY D01= 4.000000,0.000000\n"
                       "MEMORY D981= 1.2345,0.5\n"
                       "MEMORY H01= 100.0,0.5\n"
                       "MEMORY G54= (10,20,30)\n"
                       "EOR = %\n");
    // ReadControllerTable finds its file through this entry, so the path must be in place before
    // the call. The write time is taken last, as the baseline for Untouched.
    gDefinitionFileState.entries[kDefCtl].path = path_;
    ReadControllerTable();
    GetFileLastWriteTime(path_, &before_);
  }
  // Either a changed write time or a .bak file counts as a touch. Looking for the backup as well
  // covers a write that comes too soon after set-up to move the time.
  bool Untouched() {
    FileTime now;
    GetFileLastWriteTime(path_, &now);
    return now == before_ && !std::filesystem::exists(path_ + ".bak");
  }
  TempDir dir_;
  std::string path_;
  FileTime before_;
};

TEST_F(ControllerMemory, LastOffsetPageShowsD981ToD999AndABlankRow) {
  ToolOffsetModel m = ToolOffsetModel::FromTables(0);
  // A page holds 20 numbers, so tab p is labelled p * 20 + 1: page 4 gives 81 and page 49 gives
  // 981. Row r of page 49 is 980 + r, so row 19 is D999 and row 20 would be 1000, which has no
  // place.
  EXPECT_EQ(ToolOffsetModel::TabLabel(0), "01");
  EXPECT_EQ(ToolOffsetModel::TabLabel(4), "81");
  EXPECT_EQ(ToolOffsetModel::TabLabel(5), "101");
  EXPECT_EQ(ToolOffsetModel::TabLabel(49), "981");
  m.page = 49;
  EXPECT_EQ(m.RowLabel(1), "D981");
  EXPECT_EQ(m.RowLabel(19), "D999");
  // The stored 1.2345 is shown rounded to three decimals and padded to nine characters.
  EXPECT_EQ(m.OffsetText(1), "    1.235");
  EXPECT_FALSE(m.RowUsed(20));
  EXPECT_EQ(m.RowLabel(20), "");
  EXPECT_EQ(m.OffsetText(20), "");
  m.ReadRow(20, "5", "5");  // number 1000 is never stored
  EXPECT_EQ(m.offset[999 + 0], gToolOffsetTables.dValue[999]);
  m.page = 0;
  EXPECT_TRUE(m.RowUsed(20));
  EXPECT_EQ(m.RowLabel(2), "D02");
}

TEST_F(ControllerMemory, OkWithNothingChangedLeavesTheFileAlone) {
  ToolOffsetModel m = ToolOffsetModel::FromTables(0);
  // Every page read back as shown, as the tab notifications do.
  for (m.page = 0; m.page < kOffsetPageCount; ++m.page)
    for (int r = 1; r <= 20; ++r) m.ReadRow(r, m.OffsetText(r), m.WearText(r));
  // D981 was read back as 1.235, yet this must not count as an edit. Were the shown text simply
  // parsed, the commit would cut the stored digits and rewrite the file although write-back was
  // asked for with nothing changed.
  EXPECT_EQ(CommitToolOffsets(m, 1), 1);
  EXPECT_EQ(gToolOffsetTables.dValue[981], 1.2345f) << "an untouched field keeps its digits";
  WorkCoordinateModel w = WorkCoordinateModel::FromTable();
  for (w.page = 0; w.page < kWorkPageCount; ++w.page)
    for (int r = 1; r <= 10; ++r)
      for (int a = 0; a < 3; ++a) w.ReadField(r, a, w.FieldText(r, a));
  EXPECT_EQ(CommitWorkCoordinates(w, 1), 1);
  EXPECT_TRUE(Untouched());
}

TEST_F(ControllerMemory, AChangedOffsetIsWrittenBackOnlyWhenAsked) {
  ToolOffsetModel m = ToolOffsetModel::FromTables(0);
  m.ReadRow(2, "2.5", m.WearText(2));
  // The second argument decides whether the definition file is rewritten. With 0 the new offset
  // reaches the tables in memory and the file stays as it was.
  EXPECT_EQ(CommitToolOffsets(m, 0), 1);
  EXPECT_EQ(gToolOffsetTables.dValue[2], 2.5f);
  EXPECT_TRUE(Untouched());
  m.ReadRow(3, "3.25", "0.125");
  EXPECT_EQ(CommitToolOffsets(m, 1), kRewriteOk);
  EXPECT_FALSE(Untouched());
  // Reading the file again replaces the values in memory, so the checks below see what was really
  // written. H01 is included to show that writing D values leaves the H lines intact.
  ReadControllerTable();
  EXPECT_EQ(gToolOffsetTables.dValue[3], 3.25f);
  EXPECT_EQ(gToolOffsetTables.dWear[3], 0.125f);
  EXPECT_EQ(gToolOffsetTables.hValue[1], 100.0f);
}

TEST_F(ControllerMemory, WithoutWearTheWearColumnIsOff) {
  gControllerSettings.toolOffsetMemoryType = 1;
  ToolOffsetModel m = ToolOffsetModel::FromTables(1);
  EXPECT_FALSE(m.WearEnabled());
  EXPECT_EQ(m.RowLabel(1), "H01");
  EXPECT_EQ(m.Title(), "工具長補正値(H-CODE)設定");
  // The wear text "7" is handed in on purpose; with the column off it must be dropped, leaving the
  // 0.5 read from the file.
  m.ReadRow(1, "90", "7");
  CommitToolOffsets(m, 0);
  EXPECT_EQ(gToolOffsetTables.hValue[1], 90.0f);
  EXPECT_EQ(gToolOffsetTables.hWear[1], 0.5f) << "the wear table stays untouched";
}

TEST_F(ControllerMemory, WorkCoordinateRowsAndExpressions) {
  WorkCoordinateModel w = WorkCoordinateModel::FromTable();
  // Work coordinate pages hold 10 rows, so tab 19 is labelled 19 * 10 + 1 = 191. Rows 1 to 6 are
  // G54 to G59 and later ones count from P1, so row 200 is P194. The OSP family shows the bare
  // number.
  EXPECT_EQ(WorkCoordinateModel::TabLabel(19), "191");
  EXPECT_EQ(w.RowLabel(1), "1(G54)");
  EXPECT_EQ(w.RowLabel(6), "6(G59)");
  EXPECT_EQ(w.RowLabel(7), "7(P1)");
  w.page = 19;
  EXPECT_EQ(w.RowLabel(10), "200(P194)");
  w.family = kFamilyOsp;
  EXPECT_EQ(w.RowLabel(10), "200");
  w.page = 0;
  EXPECT_EQ(w.FieldText(1, 0), "    10.000");
  // Fields take simple sums, so the third axis becomes 30.5. In "1e-3" the minus belongs to the
  // exponent, and the field reads 0.001 rather than a subtraction.
  w.ReadField(1, 2, "30+0.5");
  w.ReadField(2, 0, "1e-3");
  EXPECT_EQ(w.entries[1][2], 30.5);
  EXPECT_EQ(w.entries[2][0], 0.001);
  gWorkCoordinateTable.entry[0][0] = 42;  // the external offset is not the dialog's
  // The model and the table now disagree on entry 0, so a commit that copied the whole array would
  // turn 42 into 7.
  w.entries[0][0] = 7;
  EXPECT_EQ(CommitWorkCoordinates(w, 1), kRewriteOk);
  EXPECT_EQ(gWorkCoordinateTable.entry[0][0], 42);
  ReadControllerTable();
  EXPECT_EQ(gWorkCoordinateTable.entry[1][2], 30.5);
  EXPECT_EQ(gWorkCoordinateTable.entry[2][0], 0.001);
}

TEST_F(ControllerMemory, ReadOnlyDefinitionIsReportedAndLeftAsItIs) {
  // Kept from before the attempt, so the comparison afterwards covers the whole content and not
  // just the write time.
  const std::string text = ReadWholeFile(path_);
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  ToolOffsetModel m = ToolOffsetModel::FromTables(0);
  m.ReadRow(1, "9", m.WearText(1));
  EXPECT_EQ(CommitToolOffsets(m, 1), kRewriteReadOnly);
  EXPECT_EQ(ReadWholeFile(path_), text);
  EXPECT_FALSE(recorder_->boxes.empty()) << "the failure is reported";
  chmod(path_.c_str(), 0644);
}

// ---- run options ----

TEST(PauseChecks, AnyPauseModeSetsTheFlag) {
  // Each check has its own pausing value: 2 for rapid, 4 for arbor, 3 for height and chip, 2 for
  // spindle. The row 1, 3, 2, 2, 1 sits one below each of them and must leave the flag at 0.
  const struct {
    int rapid, arbor, height, chip, spindle, active;
  } kCases[] = {{2, 0, 0, 0, 0, 1}, {0, 4, 0, 0, 0, 1}, {0, 0, 3, 0, 0, 1}, {0, 0, 0, 3, 0, 1},
                {0, 0, 0, 0, 2, 1}, {1, 3, 2, 2, 1, 0}, {0, 0, 0, 0, 0, 0}};
  for (const auto& c : kCases)
    EXPECT_EQ(PauseChecksActive(c.rapid, c.arbor, c.height, c.chip, c.spindle), c.active);
}

TEST_F(SettingsModels, InterferenceOkRecomputesThePauseFlag) {
  // With the spindle check off, the flag depends only on the checks this dialog edits.
  gDefineSettings.spindleCheckMode = 0;
  InterferenceCheckModel m = InterferenceCheckModel::FromSettings();
  m.Click(1346);  // rapid: Yes/Stop
  CommitInterferenceChecks(m);
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  EXPECT_EQ(gDefineSettings.alarmStopConfigured, 1);
  m.Click(1338);
  m.Click(1341);
  m.Click(1347);
  m.Click(1351);
  CommitInterferenceChecks(m);
  EXPECT_EQ(gDefineSettings.alarmStopConfigured, 0);
  // Changed behind the model's back: the commit must take the spindle mode from the settings in
  // force when it recomputes the flag, and must not write it back.
  gDefineSettings.spindleCheckMode = 2;
  CommitInterferenceChecks(m);
  EXPECT_EQ(gDefineSettings.alarmStopConfigured, 1) << "the spindle check still pauses";
  EXPECT_EQ(gDefineSettings.spindleCheckMode, 2);
  // Both ids clicked here drive the same radio group, modes[1], although they are far apart; the
  // later click replaces the earlier choice.
  m.Click(1354);
  EXPECT_EQ(m.modes[1], 4);
  m.Click(1343);
  EXPECT_EQ(m.modes[1], 1);
}

TEST_F(SettingsModels, BlockSkipSetsTheActiveFlag) {
  gOptionalSkipSwitches[0] = 1;
  BlockSkipModel m = BlockSkipModel::FromSettings();
  m.Flip(9);
  CommitBlockSkip(m);
  EXPECT_EQ(gOptionalSkipSwitches[9], 1);
  EXPECT_EQ(gOptionalSkipSwitches[0], 1) << "switch 0 is not the dialog's";
  EXPECT_EQ(gControllerSettings.anyBlockSkipSwitch, 1);
  m.Flip(9);
  CommitBlockSkip(m);
  // Switch 0 is still on here, so it must not count towards the flag; only the switches the dialog
  // offers do.
  EXPECT_EQ(gControllerSettings.anyBlockSkipSwitch, 0);
  EXPECT_EQ(gOptionalSkipSwitches[0], 1);
}

TEST_F(SettingsModels, OptimizeNeverLetsBothOutputsBeNone) {
  OptimizeNcModel m = OptimizeNcModel::FromSettings();
  m.Click(kCutDataIds[0]);  // cut data: none
  EXPECT_EQ(m.cutData, 0);
  // Each output's "none" button is disabled while the other output is none, which is what keeps
  // one of them on. The name fields go off along with the output they belong to.
  EXPECT_FALSE(m.Enabled(kOptNcIds[0]));
  EXPECT_FALSE(m.Enabled(kIdCutDataName));
  EXPECT_FALSE(m.Enabled(kIdCutDataAutoName));
  m.Click(kOptNcIds[0]);  // disabled: nothing changes
  EXPECT_EQ(m.optNc, 2);
  m.Click(kCutDataIds[3]);  // binary
  EXPECT_TRUE(m.Enabled(kOptNcIds[0]));
  m.Click(kOptNcIds[0]);
  EXPECT_EQ(m.optNc, 0);
  EXPECT_FALSE(m.Enabled(kCutDataIds[0]));
  for (int id :
       std::initializer_list<int>{kIdEscapeHeight, kIdEscapeLabel, kIdOptNcName, kIdOptNcAutoName,
                                  1060, 1061, 1062, 1055, 1054, 1057, 1056})
    EXPECT_FALSE(m.Enabled(id)) << id;
  EXPECT_TRUE(m.Enabled(kCutDataIds[1]));
  // The mirror case: with the optimized NC output at none, this button is disabled and the click
  // is ignored, so cut data stays at 3.
  m.Click(kCutDataIds[0]);
  EXPECT_EQ(m.cutData, 3);
  // Choosing an output again brings its dependent options back, so the clicks that follow take
  // effect and can be checked after the commit.
  m.Click(kOptNcIds[1]);
  EXPECT_TRUE(m.Enabled(1056));
  m.Click(1056);
  m.Click(kIdOptNcAutoName);
  m.escapeHeight = 7.5f;
  CommitOptimizeNc(m);
  EXPECT_EQ(gOptimizeSettings.optAirCut, 3);
  EXPECT_EQ(gOptimizeSettings.optNc, 1);
  EXPECT_EQ(gOptimizeSettings.cutData, 3);
  EXPECT_EQ(gOptimizeSettings.optNcNameMode, 1);
  EXPECT_EQ(gOptimizeSettings.escapeHeight, 7.5f);
}

TEST_F(SettingsModels, OptimizeNamePreviewsFollowTheNamingBoxes) {
  std::snprintf(gNcReadState.NcPath, sizeof gNcReadState.NcPath, "%s", "/x/PART.NC");
  OptimizeNcModel m = OptimizeNcModel::FromSettings();
  const std::string fixed = m.CutDataNamePreview();
  EXPECT_NE(fixed.find("CUTDATA.TXT"), std::string::npos) << fixed;
  m.Click(kIdCutDataAutoName);
  EXPECT_NE(m.CutDataNamePreview(), fixed);
}

// ---- window and environment ----

TEST(VersionTexts, FromTheFigures) {
  MemoryStatusKb mem;
  // The fraction shows that figures are cut, not rounded: 16384123.7 becomes 16,384,123.
  mem.totalPhysical = 16384123.7;
  mem.availablePhysical = 1024;
  mem.totalPageFile = 999;
  mem.availablePageFile = 0;
  VersionTexts t = MakeVersionTexts("Linux 6.1.0", 0, mem, 3);
  EXPECT_EQ(t.os, "OS: Linux 6.1.0");
  EXPECT_EQ(t.workSize, "undefined ");
  EXPECT_EQ(t.physicalTotal, "16,384,123");
  EXPECT_EQ(t.physicalFree, "1,024");
  EXPECT_EQ(t.virtualTotal, "999");
  EXPECT_EQ(t.virtualFree, "0");
  EXPECT_EQ(t.windows, "3");
  // The work size comes in bytes and is shown in units of 1024, so 2048 * 1024 gives 2,048. A size
  // of 0 gives the word "undefined" with a trailing blank instead.
  EXPECT_EQ(MakeVersionTexts("", 2048 * 1024, mem, 0).workSize, "2,048");
}

TEST_F(SettingsModels, ExpandRateAndHandToolSizesStayUsable) {
  const struct {
    const char* text;
    double rate;
  } kCases[] = {{"2.5", 2.5}, {"0", 5.0}, {"abc", 5.0}, {"-3", 5.0}, {"5.00", 5.0}, {"0.5", 0.5}};
  for (const auto& c : kCases) {
    ExpandRateModel m = ExpandRateModel::FromSettings();
    // Zero, negative or unreadable text leaves the rate at 5.0, so a rate that is not positive
    // never gets into the model.
    m.Read(c.text);
    EXPECT_DOUBLE_EQ(m.rate, c.rate) << c.text;
  }
  ToolParameterModel t = ToolParameterModel::FromSettings();
  EXPECT_EQ(t.Text(0), "0.50");
  // Zero and text that is no number are refused, so the first two sizes keep 0.5 and 5.0 through
  // the commit while the valid third one is stored.
  t.Read(0, "0");
  t.Read(1, "x");
  t.Read(2, "2.25");
  CommitToolParameters(t);
  EXPECT_EQ(gDefineSettings.weldingHeight, 0.5f);
  EXPECT_EQ(gDefineSettings.weldingWidth, 5.0f);
  EXPECT_EQ(gDefineSettings.grinderDepth, 2.25f);
  t.Read(7, "4");
  CommitToolParameters(t);
  EXPECT_EQ(gDefineSettings.heraWidth, 4.0f);
}

TEST_F(SettingsModels, InitialConditionStoresTheStartUpFlags) {
  InitialConditionModel m = InitialConditionModel::FromSettings();
  for (int id : std::initializer_list<int>{kIdInitPosition, kIdInitWorkColor, kIdInitToolColor,
                                           kIdInitLineColor, kIdInitBackground, kIdInitCommandMenu})
    m.Flip(id);
  CommitInitialConditionSaveFlags(m);
  const SavedWindowState& s = gSavedWindowState;
  EXPECT_EQ(s.display + s.workColor + s.toolColor + s.lineColor + s.background, 5);
  // The model's own flag is 1 after the flip, so a 0 here shows that the commit leaves this one
  // out on purpose.
  EXPECT_EQ(s.viewP, 0) << "the live command-menu flag is the caller's";
  EXPECT_EQ(m.viewP, 1);
}

TEST_F(SettingsModels, ResizeRadiosSetTheirSetting) {
  ResizeWorkModel m = ResizeWorkModel::FromSettings();
  // The setting starts at 0, so the 1 found after the commit can only come from the click. The
  // three choices end up in two places, one in the define settings and two in the shell layout.
  EXPECT_EQ(m.values[0], 0);
  m.Click(126);
  m.Click(128);
  m.Click(131);
  CommitResizeWork(m);
  EXPECT_EQ(gDefineSettings.updateOnResize, 1);
  EXPECT_EQ(gShellLayout.movePanelsOnResize, 0);
  EXPECT_EQ(gShellLayout.movePanelsOnMove, 0);
}

}  // namespace
}  // namespace korvel::test
