#include "work/stl_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/ini/color_settings.h"
#include "stl_test_util.h"
#include "work/model_rotation.h"
#include "work/work_save.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

// The volume between the work's triangulated surface and the bottom: each
// cell is cut along the diagonal from (x + 1, y) to (x, y + 1).
double HeightFieldVolume() {
  const int nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  const double p = gWorkGrid.gridPitch;
  double v = 0;
  for (int y = 0; y + 1 < ny; ++y) {
    for (int x = 0; x + 1 < nx; ++x) {
      const double g = HeightAt(x, y), r = HeightAt(x + 1, y), t = HeightAt(x, y + 1),
                   u = HeightAt(x + 1, y + 1);
      v += p * p / 6 * (g + u + 2 * r + 2 * t);
    }
  }
  return v - gWorkBox.bottomZ * (nx - 1) * p * (ny - 1) * p;
}

class StlExportTest : public WorkFileTest {
 protected:
  std::vector<Triangle> Export(int code) {
    const std::string path = dir.File("out.stl");
    EXPECT_EQ(ExportWorkStlOrVrml(code, path), 1);
    return ReadTriangles(ReadWholeFile(path), code);
  }
  // Every written normal agrees with its triangle's winding.
  static void ExpectNormalsFollowTheWinding(const std::vector<Triangle>& t) {
    for (const Triangle& tr : t) {
      const double u[3] = {tr.v[1][0] - tr.v[0][0], tr.v[1][1] - tr.v[0][1],
                           tr.v[1][2] - tr.v[0][2]};
      const double w[3] = {tr.v[2][0] - tr.v[0][0], tr.v[2][1] - tr.v[0][1],
                           tr.v[2][2] - tr.v[0][2]};
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      ASSERT_GT(len, 0);
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(tr.n[i], n[i] / len, 1e-5);
    }
  }
};

TEST_F(StlExportTest, UntouchedStockIsTwelveTriangles) {
  DefineWork(21, 11, 0.5, 10, -5);
  for (int code : {2, 3, 4}) {
    SCOPED_TRACE(code);
    std::vector<Triangle> t = Export(code);
    EXPECT_EQ(t.size(), 12u);
    ExpectClosedAndOriented(t);
    EXPECT_NEAR(EnclosedVolume(t), 10.0 * 5.0 * 15.0, 1e-3);
  }
  const std::string bin = ReadWholeFile(dir.File("out.stl"));
  EXPECT_EQ(GetU32(bin, 80, true), 12u);
  EXPECT_EQ(bin.substr(0, 7), "out.stl");
  EXPECT_EQ(bin.substr(7, 73), std::string(73, ' '));
  // The faceted VRML: one top face of four indices, four walls, the bottom.
  ASSERT_EQ(ExportWorkStlOrVrml(5, dir.File("out.wrl")), 1);
  const std::string wrl = ReadWholeFile(dir.File("out.wrl"));
  const std::size_t faces = wrl.find("coordIndex [\n");
  ASSERT_NE(faces, std::string::npos);
  EXPECT_EQ(wrl.substr(faces + 13, 21), "  0 20 230 210 -1,\n20");
  EXPECT_EQ(std::count(wrl.begin() + faces, wrl.end(), '-'), 6);
  EXPECT_NE(wrl.find("231 232 -1,\n"), std::string::npos);
  EXPECT_NE(wrl.find("231 233 234 232 -1\n    ]\n  }\n}\n"), std::string::npos);
}

TEST_F(StlExportTest, ACutWorkIsAClosedSolidOfTheWorksVolume) {
  DefineWork(61, 47, 0.5, 10, -5);
  SetBall(3);
  const double a[3] = {-2, 6, 7}, b[3] = {25, 18, 4}, c[3] = {25, 18, 8}, d[3] = {10, 30, 8};
  MoveTo(a, b, 60);
  MoveTo(c, d, 40);
  SetFlat(4);
  const double e[3] = {20, 2, 6}, f[3] = {34, 2, 6};
  MoveTo(e, f, 30);  // a level floor, partly beyond the front edge
  float* h = gWorkHeights.current;
  // A ramp along X and one along Y, merged into strips.
  for (int iy = 30; iy < 40; ++iy)
    for (int ix = 40; ix < 55; ++ix) h[iy * 61 + ix] = static_cast<float>(2 + 0.25 * ix);
  for (int iy = 5; iy < 25; ++iy)
    for (int ix = 50; ix < 58; ++ix) h[iy * 61 + ix] = static_cast<float>(1 + 0.5 * iy);
  // Material down to the bottom along part of the back edge: no wall there.
  for (int ix = 10; ix < 20; ++ix) h[46 * 61 + ix] = -5;
  gWorkState = 2;
  const double volume = HeightFieldVolume();
  std::vector<Triangle> reference;
  for (int code : {2, 3, 4}) {
    SCOPED_TRACE(code);
    std::vector<Triangle> t = Export(code);
    ExpectClosedAndOriented(t);
    // Large merged faces meet small ones, yet no edge ends inside another.
    EXPECT_EQ(EdgesNotSharedByTwoFacets(t), 0u);
    ExpectNormalsFollowTheWinding(t);
    EXPECT_NEAR(EnclosedVolume(t), volume, 1e-6 * volume);
    // Merging keeps the file well below two triangles per cell.
    EXPECT_LT(t.size(), 2u * 60 * 46);
    if (code == 3) reference = t;
    if (code == 4) {
      ASSERT_EQ(t.size(), reference.size());
      for (std::size_t i = 0; i < t.size(); ++i)
        for (int v = 0; v < 3; ++v) EXPECT_EQ(t[i].v[v], reference[i].v[v]);
    }
  }
}

// Where merged faces meet smaller ones the long edges are cut at the small
// faces' corners, on the top, the walls and the bottom alike.
TEST_F(StlExportTest, EveryEdgeIsSharedByTwoFacetsWhereBigFacesMeetSmallOnes) {
  const struct {
    const char* what;
    std::vector<std::pair<int, float>> heights;  // node index (13 x 9 grid), height
  } cases[] = {
      {"a dip in the middle", {{4 * 13 + 6, 7}}},
      {"a dip beside the front edge", {{1 * 13 + 5, 6}}},
      {"a dip on the front edge", {{5, 6}}},
      {"a corner node raised", {{8 * 13 + 12, 12}}},
      {"a step along the back edge", {{8 * 13 + 3, 8}, {8 * 13 + 4, 8}, {8 * 13 + 5, 8}}},
      {"cut through to the bottom", {{4 * 13 + 6, -2}, {4 * 13 + 7, -2}, {5 * 13 + 6, -2}}},
      {"down to the bottom on the right edge", {{3 * 13 + 12, -2}, {4 * 13 + 12, -2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DefineWork(13, 9, 0.5, 10, -2);
    for (const auto& [node, z] : c.heights) gWorkHeights.current[node] = z;
    gWorkState = 2;
    // A box whose maximum is not quite at the last node, as a rotated load
    // leaves it: the walls still meet the top.
    gWorkBox.maxX += 0.3;
    gWorkBox.maxY -= 0.2;
    for (int code : {2, 3}) {
      SCOPED_TRACE(code);
      std::vector<Triangle> t = Export(code);
      EXPECT_EQ(EdgesNotSharedByTwoFacets(t), 0u);
      ExpectNormalsFollowTheWinding(t);
      EXPECT_NEAR(EnclosedVolume(t), HeightFieldVolume(), 1e-6);
      EXPECT_LT(t.size(), 2u * 12 * 8);  // still merged
    }
  }
}

TEST_F(StlExportTest, BigEndianDiffersOnlyInTheByteOrder) {
  MakeChangedWork(9, 6, 1);
  ASSERT_EQ(ExportWorkStlOrVrml(3, dir.File("le.stl")), 1);
  ASSERT_EQ(ExportWorkStlOrVrml(4, dir.File("be.stl")), 1);
  std::string le = ReadWholeFile(dir.File("le.stl")), be = ReadWholeFile(dir.File("be.stl"));
  ASSERT_EQ(le.size(), be.size());
  EXPECT_EQ(le.substr(0, 80).substr(0, 6), "le.stl");
  for (std::size_t at = 80; at + 4 <= le.size();) {
    // Count, then per record twelve floats and two attribute bytes.
    const bool attribute = at > 80 && (at - 84) % 50 == 48;
    if (attribute) {
      EXPECT_EQ(le.substr(at, 2), be.substr(at, 2));
      at += 2;
      continue;
    }
    EXPECT_EQ(GetU32(le, at, false), GetU32(be, at, true));
    at += 4;
  }
}

TEST_F(StlExportTest, EdgesAtTheBottomHaveNoWallAndNarrowWorksMergeOnlySideways) {
  DefineWork(8, 2, 1, 10, 0);
  float* h = gWorkHeights.current;
  for (int i = 0; i < 16; ++i) h[i] = 0;  // everything at the bottom
  gWorkState = 2;
  std::vector<Triangle> t = Export(3);
  // Top rectangle (2) and bottom (2): the walls are all degenerate.
  EXPECT_EQ(t.size(), 4u);
  h[3] = h[11] = 2;  // one column raised on both rows
  t = Export(3);
  ExpectClosedAndOriented(t);
  // The faces of the top that lie on the bottom share no edge with it but
  // those of the rim.
  EXPECT_EQ(EdgesNotSharedByTwoFacets(t), 0u);
  EXPECT_NEAR(EnclosedVolume(t), HeightFieldVolume(), 1e-9);
}

TEST_F(StlExportTest, ACellWithoutLevelEdgesIsTwoTrianglesInEveryForm) {
  DefineWork(2, 2, 1, 10, -1);
  float* h = gWorkHeights.current;
  h[0] = 1;
  h[1] = 2;
  h[2] = 3;
  h[3] = 5;
  gWorkState = 2;
  for (int code : {2, 3, 4}) {
    std::vector<Triangle> t = Export(code);
    // Two on top, two per wall (each side one cell), two at the bottom.
    EXPECT_EQ(t.size(), 12u);
    EXPECT_EQ(t[0].v[0], (Vec3f{0, 0, 1}));
    EXPECT_EQ(t[0].v[1], (Vec3f{1, 0, 2}));
    EXPECT_EQ(t[0].v[2], (Vec3f{0, 1, 3}));
    EXPECT_EQ(t[1].v[0], (Vec3f{1, 1, 5}));
    ExpectClosedAndOriented(t);
  }
  ASSERT_EQ(ExportWorkStlOrVrml(5, dir.File("cell.wrl")), 1);
  const std::string wrl = ReadWholeFile(dir.File("cell.wrl"));
  EXPECT_NE(wrl.find("coordIndex [\n  0 1 2 -1,\n  3 2 1 -1,\n1,\n0,\n4 5 -1,\n"),
            std::string::npos);
}

TEST_F(StlExportTest, TextFormsHaveTheirExactLines) {
  DefineWork(2, 2, 1, 1, 0);
  gActiveColors.slots[kColorWork] = MakeColor(255, 0, 51);
  ASSERT_EQ(ExportWorkStlOrVrml(2, dir.File("a.stl")), 1);
  const std::string a = ReadWholeFile(dir.File("a.stl"));
  const std::string first =
      "solid\n"
      "  facet normal 0.000000 0.000000 1.000000\n"
      "    outer loop\n"
      "      vertex 0.000000 0.000000 1.000000\n"
      "      vertex 1.000000 0.000000 1.000000\n"
      "      vertex 0.000000 1.000000 1.000000\n"
      "    endloop\n"
      "  endfacet\n";
  EXPECT_EQ(a.substr(0, first.size()), first);
  EXPECT_EQ(a.substr(a.size() - 9), "endsolid\n");
  EXPECT_EQ(a.find('\r'), std::string::npos);

  ASSERT_EQ(ExportWorkStlOrVrml(5, dir.File("a.wrl")), 1);
  const std::string w = ReadWholeFile(dir.File("a.wrl"));
  const std::string head =
      "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n"
      "   diffuseColor 1.000000 0.000000 0.200000\n  }\n }\n  geometry IndexedFaceSet {\n"
      "    coord Coordinate {\n      point [\n        0.000000 0.000000 1.000000,\n";
  EXPECT_EQ(w.substr(0, head.size()), head);
  EXPECT_NE(w.find("        1.000000 1.000000 1.000000,\n        0.000000 0.000000 0.000000,\n"),
            std::string::npos);

  // The elevation grid of a 3 x 2 grid: row 1, then row 0, the last without
  // a comma; lines end in CR LF.
  DefineWork(3, 2, 0.5, 1, 0);
  float* h = gWorkHeights.current;
  for (int i = 0; i < 6; ++i) h[i] = static_cast<float>(i);
  ASSERT_EQ(ExportWorkVrmlElevationGrid(dir.File("g.wrl")), 1);
  const std::string g = ReadWholeFile(dir.File("g.wrl"));
  EXPECT_NE(g.find(" geometry ElevationGrid {\r\n  xDimension 3\r\n  zDimension 2\r\n"
                   "  xSpacing 0.500000\r\n  zSpacing 0.500000\r\n  height[\r\n"
                   "  3.000000,\r\n  4.000000,\r\n  5.000000,\r\n"
                   "  0.000000,\r\n  1.000000,\r\n  2.000000\r\n  ]\r\n }\r\n}\r\n"),
            std::string::npos);
  EXPECT_EQ(g.substr(0, 17), "#VRML V2.0 utf8\r\n");
}

TEST_F(StlExportTest, FailedExportsAreReportedAndKeepTheOldFile) {
  MakeChangedWork(10, 10, 1);
  const std::string old = dir.Write("old.stl", "earlier export");
  ::chmod(old.c_str(), 0444);
  for (int kind : {kSaveStlAscii, kSaveStlBinaryLittle, kSaveStlBinaryBig, kSaveVrmlFacets,
                   kSaveVrmlElevationGrid}) {
    EXPECT_EQ(SaveWorkFile(kind, old), 0);
  }
  ::chmod(old.c_str(), 0644);
  EXPECT_EQ(ReadWholeFile(old), "earlier export");
  ASSERT_EQ(recorder_->boxes.size(), 5u);
  EXPECT_EQ(recorder_->boxes[0].text, "Write Error");
  EXPECT_EQ(recorder_->boxes[0].caption, "Disk Over?");
  EXPECT_EQ(ExportWorkStlOrVrml(2, dir.File("missing/folder/x.stl")), 0);
  // Nothing to export without a work.
  ResetWorkState();
  EXPECT_EQ(ExportWorkStlOrVrml(3, dir.File("none.stl")), 0);
}

TEST(ModelRotation, TurnsAboutThePivot) {
  ResetModelRotation();
  gModelRotation.axis = 2;
  gModelRotation.cosine = 0;
  gModelRotation.sine = 1;
  gModelRotation.pivot[0] = 10;
  double p[3] = {20, 0, 5};
  RotatePointAboutAxis(p);
  EXPECT_DOUBLE_EQ(p[0], 10);
  EXPECT_DOUBLE_EQ(p[1], 10);
  EXPECT_DOUBLE_EQ(p[2], 5);
  gModelRotation.axis = 0;
  double v[3] = {1, 2, 3};
  RotatePointByModelAngle(v);
  EXPECT_DOUBLE_EQ(v[0], 1);
  EXPECT_DOUBLE_EQ(v[1], -3);
  EXPECT_DOUBLE_EQ(v[2], 2);
  gModelRotation.axis = 1;
  double w[3] = {1, 2, 3};
  RotatePointByModelAngle(w);
  EXPECT_DOUBLE_EQ(w[0], 3);
  EXPECT_DOUBLE_EQ(w[1], 2);
  EXPECT_DOUBLE_EQ(w[2], -1);
  ResetModelRotation();
}

}  // namespace
}  // namespace korvel::test
