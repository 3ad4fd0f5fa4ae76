// The tool display panel painted on known tools: the strip's magazine
// numbers, the slots of the current, the prepared and undefined tools, a
// tool's silhouette pixel by pixel, the temporary tool, the caption, and the
// profile builders.
#include "view/tool_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/gdi_resources.h"
#include "view_fixture.h"

namespace korvel::test {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x7F7F7F;
constexpr std::uint32_t kRed = 0x0000FF;

std::vector<std::string> gCaptions;
int gPresents = 0;

class ToolDisplayTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_EQ(AllocToolTable(30), 1);
    for (int n = 1; n <= 20; ++n) DefineFlat(n, 10);
    gToolTable.tools[4] = ToolRecord{};  // undefined
    gHighestMagazineNumber = 20;
    gCurrentToolNumber = 5;
    gPreparedToolNumber = 2;
    ASSERT_EQ(SelectCurrentTool(5, 1, 0.0), 1);
    ASSERT_EQ(ResizeToolDisplay(640, 180), 1);
    gCaptions.clear();
    gPresents = 0;
    gToolDisplayHooks.setCaption = [](const std::string& text) { gCaptions.push_back(text); };
    gToolDisplayHooks.present = [](const Canvas&, const CanvasRect&) { ++gPresents; };
  }
  void TearDown() override {
    gToolDisplayHooks = ToolDisplayHooks{};
    gShellShared.englishUi = 0;
    ResetToolTableState();
    ResetActiveTool();
    ViewTest::TearDown();
  }

  static void DefineFlat(int n, float d) {
    ToolRecord& t = gToolTable.tools[n];
    t = ToolRecord{};
    t.defined = 1;
    t.type = kToolFlat;
    t.D = d;
    t.h = 20;
  }

  const CanvasRect& Slot(int j) const { return gToolDisplay.layout.slots[j]; }
  std::uint32_t At(int x, int y) const { return gToolDisplay.canvas.ColourAt(x, y); }
  int CountIn(const CanvasRect& r, std::uint32_t colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == colour;
    return n;
  }
  std::vector<int> Numbers() const {
    return {std::begin(gToolDisplay.slotNumbers), std::end(gToolDisplay.slotNumbers)};
  }
};

TEST(ToolDisplayWrap, MagazineNumbersWrapByATrueModulo) {
  struct Case {
    int number, highest, wrapped;
  };
  const Case cases[] = {{22, 20, 2}, {0, 20, 20}, {-3, 20, 17}, {21, 20, 1}, {20, 20, 20},
                        {-7, 3, 2},  {-2, 1, 1},  {-9, 4, 3},   {5, 0, 0},   {-5, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(WrapMagazineNumber(c.number, c.highest), c.wrapped) << c.number << "/" << c.highest;
}

TEST_F(ToolDisplayTest, TheStripIsCentredOnThePreparedToolAndWrapsAtTheEnds) {
  PaintToolDisplay(2);
  EXPECT_EQ(Numbers(), (std::vector<int>{17, 18, 19, 20, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(gToolDisplay.shownMagazine, 2);
  EXPECT_GT(gPresents, 0);

  // Fewer tools than slots: every slot still names a tool of the table.
  gHighestMagazineNumber = 3;
  gPreparedToolNumber = 1;
  PaintToolDisplay(2);
  EXPECT_EQ(Numbers(), (std::vector<int>{2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));

  // No tool at all: empty slots.
  gHighestMagazineNumber = 0;
  PaintToolDisplay(3);
  EXPECT_EQ(Numbers(), std::vector<int>(kToolDisplaySlots, 0));
  for (int j = 0; j < kToolDisplaySlots; ++j) {
    const CanvasRect& s = Slot(j);
    EXPECT_EQ(CountIn(s, kBlack), (s.right - s.left) * (s.bottom - s.top)) << j;
  }
}

TEST_F(ToolDisplayTest, SlotsShowTheCurrentThePreparedAndUndefinedTools) {
  PaintToolDisplay(2);
  // Slot 8 holds tool 5, the current one: grey with its "Used" label.
  const CanvasRect& current = Slot(8);
  EXPECT_EQ(At(current.left + 2, (current.top + current.bottom) / 2), kGrey);
  EXPECT_GT(CountIn(current, kRed), 0);
  // Slot 7 holds tool 4, undefined: only its number, nothing drawn below it.
  const CanvasRect& undefined = Slot(7);
  const CanvasRect body{undefined.left, undefined.top + 20, undefined.right, undefined.bottom};
  EXPECT_EQ(CountIn(body, kBlack), (body.right - body.left) * (body.bottom - body.top));
  // The prepared tool in the centre slot is "Ready".
  EXPECT_GT(CountIn(Slot(5), kRed), 0);
  // Other defined tools carry no label.
  EXPECT_EQ(CountIn(Slot(6), kRed), 0);
}

TEST_F(ToolDisplayTest, TheCurrentToolIsUsedEvenWhenItIsAlsoPrepared) {
  gPreparedToolNumber = 5;
  PaintToolDisplay(2);
  EXPECT_EQ(At(Slot(5).left + 2, (Slot(5).top + Slot(5).bottom) / 2), kGrey);
}

TEST_F(ToolDisplayTest, AFlatToolsSilhouetteHasItsSidesAtItsRadius) {
  PaintToolDisplay(2);
  // Slot 6 shows tool 3: D10, cutting length 20, in a 57 x 70 slot the
  // scale is 2 pixels per millimetre (the picture is 3 D high).
  const CanvasRect& s = Slot(6);
  const int axis = (s.left + s.right) / 2, tip = s.bottom - 5;
  EXPECT_EQ(At(axis + 10, tip - 20), kWhite);
  EXPECT_EQ(At(axis - 10, tip - 20), kWhite);
  EXPECT_EQ(At(axis + 5, tip - 40), kWhite) << "the top of the cutter";
  EXPECT_EQ(At(axis, tip - 20), kBlack) << "inside";
  EXPECT_EQ(At(axis + 13, tip - 20), kBlack) << "outside";
  // A tool of twice the diameter at the same scale limit is drawn at half
  // the scale: the same picture.
  DefineFlat(3, 20);
  gToolTable.tools[3].h = 40;
  PaintToolDisplay(2);
  EXPECT_EQ(At(axis + 10, tip - 20), kWhite);
  EXPECT_EQ(At(axis, tip - 20), kBlack);
}

// Every kind of tool, with and without length and holder data, draws inside
// its own slot and leaves something to see there.
TEST_F(ToolDisplayTest, EveryToolTypeDrawsInsideItsSlot) {
  struct Case {
    const char* what;
    int type;
    float D, R, e, f, beta, v, h;
    int lengthKind;
    std::vector<float> lengths;
    int arborForm;  // -1 none
  };
  const Case cases[] = {
      {"ball", kToolBall, 10, 5, 0, 5, 0, 0, 30, kLength1, {60}, -1},
      {"bull with holder", kToolBull, 10, 2, 3, 2, 0, 0, 30, kLength1, {50}, 0},
      {"taper ball", kToolTaperBall, 2, 1, 0, 0, 5, 0, 20, kLength1, {40}, -1},
      {"vertical", kToolVertical, 8, 0, 0, 0, 0, 2, 20, kLength1, {40}, -1},
      {"oval", kToolOval, 10, 0, 5, 3, 0, 0, 25, kLength1, {40}, -1},
      {"oval-r", kToolOval, 10, 1, 7, 3, 0, 0, 25, kLength1, {40}, -1},
      {"radius mill", kToolRadius, 20, 3, 4.76393f, 1, 0, 0, 20, kLength1, {50}, -1},
      {"kegaki", kToolKegaki, 6, 0, 0, 0, 0, 0, 10, kLengthNone, {}, -1},
      {"neck and ARBOR2", kToolFlat, 6, 0, 0, 0, 0, 0, 15, kLength2, {60, 20, 5, 0, 0, 10}, 1},
      {"neck and ARBOR3", kToolBall, 4, 2, 0, 2, 0, 0, 10, kLength3A, {60, 12, 8, 3, 30, 10}, 2},
      {"concave corner", kToolGeneral, 10, -2, 0, 0, 0, 0, 20, kLength1, {40}, -1},
  };
  const int count = static_cast<int>(std::size(cases));
  for (int k = 0; k < count; ++k) {
    const Case& c = cases[k];
    const int n = k + 1;
    ToolRecord& t = gToolTable.tools[n];
    t = ToolRecord{};
    t.defined = 1;
    t.type = c.type;
    t.D = c.D;
    t.R = c.R;
    t.e = c.e;
    t.f = c.f;
    t.beta = c.beta;
    t.v = c.v;
    t.h = c.h;
    ToolLengthRecord& l = gToolTable.lengths[n];
    l = ToolLengthRecord{};
    l.kind = c.lengthKind;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) l.L[i] = c.lengths[i];
    ArborRecord& a = gToolTable.arbors[n];
    a = ArborRecord{};
    if (c.arborForm >= 0) {
      a.defined = 1;
      a.form = c.arborForm;
      a.stepCount = 2;
      a.diameters[0] = 30;
      a.diameters[1] = 40;
      a.diameters[2] = 45;
      a.heights[0] = 10;
      a.heights[1] = 15;
    }
  }
  gHighestMagazineNumber = count;
  gCurrentToolNumber = 20;  // none of the slots
  gPreparedToolNumber = 6;
  for (int mode = 0; mode <= 2; ++mode) {
    gToolDisplay.pictureHeightMode = mode;
    Canvas& canvas = gToolDisplay.canvas;
    constexpr std::uint32_t kSentinel = 0x123456;
    canvas.FillRect(canvas.bounds(), kSentinel);
    PaintToolDisplay(2);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        bool inSlot = false;
        for (int j = 0; j < kToolDisplaySlots; ++j) {
          const CanvasRect& r = Slot(j);
          inSlot = inSlot || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        }
        if (!inSlot) {
          ASSERT_EQ(At(x, y), kSentinel) << x << "," << y << " mode " << mode;
        }
      }
    }
    for (int j = 0; j < kToolDisplaySlots; ++j)
      EXPECT_GT(CountIn(Slot(j), kWhite), 10) << cases[j].what << " mode " << mode;
  }
  // As the current tool, large: inside the picture, its fields in the column
  // beside it.
  const CanvasRect& p = gToolDisplay.layout.picture;
  // The frame of 150, and the holder's column of 80-pixel fields 70 to
  // the right of the first, which may pass its edge.
  const CanvasRect column{p.right, p.top, p.right + 5 + 70 + 80, p.bottom};
  for (int k = 0; k < count; ++k) {
    gCurrentToolNumber = k + 1;
    ASSERT_EQ(SelectCurrentTool(k + 1, 1, 0.0), 1);
    Canvas& canvas = gToolDisplay.canvas;
    constexpr std::uint32_t kSentinel = 0x123456;
    canvas.FillRect(canvas.bounds(), kSentinel);
    PaintToolDisplay(1);
    EXPECT_GT(CountIn(p, kWhite), 20) << cases[k].what;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        bool inside = false;
        for (const CanvasRect* r : {&p, &column})
          inside = inside || (x >= r->left && x < r->right && y >= r->top && y < r->bottom);
        for (int j = 0; j < kToolDisplaySlots; ++j) {
          const CanvasRect& r = Slot(j);
          inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        }
        if (!inside) {
          ASSERT_EQ(At(x, y), kSentinel) << cases[k].what << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ToolDisplayTest, ThePictureShowsTheCurrentToolAndTheCaptionNamesIt) {
  gShellShared.englishUi = 1;
  gDefinitionFileState.entries[kDefTtl].path = "atc.ttl";
  gPitchSettings.movePitch = 0.5;
  PaintToolDisplay(3);
  const CanvasRect& p = gToolDisplay.layout.picture;
  EXPECT_GT(CountIn(p, kWhite), 50);
  ASSERT_FALSE(gCaptions.empty());
  EXPECT_EQ(gCaptions.back(), "Flat End mill(None Arbor) in atc.ttl Move Pitch=0.50");
  // Mode 2 leaves the picture and the caption alone.
  gCaptions.clear();
  PaintToolDisplay(2);
  EXPECT_TRUE(gCaptions.empty());
  // A long name is taken whole.
  const std::string name(300, 'N');
  gToolTable.tools[5].name = name;
  SelectCurrentTool(5, 1, 0.0);
  PaintToolDisplay(1);
  ASSERT_FALSE(gCaptions.empty());
  EXPECT_EQ(gCaptions.back().substr(0, 300), name);
  EXPECT_EQ(gCaptions.back().substr(300, 12), "(None Arbor)");
}

TEST_F(ToolDisplayTest, ATemporaryToolGreysTheStrip) {
  gActiveTool.temporaryToolActive = 1;
  PaintToolDisplay(2);
  EXPECT_EQ(Numbers(), std::vector<int>(kToolDisplaySlots, 0));
  for (int j = 0; j < kToolDisplaySlots; ++j)
    EXPECT_EQ(At(Slot(j).left + 1, (Slot(j).top + Slot(j).bottom) / 2), kGrey) << j;
  EXPECT_GT(CountIn(Slot(5), kRed), 0) << "TMP";
  gActiveTool.temporaryToolActive = 0;
}

TEST_F(ToolDisplayTest, TheLayoutFollowsTheClientArea) {
  const ToolDisplayLayout& l = gToolDisplay.layout;
  EXPECT_EQ(l.picture, (CanvasRect{5, 5, 115, 175}));
  EXPECT_EQ(l.slotPitch, 59);
  EXPECT_EQ(l.slots[0], (CanvasRect{578, 5, 635, 75}));
  EXPECT_EQ(l.slots[4], (CanvasRect{342, 5, 399, 75}));
  EXPECT_EQ(l.slots[6], (CanvasRect{342, 105, 399, 175}));
  EXPECT_EQ(l.slots[10], (CanvasRect{578, 105, 635, 175}));
  EXPECT_EQ(l.slots[5], (CanvasRect{283, 55, 340, 125}));
  EXPECT_EQ(l.forwardArrow, (CanvasRect{405, 78, 454, 103}));
  EXPECT_EQ(l.backArrow, (CanvasRect{346, 78, 395, 103}));
}

TEST_F(ToolDisplayTest, AFieldMovesDownOneRowAndIsDrawnThere) {
  EXPECT_EQ(gToolFieldLabels.slots[0], "直径");
  EXPECT_EQ(gToolFieldLabels.slots[18], "上径");
  Canvas& c = gToolDisplay.canvas;
  c.FillRect(c.bounds(), kBlack);
  CanvasRect field{200, 10, 280, 25};
  DrawToolDiameterField(c, 0, field, 10);
  EXPECT_EQ(field, (CanvasRect{200, 25, 280, 40}));
  int inked = 0;
  for (int y = 25; y < 40; ++y)
    for (int x = 200; x < 280; ++x) inked += At(x, y) != kBlack;
  EXPECT_GT(inked, 0);
  for (int x = 200; x < 280; ++x) EXPECT_EQ(At(x, 20), kBlack) << "the row above stays";
}

TEST_F(ToolDisplayTest, TheProfileBuildersGiveTheCornerShapes) {
  ActiveToolGeometry& g = gActiveTool.geometry;
  CanvasPoint p[64];
  int n = 0;
  // A concave corner of radius 2 about (3, 2), at 10 pixels a unit.
  g.cornerCentreRadius = 3;
  g.cornerCentreHeight = 2;
  EXPECT_EQ(BuildConcaveCornerProfile(-2, &n, p, 10), 11);
  EXPECT_EQ(p[0].x, 30);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[10].x, 50);
  EXPECT_EQ(p[10].y, 20);
  EXPECT_EQ(BuildConcaveCornerProfile(2, &n, p, 10), 0);
  // A ball's quarter from the tip to the side.
  g.cornerRadius = 5;
  g.cornerCentreRadius = 0;
  g.cornerCentreHeight = 5;
  gActiveTool.tool.alpha = 0;
  gActiveTool.tool.beta = 0;
  EXPECT_EQ(BuildToolArcProfile(kToolBall, &n, p, 2), n);
  EXPECT_LE(n, 11);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[n - 1].x, 10);
  EXPECT_EQ(p[n - 1].y, 10);
  for (int i = 1; i < n; ++i) EXPECT_FALSE(p[i].x == p[i - 1].x && p[i].y == p[i - 1].y);
  // No arc when the bottom angle reaches the side.
  gActiveTool.tool.alpha = 60;
  gActiveTool.tool.beta = 30;
  EXPECT_EQ(BuildToolArcProfile(kToolBull, &n, p, 2), 0);
  // The radius mill's whole circle; repeated points are dropped.
  EXPECT_EQ(BuildToolArcProfile(kToolRadius, &n, p, 20), 41);
  EXPECT_LT(BuildToolArcProfile(kToolRadius, &n, p, 0.2), 41);
  // The oval bottom ends where the flat radius meets it.
  g.bottomTangentRadius = 5;
  EXPECT_EQ(BuildCornerArcProfile(10, 6, 4, &n, p, 10), 11);
  EXPECT_EQ(p[10].x, 50);
  EXPECT_EQ(p[10].y, 18);
  // A convex upper corner.
  gActiveTool.tool.D = 10;
  gActiveTool.tool.h = 20;
  EXPECT_EQ(BuildConvexCornerProfile(1, &n, p, 10), 11);
  EXPECT_EQ(p[0].x, 50);
  EXPECT_EQ(p[0].y, 190);
  EXPECT_EQ(p[10].x, 40);
  EXPECT_EQ(p[10].y, 200);
}

}  // namespace
}  // namespace korvel::test
