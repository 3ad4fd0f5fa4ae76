#include "platform/ui/canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvel::test {
namespace {

constexpr std::uint32_t kInk = 0x0000FF;  // red
constexpr std::uint32_t kPaper = 0x000000;
constexpr std::uint32_t kGap = 0x00FF00;

using PixelSet = std::set<std::pair<int, int>>;

// Every pixel of the canvas that is not the paper colour.
PixelSet Inked(const Canvas& c) {
  PixelSet s;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (c.ColourAt(x, y) != kPaper) s.insert({x, y});
    }
  }
  return s;
}

PixelSet Block(int x0, int y0, int x1, int y1) {  // right and bottom outside
  PixelSet s;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) s.insert({x, y});
  }
  return s;
}

// Pixels as rows of text, '#' inked and '.' paper, for readable failures.
std::string Picture(const Canvas& c) {
  std::string s;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) s += c.ColourAt(x, y) == kPaper ? '.' : '#';
    s += '\n';
  }
  return s;
}

TEST(CanvasPolygon, RectangleLeavesRightAndBottomEdgesOut) {
  Canvas c(12, 12);
  CanvasPoint square[] = {{2, 3}, {8, 3}, {8, 9}, {2, 9}};
  c.FillPolygon(square, 4, kInk);
  EXPECT_EQ(Inked(c), Block(2, 3, 8, 9)) << Picture(c);
}

TEST(CanvasPolygon, TriangleHasItsExactPixelSet) {
  // (0,0) (6,0) (0,6): a row y holds the pixels whose corner x satisfies
  // 0 <= x < 6 - y; the hypotenuse and the bottom vertex are outside.
  Canvas c(8, 8);
  CanvasPoint tri[] = {{0, 0}, {6, 0}, {0, 6}};
  c.FillPolygon(tri, 3, kInk);
  PixelSet want;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6 - y; ++x) want.insert({x, y});
  }
  EXPECT_EQ(Inked(c), want) << Picture(c);
}

TEST(CanvasPolygon, SlantedTriangleRoundsCrossingsUp) {
  // (1,1) (7,3) (2,6): left edge x = 1 + (y-1)/5, right edges x = 1 + 3(y-1)
  // then 7 - 5(y-3)/3; a row spans ceil(left) .. ceil(right) - 1.
  Canvas c(9, 8);
  CanvasPoint tri[] = {{1, 1}, {7, 3}, {2, 6}};
  c.FillPolygon(tri, 3, kInk);
  PixelSet want;
  const int spans[5][2] = {{1, 1}, {2, 4}, {2, 7}, {2, 6}, {2, 4}};  // rows 1..5, [x0, x1)
  for (int k = 0; k < 5; ++k) {
    for (int x = spans[k][0]; x < spans[k][1]; ++x) want.insert({x, 1 + k});
  }
  EXPECT_EQ(Inked(c), want) << Picture(c);
}

TEST(CanvasPolygon, NeighboursSharingAnEdgeNeitherGapNorOverlap) {
  // Two triangles of one quad, filled one after the other in different
  // colours: every pixel of the quad is filled exactly once.
  Canvas c(10, 10);
  CanvasPoint t1[] = {{1, 1}, {8, 1}, {1, 8}};
  CanvasPoint t2[] = {{8, 1}, {8, 8}, {1, 8}};
  c.FillPolygon(t1, 3, 0x0000FF);
  c.FillPolygon(t2, 3, 0x00FF00);
  EXPECT_EQ(Inked(c), Block(1, 1, 8, 8)) << Picture(c);
  // Drawn in the other colour on a cleared canvas, the second triangle's
  // pixels are the ones the first left out.
  Canvas d(10, 10);
  d.FillPolygon(t1, 3, kInk);
  PixelSet first = Inked(d);
  Canvas e(10, 10);
  e.FillPolygon(t2, 3, kInk);
  for (const auto& p : Inked(e)) EXPECT_FALSE(first.count(p)) << p.first << "," << p.second;
}

TEST(CanvasPolygon, OverlappingPolygonsOfOneBatchCancel) {
  Canvas c(12, 8);
  CanvasPoint pts[] = {{1, 1}, {7, 1}, {7, 6}, {1, 6}, {4, 2}, {10, 2}, {10, 7}, {4, 7}};
  int counts[] = {4, 4};
  c.FillPolyPolygon(pts, counts, 2, kInk);
  PixelSet a = Block(1, 1, 7, 6), b = Block(4, 2, 10, 7), want;
  for (const auto& p : a)
    if (!b.count(p)) want.insert(p);
  for (const auto& p : b)
    if (!a.count(p)) want.insert(p);
  EXPECT_EQ(Inked(c), want) << Picture(c);
}

TEST(CanvasPolygon, ThreeFoldOverlapFillsAgainAndBatchLeavesNoTrace) {
  Canvas c(8, 4);
  CanvasPoint pts[] = {{0, 0}, {6, 0}, {6, 2}, {0, 2}, {1, 0}, {5, 0},
                       {5, 2}, {1, 2}, {2, 0}, {4, 0}, {4, 2}, {2, 2}};
  int counts[] = {4, 4, 4};
  c.FillPolyPolygon(pts, counts, 3, kInk);
  PixelSet want = Block(0, 0, 1, 2);
  for (const auto& p : Block(2, 0, 4, 2)) want.insert(p);
  for (const auto& p : Block(5, 0, 6, 2)) want.insert(p);
  EXPECT_EQ(Inked(c), want) << Picture(c);
  // The parity of that batch must not leak into the next one.
  Canvas fresh(8, 4);
  CanvasPoint one[] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}, {5, 0}, {8, 0}, {8, 2}, {5, 2}};
  int two[] = {4, 4};
  c.FillRect(c.bounds(), kPaper);
  c.FillPolyPolygon(one, two, 2, kInk);
  fresh.FillPolyPolygon(one, two, 2, kInk);
  EXPECT_EQ(Inked(c), Inked(fresh)) << Picture(c);
}

TEST(CanvasPolygon, SelfIntersectingPolygonUsesEvenOdd) {
  // A pentagram's centre is crossed twice: outside by the even-odd rule.
  Canvas c(21, 21);
  CanvasPoint star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  c.FillPolygon(star, 5, kInk);
  EXPECT_EQ(c.ColourAt(10, 11), kPaper);
  EXPECT_EQ(c.ColourAt(10, 3), kInk);
  EXPECT_EQ(c.ColourAt(2, 7), kInk);
}

TEST(CanvasPolygon, ClippedAtEveryEdge) {
  struct Case {
    CanvasRect clip;
  };
  const Case cases[] = {
      {{3, 0, 16, 16}}, {{0, 4, 16, 16}}, {{0, 0, 9, 16}}, {{0, 0, 16, 7}}, {{3, 4, 9, 7}}};
  CanvasPoint square[] = {{1, 2}, {12, 2}, {12, 11}, {1, 11}};
  for (const Case& k : cases) {
    Canvas c(16, 16);
    c.SetClip(k.clip);
    c.FillPolygon(square, 4, kInk);
    const CanvasRect& r = k.clip;
    EXPECT_EQ(Inked(c), Block(std::max(1, r.left), std::max(2, r.top), std::min(12, r.right),
                              std::min(11, r.bottom)))
        << Picture(c);
  }
}

TEST(CanvasPolygon, FarCoordinatesClipWithoutWrapping) {
  // A triangle with corners billions of pixels away, one edge crossing the
  // buffer: the pixels are those of the exact edge, and nothing wraps.
  Canvas c(10, 10);
  CanvasPoint tri[] = {
      {-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
  c.FillPolygon(tri, 3, kInk);
  PixelSet want;  // below the diagonal x < y, the diagonal itself on the right edge
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < y; ++x) want.insert({x, y});
  }
  EXPECT_EQ(Inked(c), want) << Picture(c);
}

TEST(CanvasPolygon, WhollyOutsideOrDegenerateDrawsNothing) {
  Canvas c(10, 10);
  CanvasPoint outside[] = {{-30, 2}, {-5, 2}, {-5, 8}};
  CanvasPoint below[] = {{2, 10}, {8, 10}, {5, 40}};
  CanvasPoint flat[] = {{1, 5}, {9, 5}, {4, 5}};
  CanvasPoint line[] = {{1, 1}, {8, 8}};
  c.FillPolygon(outside, 3, kInk);
  c.FillPolygon(below, 3, kInk);
  c.FillPolygon(flat, 3, kInk);
  c.FillPolygon(line, 2, kInk);
  int counts[] = {3, 3};
  CanvasPoint batch[] = {{-30, 2}, {-5, 2}, {-5, 8}, {2, 10}, {8, 10}, {5, 40}};
  c.FillPolyPolygon(batch, counts, 2, kInk);
  EXPECT_TRUE(Inked(c).empty()) << Picture(c);
}

TEST(CanvasRects, FillCopyAndClip) {
  Canvas a(6, 5), b(6, 5);
  a.FillRect({1, 1, 4, 3}, kInk);
  EXPECT_EQ(Inked(a), Block(1, 1, 4, 3));
  b.SetClip({0, 0, 3, 5});
  b.CopyFrom(a, {0, 0, 6, 5}, 1, 1);  // shifted by one, cut at x = 3
  EXPECT_EQ(Inked(b), Block(2, 2, 3, 4)) << Picture(b);
  b.ClearClip();
  b.CopyFrom(a, {-10, -10, 3, 3}, 0, 0);  // a source rectangle beyond the buffer
  EXPECT_EQ(b.ColourAt(11, 11), 0u);
  EXPECT_EQ(b.ColourAt(1 + 10, 1 + 10), 0u);
  Canvas d(6, 5);
  d.CopyFrom(a, {-2, 0, 6, 5}, 0, 0);  // the part left of the source is dropped
  EXPECT_EQ(Inked(d), Block(3, 1, 6, 3)) << Picture(d);
  // Within one buffer, overlapping: a copy one row down keeps the rows.
  a.CopyFrom(a, {0, 0, 6, 4}, 0, 1);
  EXPECT_EQ(Inked(a), Block(1, 2, 4, 4)) << Picture(a);
}

TEST(CanvasRects, PixelLayoutIsBlueGreenRedInMemory) {
  Canvas c(1, 1);
  c.FillRect(c.bounds(), 0x00332211);  // red 0x11, green 0x22, blue 0x33
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.pixels());
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(c.ColourAt(0, 0), 0x00332211u);
}

// The pixels of a horizontal line from x = 0, as a string: '#' pen, 'o' gap
// in the background colour, '.' untouched.
std::string Row(const Canvas& c, int y) {
  std::string s;
  for (int x = 0; x < c.width(); ++x) {
    const std::uint32_t v = c.ColourAt(x, y);
    s += v == kInk ? '#' : v == kGap ? 'o' : '.';
  }
  return s;
}

TEST(CanvasLines, LastPixelIsNotDrawn) {
  Canvas c(8, 8);
  c.SetPen({PenStyle::kSolid, 1, kInk});
  c.MoveTo(1, 1);
  c.LineTo(6, 1);
  EXPECT_EQ(Inked(c), Block(1, 1, 6, 2));
  Canvas d(8, 8);
  d.SetPen({PenStyle::kSolid, 1, kInk});
  d.MoveTo(1, 1);
  d.LineTo(5, 5);
  EXPECT_EQ(Inked(d), (PixelSet{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  Canvas e(8, 8);
  e.SetPen({PenStyle::kSolid, 1, kInk});
  e.MoveTo(3, 3);
  e.LineTo(3, 3);  // no length, no pixel
  EXPECT_TRUE(Inked(e).empty());
}

TEST(CanvasLines, ShallowLineStepsAtTheMidpoints) {
  Canvas c(8, 4);
  c.SetPen({PenStyle::kSolid, 1, kInk});
  c.MoveTo(0, 0);
  c.LineTo(6, 2);  // y = x / 3, halves rounded up
  EXPECT_EQ(Inked(c), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}));
}

TEST(CanvasLines, DottedPatternRunsOnAcrossACorner) {
  Canvas c(12, 12);
  c.SetPen({PenStyle::kDot, 1, kInk});
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  CanvasPoint path[] = {{0, 0}, {4, 0}, {4, 8}};
  c.Polyline(path, 3);
  // Along the path: 3 on, 3 off, 3 on, 3 off; the corner (4, 0) is the
  // fifth pixel, the vertical leg continues the count at (4, 1).
  PixelSet want{{0, 0}, {1, 0}, {2, 0}, {4, 2}, {4, 3}, {4, 4}};
  EXPECT_EQ(Inked(c), want) << Picture(c);
  // LineTo carries the pattern too; MoveTo starts it again.
  Canvas d(12, 12);
  d.SetPen({PenStyle::kDot, 1, kInk});
  d.SetBackgroundMode(BackgroundMode::kTransparent);
  d.MoveTo(0, 0);
  d.LineTo(4, 0);
  d.LineTo(4, 8);
  EXPECT_EQ(Inked(d), want) << Picture(d);
  d.MoveTo(0, 10);
  d.LineTo(6, 10);
  EXPECT_EQ(Row(d, 10), "###.........");
}

TEST(CanvasLines, DashDotOpaqueFillsGapsInTheBackground) {
  Canvas c(30, 2);
  c.SetPen({PenStyle::kDashDot, 1, kInk});
  c.SetBackgroundMode(BackgroundMode::kOpaque);
  c.SetBackgroundColour(kGap);
  c.MoveTo(0, 0);
  c.LineTo(29, 0);
  EXPECT_EQ(Row(c, 0), "#########oooooo###oooooo#####.");
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  c.MoveTo(0, 1);
  c.LineTo(29, 1);
  EXPECT_EQ(Row(c, 1), "#########......###......#####.");
}

TEST(CanvasLines, WidthTwoAddsTheNextRowOrColumn) {
  Canvas c(8, 8);
  c.SetPen({PenStyle::kSolid, 2, kInk});
  c.MoveTo(1, 1);
  c.LineTo(5, 1);
  c.MoveTo(6, 2);
  c.LineTo(6, 5);
  PixelSet want = Block(1, 1, 5, 3);
  for (const auto& p : Block(6, 2, 8, 5)) want.insert(p);
  EXPECT_EQ(Inked(c), want) << Picture(c);
}

TEST(CanvasLines, ClippedSegmentKeepsItsPixelsAndPhase) {
  // A dotted line from far left: the pixels inside the clip are exactly
  // those of the unclipped line on a wide canvas.
  Canvas wide(2100, 40);
  wide.SetPen({PenStyle::kDot, 1, kInk});
  wide.SetBackgroundMode(BackgroundMode::kTransparent);
  wide.MoveTo(0, 3);
  wide.LineTo(2090, 37);
  Canvas small(2100, 40);
  small.SetClip({2000, 0, 2050, 40});
  small.SetPen({PenStyle::kDot, 1, kInk});
  small.SetBackgroundMode(BackgroundMode::kTransparent);
  small.MoveTo(0, 3);
  small.LineTo(2090, 37);
  PixelSet inClip;
  for (const auto& p : Inked(wide))
    if (p.first >= 2000 && p.first < 2050) inClip.insert(p);
  EXPECT_FALSE(inClip.empty());
  EXPECT_EQ(Inked(small), inClip);
}

TEST(CanvasLines, HugeCoordinatesDrawOnlyTheVisiblePart) {
  Canvas c(10, 10);
  c.SetPen({PenStyle::kSolid, 1, kInk});
  c.MoveTo(-2000000000, 5);
  c.LineTo(2000000000, 5);
  EXPECT_EQ(Inked(c), Block(0, 5, 10, 6));
  c.MoveTo(3, -2147483647);
  c.LineTo(3, 2147483647);
  EXPECT_EQ(c.ColourAt(3, 0), kInk);
  EXPECT_EQ(c.ColourAt(3, 9), kInk);
}

TEST(CanvasCircle, OutlineIsSymmetricAndHasTheRadius) {
  Canvas c(21, 21);
  c.SetPen({PenStyle::kSolid, 1, kInk});
  c.CircleOutline(10, 10, 5);
  PixelSet s = Inked(c);
  for (const auto& [x, y] : s) {
    EXPECT_TRUE(s.count({20 - x, y}) && s.count({x, 20 - y}) && s.count({y, x}));
    const int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
    EXPECT_GE(d2, 4 * 4);
    EXPECT_LE(d2, 6 * 6);
  }
  for (const auto& p : PixelSet{{15, 10}, {5, 10}, {10, 15}, {10, 5}}) EXPECT_TRUE(s.count(p));
  EXPECT_FALSE(s.count({10, 10}));
  // One quadrant holds no gap: each step moves by at most one pixel.
  EXPECT_EQ(s.size(), 28u) << Picture(c);
}

TEST(CanvasCircle, HugeCircleCostsOnlyTheClip) {
  Canvas c(50, 50);
  c.SetPen({PenStyle::kSolid, 1, kInk});
  c.CircleOutline(25, 2000000000 + 10, 2000000000);  // its top touches y = 10
  EXPECT_EQ(c.ColourAt(25, 10), kInk);
  EXPECT_EQ(c.ColourAt(25, 11), kPaper);
  EXPECT_EQ(c.ColourAt(25, 9), kPaper);
}

TEST(CanvasText, TextTakesTheTextColourOnlyAndStaysInTheClip) {
  Canvas c(120, 40);
  c.SetFont(16);
  c.SetTextColour(kInk);
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  c.SetClip({0, 0, 60, 40});
  c.DrawText(4, 4, "被切削材 Work");
  PixelSet s = Inked(c);
  EXPECT_GT(s.size(), 30u);
  for (const auto& [x, y] : s) {
    EXPECT_LT(x, 60);
    EXPECT_EQ(c.ColourAt(x, y), kInk) << "no blended edge pixels";
  }
  EXPECT_GT(c.TextWidth("被切削材"), c.TextWidth("ab"));
}

// A positive height is the font's cell, as the panels' fields are laid out
// for; a negative one the character height, whose cell is larger.  The ink
// of a text stays in its cell, below the point it is drawn at.
TEST(CanvasText, APositiveHeightIsTheCellANegativeOneTheCharacters) {
  for (const int height : {9, 12, 13, 15, 20, 26}) {
    Canvas c(200, 60);
    c.SetTextColour(kInk);
    c.SetBackgroundMode(BackgroundMode::kTransparent);
    c.SetFont(height);
    const int cell = c.TextCellHeight();
    EXPECT_LE(cell, height) << height;
    EXPECT_GE(cell, height - 3) << height << ": the largest face that fits";
    c.DrawText(10, 20, "被切削材 Workpiece gjÅ");
    const PixelSet ink = Inked(c);
    EXPECT_FALSE(ink.empty()) << height;
    for (const auto& [x, y] : ink) {
      ASSERT_GE(y, 20) << height;
      ASSERT_LT(y, 20 + cell) << height;
    }
    c.SetFont(-height);
    EXPECT_GT(c.TextCellHeight(), cell) << height;
  }
}

TEST(CanvasText, TextFromJapaneseWindowsFilesReadsAsItsCharacters) {
  Canvas utf8(120, 30), cp932(120, 30);
  for (Canvas* c : {&utf8, &cp932}) {
    c->SetFont(14);
    c->SetTextColour(kInk);
    c->SetBackgroundMode(BackgroundMode::kTransparent);
  }
  utf8.DrawText(2, 2, "テスト");
  cp932.DrawText(2, 2, "\x83\x65\x83\x58\x83\x67");  // the same word in CP932
  EXPECT_FALSE(Inked(utf8).empty());
  EXPECT_EQ(Inked(utf8), Inked(cp932));
}

TEST(CanvasText, OpaqueTextFillsItsBox) {
  Canvas c(80, 30);
  c.SetFont(12);
  c.SetTextColour(kInk);
  c.SetBackgroundMode(BackgroundMode::kOpaque);
  c.SetBackgroundColour(kGap);
  c.DrawText(2, 2, "GO");
  EXPECT_EQ(c.ColourAt(2, 2), kGap);
  EXPECT_EQ(c.ColourAt(70, 25), kPaper);
}

TEST(CanvasText, StatusFieldBordersAndTabParts) {
  constexpr std::uint32_t face = 0x808080, light = 0xFFFFFF, dark = 0x404040;
  Canvas c(200, 20);
  c.SetFieldColours(face, light, dark);
  c.SetFont(12);
  c.SetTextColour(kInk);
  c.DrawStatusText({0, 0, 200, 20}, "L\tC\tR", FieldBorder::kRaised);
  EXPECT_EQ(c.ColourAt(0, 0), light);
  EXPECT_EQ(c.ColourAt(0, 10), light);
  EXPECT_EQ(c.ColourAt(199, 10), dark);
  EXPECT_EQ(c.ColourAt(100, 19), dark);
  // Ink in the left third, the middle and the right third.
  int bins[3] = {0, 0, 0};
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (c.ColourAt(x, y) == kInk) ++bins[x * 3 / 200];
    }
  }
  EXPECT_GT(bins[0], 0);
  EXPECT_GT(bins[1], 0);
  EXPECT_GT(bins[2], 0);
  c.DrawStatusText({0, 0, 200, 20}, "", FieldBorder::kSunken);
  EXPECT_EQ(c.ColourAt(0, 0), dark);
  EXPECT_EQ(c.ColourAt(199, 19), light);
  EXPECT_EQ(c.ColourAt(100, 10), face);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The fill rule written out pixel by pixel: a pixel's corner point counts
// every edge whose half-open row range holds it and whose crossing lies at or
// left of it; odd counts over the whole batch are inside.
bool InsideByRule(const std::vector<std::vector<CanvasPoint>>& batch, int x, int y) {
  int count = 0;
  for (const auto& poly : batch) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      CanvasPoint a = poly[i], b = poly[(i + 1) % poly.size()];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      if (y < a.y || y >= b.y) continue;
      const long long lhs = static_cast<long long>(x - a.x) * (b.y - a.y);
      const long long rhs = static_cast<long long>(y - a.y) * (b.x - a.x);
      if (lhs >= rhs) ++count;
    }
  }
  return count % 2 == 1;
}

TEST(CanvasPolygon, RandomBatchesFollowTheRuleExactly) {
  // Small facets (the fast path), larger and concave polygons (the general
  // path), some crossing the clip, in batches of one to five.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> count(1, 5), corners(3, 6), size(1, 3);
  const CanvasRect clip{3, 2, 37, 29};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::vector<CanvasPoint>> batch(count(random));
    std::vector<CanvasPoint> points;
    std::vector<int> counts;
    for (auto& poly : batch) {
      const int spread = size(random) == 1 ? 30 : 7;
      std::uniform_int_distribution<int> cx(-2, 40), d(-spread, spread);
      const int x0 = cx(random), y0 = cx(random) - 5;
      const int n = spread == 7 ? 3 + size(random) % 2 : corners(random);
      for (int i = 0; i < n; ++i) poly.push_back({x0 + d(random), y0 + d(random)});
      points.insert(points.end(), poly.begin(), poly.end());
      counts.push_back(n);
    }
    Canvas c(40, 32);
    c.SetClip(clip);
    c.FillPolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()), kInk);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        const bool want = inClip && InsideByRule(batch, x, y);
        ASSERT_EQ(c.ColourAt(x, y) == kInk, want)
            << "round " << round << " pixel " << x << "," << y << "\n"
            << Picture(c);
      }
    }
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

TEST(CanvasPolygon, MeshBatchesFollowTheRuleExactly) {
  // Facets of a jittered grid sharing their corners, a strip of them per
  // batch, as the painter sends them; some split into triangles.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> jitter(-1, 1), split(0, 3);
  const int columns = 14, rows = 9;
  std::vector<CanvasPoint> nodes;
  for (int cy = 0; cy <= rows; ++cy) {
    for (int cx = 0; cx <= columns; ++cx) {
      nodes.push_back({2 + 3 * cx + cy + jitter(random), 36 - 3 * cy - cx / 3 + jitter(random)});
    }
  }
  auto node = [&](int cx, int cy) { return nodes[cy * (columns + 1) + cx]; };
  Canvas c(50, 40);
  for (int cy = 0; cy < rows; ++cy) {
    std::vector<std::vector<CanvasPoint>> batch;
    for (int cx = 0; cx < columns; ++cx) {
      const CanvasPoint p00 = node(cx, cy), p10 = node(cx + 1, cy);
      const CanvasPoint p11 = node(cx + 1, cy + 1), p01 = node(cx, cy + 1);
      if (split(random) == 0) {
        batch.push_back({p00, p10, p01});
        batch.push_back({p11, p01, p10});
      } else {
        batch.push_back({p00, p10, p11, p01});
      }
    }
    std::vector<CanvasPoint> points;
    std::vector<int> counts;
    for (const auto& poly : batch) {
      points.insert(points.end(), poly.begin(), poly.end());
      counts.push_back(static_cast<int>(poly.size()));
    }
    c.FillRect(c.bounds(), kPaper);
    c.FillPolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()), kInk);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 50; ++x) {
        ASSERT_EQ(c.ColourAt(x, y) == kInk, InsideByRule(batch, x, y))
            << "strip " << cy << " pixel " << x << "," << y << "\n"
            << Picture(c);
      }
    }
  }
}

}  // namespace
}  // namespace korvel::test
