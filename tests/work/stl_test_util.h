// STL files for the tests: writing triangles in each form, reading them back
// independently of the system's reader, and the checks of a closed solid.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace korvel::test {

using Vec3f = std::array<float, 3>;
struct Triangle {
  Vec3f n;
  Vec3f v[3];
};

inline void PutU32(std::string& s, std::uint32_t u, bool big) {
  if (big) u = __builtin_bswap32(u);
  for (int i = 0; i < 4; ++i) s += static_cast<char>(u >> (8 * i));
}
inline std::uint32_t GetU32(const std::string& s, std::size_t at, bool big) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(s[at + i]);
  return big ? __builtin_bswap32(u) : u;
}

inline std::string BinaryStl(const std::vector<Triangle>& t, bool big = false,
                             const std::string& header = "", std::int64_t count = -1) {
  std::string s = header.substr(0, 80);
  s.resize(80, ' ');
  PutU32(s, static_cast<std::uint32_t>(count < 0 ? t.size() : count), big);
  for (const Triangle& tr : t) {
    for (float f : tr.n) PutU32(s, std::bit_cast<std::uint32_t>(f), big);
    for (const Vec3f& v : tr.v)
      for (float f : v) PutU32(s, std::bit_cast<std::uint32_t>(f), big);
    s += std::string(2, '\0');
  }
  return s;
}

inline std::string AsciiStl(const std::vector<Triangle>& t) {
  std::ostringstream o;
  o.precision(9);
  o << "solid test\n";
  for (const Triangle& tr : t) {
    o << "  facet normal " << tr.n[0] << " " << tr.n[1] << " " << tr.n[2] << "\n    outer loop\n";
    for (const Vec3f& v : tr.v) o << "      vertex " << v[0] << " " << v[1] << " " << v[2] << "\n";
    o << "    endloop\n  endfacet\n";
  }
  o << "endsolid test\n";
  return o.str();
}

// Reads a file the system wrote (kind 2 ASCII, 3 and 4 binary).
inline std::vector<Triangle> ReadTriangles(const std::string& bytes, int kind) {
  std::vector<Triangle> out;
  if (kind == 2) {
    std::istringstream in(bytes);
    std::string word;
    Triangle t{};
    int k = 0;
    while (in >> word) {
      if (word == "normal") {
        in >> t.n[0] >> t.n[1] >> t.n[2];
      } else if (word == "vertex") {
        in >> t.v[k][0] >> t.v[k][1] >> t.v[k][2];
        if (++k == 3) {
          out.push_back(t);
          k = 0;
        }
      }
    }
    return out;
  }
  const bool big = kind == 4;
  const std::uint32_t count = GetU32(bytes, 80, big);
  EXPECT_EQ(bytes.size(), 84u + 50u * count);
  for (std::uint32_t i = 0; i < count && 84 + 50 * (i + 1) <= bytes.size(); ++i) {
    Triangle t;
    std::size_t at = 84 + 50 * i;
    for (int j = 0; j < 3; ++j) t.n[j] = std::bit_cast<float>(GetU32(bytes, at + 4 * j, big));
    for (int v = 0; v < 3; ++v)
      for (int j = 0; j < 3; ++j)
        t.v[v][j] = std::bit_cast<float>(GetU32(bytes, at + 12 + 12 * v + 4 * j, big));
    EXPECT_EQ(bytes[at + 48], 0);
    EXPECT_EQ(bytes[at + 49], 0);
    out.push_back(t);
  }
  return out;
}

// The enclosed volume by the divergence theorem.
inline double EnclosedVolume(const std::vector<Triangle>& t) {
  double v = 0;
  for (const Triangle& tr : t) {
    const auto& a = tr.v[0];
    const auto& b = tr.v[1];
    const auto& c = tr.v[2];
    v += (static_cast<double>(a[0]) *
              (static_cast<double>(b[1]) * c[2] - static_cast<double>(b[2]) * c[1]) -
          static_cast<double>(a[1]) *
              (static_cast<double>(b[0]) * c[2] - static_cast<double>(b[2]) * c[0]) +
          static_cast<double>(a[2]) *
              (static_cast<double>(b[0]) * c[1] - static_cast<double>(b[1]) * c[0])) /
         6.0;
  }
  return v;
}

// Every edge is met by exactly one edge in the opposite direction, and by no
// other edge in its own direction: a closed, consistently oriented surface.
// Edges are first cut at every vertex that lies on them along an axis (a
// rectangle of the merged top meets several cells along its side), so the
// check is of the surface, not of one triangulation.
inline void ExpectClosedAndOriented(const std::vector<Triangle>& tris) {
  using Key = std::tuple<float, float, float>;
  std::set<Key> vertices;
  for (const Triangle& t : tris)
    for (const Vec3f& v : t.v) vertices.insert({v[0], v[1], v[2]});
  // Vertices grouped by the two coordinates an axis-parallel edge keeps.
  std::map<std::tuple<int, float, float>, std::vector<float>> lines;
  for (const Key& k : vertices) {
    const float c[3] = {std::get<0>(k), std::get<1>(k), std::get<2>(k)};
    for (int axis = 0; axis < 3; ++axis) {
      lines[{axis, c[(axis + 1) % 3], c[(axis + 2) % 3]}].push_back(c[axis]);
    }
  }
  std::map<std::pair<Key, Key>, int> directed;
  for (const Triangle& t : tris) {
    for (int e = 0; e < 3; ++e) {
      const Vec3f& a = t.v[e];
      const Vec3f& b = t.v[(e + 1) % 3];
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        if (a[(i + 1) % 3] == b[(i + 1) % 3] && a[(i + 2) % 3] == b[(i + 2) % 3] && a[i] != b[i])
          axis = i;
      }
      std::vector<Vec3f> points = {a};
      if (axis >= 0) {
        const auto& on = lines[{axis, a[(axis + 1) % 3], a[(axis + 2) % 3]}];
        std::vector<float> inside;
        for (float c : on) {
          if ((c > a[axis] && c < b[axis]) || (c < a[axis] && c > b[axis])) inside.push_back(c);
        }
        std::sort(inside.begin(), inside.end());
        if (a[axis] > b[axis]) std::reverse(inside.begin(), inside.end());
        for (float c : inside) {
          Vec3f p = a;
          p[axis] = c;
          points.push_back(p);
        }
      }
      points.push_back(b);
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Key from{points[i][0], points[i][1], points[i][2]};
        Key to{points[i + 1][0], points[i + 1][1], points[i + 1][2]};
        ++directed[{from, to}];
      }
    }
  }
  int bad = 0;
  for (const auto& [edge, n] : directed) {
    auto back = directed.find({edge.second, edge.first});
    const int opposite = back == directed.end() ? 0 : back->second;
    if (n != 1 || opposite != 1) ++bad;
  }
  EXPECT_EQ(bad, 0) << "edges not shared by exactly two triangles in opposite directions";
}

// What a strict tool sees: every edge, taken by its two end points as they
// stand in the file, belongs to exactly two triangles, which run along it in
// opposite directions.  A vertex inside another triangle's edge (a
// T-junction) leaves that edge with one triangle.  Returns the edges that
// fail.
inline std::size_t EdgesNotSharedByTwoFacets(const std::vector<Triangle>& tris) {
  using Key = std::tuple<float, float, float>;
  std::map<std::pair<Key, Key>, int> directed;
  for (const Triangle& t : tris) {
    for (int e = 0; e < 3; ++e) {
      const Vec3f& a = t.v[e];
      const Vec3f& b = t.v[(e + 1) % 3];
      ++directed[{Key{a[0], a[1], a[2]}, Key{b[0], b[1], b[2]}}];
    }
  }
  std::size_t bad = 0;
  for (const auto& [edge, n] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if (n != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  return bad;
}

}  // namespace korvel::test
