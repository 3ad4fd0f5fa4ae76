#include "work/stl_export.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/replacing_file.h"
#include "settings/ini/color_settings.h"
#include "work/work_file_common.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// Six decimals, with a point whatever the process locale says.
void AppendFixed(std::string& s, double v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) {
    s += "0.000000";
    return;
  }
  s.append(buf, r.ptr);
}

void AppendInteger(std::string& s, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

void AppendXyz(std::string& s, const char* lead, double x, double y, double z, const char* tail) {
  s += lead;
  AppendFixed(s, x);
  s += ' ';
  AppendFixed(s, y);
  s += ' ';
  AppendFixed(s, z);
  s += tail;
}

// Output goes out in blocks; a failed write makes every later one fail too.
class BlockOutput {
 public:
  explicit BlockOutput(ReplacingFileWriter& out) : out_(out) { text_.reserve(1 << 16); }
  std::string& text() { return text_; }
  bool Flush(bool force = false) {
    if (!force && text_.size() < (1 << 16)) return !out_.failed();
    bool ok = out_.Write(text_);
    text_.clear();
    return ok;
  }

 private:
  ReplacingFileWriter& out_;
  std::string text_;
};

void PutFloat(std::uint8_t* p, float v, bool bigEndian) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  if (bigEndian) u = __builtin_bswap32(u);
  PutLe32(p, u);
}

// The triangle a, b, c with the normal (b - a) x (c - a).
bool WriteTriangle(int code, ReplacingFileWriter& out, const float* a, const float* b,
                   const float* c, std::uint32_t* facetCount) {
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  double n[3] = {static_cast<double>(u[1]) * v[2] - static_cast<double>(u[2]) * v[1],
                 static_cast<double>(u[2]) * v[0] - static_cast<double>(u[0]) * v[2],
                 static_cast<double>(u[0]) * v[1] - static_cast<double>(u[1]) * v[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0)) return true;
  for (double& x : n) x /= len;
  if (code == 2) {
    std::string s;
    s.reserve(256);
    AppendXyz(s, "  facet normal ", n[0], n[1], n[2], "\n");
    s += "    outer loop\n";
    for (const float* p : {a, b, c}) AppendXyz(s, "      vertex ", p[0], p[1], p[2], "\n");
    s += "    endloop\n  endfacet\n";
    return out.Write(s);
  }
  const bool big = code == 4;
  std::uint8_t rec[50];
  for (int i = 0; i < 3; ++i) PutFloat(rec + 4 * i, static_cast<float>(n[i]), big);
  int k = 12;
  for (const float* p : {a, b, c}) {
    for (int i = 0; i < 3; ++i, k += 4) PutFloat(rec + k, p[i], big);
  }
  rec[48] = rec[49] = 0;
  if (!out.Write(rec, sizeof rec)) return false;
  if (facetCount) ++*facetCount;
  return true;
}

// Points strictly inside the four edges of a face, each list in order from
// the first corner named to the second: P1 to P2, P2 to P4, P1 to P3, P3 to P4.
struct FaceEdgePoints {
  std::vector<std::array<float, 3>> e12, e24, e13, e34;
  bool empty() const { return e12.empty() && e24.empty() && e13.empty() && e34.empty(); }
  void clear() {
    e12.clear();
    e24.clear();
    e13.clear();
    e34.clear();
  }
};

// Positions of a chain's points as fractions of its length.
void ChainPositions(const std::vector<const float*>& chain, std::vector<double>* at) {
  at->assign(chain.size(), 0.0);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
      const double t = static_cast<double>(chain[i][k]) - chain[i - 1][k];
      d += t * t;
    }
    (*at)[i] = (*at)[i - 1] + std::sqrt(d);
  }
  const double total = at->back();
  if (total > 0)
    for (double& v : *at) v /= total;
}

// A flat face whose edges hold points where neighbouring faces have their
// corners: it is cut into triangles that end at every one of those points,
// so that each edge of the file is shared by exactly two triangles.  The two
// chains from P1 to P4, one by way of P2 and one by way of P3, are zipped
// together; neither reaches P4 before the other, so no triangle has its
// three points on one edge.  Without such points it is the plain two.
bool WriteSplitFace(int code, ReplacingFileWriter& out, const StlFaceRecord& face,
                    const FaceEdgePoints& edges, std::uint32_t* facetCount) {
  if (edges.empty()) return WriteStlCellFacets(code, out, face, facetCount);
  const auto& p = face.p;
  std::vector<const float*> a, b;
  a.reserve(edges.e12.size() + edges.e24.size() + 3);
  b.reserve(edges.e13.size() + edges.e34.size() + 3);
  a.push_back(p[0]);
  for (const auto& v : edges.e12) a.push_back(v.data());
  a.push_back(p[1]);
  for (const auto& v : edges.e24) a.push_back(v.data());
  a.push_back(p[3]);
  b.push_back(p[0]);
  for (const auto& v : edges.e13) b.push_back(v.data());
  b.push_back(p[2]);
  for (const auto& v : edges.e34) b.push_back(v.data());
  b.push_back(p[3]);
  std::vector<double> atA, atB;
  ChainPositions(a, &atA);
  ChainPositions(b, &atB);
  const std::size_t lastA = a.size() - 1, lastB = b.size() - 1;
  if (!WriteTriangle(code, out, a[0], a[1], b[1], facetCount)) return false;
  std::size_t i = 1, j = 1;
  while (i + 1 < lastA || j + 1 < lastB) {
    const bool alongA = j + 1 >= lastB || (i + 1 < lastA && atA[i + 1] <= atB[j + 1]);
    const bool ok = alongA ? WriteTriangle(code, out, a[i], a[i + 1], b[j], facetCount)
                           : WriteTriangle(code, out, a[i], b[j + 1], b[j], facetCount);
    if (!ok) return false;
    alongA ? ++i : ++j;
  }
  return WriteTriangle(code, out, a[i], a[lastA], b[j], facetCount);
}

// The bottom with points on its edges: a fan from a point inside it that is
// no node of the grid.  Where the work is cut down to the bottom the top
// lies on the bottom's plane; the fan's edges then never coincide with the
// top's, as a zip between the edges could.
bool WriteBottomFan(int code, ReplacingFileWriter& out, const StlFaceRecord& face,
                    const FaceEdgePoints& edges, const float* inside, std::uint32_t* facetCount) {
  if (edges.empty()) return WriteStlCellFacets(code, out, face, facetCount);
  const auto& p = face.p;
  // Round the face as P1, P2, P4, P3: the order of the triangle (P1, P2, P3).
  std::vector<const float*> loop;
  loop.reserve(edges.e12.size() + edges.e24.size() + edges.e13.size() + edges.e34.size() + 5);
  loop.push_back(p[0]);
  for (const auto& v : edges.e12) loop.push_back(v.data());
  loop.push_back(p[1]);
  for (const auto& v : edges.e24) loop.push_back(v.data());
  loop.push_back(p[3]);
  for (auto v = edges.e34.rbegin(); v != edges.e34.rend(); ++v) loop.push_back(v->data());
  loop.push_back(p[2]);
  for (auto v = edges.e13.rbegin(); v != edges.e13.rend(); ++v) loop.push_back(v->data());
  loop.push_back(p[0]);
  for (std::size_t i = 0; i + 1 < loop.size(); ++i)
    if (!WriteTriangle(code, out, inside, loop[i], loop[i + 1], facetCount)) return false;
  return true;
}

struct GridView {
  const float* h;
  std::int64_t nx, ny;
  double ox, oy, pitch;
  float H(std::int64_t ix, std::int64_t iy) const { return h[iy * nx + ix]; }
  float X(std::int64_t ix) const {
    return static_cast<float>(ox + static_cast<double>(ix) * pitch);
  }
  float Y(std::int64_t iy) const {
    return static_cast<float>(oy + static_cast<double>(iy) * pitch);
  }
};

void SetCorner(StlFaceRecord& f, int i, float x, float y, float z) {
  f.p[i][0] = x;
  f.p[i][1] = y;
  f.p[i][2] = z;
}

// One rectangle of the top surface from node (x, y) to node (x1, y1).
struct TopRectangle {
  std::int64_t x, y, x1, y1;
};

// Cuts the top surface into rectangles, in row order, and hands each to emit.
template <typename Emit>
bool ForEachTopRectangle(const GridView& g, std::uint8_t* covered, Emit emit) {
  const std::int64_t nx = g.nx, ny = g.ny;
  for (std::int64_t y = 0; y < ny - 1; ++y) {
    for (std::int64_t x = 0; x < nx - 1; ++x) {
      if (covered[y * nx + x]) continue;
      const float gz = g.H(x, y), r = g.H(x + 1, y), t = g.H(x, y + 1), u = g.H(x + 1, y + 1);
      std::int64_t x1 = x + 1, y1 = y + 1;
      if (gz == r && gz == t && gz == u) {
        std::int64_t e = x + 1;
        while (e < nx - 1 && !covered[y * nx + e] && g.H(e + 1, y) == gz && g.H(e + 1, y + 1) == gz)
          ++e;
        x1 = e;
        while (y1 < ny - 1) {
          bool level = true;
          for (std::int64_t i = x; i <= x1 && level; ++i) level = g.H(i, y1 + 1) == gz;
          if (!level) break;
          ++y1;
        }
      } else if (gz == r && t == u) {
        std::int64_t e = x + 1;
        while (e < nx - 1 && !covered[y * nx + e] && g.H(e + 1, y) == gz && g.H(e + 1, y + 1) == t)
          ++e;
        x1 = e;
      } else if (gz == t && r == u) {
        while (y1 < ny - 1 && g.H(x, y1 + 1) == gz && g.H(x + 1, y1 + 1) == r) ++y1;
      }
      for (std::int64_t j = y; j < y1; ++j) std::memset(covered + j * nx + x, 1, x1 - x);
      if (!emit(TopRectangle{x, y, x1, y1})) return false;
    }
  }
  return true;
}

// The face of one side between edge nodes s and k; first and second are
// the corner orders of the Part's four sides.
template <typename Face>
bool WalkSide(std::int64_t count, const float* edge, std::int64_t stride, Face face) {
  std::int64_t s = 0;
  for (std::int64_t k = 1; k < count; ++k) {
    const float hk = edge[k * stride];
    if (hk != edge[s * stride] || k == count - 1 || edge[(k + 1) * stride] != hk) {
      if (!face(s, k)) return false;
      s = k;
    }
  }
  return true;
}

bool WorkReadyForExport() {
  return gWorkState != kNoWork && gWorkHeights.current && gWorkGrid.nx >= 2 && gWorkGrid.ny >= 2;
}

GridView CurrentGrid() {
  return GridView{gWorkHeights.current, gWorkGrid.nx,     gWorkGrid.ny,
                  gWorkBox.originX,     gWorkBox.originY, gWorkGrid.gridPitch};
}

// Marks every node where a face of the top or a wall has a corner: the top
// rectangles' corners and the ends of the wall faces.
void MarkFaceCorners(const GridView& g, std::uint8_t* covered, std::uint8_t* corner) {
  const std::int64_t nx = g.nx, ny = g.ny;
  ForEachTopRectangle(g, covered, [&](const TopRectangle& r) {
    corner[r.y * nx + r.x] = corner[r.y * nx + r.x1] = 1;
    corner[r.y1 * nx + r.x] = corner[r.y1 * nx + r.x1] = 1;
    return true;
  });
  std::memset(covered, 0, static_cast<std::size_t>(nx * ny));
  auto side = [&](const float* edge, std::int64_t count, std::int64_t stride, std::uint8_t* mark) {
    WalkSide(count, edge, stride, [&](std::int64_t s, std::int64_t k) {
      mark[s * stride] = mark[k * stride] = 1;
      return true;
    });
  };
  side(g.h, nx, 1, corner);
  side(g.h + (nx - 1), ny, nx, corner + (nx - 1));
  side(g.h + (ny - 1) * nx, nx, 1, corner + (ny - 1) * nx);
  side(g.h, ny, nx, corner);
}

int ExportStl(int code, ReplacingFileWriter& out, const GridView& g, std::uint8_t* covered,
              std::uint8_t* corner) {
  std::uint32_t count = 0;
  if (code == 2) {
    if (!out.Write("solid\n")) return 0;
  } else {
    std::uint8_t header[84];
    std::memset(header, ' ', 80);
    std::string_view title = FileTitleOf(out.target());
    std::memcpy(header, title.data(), std::min<std::size_t>(title.size(), 80));
    PutLe32(header + 80, 0);
    if (!out.Write(header, sizeof header)) return 0;
  }
  MarkFaceCorners(g, covered, corner);
  const std::int64_t nx = g.nx, ny = g.ny;
  auto marked = [&](std::int64_t ix, std::int64_t iy) { return corner[iy * nx + ix] != 0; };
  FaceEdgePoints edges;
  auto write = [&](const StlFaceRecord& f) { return WriteSplitFace(code, out, f, edges, &count); };
  // The marked nodes strictly between two nodes of a row (columns from..to)
  // or of a column, in the order walked.
  auto rowPoints = [&](std::vector<std::array<float, 3>>& to, std::int64_t iy, std::int64_t from,
                       std::int64_t end, float y, bool atBottom, float zb) {
    const std::int64_t step = end > from ? 1 : -1;
    for (std::int64_t c = from + step; c != end; c += step)
      if (marked(c, iy)) to.push_back({g.X(c), y, atBottom ? zb : g.H(c, iy)});
  };
  auto columnPoints = [&](std::vector<std::array<float, 3>>& to, std::int64_t ix, std::int64_t from,
                          std::int64_t end, float x, bool atBottom, float zb) {
    const std::int64_t step = end > from ? 1 : -1;
    for (std::int64_t r = from + step; r != end; r += step)
      if (marked(ix, r)) to.push_back({x, g.Y(r), atBottom ? zb : g.H(ix, r)});
  };
  bool ok = ForEachTopRectangle(g, covered, [&](const TopRectangle& r) {
    StlFaceRecord f;
    SetCorner(f, 0, g.X(r.x), g.Y(r.y), g.H(r.x, r.y));
    SetCorner(f, 1, g.X(r.x1), g.Y(r.y), g.H(r.x1, r.y));
    SetCorner(f, 2, g.X(r.x), g.Y(r.y1), g.H(r.x, r.y1));
    SetCorner(f, 3, g.X(r.x1), g.Y(r.y1), g.H(r.x1, r.y1));
    edges.clear();
    if (r.x1 - r.x > 1) {
      rowPoints(edges.e12, r.y, r.x, r.x1, g.Y(r.y), false, 0);
      rowPoints(edges.e34, r.y1, r.x, r.x1, g.Y(r.y1), false, 0);
    }
    if (r.y1 - r.y > 1) {
      columnPoints(edges.e13, r.x, r.y, r.y1, g.X(r.x), false, 0);
      columnPoints(edges.e24, r.x1, r.y, r.y1, g.X(r.x1), false, 0);
    }
    return write(f);
  });
  if (!ok) return 0;
  const float b = static_cast<float>(gWorkBox.bottomZ);
  // The far walls stand at the last node, where the top ends: a box whose
  // maximum is not exactly there (a rotated load keeps its own) would leave
  // a gap between the top and the walls.
  const float maxX = g.X(nx - 1), maxY = g.Y(ny - 1);
  const float ox = static_cast<float>(g.ox), oy = static_cast<float>(g.oy);
  const float* h = g.h;
  const float* back = h + (ny - 1) * nx;
  const float* right = h + (nx - 1);
  // A wall's top edge and its bottom edge hold the same marked nodes: those
  // of the top faces above it and of the bottom face below.
  ok = WalkSide(nx, h, 1,
                [&](std::int64_t s, std::int64_t k) {
                  StlFaceRecord f;
                  SetCorner(f, 0, g.X(s), oy, h[s]);
                  SetCorner(f, 1, g.X(s), oy, b);
                  SetCorner(f, 2, g.X(k), oy, h[k]);
                  SetCorner(f, 3, g.X(k), oy, b);
                  edges.clear();
                  rowPoints(edges.e13, 0, s, k, oy, false, b);
                  rowPoints(edges.e24, 0, s, k, oy, true, b);
                  return write(f);
                }) &&
       WalkSide(ny, right, nx,
                [&](std::int64_t s, std::int64_t k) {
                  StlFaceRecord f;
                  SetCorner(f, 0, maxX, g.Y(s), right[s * nx]);
                  SetCorner(f, 1, maxX, g.Y(s), b);
                  SetCorner(f, 2, maxX, g.Y(k), right[k * nx]);
                  SetCorner(f, 3, maxX, g.Y(k), b);
                  edges.clear();
                  columnPoints(edges.e13, nx - 1, s, k, maxX, false, b);
                  columnPoints(edges.e24, nx - 1, s, k, maxX, true, b);
                  return write(f);
                }) &&
       WalkSide(nx, back, 1,
                [&](std::int64_t s, std::int64_t k) {
                  StlFaceRecord f;
                  SetCorner(f, 0, g.X(k), maxY, back[k]);
                  SetCorner(f, 1, g.X(k), maxY, b);
                  SetCorner(f, 2, g.X(s), maxY, back[s]);
                  SetCorner(f, 3, g.X(s), maxY, b);
                  edges.clear();
                  rowPoints(edges.e13, ny - 1, k, s, maxY, false, b);
                  rowPoints(edges.e24, ny - 1, k, s, maxY, true, b);
                  return write(f);
                }) &&
       WalkSide(ny, h, nx, [&](std::int64_t s, std::int64_t k) {
         StlFaceRecord f;
         SetCorner(f, 0, ox, g.Y(k), h[k * nx]);
         SetCorner(f, 1, ox, g.Y(k), b);
         SetCorner(f, 2, ox, g.Y(s), h[s * nx]);
         SetCorner(f, 3, ox, g.Y(s), b);
         edges.clear();
         columnPoints(edges.e13, 0, k, s, ox, false, b);
         columnPoints(edges.e24, 0, k, s, ox, true, b);
         return write(f);
       });
  if (!ok) return 0;
  StlFaceRecord bottom;
  SetCorner(bottom, 0, ox, oy, b);
  SetCorner(bottom, 1, ox, maxY, b);
  SetCorner(bottom, 2, maxX, oy, b);
  SetCorner(bottom, 3, maxX, maxY, b);
  edges.clear();
  columnPoints(edges.e12, 0, 0, ny - 1, ox, true, b);
  rowPoints(edges.e24, ny - 1, 0, nx - 1, maxY, true, b);
  rowPoints(edges.e13, 0, 0, nx - 1, oy, true, b);
  columnPoints(edges.e34, nx - 1, 0, ny - 1, maxX, true, b);
  // In the middle of a cell, so on no node.
  const float inside[3] = {
      static_cast<float>(g.ox + (static_cast<double>((nx - 2) / 2) + 0.5) * g.pitch),
      static_cast<float>(g.oy + (static_cast<double>((ny - 2) / 2) + 0.5) * g.pitch), b};
  if (!WriteBottomFan(code, out, bottom, edges, inside, &count)) return 0;
  if (code == 2) return out.Write("endsolid\n") ? 1 : 0;
  std::uint8_t n[4];
  std::uint32_t c = code == 4 ? __builtin_bswap32(count) : count;
  PutLe32(n, c);
  std::FILE* s = out.stream();
  if (std::fflush(s) != 0 || std::fseek(s, 80, SEEK_SET) != 0 || !out.Write(n, 4)) {
    out.Fail(EIO);
    return 0;
  }
  return 1;
}

void AppendVrmlAppearance(std::string& s) {
  const ColorRef work = gActiveColors.slots[kColorWork];
  s += "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n";
  AppendXyz(s, "   diffuseColor ", (work & 0xFF) / 255.0, ((work >> 8) & 0xFF) / 255.0,
            ((work >> 16) & 0xFF) / 255.0, "\n");
  s += "  }\n }\n";
}

int ExportVrmlFacets(ReplacingFileWriter& out, const GridView& g, std::uint8_t* covered) {
  BlockOutput o(out);
  std::string& s = o.text();
  AppendVrmlAppearance(s);
  s += "  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n";
  const std::int64_t nx = g.nx, ny = g.ny;
  for (std::int64_t iy = 0; iy < ny; ++iy) {
    for (std::int64_t ix = 0; ix < nx; ++ix) {
      AppendXyz(s, "        ", g.X(ix), g.Y(iy), g.H(ix, iy), ",\n");
      if (!o.Flush()) return 0;
    }
  }
  const double b = static_cast<float>(gWorkBox.bottomZ);
  const float far[2] = {static_cast<float>(g.ox + static_cast<double>(nx - 1) * g.pitch),
                        static_cast<float>(g.oy + static_cast<double>(ny - 1) * g.pitch)};
  const float ox = static_cast<float>(g.ox), oy = static_cast<float>(g.oy);
  AppendXyz(s, "        ", ox, oy, b, ",\n");
  AppendXyz(s, "        ", far[0], oy, b, ",\n");
  AppendXyz(s, "        ", ox, far[1], b, ",\n");
  AppendXyz(s, "        ", far[0], far[1], b, "\n");
  s += "      ]\n    }\n    coordIndex [\n";
  auto index = [nx](std::int64_t ix, std::int64_t iy) {
    return static_cast<std::uint64_t>(iy * nx + ix);
  };
  auto face = [&s](std::initializer_list<std::uint64_t> ids) {
    s += "  ";
    for (std::uint64_t id : ids) {
      AppendInteger(s, id);
      s += ' ';
    }
    s += "-1,\n";
  };
  bool ok = ForEachTopRectangle(g, covered, [&](const TopRectangle& r) {
    const float v = g.H(r.x, r.y), w = g.H(r.x1, r.y), p = g.H(r.x, r.y1), q = g.H(r.x1, r.y1);
    if ((v == w && p == q) || (v == p && w == q)) {
      face({index(r.x, r.y), index(r.x1, r.y), index(r.x1, r.y1), index(r.x, r.y1)});
    } else {
      face({index(r.x, r.y), index(r.x1, r.y), index(r.x, r.y1)});
      face({index(r.x1, r.y1), index(r.x, r.y1), index(r.x1, r.y)});
    }
    return o.Flush();
  });
  if (!ok) return 0;
  const std::uint64_t N = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  auto node = [&](std::uint64_t id) {
    AppendInteger(s, id);
    s += ",\n";
    return o.Flush();
  };
  auto close = [&](std::uint64_t a, std::uint64_t b2) {
    AppendInteger(s, a);
    s += ' ';
    AppendInteger(s, b2);
    s += " -1,\n";
  };
  for (std::int64_t ix = nx - 1; ix >= 0; --ix)
    if (!node(index(ix, 0))) return 0;
  close(N, N + 1);
  for (std::int64_t iy = ny - 1; iy >= 0; --iy)
    if (!node(index(nx - 1, iy))) return 0;
  close(N + 1, N + 3);
  for (std::int64_t ix = 0; ix < nx; ++ix)
    if (!node(index(ix, ny - 1))) return 0;
  close(N + 3, N + 2);
  for (std::int64_t iy = 0; iy < ny; ++iy)
    if (!node(index(0, iy))) return 0;
  close(N + 2, N);
  for (std::uint64_t id : {N, N + 2, N + 3}) {
    AppendInteger(s, id);
    s += ' ';
  }
  AppendInteger(s, N + 1);
  s += " -1\n";
  s += "    ]\n  }\n}\n";
  return o.Flush(true) ? 1 : 0;
}

}  // namespace

bool WriteStlCellFacets(int code, ReplacingFileWriter& out, const StlFaceRecord& face,
                        std::uint32_t* facetCount) {
  const auto& p = face.p;
  return WriteTriangle(code, out, p[0], p[1], p[2], facetCount) &&
         WriteTriangle(code, out, p[3], p[2], p[1], facetCount);
}

int ExportWorkStlOrVrml(int code, std::string_view path) {
  if (code < 2 || code > 5 || !WorkReadyForExport()) return 0;
  const GridView g = CurrentGrid();
  const std::size_t nodes = static_cast<std::size_t>(g.nx * g.ny);
  std::unique_ptr<std::uint8_t[]> covered(new (std::nothrow) std::uint8_t[nodes]);
  // The STL forms also mark where faces have their corners.
  std::unique_ptr<std::uint8_t[]> corner(code == 5 ? nullptr
                                                   : new (std::nothrow) std::uint8_t[nodes]);
  if (!covered || (code != 5 && !corner)) return -9;
  std::memset(covered.get(), 0, nodes);
  if (corner) std::memset(corner.get(), 0, nodes);
  ReplacingFileWriter out;
  if (!out.Open(path)) return 0;
  std::setvbuf(out.stream(), nullptr, _IOFBF, 1 << 20);
  int r = code == 5 ? ExportVrmlFacets(out, g, covered.get())
                    : ExportStl(code, out, g, covered.get(), corner.get());
  if (r != 1) return 0;
  return out.Commit() == 1 ? 1 : 0;
}

int ExportWorkVrmlElevationGrid(std::string_view path) {
  if (!WorkReadyForExport()) return 0;
  const GridView g = CurrentGrid();
  ReplacingFileWriter out;
  if (!out.Open(path)) return 0;
  BlockOutput o(out);
  std::string& s = o.text();
  // Written as text on the system the format comes from: lines end in CR LF.
  std::string head;
  AppendVrmlAppearance(head);
  for (char c : head) {
    if (c == '\n') s += '\r';
    s += c;
  }
  s += " geometry ElevationGrid {\r\n  xDimension ";
  AppendInteger(s, static_cast<std::uint64_t>(g.nx));
  s += "\r\n  zDimension ";
  AppendInteger(s, static_cast<std::uint64_t>(g.ny));
  s += "\r\n  xSpacing ";
  AppendFixed(s, g.pitch);
  s += "\r\n  zSpacing ";
  AppendFixed(s, g.pitch);
  s += "\r\n  height[\r\n";
  for (std::int64_t iy = g.ny - 1; iy >= 0; --iy) {
    for (std::int64_t ix = 0; ix < g.nx; ++ix) {
      s += "  ";
      AppendFixed(s, g.H(ix, iy));
      s += (iy == 0 && ix == g.nx - 1) ? "\r\n" : ",\r\n";
      if (!o.Flush()) return 0;
    }
  }
  s += "  ]\r\n }\r\n}\r\n";
  if (!o.Flush(true)) return 0;
  return out.Commit() == 1 ? 1 : 0;
}

}  // namespace korvel
