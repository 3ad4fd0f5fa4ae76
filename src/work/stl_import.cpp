/*
 * Reads a triangle mesh from an STL file and turns it into the work's height grid. A reader for
 * the ASCII or the binary form walks the file and hands vertices and facets to a visitor, which
 * gathers extents, rasters heights or draws outlines. Loading a work reads the file twice: the
 * first pass measures the model and sets the pitch, grid and box in globals, the second uses them
 * to fill the heights, so the arrays have to be allocated in between. Facets travel unturned, and
 * a visitor that needs the model rotation applies it itself.
 */
#include "work/stl_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/file_io.h"
#include "platform/termination.h"
#include "settings/files/line_scan.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/auto_pitch.h"
#include "work/model_rotation.h"
#include "work/work_backup.h"
#include "work/work_file_common.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// A facet as read: the normal and three vertices.
struct Facet {
  double n[3];
  double v[3][3];
};

bool Finite3(const double p[3]) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

std::uint32_t Reverse(std::uint32_t v) {
  return __builtin_bswap32(v);
}

// The bits are moved with memcpy because reading the integer through a float pointer would break
// the language's aliasing rules.
float FloatAt(const std::uint8_t* p, bool bigEndian) {
  std::uint32_t u = GetLe32(p);
  if (bigEndian) u = Reverse(u);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Leaves the stream at its start, so the caller can read the header next. A failed seek or ftell
// gives -1.
long long SizeOf(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long long size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

// ---- the ASCII lines ----

enum class Keyword { kNone, kFacet, kOuter, kVertex, kEndLoop, kEndFacet, kEndSolid };

// Only the line's characters are lowered, so word has to be given in lower case.
bool MatchesAt(const char* line, int len, int at, std::string_view word) {
  if (at + static_cast<int>(word.size()) > len) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[at + i])) != word[i]) return false;
  }
  return true;
}

// Returns len when there is none. strchr also finds the terminating null of its list, so a null
// byte in the line is swapped for '#', which is not in the list.
int FirstKeywordCharacter(const char* line, int len) {
  int i = 0;
  while (i < len && !std::strchr("efsovEFSOV", line[i] ? line[i] : '#')) ++i;
  return i;
}

bool HasKeywordCharacter(const char* line, int len) {
  return FirstKeywordCharacter(line, len) < len;
}

// The keyword starting at the first e, f, s, o or v of the line.
Keyword FindKeyword(const char* line, int len, int* at) {
  // Only this one position is tried. In "solid vertex" it is the s of "solid", which matches no
  // word, so a solid's name is not taken for a keyword.
  const int i = FirstKeywordCharacter(line, len);
  if (i >= len) return Keyword::kNone;
  *at = i;
  if (MatchesAt(line, len, i, "facet")) return Keyword::kFacet;
  if (MatchesAt(line, len, i, "outer")) return Keyword::kOuter;
  if (MatchesAt(line, len, i, "vertex")) return Keyword::kVertex;
  if (MatchesAt(line, len, i, "endloop") || MatchesAt(line, len, i, "end loop"))
    return Keyword::kEndLoop;
  if (MatchesAt(line, len, i, "endfacet") || MatchesAt(line, len, i, "end facet"))
    return Keyword::kEndFacet;
  if (MatchesAt(line, len, i, "endsolid") || MatchesAt(line, len, i, "end solid"))
    return Keyword::kEndSolid;
  return Keyword::kNone;
}

// A plus sign is no start: "+1.5" is read from the 1 and gives the same value. The newline counts
// so that a search stops at the end of the line.
bool IsNumberStart(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '\n';
}

// Three numbers from position from: the first at the first number character,
// each further one at the first number character after the next blank or tab
// behind the start of the one before.  A missing number is 0.
void ReadThreeNumbers(const char* line, int len, int from, double out[3]) {
  // Start of the number before, or -1 once one was missing; all further ones are then 0 as well.
  int start = -1;
  for (int k = 0; k < 3; ++k) {
    out[k] = 0;
    int i = from;
    if (k > 0) {
      if (start < 0) continue;
      // Going to the next blank first keeps an exponent from being taken for a number: in "1e-5 2
      // 3" the second number is 2, not -5.
      i = start + 1;
      while (i < len && line[i] != ' ' && line[i] != '\t') ++i;
      if (i >= len) {
        start = -1;
        continue;
      }
    }
    while (i < len && !IsNumberStart(line[i])) ++i;
    if (i >= len) {
      start = -1;
      continue;
    }
    start = i;
    if (line[i] != '\n') out[k] = ConvertDecimal(line + i);
  }
}

// What a reader does with the file's contents.  Each callback answers whether
// the message pump may run after it.
struct StlVisitor {
  bool progress = false;
  // Every vertex line (ASCII) and every vertex (binary), turned when the
  // model rotation is on.
  virtual bool OnVertex(const double*) { return true; }
  // A complete facet as stored, not turned: at "endloop" with the loop's
  // vertices (ASCII), or a record (binary).  binary is set for records,
  // whose duplicate vertices the rasteriser compares in single precision.
  virtual bool OnFacet(const Facet&, bool) { return true; }
  virtual ~StlVisitor() = default;
};

// Runs only when the visitor allows it and the shell has the pump switched on.
void Pump(bool allowed) {
  if (allowed && gShellShared.messagePumpEnabled) PumpMessagesDuringWork();
}

// The facet is built up over several lines: "facet" sets the normal, "outer" restarts the vertex
// count, "vertex" fills the next slot and "endloop" hands the facet over. Reading ends at the
// first "endsolid" line.
void ReadAscii(std::FILE* f, StlVisitor& visitor) {
  char line[256];
  Facet facet{};
  int vertexCount = 0;
  for (;;) {
    // This return looks like a normal end of file to the caller, so whoever needs a complete
    // reading has to ask TerminationRequested again.
    if (TerminationRequested()) return;
    const int len = ReadTextLine(f, line, sizeof line);
    if (len < 0) break;
    if (visitor.progress) {
      AddMainProgress(len);
      UpdateProgress(0);
    }
    int at = 0;
    const Keyword kw = FindKeyword(line, len, &at);
    // The pump runs after every line that holds a keyword character.
    bool pump = HasKeywordCharacter(line, len);
    switch (kw) {
      case Keyword::kFacet:
        // Six characters skip "facet" and the blank behind it. The word "normal" needs no
        // skipping, as none of its letters starts a number.
        ReadThreeNumbers(line, len, at + 6, facet.n);
        break;
      case Keyword::kOuter:
        vertexCount = 0;
        break;
      case Keyword::kVertex: {
        double p[3];
        ReadThreeNumbers(line, len, at + 6, p);
        // Extra vertices of a loop are ignored.
        if (vertexCount < 3) std::copy(p, p + 3, facet.v[vertexCount]);
        ++vertexCount;
        // Turned only after the copy into the facet, which has to stay as stored because OnFacet
        // does its own turning.
        if (ModelRotationOn()) RotatePointAboutAxis(p);
        // The call stands left of && so that it is made even when pump is already false.
        pump = visitor.OnVertex(p) && pump;
        break;
      }
      case Keyword::kEndLoop:
        // A loop of fewer than three vertices would reuse another facet's.
        if (vertexCount >= 3) pump = visitor.OnFacet(facet, false) && pump;
        break;
      case Keyword::kEndSolid:
        Pump(pump);
        return;
      default:
        break;
    }
    Pump(pump);
  }
}

// The header is 80 bytes of text and a 32-bit count. Each record has 50 bytes: twelve floats, the
// normal first and then the three vertices, and two more bytes that are not used here.
void ReadBinary(std::FILE* f, int kind, StlVisitor& visitor) {
  const bool big = kind == kStlBinaryBig;
  std::uint8_t head[84];
  if (std::fread(head, 1, sizeof head, f) != sizeof head) return;
  std::uint32_t count = GetLe32(head + 80);
  if (big) count = Reverse(count);
  if (visitor.progress) AddMainProgress(84);
  std::uint8_t rec[50];
  for (std::uint32_t k = 0; k < count; ++k) {
    if (TerminationRequested()) return;
    // A file that ends before its count gives only the records it holds.
    if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) break;
    if (visitor.progress) {
      AddMainProgress(50);
      UpdateProgress(0);
    }
    Facet facet;
    for (int i = 0; i < 3; ++i) facet.n[i] = FloatAt(rec + 4 * i, big);
    bool pump = true;
    for (int j = 0; j < 3; ++j) {
      // Vertex j starts at byte 12 + 12 * j; the Y of the last vertex, for example, is at 12 + 24
      // + 4 = 40.
      for (int i = 0; i < 3; ++i) facet.v[j][i] = FloatAt(rec + 12 + 12 * j + 4 * i, big);
    }
    double turned[3][3];
    for (int j = 0; j < 3; ++j) {
      std::copy(facet.v[j], facet.v[j] + 3, turned[j]);
      if (ModelRotationOn()) RotatePointAboutAxis(turned[j]);
      pump = visitor.OnVertex(turned[j]) && pump;
    }
    pump = visitor.OnFacet(facet, true) && pump;
    Pump(pump);
  }
}

// Reads the file of the kind through the visitor.  False when it cannot be
// opened.
bool ReadStl(int kind, std::string_view path, StlVisitor& visitor) {
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return false;
  if (kind == kStlAscii) {
    ReadAscii(f.get(), visitor);
  } else {
    // A kind that is neither kStlAscii nor kStlBinaryBig is read as little-endian binary.
    ReadBinary(f.get(), kind, visitor);
  }
  return true;
}

// ---- the extents ----

struct ExtentsVisitor : StlVisitor {
  // Started the wrong way round, so that the first vertex within these bounds sets both lo and hi.
  // For the same reason OnVertex uses two separate tests without an else.
  double lo[3] = {9999999, 9999999, 9999999};
  double hi[3] = {-9999999, -9999999, -9999999};
  bool any = false;
  bool OnVertex(const double* p) override {
    // A coordinate that is not a number has no place on a grid.
    if (!Finite3(p)) return true;
    any = true;
    for (int i = 0; i < 3; ++i) {
      if (p[i] > hi[i]) hi[i] = p[i];
      if (p[i] < lo[i]) lo[i] = p[i];
    }
    return true;
  }
};

// ---- the rasteriser ----

struct RasterVisitor : StlVisitor {
  // The grid to fill, nx * ny heights stored row by row; not owned.
  float* target = nullptr;
  std::int32_t nx = 0, ny = 0;
  double ox = 0, oy = 0, pitch = 1, bottom = 0;
  // Node distances from the origin, not owned. One table serves columns and rows, so it needs as
  // many entries as the longer axis has nodes.
  const double* table = nullptr;

  // The node range of [lo, hi] in one axis, or false when it is empty.
  bool Range(double lo, double hi, double origin, std::int32_t last, std::int32_t* first,
             std::int32_t* end) const {
    // The 0.1 lets a coordinate just short of a node reach it: with pitch 0.5, a hi of 2.96 gives
    // 5.92 + 0.1 and so node 6. Limits are applied as doubles, since converting one beyond the
    // int32 range is undefined.
    double a = std::max(0.0, std::trunc((lo - origin) / pitch + 0.1));
    double b = std::min(static_cast<double>(last), std::trunc((hi - origin) / pitch + 0.1));
    // With hi three pitches before the origin, a is 0 and b is -2, so the facet misses the grid.
    if (!(a <= b)) return false;
    *first = static_cast<std::int32_t>(a);
    *end = static_cast<std::int32_t>(b);
    return true;
  }

  // Evaluates the facet's plane at the nodes inside its outline seen from above and raises those
  // that lie lower. False means the facet was dropped as unusable, and the reader then skips the
  // message pump; a facet beside the grid still gives true.
  bool OnFacet(const Facet& in, bool binary) override {
    Facet f = in;
    double* V1 = f.v[0];
    double* V2 = f.v[1];
    double* V3 = f.v[2];
    double* N = f.n;
    if (binary) {
      // Records are compared in single precision, as stored.
      auto same = [](const double* a, const double* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
      };
      if (same(V1, V2) || same(V1, V3) || same(V2, V3)) return false;
    } else if (HasDuplicateVertex(V1, V2, V3)) {
      return false;
    }
    // A coordinate that is not a number has no place on the grid.
    if (!Finite3(V1) || !Finite3(V2) || !Finite3(V3) || !Finite3(N)) return false;
    // Unit normal from two edges at V1, in whatever position the vertices have at the time of the
    // call. Vertices on one line leave it zero, which the test on N[2] below rejects.
    auto fromVertices = [&]() {
      double a[3], b[3];
      VecSub(V2, V1, a);
      VecSub(V3, V1, b);
      VecCross(a, b, N);
      const double len = VecLength(N);
      if (len > 0) {
        for (int i = 0; i < 3; ++i) N[i] /= len;
      }
    };
    // A normal without X and Y cannot belong to a facet whose vertices differ in height. It is
    // replaced before the vertices are turned, so that it can be turned below like a stored one.
    if (N[0] == 0 && N[1] == 0 && !(V1[2] == V2[2] && V1[2] == V3[2])) fromVertices();
    if (ModelRotationOn()) {
      RotatePointAboutAxis(V1);
      RotatePointAboutAxis(V2);
      RotatePointAboutAxis(V3);
    }
    // Seen from above such a facet is only a line. Tested after the turning, which can bring a
    // facet into this position or out of it.
    if ((V1[0] == V2[0] && V1[0] == V3[0]) || (V1[1] == V2[1] && V1[1] == V3[1])) return false;
    // A normal computed here comes from vertices already turned and must not be turned again; one
    // from before the turning still has to be.
    if (N[0] == 0 && N[1] == 0 && N[2] == 0) {
      fromVertices();
    } else if (ModelRotationOn()) {
      RotatePointByModelAngle(N);
    }
    // An upright facet has no single height at a node, and N[2] is the divisor below.
    if (std::fabs(N[2]) < 1e-8) return false;
    double hi[3] = {-9999999, -9999999, -9999999};
    double lo[3] = {9999999, 9999999, 9999999};
    for (const double* v : {V1, V2, V3}) {
      for (int i = 0; i < 3; ++i) {
        hi[i] = std::max(hi[i], v[i]);
        lo[i] = std::min(lo[i], v[i]);
      }
    }
    std::int32_t ix0 = 0, ix1 = -1, iy0 = 0, iy1 = -1;
    if (!Range(lo[1], hi[1], oy, ny - 1, &iy0, &iy1)) return true;
    if (!Range(lo[0], hi[0], ox, nx - 1, &ix0, &ix1)) return true;
    const double count = static_cast<double>(iy1 - iy0 + 1) * static_cast<double>(ix1 - ix0 + 1);
    // The plane holds every point whose product with N is d. With V1 = (0, 0, 2) and N = (0, 0.6,
    // 0.8), d is 1.6, and at y = 1 the height is (1.6 - 0.6) / 0.8 = 1.25.
    const double d = V1[0] * N[0] + V1[1] * N[1] + V1[2] * N[2];
    for (std::int32_t iy = iy0; iy <= iy1; ++iy) {
      const double y = oy + table[iy];
      float* row = target + static_cast<std::int64_t>(iy) * nx;
      bool entered = false;
      for (std::int32_t ix = ix0; ix <= ix1; ++ix) {
        const double x = ox + table[ix];
        const int r = IsNodeInsideFacet(V1, V2, V3, x, y);
        if (r > 0) {
          double z = (d - x * N[0] - y * N[1]) / N[2];
          // A node accepted just outside a steep facet, or an inexact stored normal, can give a
          // height the facet does not have. For heights 0 to 10, a z of 12 becomes 10, while 16 is
          // given up for the bottom.
          if (z > hi[2] + 5 || z < lo[2] - 5) {
            z = bottom;
          } else if (z < lo[2]) {
            z = lo[2];
          } else if (z > hi[2]) {
            z = hi[2];
          }
          const float zf = static_cast<float>(z);
          // Keeping the highest value makes the result independent of the order of the facets in
          // the file.
          if (zf > row[ix]) row[ix] = zf;
          // Results 1 and 2 do not count as entered: a row can pass close to a corner, leave the
          // facet again and only enter it further on.
          if (r == 3) entered = true;
        } else if (entered) {
          break;  // facets are convex: the rest of the row is outside
        }
      }
      // The reader pumps only between facets, so one covering a very large node range pumps after
      // each row. The count is a double because the product could overflow 32 bits.
      if (count >= 8000000) Pump(true);
    }
    return true;
  }
};

// ---- the preview ----

struct PreviewVisitor : StlVisitor {
  double ox = 0, oy = 0;
  bool OnFacet(const Facet& in, bool) override {
    std::int16_t xs[4], ys[4];
    for (int j = 0; j < 3; ++j) {
      double p[3] = {in.v[j][0], in.v[j][1], in.v[j][2]};
      if (ModelRotationOn()) RotatePointAboutAxis(p);
      ProjectToScreen(p[0] - ox, p[1] - oy, p[2], &xs[j], &ys[j]);
    }
    // The fourth point repeats the first to close the outline.
    xs[3] = xs[0];
    ys[3] = ys[0];
    DrawStlFacetOutline(xs, ys, 4);
    return true;
  }
};

bool ProgressOn() {
  return gDefineSettings.progressBar != 0;
}

}  // namespace

int HasDuplicateVertex(const double v1[3], const double v2[3], const double v3[3]) {
  auto same = [](const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  };
  return (same(v1, v2) || same(v1, v3) || same(v2, v3)) ? 1 : 0;
}

// Gives 1 within 0.01 of a vertex, 2 on an edge, 3 inside and 0 outside. Inside, the signed angles
// between the directions to the vertices add up to a full turn, about 6.28 either way, hence the
// limit of 6.0.
int IsNodeInsideFacetByAngles(const double v1[3], const double v2[3], const double v3[3], double x,
                              double y) {
  double u[3][2];
  const double* v[3] = {v1, v2, v3};
  for (int i = 0; i < 3; ++i) {
    const double dx = v[i][0] - x, dy = v[i][1] - y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Has to come before the division, which would fail for a node exactly on a vertex.
    if (len < 0.01) return 1;
    u[i][0] = dx / len;
    u[i][1] = dy / len;
  }
  auto dot = [&](int a, int b) {
    // Rounding can push the product slightly beyond 1, where acos gives no number.
    return std::clamp(u[a][0] * u[b][0] + u[a][1] * u[b][1], -1.0, 1.0);
  };
  const double c12 = dot(0, 1), c23 = dot(1, 2), c13 = dot(0, 2);
  // Two vertices in opposite directions, about 179.9 degrees apart, put the node on the edge
  // between them. Decided before the sum, because the sign of an angle so near 180 degrees depends
  // on rounding.
  if (c12 < -0.999999 || c23 < -0.999999 || c13 < -0.999999) return 2;
  double a12 = std::acos(c12), a23 = std::acos(c23), a31 = std::acos(c13);
  if (u[0][0] * u[1][1] - u[1][0] * u[0][1] < 0) a12 = -a12;
  if (u[1][0] * u[2][1] - u[2][0] * u[1][1] < 0) a23 = -a23;
  if (u[2][0] * u[0][1] - u[0][0] * u[2][1] < 0) a31 = -a31;
  return std::fabs(a12 + a23 + a31) > 6.0 ? 3 : 0;
}

int IsNodeInsideFacet(const double v1[3], const double v2[3], const double v3[3], double x,
                      double y) {
  // Squared distances a little beyond the vertex radius 0.01, and squared
  // sines a little beyond the edge angle's (cos -0.999999): inside either,
  // the angles decide; outside both, the signs of the cross products give
  // the same answer as the winding angle (about 2 pi inside, 0 outside).
  constexpr double kNearVertexSq = 0.0001 * 1.001;
  // The squared sine at that cosine is about 2e-6, so 1e-5 leaves a margin. Directions that nearly
  // coincide fall under it too, which costs only the slower test.
  constexpr double kNearEdgeSinSq = 1e-5;
  const double ax = v1[0] - x, ay = v1[1] - y;
  const double bx = v2[0] - x, by = v2[1] - y;
  const double cx = v3[0] - x, cy = v3[1] - y;
  const double la = ax * ax + ay * ay, lb = bx * bx + by * by, lc = cx * cx + cy * cy;
  if (la < kNearVertexSq || lb < kNearVertexSq || lc < kNearVertexSq)
    return IsNodeInsideFacetByAngles(v1, v2, v3, x, y);
  const double ab = ax * by - bx * ay;
  const double bc = bx * cy - cx * by;
  const double ca = cx * ay - ax * cy;
  // A cross product is the two lengths times the sine, so comparing squares needs neither a root
  // nor a division.
  if (ab * ab <= kNearEdgeSinSq * la * lb || bc * bc <= kNearEdgeSinSq * lb * lc ||
      ca * ca <= kNearEdgeSinSq * lc * la)
    return IsNodeInsideFacetByAngles(v1, v2, v3, x, y);
  // Either sign is accepted, so the order of the vertices does not matter.
  return ((ab > 0 && bc > 0 && ca > 0) || (ab < 0 && bc < 0 && ca < 0)) ? 3 : 0;
}

// The size test comes first, because the free text of a binary header may itself contain "facet".
// A file of 684 bytes has room for (684 - 84) / 50 = 12 records, and a count of 12 in either byte
// order settles it.
int DetectStlType(std::string_view path) {
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return kStlNone;
  const long long size = SizeOf(f.get());
  if (size <= 0) return kStlNone;
  std::uint8_t head[256];
  const std::size_t got = std::fread(head, 1, sizeof head, f.get());
  // Both compared as 32-bit values, as the format's count is.
  const std::uint32_t expected =
      size < 84 ? 0 : static_cast<std::uint32_t>(static_cast<unsigned long long>(size - 84) / 50);
  const std::uint32_t count = got >= 84 ? GetLe32(head + 80) : 0;
  if (got >= 84) {
    if (count == expected) return kStlBinaryLittle;
    if (Reverse(count) == expected) return kStlBinaryBig;
  }
  for (std::size_t at = 0; at < 250 && at + 5 <= got; ++at) {
    if (MatchesAt(reinterpret_cast<const char*>(head), static_cast<int>(got), static_cast<int>(at),
                  "facet"))
      return kStlAscii;
  }
  // Fewer records than the size has room for: a binary file with further data behind them.
  if (count != 0 && expected != 0 && count <= expected) return kStlBinaryLittle;
  return kStlNone;
}

// Gives 1 when the grid and box are set, 0 when the file yields no usable extents and -9 when the
// grid would not fit in memory.
int GetStlMinMax(WindowHandle owner, int kind, std::string_view path) {
  const bool progress = ProgressOn();
  if (progress)
    BeginProgress(owner, 0, 0, std::string(path).c_str(), "最大最小チェック", "Checking Min-Max");
  ExtentsVisitor e;
  e.progress = progress;
  // The result is not needed: a file that cannot be opened leaves any false.
  ReadStl(kind, path, e);
  if (progress) HideProgress();
  // An STL without vertices would make a work of nonsense extents.
  if (!e.any) return 0;
  WorkDefinitionBox box;
  box.minX = e.lo[0];
  box.minY = e.lo[1];
  box.minZ = e.lo[2];
  box.maxX = e.hi[0];
  box.maxY = e.hi[1];
  box.maxZ = e.hi[2];
  const double pitch = PickAutoPitch(box);
  // Written as a negation so that a pitch that is not a number is refused as well.
  if (!(pitch > 0) || !std::isfinite(pitch)) return 0;
  // A width of 10 at pitch 0.5 gives 21.001, so 21 nodes; the extra 0.001 keeps that when the
  // division falls just short of 20. Two nodes are the least, even for a model without width.
  const double nxd = std::max(2.0, std::trunc((box.maxX - box.minX) / pitch + 1.001));
  const double nyd = std::max(2.0, std::trunc((box.maxY - box.minY) / pitch + 1.001));
  if (!(nxd <= INT32_MAX && nyd <= INT32_MAX) ||
      !WorkGridFitsInMemory(static_cast<std::int64_t>(nxd), static_cast<std::int64_t>(nyd)))
    return -9;
  const std::int32_t nx = static_cast<std::int32_t>(nxd), ny = static_cast<std::int32_t>(nyd);

  // The tests that can refuse the model lie above, so a refusal does not reach these assignments.
  gWorkDefinitionBox = box;
  ChooseAutoPitch();
  SetWorkGrid(nx, ny, gPitchSettings.gridPitch);
  SelectCurrentTool(gCurrentToolNumber, 0, gPitchSettings.gridPitch);
  gWorkBox.originX = box.minX;
  gWorkBox.originY = box.minY;
  gWorkBox.bottomZ = box.minZ;
  gWorkBox.topZ = box.maxZ;
  // The box ends at the last node, not at the model: from 0 to 10.3 at pitch 0.5 there are 21
  // nodes, and the maximum becomes 10.0.
  gWorkBox.maxX = box.minX + (nx - 1) * gPitchSettings.gridPitch;
  gWorkBox.maxY = box.minY + (ny - 1) * gPitchSettings.gridPitch;
  gWorkDefinitionBox.maxX = gWorkBox.maxX;
  gWorkDefinitionBox.maxY = gWorkBox.maxY;
  return 1;
}

// Needs gWorkGrid, gWorkBox and the node coordinates to be set for the model, and target to hold
// nodeCount heights.
int RasterizeStlToGrid(WindowHandle, int kind, std::string_view path, float* target,
                       float initial) {
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (!target || n == 0) return 0;
  // Filled before the table is checked, so a failure from here on leaves no earlier heights in
  // target.
  std::fill(target, target + n, initial);
  const GrowArray<double>& table = gWorkViewArrays.nodeCoordinates;
  if (!table.data || table.count < static_cast<std::uint64_t>(std::max(gWorkGrid.nx, gWorkGrid.ny)))
    return 0;
  RasterVisitor r;
  r.progress = ProgressOn();
  r.target = target;
  r.nx = gWorkGrid.nx;
  r.ny = gWorkGrid.ny;
  r.ox = gWorkBox.originX;
  r.oy = gWorkBox.originY;
  r.pitch = gWorkGrid.gridPitch;
  r.bottom = gWorkBox.bottomZ;
  r.table = table.data.get();
  // A surface read only in part because the program is ending is no surface.
  return ReadStl(kind, path, r) && !TerminationRequested() ? 1 : 0;
}

int CalcWorkZFromStl(WindowHandle owner, int kind, std::string_view path) {
  const bool progress = ProgressOn();
  if (progress)
    BeginProgress(owner, 0, 0, std::string(path).c_str(), "Z値算出", "Calculating Z-Value");
  int r = RasterizeStlToGrid(owner, kind, path, gWorkHeights.current,
                             static_cast<float>(gWorkBox.bottomZ));
  if (progress) HideProgress();
  // The grid starts at the bottom height and facets only raise it, so nothing can lie lower.
  gWorkBox.lowestZ = gWorkBox.bottomZ;
  gWorkState = kChangedWork;
  return r;
}

int CalcModelZFromStl(WindowHandle owner, float* target, int kind, std::string_view path,
                      int merge) {
  const bool progress = ProgressOn();
  if (progress) {
    if (merge == 1) {
      BeginProgress(owner, 0, 0, std::string(path).c_str(), "マージZ値算出",
                    "Calculating Merge Z-Value");
    } else {
      BeginProgress(owner, 0, 0, std::string(path).c_str(), "基準Z値算出",
                    "Calculating Basic Z-Value");
    }
  }
  // Without merging, nodes that no facet covers keep kNoMaterial instead of the bottom height.
  const float initial = merge == 1 ? static_cast<float>(gWorkBox.bottomZ) : kNoMaterial;
  int r = RasterizeStlToGrid(owner, kind, path, target, initial);
  if (progress) HideProgress();
  return r;
}

// A pit is a single node at the bottom height between two neighbours more than 0.1 above it; it
// gets their mean. With the bottom at 0, heights 5, 0, 7 become 5, 6, 7, while 5, 0, 0, 7 stay.
void FillStlPits() {
  float* h = gWorkHeights.current;
  const std::int64_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  if (!h || nx <= 0 || ny <= 0) return;
  const float b = static_cast<float>(gWorkBox.bottomZ);
  auto isPit = [b](float before, float self, float after) {
    return before > b + 0.1 && std::fabs(self - b) <= 0.0001 && after > b + 0.1;
  };
  for (std::int64_t iy = 0; iy < ny; ++iy) {
    float* row = h + iy * nx;
    for (std::int64_t ix = 1; ix < nx - 1; ++ix) {
      if (isPit(row[ix - 1], row[ix], row[ix + 1])) row[ix] = (row[ix - 1] + row[ix + 1]) * 0.5f;
    }
  }
  // The second pass works on the rows' results and also reaches the first and last columns, which
  // the first pass only reads. The four corners are not filled by either.
  for (std::int64_t ix = 0; ix < nx; ++ix) {
    for (std::int64_t iy = 1; iy < ny - 1; ++iy) {
      float& self = h[iy * nx + ix];
      const float below = h[(iy - 1) * nx + ix], above = h[(iy + 1) * nx + ix];
      if (isPit(below, self, above)) self = (below + above) * 0.5f;
    }
  }
}

// Draws relative to the origin in gWorkBox, which therefore has to be set beforehand.
void DrawStlPreview(int kind, std::string_view path) {
  PreviewVisitor p;
  p.ox = gWorkBox.originX;
  p.oy = gWorkBox.originY;
  ReadStl(kind, path, p);
}

int LoadStlWork(std::string_view path, int kind) {
  const WindowHandle owner = gShellShared.mainWindow;
  // Only kStlDme is taken from the caller; otherwise the contents decide the kind.
  const int k = kind == kStlDme ? kStlDme : DetectStlType(path);
  auto destroyed = [owner]() {
    ShowMessageBox(owner, "Data Destroyed!", "Data error", kMbOk);
    return 0;
  };
  auto memory = [owner]() {
    ShowMessageBox(owner, "Memory over! Try again!", "Work Size", kMbOk);
    return -9;
  };
  if (k == kStlNone) return destroyed();
  const int measured = GetStlMinMax(owner, k, path);
  if (measured == 0) return destroyed();
  if (measured < 0) return memory();
  if (!AllocateWorkArrays(1)) return memory();
  gWorkArraysAllocated = 1;
  CalcWorkZFromStl(owner, k, path);
  // The heights may be only partly filled here, so the arrays are given back, and no message is
  // shown while the program is ending.
  if (TerminationRequested()) {
    FreeWorkArrays();
    return 0;
  }
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
  return 1;
}

}  // namespace korvel
