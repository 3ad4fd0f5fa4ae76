/*
 * Checks the way from a DXF drawing to tool dimensions. ReadDxfToolProfile chains lines and arcs
 * into segments that run from the tip, ClassifyProfileSegments sorts them into cutting, shank and
 * holder, and DeriveImportedToolDimensions works out the sizes. The steps must run in this order,
 * as each uses the count, segments or first indices left by the one before. Drawings are fixture
 * files or are written by the test into a temporary folder, while the last tests call the helpers
 * and the classifier directly.
 */
#include "settings/tools/tool_profile_dxf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/services/settings_state.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

std::string Fixture(const char* name) {
  return std::string(KORVEL_TEST_DATA_DIR) + "/dxf/" + name;
}

// A small DXF writer for cases built in the test.
struct DxfText {
  // Only ever appended to, so each drawing needs an object of its own.
  std::string text;
  // A DXF file is a sequence of such pairs, the group code on one line and its value on the next.
  void Pair(int code, const std::string& value) {
    text += std::to_string(code) + "\n" + value + "\n";
  }
  // Group 73 is the number of dash elements; 0 makes the line type continuous.
  void LineType(const std::string& name, int elements) {
    Pair(0, "LTYPE");
    Pair(2, name);
    Pair(73, std::to_string(elements));
  }
  // Colour 0 leaves group 62 out. std::to_string writes six decimals, so a gap of 0.00005 still
  // reaches the file.
  void Line(double x1, double y1, double x2, double y2, const std::string& type = "CONTINUOUS",
            int colour = 0) {
    Pair(0, "LINE");
    Pair(6, type);
    if (colour) Pair(62, std::to_string(colour));
    Pair(10, std::to_string(x1));
    Pair(20, std::to_string(y1));
    Pair(11, std::to_string(x2));
    Pair(21, std::to_string(y2));
  }
  void End() { Pair(0, "EOF"); }
};

struct Profile {
  int rc = 0;
  int count = -7;  // left as it is when nothing is read
  // Sized to the limit beforehand, because the reader gets a bare pointer and cannot make the
  // array grow.
  std::vector<ToolProfileSegment> segments = std::vector<ToolProfileSegment>(kMaxProfileSegments);
  // Greatest X and Y, measured from the tip.
  double extent[2] = {0, 0};
};

Profile Read(const std::string& path) {
  Profile p;
  p.rc = ReadDxfToolProfile(path, p.count, p.segments.data(), p.extent);
  return p;
}

struct Derived {
  // For class 1, 2 and 3 in turn, the index of its first segment in the chain, or -1 if the class
  // does not occur.
  int first[3];
  ImportedToolDimensions dim;
};

// Takes the profile by reference because classification writes segmentClass into its segments,
// which tests look at afterwards.
Derived ClassifyAndDerive(Profile& p) {
  Derived d;
  ClassifyProfileSegments(p.count, d.first, p.segments.data());
  DeriveImportedToolDimensions(p.count, d.first, p.segments.data(), d.dim);
  return d;
}

using DxfProfileTest = test::ProgramStart;

// The drawings show half of the tool, so D is twice the greatest X. R is 0 for a square corner and
// half of D for a ball. It is negative for the hollow corner in reversed_arc.dxf, whose arc has
// its centre on the corner at X 5.
TEST_F(DxfProfileTest, ShapesGiveTheirDimensions) {
  struct Case {
    const char* file;
    int chain;
    float D, R, h;
  };
  const Case cases[] = {
      {"flat.dxf", 2, 10, 0, 30},
      {"flat_moved.dxf", 2, 10, 0, 30},
      {"ball.dxf", 2, 10, 5, 30},
      // The corner arc is reached at its end point and turned round.
      {"reversed_arc.dxf", 3, 10, -2, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Profile p = Read(Fixture(c.file));
    ASSERT_EQ(p.rc, 1);
    EXPECT_EQ(p.count, c.chain);
    Derived d = ClassifyAndDerive(p);
    EXPECT_FLOAT_EQ(d.dim.D, c.D);
    EXPECT_FLOAT_EQ(d.dim.R, c.R);
    EXPECT_FLOAT_EQ(d.dim.h, c.h);
    EXPECT_EQ(d.first[0], 0);
    EXPECT_EQ(d.first[1], -1);
    EXPECT_EQ(d.first[2], -1);
    // The chain runs from the tip: first start at the origin, each start on
    // the previous end.
    EXPECT_DOUBLE_EQ(p.segments[0].startX, 0);
    EXPECT_DOUBLE_EQ(p.segments[0].startY, 0);
    for (int i = 1; i < p.count; ++i) {
      // Equality is not asked for, since the chain accepts small gaps between segments.
      EXPECT_NEAR(p.segments[i].startX, p.segments[i - 1].endX, 1e-4);
      EXPECT_NEAR(p.segments[i].startY, p.segments[i - 1].endY, 1e-4);
    }
  }
}

TEST_F(DxfProfileTest, MovedDrawingGivesTheSameProfile) {
  Profile a = Read(Fixture("flat.dxf"));
  Profile b = Read(Fixture("flat_moved.dxf"));
  ASSERT_EQ(a.count, b.count);
  for (int i = 0; i < a.count; ++i) {
    EXPECT_DOUBLE_EQ(a.segments[i].startX, b.segments[i].startX);
    EXPECT_DOUBLE_EQ(a.segments[i].startY, b.segments[i].startY);
    EXPECT_DOUBLE_EQ(a.segments[i].endX, b.segments[i].endX);
    EXPECT_DOUBLE_EQ(a.segments[i].endY, b.segments[i].endY);
  }
  // Half of D 10 and the height 30, with the drawing's offset already taken off.
  EXPECT_DOUBLE_EQ(b.extent[0], 5);
  EXPECT_DOUBLE_EQ(b.extent[1], 30);
}

// DXF arcs run counterclockwise, so this one is drawn from 90 to 180 degrees. The chain reaches it
// at the 180 degree end, X 3, which is centre 5 less radius 2, and leaves at Y 2. The angles are
// therefore exchanged and the kind is 2; an arc followed in its drawn direction has kind 3.
TEST_F(DxfProfileTest, ReversedArcSwapsItsAngles) {
  Profile p = Read(Fixture("reversed_arc.dxf"));
  ASSERT_EQ(p.count, 3);
  const ToolProfileSegment& arc = p.segments[1];
  EXPECT_EQ(arc.kind, 2);
  EXPECT_DOUBLE_EQ(arc.startAngle, 180);
  EXPECT_DOUBLE_EQ(arc.endAngle, 90);
  EXPECT_DOUBLE_EQ(arc.startX, 3);
  EXPECT_DOUBLE_EQ(arc.endY, 2);
  EXPECT_DOUBLE_EQ(arc.centreX, 5);
  EXPECT_EQ(p.segments[0].kind, 1);
  EXPECT_EQ(p.segments[2].kind, 1);
}

TEST_F(DxfProfileTest, ThreeColoursGiveCuttingShankAndHolder) {
  Profile p = Read(Fixture("three_colours.dxf"));
  ASSERT_EQ(p.count, 7);
  Derived d = ClassifyAndDerive(p);
  // A change of colour starts the next class, which puts the first indices at 0, 2 and 4.
  const int expected[] = {1, 1, 2, 2, 3, 3, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(p.segments[i].segmentClass, expected[i]) << i;
  EXPECT_EQ(d.first[0], 0);
  EXPECT_EQ(d.first[1], 2);
  EXPECT_EQ(d.first[2], 4);
  EXPECT_FLOAT_EQ(d.dim.D, 10);
  EXPECT_FLOAT_EQ(d.dim.h, 20);
  EXPECT_FLOAT_EQ(d.dim.R, 0);
  EXPECT_FLOAT_EQ(d.dim.L6, 8);   // the shank meets the holder at X 4
  EXPECT_FLOAT_EQ(d.dim.L1, 40);  // ... at height 40
  EXPECT_FLOAT_EQ(d.dim.arborDiameter0, 30);
  EXPECT_FLOAT_EQ(d.dim.arborHeight0, 20);
}

TEST_F(DxfProfileTest, GapBreaksTheChain) {
  Profile p;
  // Receives the number of segments that could not be joined to the chain.
  int leftOut = -1;
  p.rc = ReadDxfToolProfile(Fixture("gap.dxf"), p.count, p.segments.data(), p.extent, &leftOut);
  ASSERT_EQ(p.rc, 1);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(leftOut, 1);
  // Within the tolerance the chain goes on.
  test::TempDir dir;
  DxfText t;
  t.LineType("CONTINUOUS", 0);
  t.Line(0, 0, 5, 0);
  t.Line(5, 0.00005, 5, 30);
  t.End();
  Profile q = Read(dir.Write("near.dxf", t.text));
  EXPECT_EQ(q.count, 2);
}

// The result is -1 for a file that cannot be read and 0 when there is nothing to chain. In the
// cases that check it, the count keeps its starting value -7, so a caller must look at the result
// before using the count.
TEST_F(DxfProfileTest, NothingToChain) {
  test::TempDir dir;
  // Missing file.
  Profile missing = Read(dir.File("none.dxf"));
  EXPECT_EQ(missing.rc, -1);
  EXPECT_EQ(missing.count, -7);
  // No entities at all.
  Profile empty = Read(dir.Write("empty.dxf", "0\nSECTION\n0\nEOF\n"));
  EXPECT_EQ(empty.rc, 0);
  EXPECT_EQ(empty.count, -7);
  // Only dashed lines: no continuous start point.
  DxfText dashed;
  dashed.LineType("DASHED", 2);
  dashed.Line(0, 0, 5, 0, "DASHED");
  dashed.Line(5, 0, 5, 30, "DASHED");
  dashed.End();
  Profile d = Read(dir.Write("dashed.dxf", dashed.text));
  EXPECT_EQ(d.rc, 0);
  EXPECT_EQ(d.count, -7);
  // Only the axis line, which is dropped.
  DxfText axis;
  axis.Line(0, 0, 0, 30);
  axis.End();
  Profile a = Read(dir.Write("axis.dxf", axis.text));
  EXPECT_EQ(a.rc, 0);
}

TEST_F(DxfProfileTest, ZeroLengthSegmentsAreNotTaken) {
  test::TempDir dir;
  DxfText t;
  t.Line(0, 0, 5, 0);
  t.Line(5, 0, 5, 0);  // a point
  t.Line(5, 0, 5, 30);
  t.Pair(0, "ARC");  // an arc of radius 0
  t.Pair(10, "5");
  t.Pair(20, "30");
  t.Pair(40, "0");
  t.Pair(50, "0");
  t.Pair(51, "90");
  t.End();
  Profile p = Read(dir.Write("zero.dxf", t.text));
  ASSERT_EQ(p.rc, 1);
  // Four entities were written; the point and the arc without a radius are gone, and the chain
  // runs on across the point.
  ASSERT_EQ(p.count, 2);
  for (int i = 0; i < p.count; ++i) {
    EXPECT_FALSE(p.segments[i].startX == p.segments[i].endX &&
                 p.segments[i].startY == p.segments[i].endY);
  }
}

TEST_F(DxfProfileTest, LineTypesBeyondTheTableArePassedOver) {
  test::TempDir dir;
  DxfText t;
  t.LineType("CONTINUOUS", 0);
  // Together with CONTINUOUS at index 0 these fill the table, with T199 in the last place, 199.
  for (int i = 1; i < kMaxDxfLineTypes; ++i) t.LineType("T" + std::to_string(i), 2);
  // The 201st and later line types are not stored and overwrite nothing.
  for (int i = 0; i < 20; ++i) t.LineType("EXTRA" + std::to_string(i), 4);
  t.Line(0, 0, 5, 0, "CONTINUOUS");
  t.Line(5, 0, 5, 20, "T199");
  t.Line(5, 20, 5, 30, "EXTRA3");
  t.End();
  Profile p = Read(dir.Write("many.dxf", t.text));
  ASSERT_EQ(p.count, 3);
  EXPECT_EQ(p.segments[0].lineTypeIndex, 0);
  EXPECT_EQ(p.segments[1].lineTypeIndex, 199);
  EXPECT_EQ(p.segments[1].dashCount, 2);
  // Not found: index 0 with the first line type's element count.
  EXPECT_EQ(p.segments[2].lineTypeIndex, 0);
  EXPECT_EQ(p.segments[2].dashCount, 0);
}

// The drawing has 321 lines. The first is horizontal, so the 300 that are kept include 299 steps
// of height 1, and the extent in Y is 299.
TEST_F(DxfProfileTest, ReadingStopsAtThreeHundredSegments) {
  test::TempDir dir;
  DxfText t;
  t.Line(0, 0, 5, 0);
  for (int i = 0; i < 320; ++i) t.Line(5, i, 5, i + 1);
  t.End();
  Profile p = Read(dir.Write("long.dxf", t.text));
  ASSERT_EQ(p.rc, 1);
  EXPECT_EQ(p.count, kMaxProfileSegments);
  EXPECT_DOUBLE_EQ(p.extent[1], kMaxProfileSegments - 1);
}

TEST_F(DxfProfileTest, ValuesAreReadAsTheFileGivesThem) {
  test::TempDir dir;
  DxfText t;
  t.Pair(0, "arc");  // names without regard to case
  t.Pair(10, "0");
  t.Pair(20, "2.99999");
  t.Pair(0, "LINE");  // a group 0 while collecting does not start a new entity
  // Still belongs to the arc, like the two angles after it.
  t.Pair(40, "2.99999");
  t.Pair(50, "270.0000001");
  t.Pair(51, "0.000001");
  t.Line(2.9999, 2.99999, 2.9999, 30);
  t.End();
  Profile p = Read(dir.Write("values.dxf", t.text));
  ASSERT_GE(p.count, 1);
  const ToolProfileSegment& arc = p.segments[0];
  EXPECT_EQ(arc.kind, 3);
  // Lengths are cut after four decimals and not rounded, which would give 3. Angles keep their
  // decimals, except that one very close to 0 becomes 0. After the cut the arc ends where the line
  // starts, at 2.9999 in both X and Y.
  EXPECT_DOUBLE_EQ(arc.radius, 2.9999);
  EXPECT_DOUBLE_EQ(arc.endAngle, 0);
  EXPECT_DOUBLE_EQ(arc.startAngle, 270.0000001);
}

// Multiples of 90 degrees are compared exactly, because cos and sin of the converted angle would
// leave tiny remainders there. Other angles may carry a rounding error.
TEST(DxfHelpers, ExactCosSinAndTinyAngles) {
  struct Case {
    double angle, c, s;
  };
  const Case cases[] = {{0, 1, 0},    {360, 1, 0},  {-360, 1, 0}, {90, 0, 1},   {-270, 0, 1},
                        {-90, 0, -1}, {270, 0, -1}, {180, -1, 0}, {-180, -1, 0}};
  for (const Case& c : cases) {
    // No cosine or sine is 9, so an output that was not written shows up.
    double co = 9, si = 9;
    ExactCosSin(c.angle, co, si);
    EXPECT_EQ(co, c.c) << c.angle;
    EXPECT_EQ(si, c.s) << c.angle;
  }
  double co, si;
  ExactCosSin(30, co, si);
  EXPECT_NEAR(si, 0.5, 1e-15);
  double a = 0.000001;
  SnapTinyAngle(a);
  EXPECT_EQ(a, 0);
  a = -0.00002;
  SnapTinyAngle(a);
  EXPECT_EQ(a, -0.00002);
}

// Makes a line that differs only in line type, dash count and colour, the values that decide its
// set; its coordinates keep their defaults.
ToolProfileSegment Seg(int lineType, int dashes, int colour) {
  ToolProfileSegment s;
  s.kind = 1;
  s.lineTypeIndex = lineType;
  s.dashCount = dashes;
  s.colour = colour;
  return s;
}

TEST(DxfClassify, TwoSetsAndStraySegments) {
  // Dashed first in the chain with another dash count than the continuous
  // set: the continuous set cuts.
  {
    ToolProfileSegment s[] = {Seg(1, 2, 0), Seg(0, 0, 0), Seg(0, 0, 0)};
    int first[3];
    ClassifyProfileSegments(3, first, s);
    EXPECT_EQ(s[0].segmentClass, 0);  // a shank-type segment before any cutting one
    EXPECT_EQ(s[1].segmentClass, 1);
    EXPECT_EQ(s[2].segmentClass, 1);
    // The first cutting segment is at index 1, as the dashed one before it has no class.
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], -1);
  }
  // Continuous first: it cuts, the second set is the shank.
  {
    // The two dashed segments form the second set and begin at index 1.
    ToolProfileSegment s[] = {Seg(0, 0, 0), Seg(1, 2, 0), Seg(1, 2, 0)};
    int first[3];
    ClassifyProfileSegments(3, first, s);
    EXPECT_EQ(s[0].segmentClass, 1);
    EXPECT_EQ(s[1].segmentClass, 2);
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[2], -1);
  }
  // A cutting-type segment between shank segments stays shank; a fourth set
  // gets no class from its chain position.
  {
    ToolProfileSegment s[] = {Seg(0, 0, 1), Seg(0, 0, 2), Seg(0, 0, 1),
                              Seg(0, 0, 2), Seg(0, 0, 3), Seg(0, 0, 4)};
    for (int i = 0; i < 6; ++i) s[i].segmentClass = i;  // as chaining leaves it
    int first[3];
    ClassifyProfileSegments(6, first, s);
    // Index 2 has the cutting colour but follows a shank segment, so it gets 2. The fourth colour
    // gets 0, which also shows that the 5 set above was cleared.
    const int expected[] = {1, 2, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i].segmentClass, expected[i]) << i;
    EXPECT_EQ(first[2], 4);
  }
}

}  // namespace
}  // namespace korvel
