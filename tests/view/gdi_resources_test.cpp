/*
 * Checks how the view's drawing resources follow the settings: shade ramps, display pens, plug-in
 * pens and cursor pictures. The tests first fill the global colour slots, mode flags or plug-in
 * table and then call a create function, since the resources are worked out from those globals
 * during the call. Results are read through references to global objects, so a second create call
 * shows up under the same name. The cursor tests look at the picture data and at the ids handed to
 * a window hook.
 */
#include "view/gdi_resources.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "settings/ini/color_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/tools/active_tool.h"
#include "view_fixture.h"

namespace korvel::test {
namespace {

using GdiResourcesTest = ViewTest;

// The expected values fit a climb of 0.024 per entry from 0.4 of the colour up to entry 25, then
// 24 equal steps to white. Fractions are cut off, not rounded: 0.976 * 100 = 97.6 gives 97, and
// 100 + 155 * 12 / 24 = 177.5 gives 177.
TEST_F(GdiResourcesTest, RampRunsFromDarkThroughTheColourToWhite) {
  CreateShadeBrushes(0, MakeColor(100, 150, 200));
  const std::uint32_t* c = gShadeBrushes.colour;
  EXPECT_EQ(c[0], MakeColor(40, 60, 80));     // 0.4 of the colour
  EXPECT_EQ(c[24], MakeColor(97, 146, 195));  // 0.976 of it
  EXPECT_EQ(c[25], MakeColor(100, 150, 200));
  EXPECT_EQ(c[37], MakeColor(177, 202, 227));  // half-way to white
  EXPECT_EQ(c[49], MakeColor(255, 255, 255));
  EXPECT_TRUE(gShadeBrushes.made[0]);
  EXPECT_FALSE(gShadeBrushes.made[1]);
}

TEST_F(GdiResourcesTest, StartUpBuildsTheRampsOfTheColourMode) {
  ColorRef* slots = gActiveColors.slots;
  slots[kColorUpCut] = MakeColor(1, 2, 3);
  slots[kColorDownCut] = MakeColor(4, 5, 6);
  slots[kColorVerticalCut] = MakeColor(7, 8, 9);
  slots[kColorPenki] = MakeColor(10, 20, 30);
  slots[kColorBackground] = MakeColor(0, 0, 64);
  gColorModes.colorMode = 1;
  CreateGdiResources();
  const ShadeBrushes& b = gShadeBrushes;
  // Ramp n starts at index 50 * n and holds its plain colour at entry 25, so ramp 2 has it at 125.
  // In mode 1 the cut directions take ramps 1 to 3, which is why the pen loop starts at 4.
  EXPECT_EQ(b.colour[50 + 25], slots[kColorUpCut]);
  EXPECT_EQ(b.colour[100 + 25], slots[kColorDownCut]);
  EXPECT_EQ(b.colour[150 + 25], slots[kColorVerticalCut]);
  for (int pen = 4; pen <= 15; ++pen) {
    EXPECT_EQ(b.colour[50 * pen + 25], slots[kColorPen1 + pen - 1])
        << "pen " << pen << " keeps its own ramp in the cut-direction mode";
  }
  EXPECT_EQ(b.colour[950 + 25], slots[kColorPenki]);
  EXPECT_EQ(b.colour[1000 + 25], MakeColor(255, 0, 0));
  EXPECT_TRUE(b.made[16] && b.made[17] && b.made[18]) << "the three bands";
  EXPECT_EQ(gBackgroundBrush.colour, slots[kColorBackground]);
  gColorModes.colorMode = 0;
  // Rebuilding the ramps alone is enough after a mode change: in mode 0, ramps 1 to 3 carry their
  // pens' colours again.
  CreateColourCodeRamps();
  for (int pen = 1; pen <= 15; ++pen) {
    EXPECT_EQ(b.colour[50 * pen + 25], slots[kColorPen1 + pen - 1]) << pen;
  }
}

TEST_F(GdiResourcesTest, PensAndTheToolTopColour) {
  ColorRef* slots = gActiveColors.slots;
  slots[kColorToolTop] = MakeColor(1, 1, 1);
  slots[3] = MakeColor(3, 3, 3);
  gActiveTool.activePen = 3;
  gColorModes.toolTopColorMode = 0;  // the active tool's pen colour
  CreateGdiResources();
  const DisplayPens& p = gDisplayPens;
  EXPECT_EQ(p.toolTop.colour, MakeColor(3, 3, 3));
  // The chosen colour is also written back into the active pen's slot, so creating the pens
  // changes the colour table.
  EXPECT_EQ(slots[kColorActivePen], MakeColor(3, 3, 3));
  EXPECT_EQ(p.redDotWide, (Pen{PenStyle::kDot, 2, MakeColor(255, 0, 0)}));
  EXPECT_EQ(p.colour[3][2], (Pen{PenStyle::kDashDot, 1, MakeColor(3, 3, 3)}));
  EXPECT_EQ(p.nullPen.style, PenStyle::kNull);
  gColorModes.toolTopColorMode = 1;  // specified
  CreateGdiResources();
  EXPECT_EQ(p.toolTop.colour, MakeColor(1, 1, 1));
  ViewRenewToolTopPen(MakeColor(9, 9, 9));
  EXPECT_EQ(p.toolTop.colour, MakeColor(9, 9, 9));
  DeleteGdiResources();
  ViewRenewToolTopPen(MakeColor(8, 8, 8));
  EXPECT_FALSE(gDisplayPens.made) << "no pens: nothing to renew";
}

TEST_F(GdiResourcesTest, ReaderPlugInsGetPensForTheirPathColours) {
  PluginFamilySlots& readers = gPluginTable.families[kPluginRead];
  static int libraryA, libraryB;
  readers.count = 2;
  readers.slots[0].handle = reinterpret_cast<LibraryHandle>(&libraryA);
  // A reader without path colours gets no pens but keeps its index, so the second reader's pens
  // are still found under 1.
  readers.slots[0].pathColorCount = 0;
  readers.slots[1].handle = reinterpret_cast<LibraryHandle>(&libraryB);
  readers.slots[1].pathColorCount = 2;
  readers.slots[1].pathColors[1] = MakeColor(5, 6, 7);
  CreateGdiResources();
  EXPECT_EQ(gDisplayPens.readerPenCount[0], 0);
  EXPECT_EQ(gDisplayPens.readerPenCount[1], 2);
  EXPECT_EQ(gDisplayPens.reader[1][1][1], (Pen{PenStyle::kDot, 1, MakeColor(5, 6, 7)}));
  // The plug-in table is global; emptying it keeps these two handles from outlasting the test.
  readers = PluginFamilySlots{};
}

TEST_F(GdiResourcesTest, EveryCursorHasItsOwnPicture) {
  // Equal pictures collapse into one set entry, so the final size matches the id count only if no
  // two cursors look alike.
  std::set<std::vector<std::uint32_t>> pictures;
  for (int id : kModeCursorIds) {
    const CursorImage* c = ModeCursorImage(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->width, 32);
    EXPECT_EQ(c->height, 32);
    EXPECT_GE(c->hotX, 0);
    EXPECT_LT(c->hotX, 32);
    EXPECT_LT(c->hotY, 32);
    int opaque = 0;
    for (std::uint32_t px : c->pixels) {
      // The top byte is the alpha value, and a pixel must be either fully clear or fully opaque.
      EXPECT_TRUE(px >> 24 == 0 || px >> 24 == 0xFF);
      opaque += px >> 24 ? 1 : 0;
    }
    EXPECT_GT(opaque, 20) << id;
    pictures.insert(c->pixels);
  }
  EXPECT_EQ(pictures.size(), std::size(kModeCursorIds));
  EXPECT_EQ(ModeCursorImage(256), nullptr);
}

// The hook's lambda captures nothing, so it reaches the test's local vector through this pointer,
// which must be cleared before that vector goes away.
std::vector<int>* gShownCursors = nullptr;

TEST_F(GdiResourcesTest, ModeCursorGoesThroughTheWindowLayer) {
  std::vector<int> shown;
  gShownCursors = &shown;
  gViewCursorHooks.setCursor = [](int id) { gShownCursors->push_back(id); };
  gModeCursors.modeCursorFlag = 1;
  gMouseMode = 11;
  SetModeCursor();
  gMouseMode = 13;
  SetModeCursor();
  gModeCursors.modeCursorFlag = 0;
  SetModeCursor();
  // A directly set cursor gets through even while the mode cursor flag is 0.
  SetCursorHandle(250);
  EXPECT_EQ(shown, (std::vector<int>{238, 258, kCursorArrow, 250}));
  EXPECT_EQ(gModeCursors.current, 250);
  gShownCursors = nullptr;
}

}  // namespace
}  // namespace korvel::test
