/*
 * Reads a tool profile drawn in DXF and turns it into an ordered chain of lines and arcs with its
 * dimensions. ReadDxfToolProfile collects the segments, moves them to the origin and joins them
 * end to end. ClassifyProfileSegments then splits the chain into cutting edge, shank and holder by
 * line type and colour, and DeriveImportedToolDimensions measures those parts. The order matters:
 * the classes depend on the chain order, and the dimensions on the first indices the
 * classification returns.
 */
#include "settings/tools/tool_profile_dxf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "platform/file_io.h"
#include "settings/files/line_scan.h"

namespace korvel {

namespace {

// Chain points closer than this in X and in Y meet.
constexpr double kChainTolerance = 0.0001;

// Names and element counts share an index. An entry counts as stored only when its element count
// arrives, so a name alone is never matched.
struct LineTypeTable {
  std::string names[kMaxDxfLineTypes];
  int elementCounts[kMaxDxfLineTypes] = {};
  int stored = 0;
};

// A value line without its line end, as the group codes and names compare.
std::string ValueText(const char* line) {
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Reads at most six digits, so a long run of them cannot overflow: the loop stops once the value
// reaches 100000. A line without a number gives 0.
int GroupCode(const char* line) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long v = 0;
  while (*p >= '0' && *p <= '9' && v < 100000) v = v * 10 + (*p++ - '0');
  return static_cast<int>(negative ? -v : v);
}

double Number(const char* line) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  return FiniteOrZero(ConvertDecimal(p));
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool Near(double ax, double ay, double bx, double by) {
  return std::fabs(ax - bx) <= kChainTolerance && std::fabs(ay - by) <= kChainTolerance;
}

double ToFloat(double v) {
  // A coordinate beyond the float range is no number, never an infinity.
  return static_cast<double>(NarrowToFloat(v));
}

}  // namespace

// Going through pi leaves about 6e-17 for the cosine of 90 degrees. Exact values at the quarter
// turns let arc ends agree with the line ends they touch and keep the smallest X free of such
// residues.
void ExactCosSin(double degrees, double& cosine, double& sine) {
  if (degrees == 0 || degrees == 360 || degrees == -360) {
    cosine = 1;
    sine = 0;
  } else if (degrees == 90 || degrees == -270) {
    cosine = 0;
    sine = 1;
  } else if (degrees == -90 || degrees == 270) {
    cosine = 0;
    sine = -1;
  } else if (degrees == 180 || degrees == -180) {
    cosine = -1;
    sine = 0;
  } else {
    double a = degrees * std::numbers::pi / 180.0;
    cosine = std::cos(a);
    sine = std::sin(a);
  }
}

void SnapTinyAngle(double& degrees) {
  if (std::fabs(degrees) < 0.00001) degrees = 0;
}

// Looks only at end points, so an arc that bulges beyond its ends is not covered. With no segments
// the four outputs are left unset.
void ProfileSegmentBounds(int count, const ToolProfileSegment* segments, double& minX, double& minY,
                          double& maxX, double& maxY) {
  if (count <= 0) return;
  minX = minY = 1e9;
  maxX = maxY = -1e9;
  for (int i = 0; i < count; ++i) {
    const ToolProfileSegment& s = segments[i];
    minX = std::min({minX, s.startX, s.endX});
    minY = std::min({minY, s.startY, s.endY});
    maxX = std::max({maxX, s.startX, s.endX});
    maxY = std::max({maxY, s.startY, s.endY});
  }
}

// Returns -1 when the file cannot be opened, 0 when no usable chain is found and 1 otherwise;
// count is written only with 1. Segments that do not join the chain are reported through leftOut
// and stay in the array behind the first count entries.
int ReadDxfToolProfile(std::string_view path, int& count, ToolProfileSegment* segments,
                       double extent[2], int* leftOut) {
  if (leftOut) *leftOut = 0;
  UniqueFile file = OpenFileStream(path, "r");
  if (!file) return -1;
  // A mark left in place would hide the digits of the first group code, which would then read as
  // 0.
  SkipUtf8ByteOrderMark(file.get());

  enum Collecting { kNothing, kLineType, kLine, kArc };
  Collecting collecting = kNothing;
  auto lineTypes = std::make_unique<LineTypeTable>();
  ToolProfileSegment seg;
  std::string segLineType;
  int n = 0;

  char codeLine[kMaxDxfLineLength + 1];
  char valueLine[kMaxDxfLineLength + 1];
  // DXF data comes as pairs of a code line and a value line. Both are consumed in each round, even
  // for codes that are passed over, or the two would get out of step.
  while (n < kMaxProfileSegments && ReadTextLine(file.get(), codeLine, sizeof codeLine) >= 0 &&
         ReadTextLine(file.get(), valueLine, sizeof valueLine) >= 0) {
    int code = GroupCode(codeLine);
    // Entities are looked for only while nothing is being collected. One that has begun stays open
    // until its closing code: 73 for a line type, 21 for a line, 51 for an arc.
    if (collecting == kNothing) {
      if (code != 0) continue;
      if (MatchKeyword(valueLine, 0, "LTYPE")) {
        collecting = kLineType;
      } else if (MatchKeyword(valueLine, 0, "LINE") || MatchKeyword(valueLine, 0, "ARC")) {
        collecting = MatchKeyword(valueLine, 0, "LINE") ? kLine : kArc;
        // Starting from empty values keeps colour and line type of the previous entity from
        // carrying over.
        seg = ToolProfileSegment{};
        segLineType.clear();
      }
      continue;
    }
    if (collecting == kLineType) {
      // Once the table is full further line types are passed over whole.
      LineTypeTable& t = *lineTypes;
      if (code == 2) {
        if (t.stored < kMaxDxfLineTypes) {
          t.names[t.stored] = ValueText(valueLine).substr(0, kMaxDxfLineTypeName);
        }
      } else if (code == 73) {
        if (t.stored < kMaxDxfLineTypes) {
          t.elementCounts[t.stored] = TruncateToInt(Number(valueLine));
          ++t.stored;
        }
        collecting = kNothing;
      }
      continue;
    }
    bool complete = false;
    switch (code) {
      case 6:
        // Cut to the same length as the names in the table, so that overlong names still match.
        segLineType = ValueText(valueLine).substr(0, kMaxDxfLineTypeName);
        break;
      case 62:
        seg.colour = TruncateToInt(Number(valueLine));
        break;
      case 10:
        if (collecting == kLine) {
          seg.startX = ToFloat(Number(valueLine));
        } else {
          seg.centreX = Number(valueLine);
        }
        break;
      case 20:
        if (collecting == kLine) {
          seg.startY = ToFloat(Number(valueLine));
        } else {
          seg.centreY = Number(valueLine);
        }
        break;
      case 11:
        if (collecting == kLine) seg.endX = ToFloat(Number(valueLine));
        break;
      case 21:
        if (collecting == kLine) {
          seg.endY = ToFloat(Number(valueLine));
          // The second end coordinate closes the line. Colour and line type count only if they
          // came before it.
          seg.kind = 1;
          complete = true;
        }
        break;
      case 40:
        // The radius is cut, not rounded, to four decimals: 5.00009 becomes 5.
        if (collecting == kArc) seg.radius = TruncateToInt(Number(valueLine) * 10000) / 10000.0;
        break;
      case 50:
        if (collecting == kArc) {
          seg.startAngle = Number(valueLine);
          SnapTinyAngle(seg.startAngle);
        }
        break;
      case 51:
        if (collecting == kArc) {
          seg.endAngle = Number(valueLine);
          SnapTinyAngle(seg.endAngle);
          // The ends are computed here because centre, radius and start angle have been read by
          // now. Centre (0, 0), radius 5 and angles 0 to 90 give the start (5, 0) and the end (0,
          // 5). Kind 3 marks the drawn direction, counter-clockwise in DXF.
          double c, s;
          ExactCosSin(seg.startAngle, c, s);
          seg.startX = ToFloat(seg.centreX + seg.radius * c);
          seg.startY = ToFloat(seg.centreY + seg.radius * s);
          ExactCosSin(seg.endAngle, c, s);
          seg.endX = ToFloat(seg.centreX + seg.radius * c);
          seg.endY = ToFloat(seg.centreY + seg.radius * s);
          seg.kind = 3;
          complete = true;
        }
        break;
      default:
        break;
    }
    if (!complete) continue;
    collecting = kNothing;
    // A segment without length cannot be oriented in the chain and would
    // make the profile kernel divide by its length: it is not taken.
    if (Near(seg.startX, seg.startY, seg.endX, seg.endY)) continue;
    const LineTypeTable& t = *lineTypes;
    // A segment whose line type is not in the table counts as the first stored type, with that
    // type's dash count, or 0 when the table is empty.
    seg.lineTypeIndex = 0;
    seg.dashCount = t.stored > 0 ? t.elementCounts[0] : 0;
    for (int i = 0; i < t.stored; ++i) {
      if (SameNameNoCase(t.names[i], segLineType)) {
        seg.lineTypeIndex = i;
        seg.dashCount = t.elementCounts[i];
        break;
      }
    }
    seg.segmentClass = -1;
    segments[n++] = seg;
  }
  file.reset();
  if (n == 0) return 0;

  // The axis line at the smallest X is dropped; arcs there stay.
  double minX, minY, maxX, maxY;
  ProfileSegmentBounds(n, segments, minX, minY, maxX, maxY);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const ToolProfileSegment& s = segments[i];
    // The test is exact, so both ends must have the very same X as the minimum; a slightly tilted
    // line stays in the profile.
    if (s.kind == 1 && s.startX == minX && s.endX == minX) continue;
    segments[kept++] = s;
  }
  n = kept;
  if (n == 0) return 0;

  // Move the profile so that its smallest X and Y become 0.
  ProfileSegmentBounds(n, segments, minX, minY, maxX, maxY);
  // The bounds were taken again because dropping the axis line can change the minimum. Arc centres
  // move along with the ends; lines have no centre to move.
  for (int i = 0; i < n; ++i) {
    ToolProfileSegment& s = segments[i];
    s.startX -= minX;
    s.endX -= minX;
    s.startY -= minY;
    s.endY -= minY;
    if (s.kind != 1) {
      s.centreX -= minX;
      s.centreY -= minY;
    }
  }
  ProfileSegmentBounds(n, segments, minX, minY, maxX, maxY);
  // After the move the smallest values are 0, so the largest ones are the profile's width and
  // height.
  extent[0] = maxX;
  extent[1] = maxY;

  // The chain starts at the lowest, innermost end of a continuous line.
  double curX = 100000000, curY = 100000000;
  bool haveStart = false;
  for (int i = 0; i < n; ++i) {
    const ToolProfileSegment& s = segments[i];
    if (s.dashCount != 0) continue;
    // An end replaces the best one so far only if neither coordinate is larger. Of (0, 5) and (3,
    // 0) the one met first therefore stays.
    if (s.startX <= curX && s.startY <= curY) {
      curX = s.startX;
      curY = s.startY;
      haveStart = true;
    }
    if (s.endX <= curX && s.endY <= curY) {
      curX = s.endX;
      curY = s.endY;
      haveStart = true;
    }
  }
  if (!haveStart) return 0;

  double prevX = 0, prevY = 0;
  bool havePrev = false;
  int i = 0;
  // Entries before i are placed, those from i on are still free. Each round looks for a free
  // segment that starts at the current point, and only if there is none for one that ends there
  // and must be turned round.
  for (; i < n; ++i) {
    int found = -1;
    bool reversed = false;
    for (int j = i; j < n; ++j) {
      const ToolProfileSegment& s = segments[j];
      if (Near(s.startX, s.startY, curX, curY) &&
          !(havePrev && Near(s.endX, s.endY, prevX, prevY))) {
        found = j;
        break;
      }
    }
    if (found < 0) {
      for (int j = i; j < n; ++j) {
        const ToolProfileSegment& s = segments[j];
        if (Near(s.endX, s.endY, curX, curY) &&
            !(havePrev && Near(s.startX, s.startY, prevX, prevY))) {
          found = j;
          reversed = true;
          break;
        }
      }
    }
    // At the first gap the chain ends, and what was joined up to there is kept.
    if (found < 0) break;
    ToolProfileSegment& s = segments[found];
    if (reversed) {
      std::swap(s.startX, s.endX);
      std::swap(s.startY, s.endY);
      // Turning an arc also swaps its angles, and kind 2 records that it now runs clockwise. A
      // line needs only its ends swapped.
      if (s.kind != 1) {
        std::swap(s.startAngle, s.endAngle);
        s.kind = 2;
      }
    }
    // Until classification this holds the chain position. It is set before the swap, because
    // afterwards the reference points to the entry moved out of place i; the lines below read
    // segments[i] for the same reason.
    s.segmentClass = i;
    std::swap(segments[i], segments[found]);
    prevX = segments[i].startX;
    prevY = segments[i].startY;
    curX = segments[i].endX;
    curY = segments[i].endY;
    havePrev = true;
  }
  count = i;
  if (leftOut) *leftOut = n - i;
  return 1;
}

// Groups the segments by line type, dash count and colour in order of first appearance, then walks
// the chain and assigns 1 for cutting edge, 2 for shank, 3 for holder and 0 for none. With two
// looks in the order A A B A A the classes are 1 1 2 3 3 and the first indices 0, 2 and 3.
void ClassifyProfileSegments(int count, int firstIndex[3], ToolProfileSegment* segments) {
  struct Attributes {
    int lineType, dashes, colour;
    bool operator==(const Attributes&) const = default;
  };
  auto attributesOf = [&](int i) {
    const ToolProfileSegment& s = segments[i];
    return Attributes{s.lineTypeIndex, s.dashCount, s.colour};
  };
  constexpr int kEnoughSets = 20;
  Attributes sets[kEnoughSets];
  int setCount = 0;
  for (int i = 0; i < count && setCount < kEnoughSets; ++i) {
    Attributes a = attributesOf(i);
    if (std::find(sets, sets + setCount, a) == sets + setCount) sets[setCount++] = a;
  }

  const Attributes* classSet[3] = {nullptr, nullptr, nullptr};
  if (setCount == 1) {
    classSet[0] = &sets[0];
  } else if (setCount == 2) {
    // A dashed first set with a different dash count is the shank of a
    // continuous cutting edge drawn after it.
    if (sets[0].dashes != 0 && sets[0].dashes != sets[1].dashes) {
      classSet[0] = &sets[1];
      classSet[1] = &sets[0];
    } else {
      classSet[0] = &sets[0];
      classSet[1] = &sets[1];
    }
  } else if (setCount >= 3) {
    classSet[0] = &sets[0];
    classSet[1] = &sets[1];
    classSet[2] = &sets[2];
  }
  // A class without an attribute set matches nothing, so a drawing in one look comes out as all
  // cutting edge.
  auto is = [&](int cls, int i) { return classSet[cls] && *classSet[cls] == attributesOf(i); };

  firstIndex[0] = firstIndex[1] = firstIndex[2] = -1;
  // The state is the part last reached: 0 none, 1 cutting edge, 2 shank, 3 holder.
  int state = 0;
  for (int i = 0; i < count; ++i) {
    ToolProfileSegment& s = segments[i];
    if (is(0, i)) {
      if (state < 2) {
        s.segmentClass = 1;
        if (firstIndex[0] < 0) firstIndex[0] = i;
        state = 1;
      } else if (i > 0 && i < count - 1 && is(1, i - 1) && is(1, i + 1)) {
        s.segmentClass = 2;
      } else {
        s.segmentClass = 3;
        if (state == 2) firstIndex[2] = i;
        state = 3;
      }
    } else if (is(1, i)) {
      // The shank look counts only directly after the cutting edge or within the shank; before the
      // one or after the holder it gets class 0.
      if (state == 1 || state == 2) {
        s.segmentClass = 2;
        if (state == 1) firstIndex[1] = i;
        state = 2;
      } else {
        s.segmentClass = 0;
      }
    } else if (is(2, i)) {
      s.segmentClass = 3;
      // The holder's first index is set only when it follows the shank. Coming straight from the
      // cutting edge it stays -1, and the dimensions are then derived without a holder.
      if (state == 2) firstIndex[2] = i;
      state = 3;
    } else {
      // A fourth attribute set is neither cutting edge, shank nor holder; its
      // chain position must not be read as a class.
      s.segmentClass = 0;
    }
  }
}

void DeriveImportedToolDimensions(int count, const int firstIndex[3],
                                  const ToolProfileSegment* segments, ImportedToolDimensions& out) {
  if (count <= 0) return;
  // The cutting part ends where the shank starts; without a shank the whole chain counts.
  int cutting = firstIndex[1] > 0 ? std::min(firstIndex[1], count) : count;
  double maxX = segments[0].endX, maxY = segments[0].endY;
  double radius = 0;
  bool haveArc = false;
  for (int i = 0; i < cutting; ++i) {
    const ToolProfileSegment& s = segments[i];
    maxX = std::max(maxX, s.endX);
    maxY = std::max(maxY, s.endY);
    // The first arc of the cutting part gives the corner radius, negative if the chain had to turn
    // that arc round.
    if (!haveArc && s.kind != 1) {
      haveArc = true;
      radius = s.kind == 2 ? -s.radius : s.radius;
    }
  }
  out.D = static_cast<float>(2 * maxX);
  out.h = static_cast<float>(maxY);
  out.R = static_cast<float>(radius);

  // With shank and holder both present, the holder's first point gives shank diameter and tool
  // length: a start at (8, 60) means L6 16 and L1 60. Otherwise the last segment of the chain
  // stands for both.
  if (firstIndex[1] >= 0 && firstIndex[1] < firstIndex[2] && firstIndex[2] < count) {
    const ToolProfileSegment& holder = segments[firstIndex[2]];
    out.L6 = static_cast<float>(2 * holder.startX);
    out.L1 = static_cast<float>(holder.startY);
  } else {
    const ToolProfileSegment& last = segments[count - 1];
    out.L6 = static_cast<float>(2 * std::max(last.startX, last.endX));
    out.L1 = static_cast<float>(last.endY);
  }

  out.arborDiameter0 = 0;
  out.arborHeight0 = 0;
  if (firstIndex[2] > 0 && firstIndex[2] < count) {
    // The height is measured from the end of the holder's first segment. If that runs from (8, 60)
    // to (20, 60) and the holder reaches Y 100 without getting wider, diameter and height are both
    // 40.
    double hx = 0, hy = segments[firstIndex[2]].endY;
    for (int i = firstIndex[2]; i < count; ++i) {
      hx = std::max(hx, segments[i].endX);
      hy = std::max(hy, segments[i].endY);
    }
    out.arborDiameter0 = static_cast<float>(std::max(0.0, 2 * hx));
    out.arborHeight0 = static_cast<float>(std::max(0.0, hy - segments[firstIndex[2]].endY));
  }
}

}  // namespace korvel
