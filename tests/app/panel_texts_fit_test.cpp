// The texts of the tool display window and the information panel, in both
// languages, each inside the field or slot laid out for it and clear of the
// others: measured from where the canvas puts every text, while the real
// windows paint.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/panels/tool_window.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/ui/canvas.h"
#include "settings/controller/controller_reader.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "shell_fixture.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/tool_display.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel::test {
namespace {

// Texts the canvas has reported since the last clear. SetUp installs Record as the canvas's text
// observer, Record appends here, and ExpectFitted reads the list and keeps the entries of one
// surface. The list must be cleared before each paint that is to be judged; otherwise texts of an
// earlier state would be compared with the new ones and seem to overprint them.
std::vector<CanvasTextPlacement> gPlaced;

void Record(const CanvasTextPlacement& p) {
  gPlaced.push_back(p);
}

// Edges may coincide: a text that exactly fills its field is still within it.
bool Within(const CanvasRect& inner, const CanvasRect& outer) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

// Strict comparisons, so boxes that only share an edge do not overlap: one from 0 to 10 and one
// from 10 to 20 fail at 10 < 10.
bool Overlap(const CanvasRect& a, const CanvasRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Show(const CanvasRect& r) {
  std::ostringstream s;
  s << "[" << r.left << "," << r.top << " - " << r.right << "," << r.bottom << "]";
  return s.str();
}

CanvasRect ToCanvas(const PanelRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

void NeverCalled() {}

// What one paint put on a surface: every text inside the clip it was drawn
// in (so nothing of it was cut away), that clip inside one of the cells
// (so the text stays in its field or slot), and no text over another.
void ExpectFitted(const Canvas& surface, const std::vector<CanvasRect>& cells,
                  const std::string& what) {
  // These point into gPlaced, so nothing may paint or clear the list until the checks are done.
  std::vector<const CanvasTextPlacement*> texts;
  for (const CanvasTextPlacement& p : gPlaced)
    if (p.canvas == &surface) texts.push_back(&p);
  // With no texts the loops below would pass without having checked anything, as after a paint
  // that skipped the window.
  EXPECT_FALSE(texts.empty()) << what;
  for (const CanvasTextPlacement* p : texts) {
    EXPECT_TRUE(Within(p->box, p->clip)) << what << ": \"" << p->text << "\" at " << Show(p->box)
                                         << " is cut by its field " << Show(p->clip);
    // One single cell must hold the whole clip; a clip reaching over two neighbouring cells fails.
    // Empty rectangles are passed over because they are no place to draw in.
    bool inCell = false;
    for (const CanvasRect& cell : cells)
      inCell = inCell || (!cell.empty() && Within(p->clip, cell));
    EXPECT_TRUE(inCell) << what << ": \"" << p->text << "\" is drawn in " << Show(p->clip)
                        << ", which is no cell of the window";
  }
  // Starting j after i compares each pair once and never a text with itself.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      // A group drawn twice in one paint writes the same text in the same place.
      if (texts[i]->text == texts[j]->text && texts[i]->box == texts[j]->box) continue;
      EXPECT_FALSE(Overlap(texts[i]->box, texts[j]->box))
          << what << ": \"" << texts[i]->text << "\" " << Show(texts[i]->box) << " and \""
          << texts[j]->text << "\" " << Show(texts[j]->box) << " overprint each other";
    }
  }
}

// Runs every test once per language; the parameter is true for English. ShellStart brings up the
// real shell, and this class adds the text recording and the lists of rectangles a text may stand
// in.
class TextsFit : public ShellStart, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Set before the base class's SetUp and Start, so the language is already chosen when the
    // shell comes up. The assertion on englishUi below confirms that the shell took it; if it
    // fails, the test body is not run.
    english_ = GetParam();
    ShellStart::SetUp();
    Start();
    ASSERT_TRUE(window_);
    ASSERT_EQ(gShellShared.englishUi != 0, english_);
    // Installed last, so the paints of the start-up are not recorded.
    SetCanvasTextObserver(&Record);
  }
  void TearDown() override {
    // Taken off before the shell goes down, so closing the windows cannot add to the list.
    SetCanvasTextObserver(nullptr);
    gPlaced.clear();
    ShellStart::TearDown();
  }

  // Clears the list, asks for the panel to be redrawn and sends the paint directly, so that
  // gPlaced holds the result when this returns.
  void PaintPanel() {
    gPlaced.clear();
    gViewRenderFlags.infoPanelRedrawRequest = 1;
    SendMessage(window_, kWmPaint, 0, 0);
  }

  // Read anew after each paint, so the rectangles are those the layout holds at that moment.
  std::vector<CanvasRect> PanelCells() const {
    const InfoPanelFields& f = gInfoPanelFields;
    std::vector<CanvasRect> cells{ToCanvas(f.titleRow), ToCanvas(f.secondRow),
                                  ToCanvas(f.ncLineLabel), ToCanvas(f.ncLineText)};
    for (const auto& row : f.block)
      for (const PanelRect& r : row) cells.push_back(ToCanvas(r));
    for (const PanelRect& r : f.row1) cells.push_back(ToCanvas(r));
    for (const PanelRect& r : f.row2) cells.push_back(ToCanvas(r));
    for (const PanelRect& r : f.row3) cells.push_back(ToCanvas(r));
    for (const PanelRect& r : f.row4) cells.push_back(ToCanvas(r));
    for (const auto& row : f.list1)
      for (const PanelRect& r : row) cells.push_back(ToCanvas(r));
    for (const auto& row : f.list2)
      for (const PanelRect& r : row) cells.push_back(ToCanvas(r));
    return cells;
  }

  std::vector<CanvasRect> ToolCells() const {
    const ToolDisplayLayout& l = gToolDisplay.layout;
    std::vector<CanvasRect> cells{l.picture, l.forwardArrow, l.backArrow};
    for (const CanvasRect& slot : l.slots) cells.push_back(slot);
    for (const CanvasRect& b : gToolDisplayDialog.buttons) cells.push_back(b);
    // The caption column: the fields between the picture and the strip.
    cells.push_back({l.picture.right, 0, l.slots[5].left, l.height});
    return cells;
  }
};

// The cases build on each other: each changes some globals and leaves the rest as the earlier ones
// set them, so "paused, GO lit" is still painted with four-decimal positions. Moving or removing a
// case changes what the later ones paint.
TEST_P(TextsFit, EveryPanelLabelAndValueStaysInsideItsField) {
  const std::string language = english_ ? "English" : "Japanese";
  struct Case {
    const char* what;
    void (*set)();
  };
  const Case cases[] = {
      {"at start", [] {}},
      {"running, four-decimal positions",
       [] {
         // The value below takes eleven characters with four decimals: the sign, five digits, the
         // point and four digits. That makes it a long text for a position field.
         gControllerSettings.unitResolution = 10000;
         gCuttingMode.store(1);
         gStopMode = 3;
         for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = -99999.9999;
       }},
      {"paused, GO lit",
       [] {
         gRunPaused = 1;
         gInfoPanelState.goBlinkPhase = 1;
         gStopMode = 4;
       }},
      {"measured points on a plane",
       [] {
         gStrokePointCount = 99999;
         gMeasureResults = {-99999.9999, 99999.9999, -12345.6789, 99999.9999, 20000, -20000, 0};
         for (double& v : gPickedPoint) v = -99999.9999;
       }},
      {"three points on a line",
       [] {
         // Differs from the case before in the point count and the last result, 20000 instead of
         // 0, with short values in between.
         gStrokePointCount = 3;
         gMeasureResults = {1, 2, 3, 4, 5, 6, 20000};
       }},
      {"a work loaded",
       [] {
         gWorkState = 1;
         gWorkBox.maxX = gWorkBox.maxY = gWorkBox.topZ = 99999.9999;
         gWorkBox.originX = gWorkBox.originY = gWorkBox.bottomZ = -9999.9999;
       }},
      {"a program selected",
       [] {
         gInfoPanelState.ncFilePath = "part.nc";
         gInfoPanelFields.ncLineDisplayState = 1;
       }},
      {"a located line not cut", [] { gInfoPanelFields.ncLineDisplayState = 3; }},
      {"a dash", [] { gInfoPanelFields.ncLineDisplayState = 4; }},
      {"a located line",
       [] {
         gInfoPanelFields.ncLineDisplayState = 6;
         gNcReadState.LocatedLine = -1234;
         gInfoPanelState.locatedBlockText = "G01X10.Y20.";
       }},
  };
  for (const Case& c : cases) {
    c.set();
    PaintPanel();
    ExpectFitted(gMainDc.window, PanelCells(), language + ", " + c.what);
  }
  // Ends the running and paused states before TearDown takes the shell down.
  gCuttingMode.store(0);
  gRunPaused = 0;
}

TEST_P(TextsFit, TheSynchronisationButtonsFitTheirFields) {
  SinglePlugin& sync = gPluginTable.sync;
  // A full copy, because sync is a reference into the live plug-in table and is overwritten below.
  const SinglePlugin saved = sync;
  const int enabled = gMachineSettings.syncGetPutEnabled;
  // Only drawn, never called here.
  static int stand_in;
  // Any non-null address makes the plug-in count as loaded; it is not a real library handle.
  sync.handle = reinterpret_cast<LibraryHandle>(&stand_in);
  sync.entries[kSyncGet] = sync.entries[kSyncPut] = &NeverCalled;
  gMachineSettings.syncGetPutEnabled = 1;
  PaintPanel();
  // Put back straight after the paint and before any check, so the made-up handle is gone by the
  // time the shell is torn down.
  sync = saved;
  gMachineSettings.syncGetPutEnabled = enabled;
  int buttons = 0;
  for (const CanvasTextPlacement& p : gPlaced) buttons += p.text == "GET" || p.text == "PUT";
  EXPECT_EQ(buttons, 2);
  ExpectFitted(gMainDc.window, PanelCells(), "GET and PUT");
}

TEST_P(TextsFit, EveryToolShowsItsFieldsAndItsSlotTextsInsideTheirCells) {
  SendMessage(window_, kWmCommand, IDM_VIEW_TOOL_WINDOW, 0);
  WindowHandle tool = gShellWindows.toolDisplayWindow;
  ASSERT_TRUE(IsWindow(tool));
  if (english_) {
    EXPECT_EQ(gToolFieldLabels.slots[0], "Dia ");
  } else {
    EXPECT_EQ(gToolFieldLabels.slots[0], "直径");
  }
  const int highest = gHighestMagazineNumber;
  ASSERT_GT(highest, 5);
  for (const bool enlarged : {false, true}) {
    // The double click on the caption toggles the size, so it is sent for the second pass only;
    // the assertion below confirms the size before any tool is painted.
    if (enlarged) SendMessage(tool, kWmNcLButtonDblClk, kHtCaption, 0);
    ASSERT_EQ(gToolDisplayDialog.enlarged != 0, enlarged);
    for (int n = 1; n <= highest; ++n) {
      if (!gToolTable.IsSlot(n) || !gToolTable.tools[n].defined) continue;
      // The tool in the spindle in the strip's left half, the next one ready
      // in the centre; and once the same tool in both.
      gCurrentToolNumber = n;
      // For the last two tools n + 2 passes the highest number and has to be wrapped: with 6 as
      // the highest, tool 3 is paired with 5, while tools 5 and 6 would ask for 7 and 8.
      gPreparedToolNumber = n == 1 ? 1 : WrapMagazineNumber(n + 2, highest);
      gPlaced.clear();
      SendMessage(tool, kWmPaint, 0, 0);
      ExpectFitted(gToolDisplay.canvas, ToolCells(),
                   std::string(english_ ? "English" : "Japanese") + (enlarged ? ", enlarged" : "") +
                       ", tool " + std::to_string(n));
    }
  }
  // A temporary tool greys the strip and marks its centre.
  gActiveTool.temporaryToolActive = 1;
  gPlaced.clear();
  SendMessage(tool, kWmPaint, 0, 0);
  // Cleared before the checks, so that a failure cannot leave the temporary tool active.
  gActiveTool.temporaryToolActive = 0;
  bool marked = false;
  for (const CanvasTextPlacement& p : gPlaced) marked = marked || p.text == "TMP";
  // Shows that the temporary state really was painted; the fit check alone would also pass on an
  // ordinary strip.
  EXPECT_TRUE(marked);
  ExpectFitted(gToolDisplay.canvas, ToolCells(), "a temporary tool");
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsFit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The name becomes the end of the test's name, so a failure tells which
                           // language it belongs to.
                           return info.param ? std::string("English") : std::string("Japanese");
                         });

}  // namespace
}  // namespace korvel::test
