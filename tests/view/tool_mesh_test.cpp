/*
 * Fills tool table slots by hand, selects the tool and checks the outline drawn for it on a
 * canvas. Selection builds the profile held in gToolMesh, ProjectToolMesh turns it into screen
 * points and a screen box, and DrawToolOutline inks it, so the calls must come in that order.
 * ViewRedrawToolOverlay is tested separately: it restores the old box from the back buffer and
 * draws the tool at its new place. The cases share the global tool table, active tool, mesh and
 * canvases.
 */
#include "view/tool_mesh.h"

#include <gtest/gtest.h>

#include <memory>

#include "paint_fixture.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/run_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"

namespace korvel::test {
namespace {

// Pixels of this colour count as not drawn, so it must differ from the colours used for the tool.
constexpr std::uint32_t kPaper = 0x102030;

struct ToolCase {
  const char* what;
  int type;
  float D, R, e, f, beta, v, h;
  int lengthKind;
  // Entry i goes to L[i]; a list shorter than the record leaves the rest at the record's defaults.
  std::vector<float> lengths;
  int arborForm;  // -1 none
};

class ToolMeshTest : public PaintTest {
 protected:
  // The table needs its slots before a test writes to slot 3 or 4, and the view is fitted to the
  // stock before anything is projected. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    PaintTest::SetUp();
    ASSERT_EQ(AllocToolTable(20), 1);
    MakeStock(51, 51, 1.0, 10, -20);
    Fit();
    ProjectWorkToScreen();
  }

  // Builds the case in slot 3. Each of the three records is reset first, because the cases run one
  // after another in the same slot: without that, the holder of "bull with holder" would still be
  // there for "taper ball".
  void Select(const ToolCase& c) {
    ToolRecord& t = gToolTable.tools[3];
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
    ToolLengthRecord& l = gToolTable.lengths[3];
    l = ToolLengthRecord{};
    l.kind = c.lengthKind;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) l.L[i] = c.lengths[i];
    ArborRecord& a = gToolTable.arbors[3];
    a = ArborRecord{};
    // With arborForm -1 the cleared record stays undefined. Any other form gets the same two
    // steps, 10 and 15 high, and three diameters.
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
    // The callers read gToolMesh.pointCount straight after this, so the selection has to build the
    // profile as well.
    ASSERT_EQ(SelectCurrentTool(3, 1, 0.0), 1);
  }

  // Draws the tool at a position on a clean window and checks that every
  // pixel it drew lies in its screen box.
  void ExpectInsideItsBox(const char* what, double x, double y, double z) {
    SCOPED_TRACE(what);
    Canvas& w = gMainDc.window;
    w.FillRect(w.bounds(), kPaper);
    ProjectToolMesh(x, y, z);
    DrawToolOutline(w);
    // This points at the live global box, so it must be read after ProjectToolMesh has updated it.
    const int* b = gToolMesh.screenBox;
    long inked = 0, outside = 0;
    for (int py = 0; py < w.height(); ++py) {
      for (int px = 0; px < w.width(); ++px) {
        if (w.ColourAt(px, py) == kPaper) continue;
        ++inked;
        // Both ends of the box belong to it: a pixel in column b[2] or row b[3] is still inside.
        if (px < b[0] || px > b[2] || py < b[1] || py > b[3]) ++outside;
      }
    }
    // Without a minimum of ink, a tool that drew nothing would pass the box check.
    EXPECT_GT(inked, 50);
    EXPECT_EQ(outside, 0) << "box " << b[0] << "," << b[1] << " - " << b[2] << "," << b[3];
  }
};

// The numbers follow the field order D, R, e, f, beta, v, h: "taper ball" has D 2, R 1, beta 5 and
// h 20. Other tests take rows 0 and 2 by index, so new rows belong at the end.
const ToolCase kTools[] = {
    {"ball", kToolBall, 10, 5, 0, 5, 0, 0, 30, kLength1, {60}, -1},
    {"flat", kToolFlat, 10, 0, 0, 0, 0, 0, 30, kLengthNone, {}, -1},
    {"bull with holder", kToolBull, 10, 2, 3, 2, 0, 0, 30, kLength1, {50}, 0},
    {"taper ball", kToolTaperBall, 2, 1, 0, 0, 5, 0, 20, kLength1, {40}, -1},
    {"vertical", kToolVertical, 8, 0, 0, 0, 0, 2, 20, kLength1, {40}, -1},
    {"oval", kToolOval, 10, 0, 5, 3, 0, 0, 25, kLength1, {40}, -1},
    {"oval-r", kToolOval, 10, 1, 7, 3, 0, 0, 25, kLength1, {40}, -1},
    {"radius mill", kToolRadius, 20, 3, 4.76393f, 1, 0, 0, 20, kLength1, {50}, -1},
    {"kegaki", kToolKegaki, 6, 0, 0, 0, 0, 0, 10, kLengthNone, {}, -1},
    {"neck LENGTH2 and ARBOR2",
     kToolFlat,
     6,
     0,
     0,
     0,
     0,
     0,
     15,
     kLength2,
     {60, 20, 5, 0, 0, 10},
     1},
    {"neck LENGTH3A and ARBOR3",
     kToolBall,
     4,
     2,
     0,
     2,
     0,
     0,
     10,
     kLength3A,
     {60, 12, 8, 3, 30, 10},
     2},
    {"concave corner", kToolGeneral, 10, -2, 0, 0, 0, 0, 20, kLength1, {40}, -1},
};

TEST_F(ToolMeshTest, EveryToolTypeStaysInsideItsScreenBox) {
  for (const ToolCase& c : kTools) {
    Select(c);
    ASSERT_GT(gToolMesh.pointCount, 1) << c.what;
    EXPECT_LE(gToolMesh.pointCount, kToolProfileCapacity) << c.what;
    ExpectInsideItsBox(c.what, 25, 25, 15);
  }
}

// Elevation 0 looks straight down, so the rings of the tool project to circles about the tip and
// the box is as wide as it is high.
TEST_F(ToolMeshTest, PlanViewDrawsCirclesInASquareBoxAroundTheTip) {
  Fit(0, 0);
  Select(kTools[2]);
  ProjectToolMesh(25, 25, 15);
  ExpectInsideItsBox("plan", 25, 25, 15);
  const int* b = gToolMesh.screenBox;
  EXPECT_EQ(b[2] - b[0], b[3] - b[1]);
  const std::int16_t tipX = gToolMesh.screenPoints[0];
  // With the tip at 400 and a half-width of 37 the box runs from 363 to 437, and the midpoint is
  // exactly 400. A left edge one pixel further out would give 399.
  EXPECT_EQ((b[0] + b[2]) / 2, tipX);
}

TEST_F(ToolMeshTest, AnAttachmentIsDrawnInsideTheBox) {
  gAttachmentTable.attachmentCount = 1;
  gActiveAttachment.defined = 1;
  gActiveAttachment.squareCount = 2;
  gActiveAttachment.widths[0] = 60;
  gActiveAttachment.heights[0] = 20;
  gActiveAttachment.widths[1] = 40;
  gActiveAttachment.heights[1] = 10;
  Select(kTools[0]);
  // Set again after the selection, so that the projection works with these values whatever the
  // selection left. The half-widths are half of the widths 60 and 40 above.
  gActiveAttachment.defined = 1;
  gActiveAttachment.squareCount = 2;
  gActiveTool.geometry.attachmentDisplayHalfWidth[0] = 30;
  gActiveTool.geometry.attachmentDisplayHalfWidth[1] = 20;
  ProjectToolMesh(25, 25, 15);
  EXPECT_EQ(gToolMesh.attachmentSquares, 2);
  ExpectInsideItsBox("attachment", 25, 25, 15);
}

// An imported profile: a line gives one point, an arc ten; a long one grows
// the buffers instead of overrunning them.
TEST_F(ToolMeshTest, ImportedProfilesGiveAPointPerLineAndTenPerArc) {
  auto profile = std::make_shared<ToolProfile>();
  auto line = [&](double x, double y, int part) {
    ToolProfileSegment s;
    s.kind = 1;
    s.endX = x;
    s.endY = y;
    s.segmentClass = part;
    profile->push_back(s);
  };
  line(5, 0, 1);
  ToolProfileSegment arc;
  // A quarter circle about (5, 2) that starts where the first line ends, at (5, 0), and runs to
  // (7, 2).
  arc.kind = 3;
  arc.centreX = 5;
  arc.centreY = 2;
  arc.radius = 2;
  arc.startAngle = -90;
  arc.endAngle = 0;
  arc.endX = 7;
  arc.endY = 2;
  arc.segmentClass = 1;
  profile->push_back(arc);
  line(7, 20, 1);
  line(6, 30, 2);
  line(12, 40, 3);
  ToolRecord& t = gToolTable.tools[4];
  t = ToolRecord{};
  t.defined = 1;
  t.type = kToolImportDxf;
  t.profile = profile;
  t.profileSegmentCount = static_cast<int>(profile->size());
  ASSERT_EQ(SelectCurrentTool(4, 1, 0.0), 1);
  // Point 0 is the start, 1 the first line, 2 to 11 the arc and 12 the next line, so class 1 ends
  // before index 13. The class 2 line is point 13, which puts neckEnd at 14.
  EXPECT_EQ(gToolMesh.pointCount, 1 + 1 + 10 + 1 + 1 + 1);
  EXPECT_EQ(gToolMesh.cutterEnd, 13);
  EXPECT_EQ(gToolMesh.neckEnd, 14);
  // Ten points over 90 degrees are 9 degrees apart. Point 6 is the fifth of the arc: -90 + 5 * 9 =
  // -45.
  EXPECT_NEAR(gToolMesh.profileRadius[6], 5 + 2 * std::cos(-45 * 0.017453292519943295), 1e-12);
  ExpectInsideItsBox("imported", 25, 25, 15);

  // Hundreds of arcs: far beyond the 47 points of a built-in tool.
  profile->clear();
  for (int i = 0; i < 300; ++i) {
    ToolProfileSegment s = arc;
    s.centreY = 2 + i * 0.2;
    s.endY = s.centreY;
    profile->push_back(s);
  }
  // The record shares the profile object but keeps its own segment count, so the count must follow
  // the refilled list before the tool is selected again.
  t.profileSegmentCount = static_cast<int>(profile->size());
  ASSERT_EQ(SelectCurrentTool(4, 1, 0.0), 1);
  EXPECT_EQ(gToolMesh.pointCount, 1 + 300 * 10);
  EXPECT_GE(gToolMesh.ringX.size(), 3001u * kToolRingPoints);
  ExpectInsideItsBox("long imported", 25, 25, 15);
}

TEST_F(ToolMeshTest, MovingTheToolRestoresTheOldAreaFromTheBackBuffer) {
  Select(kTools[0]);
  UpdateFlatFacetShade();
  PaintWorkBlock(gViewBackBuffer);
  Canvas& w = gMainDc.window;
  // Window and buffer are now equal, so any later difference between them comes from the tool
  // overlay.
  w.CopyFrom(gViewBackBuffer, gViewBackBuffer.bounds(), 0, 0);
  ViewRedrawToolOverlay(w, gViewBackBuffer, 10, 10, 15);
  const int* b = gToolMesh.screenBox;
  // A copy, since the next redraw overwrites the box. The +1 turns its inclusive right and bottom
  // into the exclusive ends of a CanvasRect.
  const CanvasRect first{b[0], b[1], b[2] + 1, b[3] + 1};
  EXPECT_FALSE(FirstDifference(w, gViewBackBuffer, first).empty());
  ViewRedrawToolOverlay(w, gViewBackBuffer, 40, 40, 15);
  const CanvasRect second{b[0], b[1], b[2] + 1, b[3] + 1};
  // The boxes must not overlap, or the newly drawn tool would show up as a difference in the old
  // area.
  ASSERT_TRUE(IntersectRect(first, second).empty());
  EXPECT_TRUE(FirstDifference(w, gViewBackBuffer, first).empty()) << "the old image is gone";
  EXPECT_FALSE(FirstDifference(w, gViewBackBuffer, second).empty());
}

TEST_F(ToolMeshTest, AnOldBoxOutsideTheViewCopiesNothing) {
  Select(kTools[0]);
  Canvas& w = gMainDc.window;
  w.FillRect(w.bounds(), kPaper);
  gViewBackBuffer.FillRect(gViewBackBuffer.bounds(), 0x445566);
  // The redraw takes this as the area of the previous drawing. The buffer has a colour of its own,
  // so one copied pixel would show in the window.
  gToolMesh.screenBox[0] = -500;
  gToolMesh.screenBox[1] = -500;
  gToolMesh.screenBox[2] = -400;
  gToolMesh.screenBox[3] = -400;
  ViewRedrawToolOverlay(w, gViewBackBuffer, 25, 25, 15);
  EXPECT_EQ(Colours(w, w.bounds()).count(0x445566), 0u);
}

TEST_F(ToolMeshTest, AnUndefinedToolIsNotDrawn) {
  Select(kTools[0]);
  // Clears the flag in the active tool, not in the table. A single colour left in the window means
  // nothing was drawn.
  gActiveTool.tool.defined = 0;
  Canvas& w = gMainDc.window;
  w.FillRect(w.bounds(), kPaper);
  ViewRedrawToolOverlay(w, gViewBackBuffer, 25, 25, 15);
  EXPECT_EQ(Colours(w, w.bounds()).size(), 1u);
}

}  // namespace
}  // namespace korvel::test
