/*
 * Checks the nesting of window context acquisitions and when changes reach the screen. Each
 * acquire hands out a freshly prepared canvas state and each release restores the state found
 * before it. Changed areas are gathered while the context is held and presented by the outermost
 * release. A hook records the presented rectangles, so acquires and releases must balance or
 * nothing is shown.
 */
#include "view/main_dc.h"

#include <gtest/gtest.h>

#include <vector>

#include "paint_fixture.h"

namespace korvel::test {
namespace {

std::vector<CanvasRect> gPresented;

class MainDcTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    gPresented.clear();
    gViewWindowHooks.presentWindow = [](const Canvas&, const CanvasRect& part) {
      gPresented.push_back(part);
    };
  }
};

TEST_F(MainDcTest, EachAcquisitionStartsPreparedAndGivesBackWhatItFound) {
  Canvas& outer = ViewAcquireMainDc();
  EXPECT_EQ(outer.pen(), gDisplayPens.nullPen);
  EXPECT_EQ(outer.backgroundMode(), BackgroundMode::kOpaque);
  EXPECT_EQ(outer.backgroundColour(), gBackgroundBrush.colour);
  outer.SetClip({10, 10, 50, 50});
  outer.SetPen(gDisplayPens.redSolid);
  outer.SetBackgroundMode(BackgroundMode::kTransparent);
  Canvas& inner = ViewAcquireMainDc();
  EXPECT_EQ(inner.clip(), inner.bounds());
  EXPECT_EQ(inner.pen(), gDisplayPens.nullPen);
  // The inner holder changes the pen on purpose, so that the red pen below proves a real restore.
  inner.SetPen(gDisplayPens.greenSolid);
  ViewReleaseMainDc();
  EXPECT_EQ(outer.clip(), (CanvasRect{10, 10, 50, 50}));
  EXPECT_EQ(outer.pen(), gDisplayPens.redSolid);
  EXPECT_EQ(outer.backgroundMode(), BackgroundMode::kTransparent);
  ViewReleaseMainDc();
}

TEST_F(MainDcTest, WhatChangedIsShownWhenTheLastHolderGivesTheContextBack) {
  ViewAcquireMainDc();
  MarkWindowDirty({0, 0, 10, 10});
  ViewAcquireMainDc();
  MarkWindowDirty({100, 50, 120, 60});
  ViewReleaseMainDc();
  EXPECT_TRUE(gPresented.empty());
  ViewReleaseMainDc();
  ASSERT_EQ(gPresented.size(), 1u);
  // The two areas are merged into one enclosing rectangle, from the smallest left and top to the
  // largest right and bottom.
  EXPECT_EQ(gPresented[0], (CanvasRect{0, 0, 120, 60}));
  // Outside an acquisition a change is shown at once, cut to the window.
  MarkWindowDirty({990, 690, 1200, 900});
  ASSERT_EQ(gPresented.size(), 2u);
  // The window is 1000 by 700, so 1200 and 900 are cut to those limits.
  EXPECT_EQ(gPresented[1], (CanvasRect{990, 690, 1000, 700}));
  // Nothing to show, nothing shown.
  ViewAcquireMainDc();
  ViewReleaseMainDc();
  EXPECT_EQ(gPresented.size(), 2u);
}

TEST_F(MainDcTest, APaintShowsTheWholeClientArea) {
  BeginMainPaint();
  EndMainPaint();
  ASSERT_EQ(gPresented.size(), 1u);
  EXPECT_EQ(gPresented[0], gMainDc.window.bounds());
}

TEST_F(MainDcTest, CopiesFromTheBackBufferIgnoreTheWindowsClip) {
  gViewBackBuffer.FillRect(gViewBackBuffer.bounds(), 0x00AA00);
  Canvas& w = ViewAcquireMainDc();
  w.SetClip({0, 0, 5, 5});
  CopyBackBufferToWindow({200, 100, 210, 110});
  EXPECT_EQ(w.ColourAt(205, 105), 0x00AA00u);
  // This point lies right of the copied area, so it keeps the window's old colour.
  EXPECT_EQ(w.ColourAt(211, 105), 0u);
  EXPECT_EQ(w.clip(), (CanvasRect{0, 0, 5, 5}));
  ViewReleaseMainDc();
}

}  // namespace
}  // namespace korvel::test
