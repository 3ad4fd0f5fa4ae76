/*
 * Checks what the info panel writes into its fields for given machine, NC and measuring state. A
 * hook records each drawn field's rectangle, text and border in a global list; a test sets the
 * global state, calls a draw function and looks up the last record for a rectangle. Because older
 * records stay in the list, a test that expects something not to be drawn, or counts draws, has to
 * clear it first. Leading tabs belong to the recorded text and must match exactly.
 */
#include "view/info_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nc/interpreter_state.h"
#include "nc/nc_services.h"
#include "paint_fixture.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "work/run_shared.h"

namespace korvel::test {
namespace {

struct Drawn {
  PanelRect rect;
  std::string text;
  int border;
};
std::vector<Drawn> gDrawn;

class InfoPanelTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    gDrawn.clear();
    gInfoPanelHooks.fieldDrawn = [](const PanelRect& r, const std::string& text, int border) {
      gDrawn.push_back({r, text, border});
    };
  }
  void TearDown() override {
    // One test installs a reader plug-in hook; resetting the hooks here keeps the later tests on
    // the plain NC text.
    gNcServiceHooks = NcServiceHooks{};
    PaintTest::TearDown();
  }
  // The last text drawn into a field, and its border.
  const Drawn* Last(const PanelRect& r) const {
    // Searching from the end gives the newest text when a field was drawn repeatedly. The pointer
    // leads into gDrawn, so it must not be kept across another draw or a clear.
    for (auto it = gDrawn.rbegin(); it != gDrawn.rend(); ++it)
      if (it->rect == r) return &*it;
    return nullptr;
  }
  std::string Text(const PanelRect& r) const {
    const Drawn* d = Last(r);
    // A field that was not drawn gives a readable mismatch instead of a null dereference.
    return d ? d->text : "<none>";
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Drawn& d : gDrawn) t.push_back(d.text);
    return t;
  }
};

TEST_F(InfoPanelTest, TheNcLineOfEachDisplayState) {
  std::strcpy(gNcReadState.BlockText, "G01X10.Y5.");
  gNcReadState.SubLine = 12;
  gInfoPanelState.ncFilePath = "/nc/part.nc";
  struct Case {
    int state;
    int english;
    const char* label;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, "\tNcdata\t", "- Not Selected -"},
      {0, 0, "\tNCﾃﾞｰﾀ\t", "- 未選択 -"},
      {1, 1, "\tNcdata\t", "/nc/part.nc"},
      {2, 1, "\t\t12:", "G01X10.Y5."},
      {3, 1, "", "Not Cut"},
      {3, 0, "", "そこは選択中のNCデータで切削されていません"},
      {4, 1, "", "-"},
      {5, 1, "", ""},
  };
  // A reference, not a copy: drawing can move the boundary between label and text, and the lookups
  // need the rectangles as they are after the draw.
  const InfoPanelFields& f = gInfoPanelFields;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    gShellShared.englishUi = c.english;
    gInfoPanelFields.ncLineDisplayState = c.state;
    // Set again for each case because drawing state 1 puts SubLine back to 1, which would turn the
    // expected "12:" of state 2 into "1:".
    gNcReadState.SubLine = 12;
    gDrawn.clear();
    DrawNcInfoLine();
    EXPECT_EQ(Text(f.ncLineLabel), c.label);
    EXPECT_EQ(Text(f.ncLineText), c.text);
  }
}

TEST_F(InfoPanelTest, ASelectedProgramSetsTheBoundaryAndRestartsTheLines) {
  gInfoPanelFields.ncLineDisplayState = 1;
  // Starts away from 220 so that the test can tell that drawing moved the boundary.
  gInfoPanelFields.ncLineLabel.right = 300;
  gNcReadState.LocatedLine = 7;
  DrawNcInfoLine();
  EXPECT_EQ(gInfoPanelFields.ncLineLabel.right, 220);
  EXPECT_EQ(gInfoPanelFields.ncLineText.left, 220);
  EXPECT_EQ(gNcReadState.SubLine, 1);
  EXPECT_EQ(gNcReadState.LocatedLine, 0);
}

// At depth 1 the name comes from Levels[0] and takes over the label, so the line number moves into
// the text, right-aligned to eight places: seven spaces and "8".
TEST_F(InfoPanelTest, ARunningLineInsideASubProgramShowsItsNameAndLine) {
  gInfoPanelFields.ncLineDisplayState = 2;
  gNcReadState.SubDepth = 1;
  std::strcpy(gNcReadState.Levels[0].SubName, "O1234");
  gNcReadState.SubLine = 8;
  std::strcpy(gNcReadState.BlockText, "G00Z5.");
  DrawNcInfoLine();
  EXPECT_EQ(Text(gInfoPanelFields.ncLineLabel), "\t\tO1234");
  EXPECT_EQ(Text(gInfoPanelFields.ncLineText), "       8:G00Z5.");
  EXPECT_GE(gInfoPanelFields.ncLineLabel.right, 220);
}

// The text is built from the current move instead of the NC block. Each number takes nine places
// with three decimals, so -2.5 becomes "   -2.500", and a rapid move leaves out the feed.
TEST_F(InfoPanelTest, WithAReaderPlugInTheRunningLineShowsTheMove) {
  gNcServiceHooks.readerPluginSelected = [] { return 1; };
  gInfoPanelFields.ncLineDisplayState = 2;
  gCurrentMove.motionMode = 3;
  gCurrentMove.blockEnd[0] = 1;
  gCurrentMove.blockEnd[1] = -2.5;
  gCurrentMove.blockEnd[2] = 30;
  gCurrentMove.feed = 1200;
  DrawNcInfoLine();
  EXPECT_EQ(Text(gInfoPanelFields.ncLineText),
            "ARC(CCW):    1.000,   -2.500,   30.000 , FEED= 1200.000");
  gCurrentMove.motionMode = 0;
  DrawNcInfoLine();
  EXPECT_EQ(Text(gInfoPanelFields.ncLineText), "RAPID:    1.000,   -2.500,   30.000");
}

TEST_F(InfoPanelTest, ALocatedLineFromASubProgramShowsPositive) {
  gInfoPanelFields.ncLineDisplayState = 6;
  gInfoPanelState.locatedBlockText = "G01X1.";
  for (int line : {42, -42}) {
    gNcReadState.LocatedLine = line;
    gDrawn.clear();
    DrawNcInfoLine();
    std::vector<std::string> plain;
    // Border -1 marks text drawn without a field frame. Line number and block arrive as two such
    // draws, and the sign of LocatedLine is dropped, so 42 and -42 look the same.
    for (const Drawn& d : gDrawn)
      if (d.border == -1) plain.push_back(d.text);
    EXPECT_EQ(plain, (std::vector<std::string>{"42: ", "G01X1."}));
  }
}

TEST_F(InfoPanelTest, PositionsFollowTheControllerIncrement) {
  gToolPosition.controlPoint[0] = 1.5;
  gToolPosition.controlPoint[1] = -20.25;
  gToolPosition.controlPoint[2] = 100;
  gInfoPanelState.controlPointInWork = 1;
  // The decimals follow the resolution: 100 gives two, 1000 three and 10000 four. The part before
  // the point stays five places wide, so the whole text grows with the decimals.
  const struct {
    int resolution;
    const char* x;
  } cases[] = {{1000, "\t\t    1.500"}, {100, "\t\t    1.50"}, {10000, "\t\t    1.5000"}};
  for (const auto& c : cases) {
    gControllerSettings.unitResolution = c.resolution;
    ShowToolPositionFields(1);
    EXPECT_EQ(Text(panel::ControlAxisValue(0)), c.x);
  }
  // Machine coordinates add the work offset; only moving axes are redrawn.
  gControllerSettings.unitResolution = 1000;
  gInfoPanelState.controlPointInWork = 0;
  gCurrentWorkOffset[2] = -50;
  gCurrentMove.moveStart[2] = 0;
  // Start and end differ on Z alone, so one field is drawn: 100 + (-50) = 50.000.
  gCurrentMove.moveEnd[2] = 1;
  gDrawn.clear();
  ShowToolPositionFields(0);
  // Must stop the test on failure, since the next line reads the first record.
  ASSERT_EQ(gDrawn.size(), 1u);
  EXPECT_EQ(gDrawn[0].text, "\t\t   50.000");
}

TEST_F(InfoPanelTest, MeasuredValuesAndTheirSpecialTexts) {
  gStrokePointCount = 0;
  ShowMeasureFields();
  for (int row = 5; row <= 11; ++row) EXPECT_EQ(Text(panel::Measured(row, 1)), "\t-");
  gStrokePointCount = 2;
  // The values fill rows 5 to 11 in order. Row 9 gets 10000, which is shown as a plane, and row 11
  // gets a radius of 0, which is shown as a dash.
  gMeasureResults = {1, 2, 3, 4, 10000, -12.5, 0};
  ShowMeasureFields();
  EXPECT_EQ(Text(panel::Measured(5, 1)), "\t\t    1.000");
  EXPECT_EQ(Text(panel::Measured(9, 1)), "\t*PLANE*");
  EXPECT_EQ(Text(panel::Measured(10, 1)), "\t\t  -12.500");
  EXPECT_EQ(Text(panel::Measured(11, 1)), "\t-");
  gMeasureResults.radius3pt = 100000;
  ShowMeasureFields();
  EXPECT_EQ(Text(panel::Measured(11, 1)), "\t*LINE*");
  // The slopes reuse rows 7 and 8 with five decimals, so 0.000001 shows as 0.00000. A first
  // argument of 2 replaces the number in row 8 with "none".
  ShowSlopeFields(0, 0.000001, -0.25);
  EXPECT_EQ(Text(panel::Measured(7, 1)), "\t\t   0.00000");
  EXPECT_EQ(Text(panel::Measured(8, 1)), "\t\t  -0.25000");
  ShowSlopeFields(2, 0, 0);
  EXPECT_EQ(Text(panel::Measured(8, 1)), "\tnone");
}

TEST_F(InfoPanelTest, StopModesAndRunButtons) {
  gShellShared.englishUi = 1;
  gStopMode = 3;
  gCuttingMode = 0;
  DrawStopModeFields();
  EXPECT_EQ(Last(panel::StopSingle())->border, static_cast<int>(FieldBorder::kSunken));
  EXPECT_EQ(Last(panel::StopNone())->border, static_cast<int>(FieldBorder::kRaised));
  EXPECT_EQ(Text(panel::RunGo()), "\tSTOP");
  EXPECT_EQ(Last(panel::RunGo())->border, static_cast<int>(FieldBorder::kSunken));
  gRunPaused = 1;
  // While paused the button blinks: phase 1 shows GO and phase 0 draws the field empty.
  gInfoPanelState.goBlinkPhase = 1;
  DrawStopModeFields();
  EXPECT_EQ(Text(panel::RunGo()), "\tGO");
  gInfoPanelState.goBlinkPhase = 0;
  DrawStopModeFields();
  EXPECT_EQ(Text(panel::RunGo()), "\t");
  gInfoPanelState.externalWaitActive = 1;
  // Without this the search would still find the GO field from the earlier draws.
  gDrawn.clear();
  DrawStopModeFields();
  EXPECT_EQ(Last(panel::RunGo()), nullptr);
  gRunPaused = 0;
}

TEST_F(InfoPanelTest, TheWholePanelInBothLanguages) {
  gWorkState = 0;
  gWorkGrid.gridPitch = 0.1;
  gShellShared.englishUi = 1;
  DrawInfoPanel();  // through the hook the lower subsystems call
  // A copy is needed because the list is cleared before the Japanese pass, while the English texts
  // are searched once more at the end.
  std::vector<std::string> english = Texts();
  for (const char* t : {"\tControl Point", "\tD-Code", "\tH-Code", "\tWorkpiece", "\tMeasured Data",
                        "\tCount", "\tDelta-X", "\tDis", "\tR(3PT)", "\tWork\t", "\tMax-X",
                        "\tMin-Z", "\tPitch:0.100\t", "\tundefined", "\tXm", "\t+", "\t-"}) {
    EXPECT_NE(std::find(english.begin(), english.end(), t), english.end()) << t;
  }
  gDrawn.clear();
  gShellShared.englishUi = 0;
  ViewDrawInfoPanel();
  std::vector<std::string> japanese = Texts();
  for (const char* t :
       {"\t制御点座標値", "\t径補正値", "\t長補正値", "\tﾜｰｸ座標", "\t計測位置のデータ", "\t点数",
        "\tX増分", "\t距離", "\tR値(3PT)", "\t被切削材\t", "\t最大Ｘ値", "\t最小Ｚ値",
        "\t精度:0.100\t", "\tﾉﾝｽﾄｯﾌﾟ"}) {
    EXPECT_NE(std::find(japanese.begin(), japanese.end(), t), japanese.end()) << t;
  }
  EXPECT_EQ(std::find(english.begin(), english.end(), "\tGET"), english.end());
}

TEST_F(InfoPanelTest, AGroupDrawnAloneIsShownAtOnce) {
  // A lambda without captures can still reach a static. It keeps its value between runs, hence the
  // separate reset.
  static int presents;
  presents = 0;
  gViewWindowHooks.presentWindow = [](const Canvas&, const CanvasRect&) { ++presents; };
  ShowWorkSizeFields();
  EXPECT_EQ(presents, 1);
  AcquireMainDc();
  // Inside an outer acquisition both groups draw but nothing is presented; the single release
  // below then shows them together.
  ShowStrokePointFields();
  ShowWorkSizeFields();
  EXPECT_EQ(presents, 1);
  ReleaseMainDc();
  EXPECT_EQ(presents, 2);
}

// The stock's top of 25 and bottom of -5 appear in rows 3 and 6, while row 4 takes the X origin of
// the work box.
TEST_F(InfoPanelTest, WorkExtentsWithAWork) {
  MakeStock(11, 11, 1.0, 25, -5);
  gWorkBox.originX = -3;
  ViewShowWorkSizeFields();
  EXPECT_EQ(Text(panel::WorkSize(3, 1)), "\t\t   25.000");
  EXPECT_EQ(Text(panel::WorkSize(4, 1)), "\t\t   -3.000");
  EXPECT_EQ(Text(panel::WorkSize(6, 1)), "\t\t   -5.000");
}

}  // namespace
}  // namespace korvel::test
