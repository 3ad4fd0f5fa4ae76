/*
 * Small meshes built in memory are written as ASCII or binary STL files and read back through the
 * importer, and the resulting height grid is compared with values known from the geometry. Helpers
 * make the triangles, the fixture's `dir` holds the files, and `recorder_` keeps the message
 * boxes, progress calls and pump calls that the importer causes. Grid, box, heights and rotation
 * are globals shared by the test and the importer. CalcModelZFromStl therefore needs a work
 * defined first, while LoadStlWork takes its grid from the extents of the file.
 */
#include "work/stl_import.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "stl_test_util.h"
#include "work/model_rotation.h"
#include "work/stl_export.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

// The normal is the cross product (b - a) x (c - a), so vertices that run counterclockwise as seen
// from outside give an outward normal: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives (0, 0, 1). A triangle
// without area gets the normal (0, 0, 0) instead of a division by zero, which the preview test
// needs for its facet with a duplicate vertex.
Triangle Tri(Vec3f a, Vec3f b, Vec3f c) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  Triangle t;
  for (int i = 0; i < 3; ++i) t.n[i] = static_cast<float>(len > 0 ? n[i] / len : 0);
  t.v[0] = a;
  t.v[1] = b;
  t.v[2] = c;
  return t;
}

// The upper half of a sphere of radius R about the origin, its vertices on
// the sphere.
std::vector<Triangle> Hemisphere(double R, int around, int up) {
  // Index i runs around the axis and j from the equator to the pole. At i = around the angle is a
  // full turn, so the last column meets the first again up to rounding; at j = up every i gives
  // the pole.
  auto point = [&](int i, int j) {
    const double phi = 2 * M_PI * i / around, theta = (M_PI / 2) * j / up;
    return Vec3f{static_cast<float>(R * std::cos(theta) * std::cos(phi)),
                 static_cast<float>(R * std::cos(theta) * std::sin(phi)),
                 static_cast<float>(R * std::sin(theta))};
  };
  std::vector<Triangle> t;
  for (int j = 0; j < up; ++j) {
    for (int i = 0; i < around; ++i) {
      Vec3f a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
      t.push_back(Tri(a, b, c));
      // In the topmost ring c and d are both the pole, so the second triangle would have no area
      // and is left out. The mesh has around * (2 * up - 1) triangles, 21420 for 180 and 60.
      if (j + 1 < up) t.push_back(Tri(a, c, d));
    }
  }
  return t;
}

// A box from (0, 0, 0) to (x, y, z): twelve triangles, normals outward.
std::vector<Triangle> Box(float x, float y, float z) {
  // Corners 0 to 3 go counterclockwise around the bottom and corner i + 4 lies above corner i.
  const Vec3f p[8] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0},
                      {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
  // Two triangles per face in the order bottom, top, front, right, back, left. The bottom pair is
  // wound the other way round from the top pair, which makes its normal point down.
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Triangle> t;
  for (const auto& k : f) t.push_back(Tri(p[k[0]], p[k[1]], p[k[2]]));
  return t;
}

class StlImportTest : public WorkFileTest {
 protected:
  void SetUp() override {
    WorkFileTest::SetUp();
    // With the automatic pitch off, a loaded work has a node every 0.5, so the tests can state its
    // grid size: an extent of 10 gives 10 / 0.5 + 1 = 21 nodes. These values are set after the
    // base class's SetUp so that they have the last word.
    gPitchSettings.pitchAuto = 0;
    gPitchSettings.configuredPitch = 0.5;
  }
};

TEST_F(StlImportTest, DetectionFollowsCountsThenTheWordFacet) {
  const std::vector<Triangle> two = {Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                     Tri({1, 0, 0}, {1, 1, 0}, {0, 1, 0})};
  // Two facets take 84 + 2 * 50 = 184 bytes, while a count of 9 calls for 534.
  std::string noFacet = BinaryStl(two, false, "", 9);  // a count beyond the file
  // A little-endian count that fits wins even when the header holds "solid" or "facet", and bytes
  // after the last record do no harm. A big-endian count has to match the file size exactly. Only
  // when neither count fits does the word "facet" decide for ASCII, wherever it stands, even in a
  // binary header.
  struct Case {
    const char* name;
    std::string bytes;
    int kind;
  } cases[] = {
      {"ascii", AsciiStl(two), kStlAscii},
      {"binary", BinaryStl(two), kStlBinaryLittle},
      {"big-endian", BinaryStl(two, true), kStlBinaryBig},
      {"binary with solid and facet in its header", BinaryStl(two, false, "solid x facet normal"),
       kStlBinaryLittle},
      {"trailing bytes", BinaryStl(two, false, "", 1) + std::string(60, '\0'), kStlBinaryLittle},
      {"big-endian with trailing bytes", BinaryStl(two, true, "", 1) + std::string(60, '\0'),
       kStlNone},
      {"84 bytes with count 0", BinaryStl({}), kStlBinaryLittle},
      {"empty", "", kStlNone},
      {"count beyond the file", noFacet, kStlNone},
      {"count beyond the file, facet in the header", BinaryStl(two, false, "facet", 9), kStlAscii},
      {"a few bytes", "sol", kStlNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectStlType(dir.Write("t.stl", c.bytes)), c.kind);
  }
  EXPECT_EQ(DetectStlType(dir.File("missing.stl")), kStlNone);
}

TEST(StlFacet, CrossProductTestGivesTheAnglesAnswerEverywhere) {
  // A fixed seed gives the same facets and points on each run, so a failure can be repeated.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> coord(-20, 20);
  std::uniform_real_distribution<double> unit(0, 1);
  long cases = 0, slowPathCases = 0;
  auto check = [&](const double* a, const double* b, const double* c, double x, double y) {
    const int fast = IsNodeInsideFacet(a, b, c, x, y);
    const int exact = IsNodeInsideFacetByAngles(a, b, c, x, y);
    ++cases;
    // Results 1 and 2 are counted so that the end of the test can prove that the sample reached
    // them often enough.
    if (exact == 1 || exact == 2) ++slowPathCases;
    ASSERT_EQ(fast, exact) << "facet (" << a[0] << "," << a[1] << ") (" << b[0] << "," << b[1]
                           << ") (" << c[0] << "," << c[1] << ") point " << x << "," << y;
  };
  for (int t = 0; t < 20000; ++t) {
    double v[3][3];
    for (auto& p : v) {
      p[0] = coord(gen);
      p[1] = coord(gen);
      p[2] = 0;
    }
    // The third vertex is put on the line through the first two. Multiples of 20 leave it there up
    // to rounding; the other multiples of 10 move it by 1e-7 in Y.
    if (t % 10 == 0) {  // nearly or exactly collinear
      const double s = unit(gen);
      v[2][0] = v[0][0] + s * (v[1][0] - v[0][0]);
      v[2][1] = v[0][1] + s * (v[1][1] - v[0][1]) + (t % 20 == 0 ? 0 : 1e-7);
    }
    // Coordinates become multiples of 0.025 between -2 and 2, so edges along an axis and other
    // special positions turn up far more often than with random values.
    if (t % 7 == 0) {  // small facets on a fine grid
      for (auto& p : v) {
        p[0] = std::round(p[0] * 4) / 40;
        p[1] = std::round(p[1] * 4) / 40;
      }
    }
    // Each facet gets five points of each of six kinds. As k % 3 follows from k % 6, a kind goes
    // with one edge: kind 3, for example, circles the first vertex and kind 4 sits on the second.
    for (int k = 0; k < 30; ++k) {
      // Random points, points on the edges, at and near the vertices, and
      // just beside the edges.
      const int e = k % 3;
      const double* a = v[e];
      const double* b = v[(e + 1) % 3];
      const double s = unit(gen);
      double x = a[0] + s * (b[0] - a[0]), y = a[1] + s * (b[1] - a[1]);
      const double ex = b[0] - a[0], ey = b[1] - a[1];
      const double len = std::hypot(ex, ey);
      switch (k % 6) {
        case 0:
          x = coord(gen);
          y = coord(gen);
          break;
        case 1:
          break;
        // Up to 5e-5 to either side of the edge, along its unit normal (-ey, ex) / len.
        case 2: {
          const double off = (unit(gen) - 0.5) * 1e-4;
          x += -ey / len * off;
          y += ex / len * off;
          break;
        }
        // The radius lies between 0.0095 and 0.0105, on both sides of the distance 0.01 within
        // which a point counts as being at a vertex.
        case 3: {
          const double r = 0.0095 + 0.001 * unit(gen), ang = 2 * M_PI * unit(gen);
          x = a[0] + r * std::cos(ang);
          y = a[1] + r * std::sin(ang);
          break;
        }
        case 4:
          x = a[0];
          y = a[1];
          break;
        // The same sideways step as in kind 2, but up to 0.1, so these points are more clearly
        // inside or outside.
        default: {
          const double off = (unit(gen) - 0.5) * 0.2;
          x += -ey / len * off;
          y += ex / len * off;
          break;
        }
      }
      check(v[0], v[1], v[2], x, y);
      // A failed ASSERT inside the lambda only leaves the lambda. Without this check the loops
      // would go on and report further mismatches after the first.
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(cases, 600000);
  EXPECT_GT(slowPathCases, 1000);
}

TEST_F(StlImportTest, AHemisphereGivesTheSphereHeights) {
  const double R = 20;
  const std::vector<Triangle> cap = Hemisphere(R, 180, 60);
  std::vector<float> reference;
  for (int kind : {kStlBinaryLittle, kStlBinaryBig, kStlAscii}) {
    SCOPED_TRACE(kind);
    // Each form starts without a work, so heights left by the previous round cannot make this one
    // pass.
    ResetWorkState();
    const std::string bytes = kind == kStlAscii ? AsciiStl(cap) : BinaryStl(cap, kind == 4);
    // The kind passed is kStlAscii for the binary files too. The load has to go by the file's
    // contents, or the three rounds could not agree.
    ASSERT_EQ(LoadStlWork(dir.Write("cap.stl", bytes), kStlAscii), 1);
    EXPECT_EQ(gWorkState, 2);
    EXPECT_NEAR(gWorkBox.originX, -R, 1e-4);
    EXPECT_NEAR(gWorkBox.originY, -R, 0.1);
    EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
    EXPECT_EQ(gWorkGrid.nx, 81);
    int checked = 0;
    for (int iy = 0; iy < gWorkGrid.ny; ++iy) {
      for (int ix = 0; ix < gWorkGrid.nx; ++ix) {
        const double x = gWorkBox.originX + ix * 0.5, y = gWorkBox.originY + iy * 0.5;
        const double r = std::hypot(x, y);
        const float h = HeightAt(ix, iy);
        // Only nodes within 18 of the axis are compared with the sphere. Farther out the surface
        // gets so steep that a small shift sideways changes the height a lot. The band from there
        // to just past the rim is left unchecked, and beyond it the nodes must hold the bottom.
        if (r < 0.9 * R) {
          // Facets are chords: not above the sphere (but for a node within
          // 0.01 of a vertex, which takes the plane of a facet beside it),
          // and within the chord height of it.
          const double want = std::sqrt(R * R - r * r);
          ASSERT_LE(h, want + 0.02);
          ASSERT_GE(h, want - 0.05);
          ++checked;
        } else if (r > R + 0.01) {
          ASSERT_EQ(h, static_cast<float>(gWorkBox.bottomZ));
        }
      }
    }
    // About 4070 nodes lie within the radius of 18 (pi * 18 * 18 / 0.25). The bound keeps the loop
    // from passing with hardly a node compared.
    EXPECT_GT(checked, 3000);
    std::vector<float> now(gWorkHeights.current, gWorkHeights.current + gWorkGrid.nodeCount);
    if (reference.empty()) {
      reference = now;
    } else {
      // The three forms of one model give the same heights (ASCII within the
      // nine digits it is written with).
      for (std::size_t i = 0; i < now.size(); ++i) ASSERT_NEAR(now[i], reference[i], 1e-5);
    }
  }
  EXPECT_TRUE(recorder_->boxes.empty());
}

TEST_F(StlImportTest, ABoxGivesItsTopEverywhere) {
  ASSERT_EQ(LoadStlWork(dir.Write("box.stl", AsciiStl(Box(10, 8, 5))), kStlAscii), 1);
  // 10 / 0.5 + 1 nodes along X and 8 / 0.5 + 1 along Y.
  EXPECT_EQ(gWorkGrid.nx, 21);
  EXPECT_EQ(gWorkGrid.ny, 17);
  EXPECT_EQ(gWorkBox.bottomZ, 0);
  EXPECT_EQ(gWorkBox.topZ, 5);
  EXPECT_EQ(gWorkBox.lowestZ, 0);
  // Nodes on the rim count as covered by the top, and the bottom face at 0, which covers the same
  // nodes, must not pull them down.
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) ASSERT_EQ(gWorkHeights.current[i], 5.0f);
}

TEST_F(StlImportTest, AnExportedWorkComesBackWithItsHeights) {
  DefineWork(41, 31, 0.5, 10, -5);
  SetBall(4);
  const double a[3] = {2, 3, 6}, b[3] = {18, 12, 3};
  MoveTo(a, b, 80);
  SetFlat(3);
  const double c[3] = {5, 12, 7}, d[3] = {17, 12, 7};
  MoveTo(c, d, 40);
  // Taken before the first export, so that all three forms are measured against the same cut work.
  const WorkSnapshot cut = TakeSnapshot();
  for (int code : {2, 3, 4}) {
    SCOPED_TRACE(code);
    const std::string path = dir.File("round.stl");
    ASSERT_EQ(ExportWorkStlOrVrml(code, path), 1);
    // Onto the same grid, as a basic model ...
    std::vector<float> model(gWorkGrid.nodeCount);
    // This call fills only the array it is given, on the grid of the current work. The work stays
    // as it was and can be exported again in the next round.
    ASSERT_EQ(CalcModelZFromStl(nullptr, model.data(), DetectStlType(path), path, 0), 1);
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_NEAR(model[i], cut.heights[i], 2e-4);
  }
  // ... and as a new work from its own extents: the same grid and heights.
  ASSERT_EQ(LoadStlWork(dir.File("round.stl"), kStlAscii), 1);
  // The file now loaded is the one from code 4, the last that the loop wrote. The 41 nodes at
  // pitch 0.5 span 20, and 20 / 0.5 + 1 gives 41 again.
  EXPECT_EQ(gWorkGrid.nx, cut.nx);
  EXPECT_EQ(gWorkGrid.ny, cut.ny);
  EXPECT_NEAR(gWorkBox.originX, 0, 1e-6);
  for (std::size_t i = 0; i < cut.heights.size(); ++i)
    ASSERT_NEAR(gWorkHeights.current[i], cut.heights[i], 2e-4);
}

TEST_F(StlImportTest, NormalsThatDoNotFitAreMendedOrFollowedWithinTheFacet) {
  DefineWork(11, 11, 1, 0, 0);
  // A sloped facet with the normal (0, 0, 1): the normal comes from its
  // vertices; z = x / 10 over the facet.
  Triangle sloped = Tri({0, 0, 0}, {10, 0, 1}, {0, 10, 0});
  // Taken at its word, this normal would make the facet level at 0. The expected 0.3 at x = 3 can
  // only come from the vertices.
  sloped.n = {0, 0, 1};
  std::vector<float> model(121);
  ASSERT_EQ(CalcModelZFromStl(nullptr, model.data(), kStlAscii,
                              dir.Write("n1.stl", AsciiStl({sloped})), 0),
            1);
  EXPECT_NEAR(model[5 * 11 + 3], 0.3, 1e-6);
  EXPECT_EQ(model[10 * 11 + 10], kNoMaterial);  // outside the facet
  // A normal that does not match the vertices is used as given; the heights
  // stay within the facet's Z range.
  Triangle odd = Tri({0, 0, 1}, {10, 0, 2}, {0, 10, 1});
  // From the vertices the height at x = 2 would be 1.2. The given normal tilts the plane down
  // along X instead, below the facet's range of 1 to 2, so the limit of 1 is what remains.
  odd.n = {0.5f, 0, 0.8f};
  ASSERT_EQ(CalcModelZFromStl(nullptr, model.data(), kStlBinaryLittle,
                              dir.Write("n2.stl", BinaryStl({odd})), 1),
            1);
  EXPECT_FLOAT_EQ(model[0], 1.0f);           // d / N.z at the first vertex
  EXPECT_FLOAT_EQ(model[5 * 11 + 2], 1.0f);  // z = (0.5 - 0.5 x) / 0.8, clamped up to 1
  EXPECT_EQ(model[10 * 11 + 10], 0.0f);      // a merge model keeps the bottom
}

TEST_F(StlImportTest, ANodeOnASharedEdgeTakesTheHigherFacet) {
  DefineWork(3, 3, 1, 0, 0);
  const std::vector<Triangle> t = {Tri({0, 0, 1}, {2, 0, 1}, {0, 2, 1}),
                                   Tri({2, 0, 3}, {2, 2, 3}, {0, 2, 3})};
  std::vector<float> model(9);
  ASSERT_EQ(CalcModelZFromStl(nullptr, model.data(), kStlBinaryLittle,
                              dir.Write("edge.stl", BinaryStl(t)), 0),
            1);
  // Node (1, 1) satisfies x + y = 2, the line both facets end on, so it is offered the heights 1
  // and 3. The other two nodes checked belong to one facet each.
  EXPECT_EQ(model[1 * 3 + 1], 3.0f);  // (1, 1) lies on the shared edge
  EXPECT_EQ(model[0], 1.0f);
  EXPECT_EQ(model[8], 3.0f);
}

TEST_F(StlImportTest, FilesWithoutFacetsAreRefusedAndTheWorkStays) {
  MakeChangedWork(9, 9, 1);
  const WorkSnapshot before = TakeSnapshot();
  // In order: text without a facet, a facet without vertices, a binary header with count 0, and a
  // file of no bytes.
  const std::string cases[] = {
      "solid empty\nendsolid empty\n",
      "solid x\n facet normal 0 0 1\n endfacet\nendsolid\n",
      BinaryStl({}),
      "",
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(LoadStlWork(dir.Write("empty.stl", bytes), kStlAscii), 0);
    ASSERT_FALSE(recorder_->boxes.empty());
    EXPECT_EQ(recorder_->boxes.back().text, "Data Destroyed!");
    EXPECT_EQ(recorder_->boxes.back().caption, "Data error");
    // A refused file must not have touched the grid, the box or the heights by the time the error
    // is found.
    ExpectSameWork(before, TakeSnapshot());
  }
  EXPECT_EQ(recorder_->boxes.size(), 4u);
}

TEST_F(StlImportTest, HostileFilesNeverCrashOrLeaveNonsense) {
  std::string nul = "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 5\0 0 1\n";
  nul.append("vertex 0 5 1\nendloop\nendfacet\n", 30);
  const std::string cases[] = {
      // Missing numbers count as 0, extra vertices are ignored.
      "solid\nfacet normal\nouter loop\nvertex 1\nvertex 4 0 2\nvertex 0 4 2\nvertex 9 9 9\n"
      "endloop\nendfacet\nendsolid\n",
      // Vertices before any loop, a loop of two, a line longer than 255.
      "facet\nvertex 0 0 0\nvertex 3 0 0\nouter\nvertex 3 3 1\nendloop\n" + std::string(600, 'v') +
          " 1 2 3\nendsolid\n",
      nul,
      // Numbers too large for a double, and not-a-number spellings.
      "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1e999\nvertex 1e999 0 1\nvertex 0 1 nan\n"
      "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 2 0 1\n"
      "vertex 0 2 1\nendloop\nendfacet\nendsolid\n",
  };
  for (const std::string& bytes : cases) {
    ResetWorkState();
    const int r = LoadStlWork(dir.Write("hostile.stl", bytes), kStlAscii);
    // Refusing such a file is as good as loading it. If it loads, every height must be finite, and
    // the grid must stay small in spite of coordinates such as 1e999.
    if (r == 1) {
      for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
        ASSERT_TRUE(std::isfinite(gWorkHeights.current[i]));
      EXPECT_LE(gWorkGrid.nodeCount, 10000u);
    }
  }
  // A binary file whose records end before its count, and random bytes.
  std::string cut = BinaryStl(Box(4, 4, 2));
  // The box takes 84 + 12 * 50 = 684 bytes. The 609 that remain hold ten whole records and half of
  // the eleventh, while the count at byte 80 still says 12.
  cut.resize(cut.size() - 75);
  cut[80] = 12;
  ResetWorkState();
  EXPECT_EQ(LoadStlWork(dir.Write("cut.stl", cut), kStlDme), 1);
  std::mt19937 gen(9);
  for (int k = 0; k < 30; ++k) {
    // About a quarter of the bytes come from letters, digits and signs used in STL text, so that
    // the parser gets past the first characters now and then. The results of these loads are not
    // looked at; they only have to return.
    std::string random(100 + gen() % 3000, '\0');
    for (char& c : random)
      c = static_cast<char>(gen() % 4 == 0 ? "facetvrx 0.1-\n"[gen() % 14] : gen());
    ResetWorkState();
    LoadStlWork(dir.Write("random.stl", random), k % 2 ? kStlAscii : kStlDme);
  }
  // A facet of huge extent on a small work stays within the arrays.
  DefineWork(5, 5, 1, 0, 0);
  // Coordinates of 1e30 divided by the pitch do not fit an integer node index, so the range of
  // nodes must be limited to the grid before it is used.
  std::vector<float> model(25);
  EXPECT_EQ(CalcModelZFromStl(
                nullptr, model.data(), kStlBinaryLittle,
                dir.Write("huge.stl",
                          BinaryStl({Tri({-1e30f, -1e30f, 1}, {1e30f, -1e30f, 1}, {0, 1e30f, 1})})),
                0),
            1);
  for (float v : model) EXPECT_TRUE(v == 1.0f || v == kNoMaterial);
}

TEST_F(StlImportTest, ModelsLeaveUncoveredNodesUndefinedOrAtTheBottom) {
  DefineWork(11, 11, 1, 10, -3);
  const std::string path =
      dir.Write("small.stl", BinaryStl({Tri({0, 0, 4}, {4, 0, 4}, {0, 4, 4})}));
  std::vector<float> basic(121), merge(121);
  // Emptied so that the first entry belongs to the basic model calculated next.
  recorder_->progress.clear();
  ASSERT_EQ(CalcModelZFromStl(nullptr, basic.data(), kStlBinaryLittle, path, 0), 1);
  ASSERT_EQ(CalcModelZFromStl(nullptr, merge.data(), kStlBinaryLittle, path, 1), 1);
  EXPECT_EQ(basic[0], 4.0f);
  EXPECT_EQ(basic[120], kNoMaterial);
  EXPECT_EQ(merge[120], -3.0f);
  EXPECT_EQ(gWorkState, 1);  // the work itself is not changed
  EXPECT_EQ(HeightAt(0, 0), 10.0f);
  ASSERT_GE(recorder_->progress.size(), 2u);
  EXPECT_EQ(recorder_->progress[0].captionJa, "基準Z値算出");
  EXPECT_EQ(recorder_->progress[0].captionEn, "Calculating Basic Z-Value");
  // The place of the merge caption in the list depends on how many progress calls the first model
  // made, so the whole list is searched.
  bool mergeCaption = false;
  for (const ProgressCall& p : recorder_->progress)
    mergeCaption = mergeCaption || p.captionEn == "Calculating Merge Z-Value";
  EXPECT_TRUE(mergeCaption);
}

TEST_F(StlImportTest, PitsOneNodeWideAreFilled) {
  DefineWork(6, 3, 1, 5, 0);
  float* h = gWorkHeights.current;
  std::fill(h, h + 18, 0.0f);
  // Row 1: 5, b, 5, b, b, 5; nothing raised above or below it.
  const float row[6] = {5, 0, 5, 0, 0, 5};
  // Row 1 of the six-node-wide grid starts at index 6. Node 1 has raised neighbours on both sides
  // and is filled, while nodes 3 and 4 form a gap two wide, where each has a neighbour at the
  // bottom.
  for (int ix = 0; ix < 6; ++ix) h[6 + ix] = row[ix];
  FillStlPits();
  EXPECT_EQ(h[6 + 1], 5.0f);
  EXPECT_EQ(h[6 + 3], 0.0f);
  EXPECT_EQ(h[6 + 4], 0.0f);
  EXPECT_EQ(h[1], 0.0f);
  // Down the columns: a node with raised neighbours above and below.
  DefineWork(3, 3, 1, 5, 0);
  // Index 4 is the middle of the 3 x 3 grid and index 3 its left neighbour. Nodes 1 and 7, below
  // and above, are still at 5.
  gWorkHeights.current[4] = 0;
  gWorkHeights.current[3] = 0;  // the row test cannot fill it
  FillStlPits();
  EXPECT_EQ(gWorkHeights.current[4], 5.0f);
}

TEST_F(StlImportTest, RotationTurnsTheModelAsItIsRead) {
  // A quarter turn about Z takes (x, y) to (-y, x), so a model of 10 by 2 comes to lie from -2 to
  // 0 in X and from 0 to 10 in Y.
  auto turn = []() {
    gModelRotation.on = 1;
    gModelRotation.axis = 2;
    gModelRotation.cosine = 0;
    gModelRotation.sine = 1;
  };
  // A facet sloping up along X turns into one sloping up along Y.
  const std::vector<Triangle> t = {Tri({0, 0, 1}, {10, 0, 2}, {10, 2, 2}),
                                   Tri({0, 0, 1}, {10, 2, 2}, {0, 2, 1})};
  std::vector<float> heights[2];
  for (int kind : {kStlBinaryLittle, kStlAscii}) {
    const std::string bytes = kind == kStlAscii ? AsciiStl(t) : BinaryStl(t);
    const std::string path = dir.Write("rot.stl", bytes);
    ResetWorkState();
    turn();
    // The steps of a load are taken one by one here, and their order matters: the extents fix the
    // grid, the arrays are allocated for that grid, and only then can the heights be written.
    ASSERT_EQ(GetStlMinMax(nullptr, kind, path), 1);
    EXPECT_NEAR(gWorkDefinitionBox.minY, 0, 1e-9);
    EXPECT_NEAR(gWorkDefinitionBox.maxY, 10, 1e-9);
    EXPECT_NEAR(gWorkDefinitionBox.minX, -2, 1e-9);
    ASSERT_EQ(AllocateWorkArrays(1), 1);
    gWorkArraysAllocated = 1;
    ASSERT_EQ(CalcWorkZFromStl(nullptr, kind, path), 1);
    // Node (2, 10) lies at x -1, y 5: turned, the height 1.5 of x 5.
    EXPECT_NEAR(HeightAt(2, 10), 1.5, 1e-6);
    EXPECT_NEAR(HeightAt(2, 0), 1.0, 1e-6);
    EXPECT_NEAR(HeightAt(2, 20), 2.0, 1e-6);
    // The comparison serves as the index: 0 for binary, 1 for ASCII.
    heights[kind == kStlAscii].assign(gWorkHeights.current,
                                      gWorkHeights.current + gWorkGrid.nodeCount);
  }
  EXPECT_EQ(heights[0], heights[1]);
}

// The view hook is a plain function pointer and cannot carry a target along, so the outlines go to
// a global. Each is stored as x, y, x, y and so on.
std::vector<std::vector<std::int16_t>> gOutlines;
void RecordOutline(const std::int16_t* xs, const std::int16_t* ys, int count) {
  std::vector<std::int16_t> o;
  for (int i = 0; i < count; ++i) {
    o.push_back(xs[i]);
    o.push_back(ys[i]);
  }
  gOutlines.push_back(o);
}

TEST_F(StlImportTest, PreviewDrawsEveryFacetThroughTheView) {
  DefineWork(3, 3, 1, 0, 0);
  // With the origin at 100 and a scale of 1, a vertex at x = 101 must be drawn at 1.
  gWorkBox.originX = 100;
  recorder_->projectScale = 1;
  const auto saved = gViewHooks.drawStlFacetOutline;
  gViewHooks.drawStlFacetOutline = RecordOutline;
  gOutlines.clear();
  // Even facets the rasteriser passes over (vertical, duplicate vertices).
  const std::vector<Triangle> t = {Tri({101, 2, 0}, {103, 2, 0}, {101, 5, 0}),
                                   Tri({101, 0, 0}, {101, 0, 5}, {101, 3, 0}),
                                   Tri({101, 1, 0}, {101, 1, 0}, {102, 3, 0})};
  DrawStlPreview(kStlBinaryLittle, dir.Write("p.stl", BinaryStl(t)));
  DrawStlPreview(kStlAscii, dir.Write("p.txt", AsciiStl(t)));
  // Put back before the assertions, because a failed ASSERT_EQ leaves the test at once and later
  // tests would draw into this recorder.
  gViewHooks.drawStlFacetOutline = saved;
  // Three facets from each of the two files; entry 3 is the first of the ASCII file.
  ASSERT_EQ(gOutlines.size(), 6u);
  // The closed outline V1, V2, V3, V1 of points relative to the origin.
  EXPECT_EQ(gOutlines[0], (std::vector<std::int16_t>{1, 2, 3, 2, 1, 5, 1, 2}));
  EXPECT_EQ(gOutlines[3], gOutlines[0]);
  // Without a view nothing is drawn and nothing fails.
  DrawStlPreview(kStlAscii, dir.File("p.txt"));
}

TEST_F(StlImportTest, ProgressAndThePumpFollowTheSettings) {
  gShellShared.messagePumpEnabled = 1;
  const std::string path = dir.Write("box.stl", BinaryStl(Box(3, 3, 3)));
  ASSERT_EQ(LoadStlWork(path, kStlAscii), 1);
  EXPECT_GT(recorder_->pumpCalls, 0);
  std::int64_t added = 0;
  // Only the sum of the steps is checked, 2 * 684 = 1368, so the importer is free to report in
  // steps of any size.
  for (const ProgressCall& p : recorder_->progress)
    if (p.what == "add") added += p.value;
  // Twice the file: once measured, once rasterised.
  EXPECT_EQ(added, 2 * static_cast<std::int64_t>(84 + 12 * 50));
  EXPECT_EQ(recorder_->progress.front().captionEn, "Checking Min-Max");
  recorder_->progress.clear();
  gDefineSettings.progressBar = 0;
  gShellShared.messagePumpEnabled = 0;
  // The pump counter keeps running across loads, so the second load is compared with its value
  // from just before.
  const int pumps = recorder_->pumpCalls;
  ASSERT_EQ(LoadStlWork(path, kStlAscii), 1);
  EXPECT_TRUE(recorder_->progress.empty());
  EXPECT_EQ(recorder_->pumpCalls, pumps);
}

}  // namespace
}  // namespace korvel::test
