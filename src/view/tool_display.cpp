/*
 * Paints the tool window: a large picture of the current tool with its data fields, and eleven
 * magazine slots centred on the prepared tool. PaintToolDisplay drives the work, drawing into
 * gToolDisplay.canvas within the rectangles of MakeToolDisplayLayout and handing the result to the
 * present hook. Outlines are built in pixels with the tip at the origin and y upwards, then
 * flipped and mirrored about the axis. Their geometry comes from the shared gActiveTool, so a
 * magazine tool is selected with SelectCurrentTool before its silhouette is drawn, and the current
 * tool is selected again afterwards.
 */
#include "view/tool_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/main_dc.h"
#include "work/cut_step.h"
#include "work/work_model.h"

namespace korvel {

ToolDisplayState gToolDisplay;
// Either hook may be empty; it is tested before each call.
ToolDisplayHooks gToolDisplayHooks;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Colours, 0x00BBGGRR.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kCyan = 0xFFFF00;
constexpr std::uint32_t kGrey = 0x7F7F7F;
constexpr std::uint32_t kLightGrey = 0xBFBFBF;

// A profile of a built-in tool never has more points than the radius mill's
// circle and its bottom; imported profiles are drawn segment by segment.
constexpr int kProfileCapacity = 64;

Pen SolidPen(std::uint32_t colour) {
  return Pen{PenStyle::kSolid, 1, colour};
}

// From zero up this rounds to the nearest pixel: 2.6 becomes 3.
int Px(double value, double scale) {
  return static_cast<int>(std::trunc(value * scale + 0.5));
}

// Appends a point unless it repeats the one before.
void AddPoint(int* count, CanvasPoint* points, int x, int y) {
  // The longest outline is the radius type's, with 2 + 41 + 4 = 47 points; beyond the capacity
  // points are dropped rather than written past the array.
  if (*count >= kProfileCapacity) return;
  if (*count > 0 && points[*count - 1].x == x && points[*count - 1].y == y) return;
  points[(*count)++] = {x, y};
}

std::string Format(const char* format, double value) {
  char buf[64];
  FormatDouble(buf, sizeof buf, format, value);
  return buf;
}

std::string Number02(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

void DrawTextRight(Canvas& c, int right, int y, const std::string& text) {
  c.DrawText(right - c.TextWidth(text), y, text);
}

void DrawTextCentred(Canvas& c, const CanvasRect& r, int y, const std::string& text) {
  c.DrawText(r.left + (r.right - r.left - c.TextWidth(text)) / 2, y, text);
}

void SelectFont(Canvas& c) {
  const ToolDisplayState& s = gToolDisplay;
  c.SetFont(s.alternateFont ? s.alternateFontHeight : gMainDc.fontPixelHeight);
}

int FontHeight() {
  const ToolDisplayState& s = gToolDisplay;
  return s.alternateFont ? s.alternateFontHeight : gMainDc.fontPixelHeight;
}

// The height of the holder's top above the tip. Negative step heights count as 0, as they do in
// DrawHolder, so the scale and the drawing agree.
double ArborTop(const ToolLengthRecord& length, const ArborRecord& arbor) {
  double top = length.L[0];
  if (arbor.defined) {
    const int n = std::clamp(arbor.stepCount, 0, kArborMaxSteps);
    for (int i = 0; i < n; ++i) top += std::max(0.0f, arbor.heights[i]);
  }
  return top;
}

double ArborRadiusLimit(const ArborRecord& arbor) {
  if (!arbor.defined) return 0;
  double r = 0;
  // Form 2 reads one diameter more than it has steps, which is why the limit is kArborMaxSteps + 1
  // here.
  const int n = std::clamp(arbor.stepCount + (arbor.form == 2 ? 1 : 0), 0, kArborMaxSteps + 1);
  for (int i = 0; i < n; ++i) r = std::max(r, arbor.diameters[i] / 2.0);
  return r;
}

// The built-in cutter's half outline, right of the axis, from the tip up to
// the top of the shank.
int BuildCutterOutline(const ToolRecord& t, const ToolLengthRecord& length, double s,
                       CanvasPoint* points) {
  const ActiveToolGeometry& g = gActiveTool.geometry;
  int n = 0;
  CanvasPoint part[kProfileCapacity];
  int m = 0;
  // The arc builders reset their count, so each section is built in part and then copied. Going
  // through AddPoint removes the point that two sections share at their joint.
  auto append = [&](int count) {
    for (int i = 0; i < count; ++i) AddPoint(&n, points, part[i].x, part[i].y);
  };
  const double flat = g.bottomTangentRadius;
  if (t.type == kToolRadius) {
    // The radius type starts at height f on the axis, runs out level to radius e and then goes
    // once round the full circle.
    AddPoint(&n, points, 0, Px(t.f, s));
    AddPoint(&n, points, Px(t.e, s), Px(t.f, s));
    BuildToolArcProfile(t.type, &m, part, s);
    append(m);
  } else if (t.type == kToolOval) {
    AddPoint(&n, points, 0, 0);
    BuildCornerArcProfile(t.D, t.e, t.f, &m, part, s);
    append(m);
    // With e above half of D the ellipse stops early, at bottomTangentRadius, and the corner arc
    // starts from that same radius, so the two sections join.
    if (t.e > t.D / 2.0) {
      BuildToolArcProfile(t.type, &m, part, s);
      append(m);
    }
  } else {
    // The vertical type starts v inside the bottom's outer radius instead of on the axis, but
    // never left of the axis.
    AddPoint(&n, points, t.type == kToolVertical ? Px(std::max(0.0, flat - t.v), s) : 0, 0);
    if (flat > 0) {
      const double tipFlat = g.flatCentreRadius;
      if (tipFlat > 0) AddPoint(&n, points, Px(tipFlat, s), 0);
      // The bottom rises only beyond the inner flat: with flat 5, tipFlat 1 and slope 0.5 this
      // point is 2 above the tip.
      AddPoint(&n, points, Px(flat, s), Px((flat - tipFlat) * g.bottomSlope, s));
    }
    // The sign of R chooses the corner: positive gives a convex arc, negative a hollow one, and
    // zero leaves a sharp corner.
    if (t.R > 0) {
      BuildToolArcProfile(t.type, &m, part, s);
      append(m);
    } else if (t.R < 0) {
      BuildConcaveCornerProfile(t.R, &m, part, s);
      append(m);
    }
  }
  // The straight side up to the end of the cutting part, then the shank.
  const double upper = std::max(g.upperRadius, t.type == kToolRadius ? t.D / 2.0 : 0.0);
  const double cutTop = std::max<double>(t.h, 0);
  AddPoint(&n, points, Px(upper, s), Px(cutTop, s));
  const double shank = g.shankRadius > 0 ? g.shankRadius : upper;
  // Held to at least the cutting height, so a length shorter than h cannot fold the shank back
  // down over the cutter.
  const double top = std::max<double>(length.L[0], cutTop);
  AddPoint(&n, points, Px(shank, s), Px(cutTop, s));
  AddPoint(&n, points, Px(shank, s), Px(top, s));
  // Ending on the axis lets the mirrored left half carry on from where the right half stopped.
  AddPoint(&n, points, 0, Px(top, s));
  return n;
}

void DrawImportedProfile(Canvas& c, const ToolRecord& t, CanvasPoint base, double s) {
  if (!t.profile) return;
  // The smaller of the stored count and the real size, so a count that is too high never reads
  // past the profile.
  const int n = std::min<int>(t.profileSegmentCount, static_cast<int>(t.profile->size()));
  for (int i = 0; i < n; ++i) {
    const ToolProfileSegment& seg = (*t.profile)[i];
    if (seg.segmentClass == 2) {
      c.SetPen(SolidPen(kGrey));
    } else if (seg.segmentClass == 3) {
      c.SetPen(SolidPen(kLightGrey));
    } else {
      c.SetPen(SolidPen(kWhite));
    }
    CanvasPoint line[12];
    int count = 0;
    if (seg.kind == 2 || seg.kind == 3) {
      double sweep = seg.endAngle - seg.startAngle;
      // Kind 2 turns clockwise and kind 3 counter-clockwise, with y upwards. From 350 to 10
      // degrees the raw sweep is -340: kind 2 keeps it, kind 3 turns it into 20.
      if (seg.kind == 2 && sweep > 0) sweep -= 360;
      if (seg.kind == 3 && sweep < 0) sweep += 360;
      // Ten steps give eleven points, which fit the twelve places of line.
      for (int k = 0; k <= 10; ++k) {
        const double a = (seg.startAngle + k * sweep / 10) * kDegree;
        line[count++] = {Px(seg.centreX + seg.radius * std::cos(a), s),
                         Px(seg.centreY + seg.radius * std::sin(a), s)};
      }
    } else {
      line[count++] = {Px(seg.startX, s), Px(seg.startY, s)};
      line[count++] = {Px(seg.endX, s), Px(seg.endY, s)};
    }
    c.MoveTo(base.x + line[0].x, base.y - line[0].y);
    DrawProfileRightHalf(c, base, count, line);
    // The left half is drawn from the last point back to the first, so the pen has to start at the
    // mirrored last point.
    c.MoveTo(base.x - line[count - 1].x, base.y - line[count - 1].y);
    DrawProfileLeftHalf(c, base, count, line);
  }
}

void DrawHolder(Canvas& c, const ToolLengthRecord& length, const ArborRecord& arbor,
                CanvasPoint base, double s) {
  if (!arbor.defined) return;
  const int n = std::clamp(arbor.stepCount, 0, kArborMaxSteps);
  // The steps are stacked from the length L[0] upwards. Canvas y grows downwards, so y0 is the
  // upper edge of a step and y1 the lower one.
  double bottom = length.L[0];
  c.SetPen(SolidPen(kLightGrey));
  for (int i = 0; i < n; ++i) {
    const double height = std::max(0.0f, arbor.heights[i]);
    const int half = Px(arbor.diameters[i] / 2.0, s);
    const int y0 = base.y - Px(bottom + height, s), y1 = base.y - Px(bottom, s);
    const CanvasRect r{base.x - half, y0, base.x + half + 1, y1 + 1};
    c.FillRect(r, kGrey);
    // An ARBOR3 cone step keeps its top and bottom lines only.
    const bool sides = !(arbor.form == 2 && arbor.kinds[i] != 0);
    c.MoveTo(r.left, y0);
    c.LineTo(r.right - 1, y0);
    c.MoveTo(r.left, y1);
    c.LineTo(r.right, y1);
    if (sides) {
      c.MoveTo(r.left, y0);
      c.LineTo(r.left, y1);
      c.MoveTo(r.right - 1, y0);
      c.LineTo(r.right - 1, y1);
    }
    bottom += height;
  }
}

void MarkDirtyAll() {
  if (gToolDisplayHooks.present) {
    const CanvasRect all = gToolDisplay.canvas.bounds();
    gToolDisplayHooks.present(gToolDisplay.canvas, all);
  }
}

// Fields of the caption column: drawn while their row is still free.
struct FieldColumn {
  Canvas& c;
  CanvasRect field;
  int bottom;
  // field holds the last row used and starts one row above the column, so the first entry lands on
  // its top row. A row that would end below bottom is left out without notice.
  bool Free() const { return field.bottom + gToolDisplay.rowHeight <= bottom; }
  void Value(int label, double value) {
    // DrawToolDiameterField takes field by reference and moves it down a row itself, which is why
    // only Text does so here.
    if (Free()) DrawToolDiameterField(c, label, field, value);
  }
  void Text(const std::string& text) {
    if (!Free()) return;
    field.top += gToolDisplay.rowHeight;
    field.bottom += gToolDisplay.rowHeight;
    c.DrawStatusText(field, text, FieldBorder::kNone);
  }
};

}  // namespace

// Indexed by the label numbers given to FieldColumn::Value, so the order must be kept: 0 goes with
// D and 7 with L[0].
const ToolFieldLabels kDefaultToolFieldLabels = {{
    "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR", "Cp-w",
    "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高", "上径",
}};
ToolFieldLabels gToolFieldLabels = kDefaultToolFieldLabels;

int WrapMagazineNumber(int number, int highest) {
  if (highest <= 0) return 0;
  // The remainder of a negative number is negative in C++, so highest is added before the second
  // one. With 20 tools, 0 becomes 20, 21 becomes 1 and -4 becomes 16. Without tools the result is
  // 0, which means no slot.
  return ((number - 1) % highest + highest) % highest + 1;
}

ToolDisplayLayout MakeToolDisplayLayout(int width, int height, int bandHalf) {
  ToolDisplayLayout l;
  l.width = width;
  l.height = height;
  const int d = width / 11 + 1;
  // A negative bandHalf asks for the default, a twelfth of the height.
  const int b = bandHalf >= 0 ? bandHalf : height / 12;
  l.slotPitch = d;
  l.bandHalf = b;
  l.picture = {5, 5, 2 * height / 3 - 5, height - 5};
  const int upperBottom = height / 2 - b;
  // Slots 0 to 4 run from right to left along the top, and 10 to 6 lie below them, so the numbers
  // go round through slot 5 at the left. At width 440 the pitch is 41: slot 0 starts at 396, slot
  // 4 at 232 and slot 5 at 191.
  for (int k = 0; k < 5; ++k) {
    const int left = width - d - 3 - k * d;
    l.slots[k] = {left, 5, left + d - 2, upperBottom};
    l.slots[10 - k] = {left, height / 2 + b, left + d - 2, height - 5};
  }
  const int slotHeight = upperBottom - 5;
  const int top = height / 2 - slotHeight / 2;
  l.slots[5] = {l.slots[4].left - d, top, l.slots[4].left - 2, top + slotHeight};
  auto arrow = [&](const CanvasRect& slot) {
    // The arrows sit in the free band between the upper and lower rows, under slots 3 and 4.
    return CanvasRect{slot.left + 4, upperBottom + 3, slot.right - 4, height / 2 + b - 2};
  };
  l.forwardArrow = arrow(l.slots[3]);
  l.backArrow = arrow(l.slots[4]);
  return l;
}

int ResizeToolDisplay(int width, int height, int bandHalf) {
  ToolDisplayState& s = gToolDisplay;
  s.layout = MakeToolDisplayLayout(width, height, bandHalf);
  // The canvas is kept at least 1 by 1, while the layout is worked out from the size as given.
  return s.canvas.Resize(std::max(1, width), std::max(1, height)) ? 1 : 0;
}

int BuildToolArcProfile(int type, int* count, CanvasPoint* points, double scale) {
  *count = 0;
  const ActiveTool& a = gActiveTool;
  const ActiveToolGeometry& g = a.geometry;
  const double r = g.cornerRadius, c = g.cornerCentreRadius, h = g.cornerCentreHeight;
  auto add = [&](double angle) {
    // The angle is measured from straight down: 0 gives the lowest point (c, h - r) and a quarter
    // turn the outermost, (c + r, h).
    AddPoint(count, points, Px(std::sin(angle) * r + c, scale), Px(h - std::cos(angle) * r, scale));
  };
  if (type == kToolRadius) {
    for (int i = 0; i <= 40; ++i) add(i * 2 * kPi / 40);
  } else if (type == kToolOval) {
    // The next line divides by r.
    if (r == 0) return 0;
    const double start = std::asin(std::clamp((g.bottomTangentRadius - c) / r, -1.0, 1.0));
    for (int i = 0; i <= 10; ++i) add(start + i * (kPi / 2 - start) / 10);
  } else {
    // The arc leaves the bottom at alpha and meets the side at 90 - beta. With alpha 10 and beta 5
    // it runs from 10 to 85 degrees in steps of 7.5.
    const double start = a.tool.alpha * kDegree;
    const double end = kPi / 2 - a.tool.beta * kDegree;
    // Angles that meet (60 and 30 degrees) give no arc, whatever the rounding.
    if (!(start < end - 1e-9)) return 0;
    for (int i = 0; i <= 10; ++i) add(start + i * (end - start) / 10);
  }
  return *count;
}

int BuildConcaveCornerProfile(double cornerRadius, int* count, CanvasPoint* points, double scale) {
  *count = 0;
  if (!(cornerRadius < 0)) return 0;
  const ActiveToolGeometry& g = gActiveTool.geometry;
  const double r = -cornerRadius, c = g.cornerCentreRadius, h = g.cornerCentreHeight;
  for (int i = 0; i <= 10; ++i) {
    const double a = i * kPi / 20;
    // The centre (c + r, h - r) lies outside the cutter, so the curve is hollow. It climbs from
    // (c, h - r) to (c + r, h).
    AddPoint(count, points, Px(c + r - std::cos(a) * r, scale), Px(h - r + std::sin(a) * r, scale));
  }
  return *count;
}

int BuildCornerArcProfile(double diameter, double radius, double height, int* count,
                          CanvasPoint* points, double scale) {
  *count = 0;
  const double flat = gActiveTool.geometry.bottomTangentRadius;
  // A quarter ellipse with half axes radius and height, cut where x reaches flat when it is wider
  // than the tool. With radius 10 and flat 5 it ends at 30 degrees, so x stops at 5.
  const double end = radius > diameter / 2 && radius > 0
                         ? std::asin(std::clamp(flat / radius, -1.0, 1.0))
                         : kPi / 2;
  for (int i = 0; i <= 10; ++i) {
    const double a = i * end / 10;
    AddPoint(count, points, Px(std::sin(a) * radius, scale),
             Px(height - std::cos(a) * height, scale));
  }
  return *count;
}

int BuildConvexCornerProfile(double cornerRadius, int* count, CanvasPoint* points, double scale) {
  *count = 0;
  if (!(cornerRadius > 0)) return 0;
  const ToolRecord& t = gActiveTool.tool;
  const double r = cornerRadius, upper = t.h;
  for (int i = 0; i <= 10; ++i) {
    const double a = i * kPi / 20;
    // Rounds the upper edge of the cutting part. With D 10, h 20 and radius 2 it runs from (5, 18)
    // to (3, 20).
    AddPoint(count, points, Px(t.D / 2.0 - r + std::cos(a) * r, scale),
             Px(upper - r + std::sin(a) * r, scale));
  }
  return *count;
}

void DrawProfileRightHalf(Canvas& c, CanvasPoint base, int count, const CanvasPoint* points) {
  // Only draws lines, so the caller must first move the pen to the starting point; the same holds
  // for the left half.
  for (int i = 0; i < count; ++i) c.LineTo(base.x + points[i].x, base.y - points[i].y);
}

void DrawProfileLeftHalf(Canvas& c, CanvasPoint base, int count, const CanvasPoint* points) {
  for (int i = count - 1; i >= 0; --i) c.LineTo(base.x - points[i].x, base.y - points[i].y);
}

void DrawToolSilhouette(Canvas& c, const CanvasRect& rect, int magazine, const ToolRecord& tool,
                        const ToolLengthRecord& length, const ArborRecord& arbor, float shift,
                        int pen) {
  if (!tool.defined || tool.type == kToolImport || rect.empty()) return;
  // This has to belong to the tool passed in; the function does not select it.
  const ActiveToolGeometry& g = gActiveTool.geometry;
  double width = 2 * std::max(g.shankRadius, ArborRadiusLimit(arbor));
  width = std::max({width, static_cast<double>(tool.D), 2 * g.upperRadius});
  // The width is a divisor in the scale below.
  if (!(width > 0)) return;
  // The height only sets the scale. By default it is three times the width; mode 1 uses the real
  // height when there is a holder, and mode 2 takes a square that enlarges the tool's lower end.
  double height = 3 * width;
  const int mode = gToolDisplay.pictureHeightMode;
  if (tool.type == kToolImportDxf) {
    height = std::max({ArborTop(length, arbor), tool.profileExtent[1], width});
  } else if (mode == 1) {
    height = arbor.defined ? std::max(ArborTop(length, arbor), width) : 3 * width;
  } else if (mode == 2) {
    height = width;
  }
  // The tighter direction decides, with 10 pixels kept free. A 120 by 310 rectangle for width 20
  // and height 60 allows 5.5 across and 5 up, so the scale is 5. A rectangle under 10 pixels gives
  // 0 instead of a negative scale.
  const double scale = std::max(
      0.0, std::min((rect.bottom - rect.top - 10) / height, (rect.right - rect.left - 10) / width));
  const CanvasPoint base{(rect.left + rect.right) / 2, rect.bottom - 5};
  const CanvasRect savedClip = c.clip();
  // Needed because the assumed height can be less than the real one, and the picture would then
  // run over its neighbours.
  c.SetClip(rect);

  DrawHolder(c, length, arbor, base, scale);
  c.SetPen(SolidPen(kWhite));
  if (tool.type == kToolImportDxf) {
    DrawImportedProfile(c, tool, base, scale);
  } else {
    CanvasPoint points[kProfileCapacity];
    const int n = BuildCutterOutline(tool, length, scale, points);
    if (n > 0) {
      c.MoveTo(base.x + points[0].x, base.y - points[0].y);
      DrawProfileRightHalf(c, base, n, points);
      c.MoveTo(base.x - points[n - 1].x, base.y - points[n - 1].y);
      DrawProfileLeftHalf(c, base, n, points);
      c.LineTo(base.x - points[0].x + 1, base.y - points[0].y);
    }
  }

  // The shift: a small X on the axis in the tool's pen colour.
  const int penIndex = std::clamp(pen, 0, 15);
  c.SetPen(SolidPen(gActiveColors.slots[penIndex]));
  const int sy = base.y - Px(shift, scale);
  c.MoveTo(base.x - 4, sy - 4);
  c.LineTo(base.x + 5, sy + 5);
  c.MoveTo(base.x + 4, sy - 4);
  c.LineTo(base.x - 5, sy + 5);

  const InterferenceExtent& e = gInterferenceExtent;
  // The marks are drawn only if the stored extent belongs to this magazine number. A temporary
  // tool is passed as -1 and so gets none.
  if (magazine >= 0 && e.toolNumber == magazine && e.smallestDistance < 100000.0) {
    const double r[2] = {e.smallestDistance, e.largestDistance};
    const double z[2] = {e.smallestHeight, e.largestHeight};
    for (int i = 0; i < 2; ++i) {
      const int x = base.x + Px(r[i], scale), y = base.y - Px(z[i], scale);
      c.FillRect({x - 1, y - 1, x + 2, y + 2}, kRed);
    }
  }

  const BackgroundMode bg = c.backgroundMode();
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  const int fh = FontHeight();
  c.SetTextColour(gActiveColors.slots[kColorDiameterValue]);
  // A taper ball tool is labelled with R, the other types with D.
  DrawTextCentred(c, rect, rect.top + 1,
                  Format("%5.2f", tool.type == kToolTaperBall ? tool.R : tool.D));
  c.SetTextColour(gActiveColors.slots[kColorLengthValue]);
  c.DrawText(rect.left + 2, rect.bottom - fh - 2, Format("%5.2f", length.L[0]));
  if (!gActiveTool.temporaryToolActive && magazine > 0) {
    c.SetTextColour(gActiveColors.slots[kColorMagazineNumber]);
    DrawTextRight(c, rect.right - 2, rect.top + 1, Number02(magazine));
  }
  c.SetBackgroundMode(bg);
  c.SetClip(savedClip);
}

void DrawToolDiameterField(Canvas& c, int label, CanvasRect& field, double value) {
  // The rectangle moves down before drawing, so the caller passes the row above the wanted one and
  // gets back the row just used.
  field.top += gToolDisplay.rowHeight;
  field.bottom += gToolDisplay.rowHeight;
  const std::string& text = gToolFieldLabels.slots[std::clamp(label, 0, kToolFieldLabelCount - 1)];
  c.DrawStatusText(field, text + Format("=%6.2f", value), FieldBorder::kNone);
}

void SetToolDisplayCaption(Canvas& c, const CanvasRect& rect, const ToolRecord& t,
                           const ToolLengthRecord& L, const ArborRecord& arbor) {
  ToolDisplayState& s = gToolDisplay;
  const int columnWidth = static_cast<int>(std::lround(150 * s.textScale));
  c.DrawStatusText({rect.right, rect.top, rect.right + columnWidth, rect.bottom}, "",
                   FieldBorder::kNone);
  const int fieldWidth = s.fieldWidth;
  const int left = rect.right + 5;
  FieldColumn col{c, {left, rect.top - s.rowHeight, left + fieldWidth, rect.top}, rect.bottom};
  const bool english = gShellShared.englishUi != 0;
  std::string caption;
  bool toCaption = false;
  switch (t.type) {
    case kToolTaperBall:
      col.Value(8, t.R);
      col.Value(5, t.beta);
      if (t.upperDiameter != 0) col.Value(18, t.upperDiameter);
      break;
    case kToolVertical:
      col.Value(0, t.D);
      col.Value(9, t.v);
      break;
    case kToolOval:
      col.Value(0, t.D);
      col.Value(13, t.e);
      col.Value(14, t.f);
      if (t.e > t.D / 2.0) col.Value(1, t.R);
      break;
    case kToolBull:
      col.Value(0, t.D);
      col.Value(1, t.R);
      break;
    case kToolRadius:
      col.Value(0, t.D);
      col.Value(1, t.R);
      col.Value(17, t.f);
      break;
    case kToolImportDxf:
      col.Text("Import Dxf");
      col.Value(0, t.D);
      col.Value(6, t.h);
      // Without neck data the fields end here.
      if (L.kind % 10 < 2) {
        // This skips the common fields further down, so L[5], L[0] and the first holder step are
        // written here instead.
        toCaption = true;
        col.Value(12, L.L[5]);
        col.Value(7, L.L[0]);
        if (arbor.defined) {
          col.Text(Format("D=%6.2f", arbor.diameters[0]));
          col.Text(Format("H=%6.2f", arbor.heights[0]));
        }
      }
      break;
    case kToolImport:
      col.Text("Import Tool");
      break;
    default:
      col.Value(0, t.D);
      if (t.R != 0) col.Value(1, t.R);
      if (t.R < 0 && t.f > 0) col.Value(3, t.f);
      if (t.alpha > 0) col.Value(4, t.alpha);
      if (t.beta > 0) col.Value(5, t.beta);
      if (t.upperDiameter != 0) col.Value(18, t.upperDiameter);
      break;
  }
  if (!toCaption) {
    if (t.type != kToolRadius && t.type != kToolImportDxf && t.type != kToolImport)
      col.Value(6, t.h);
    if (L.kind > kLengthNone) {
      // The last decimal digit of kind is the form, so a kind of 13 counts as form 3. Form 2 adds
      // L[1], L[2] and L[5]; form 3 also shows L[3] and L[4].
      const int form = L.kind % 10;
      if (form >= 2) {
        col.Value(10, L.L[1]);
        col.Value(11, L.L[2]);
        if (form == 3) {
          col.Value(15, L.L[3]);
          col.Value(16, L.L[4]);
        }
        col.Value(12, L.L[5]);
      }
      col.Value(7, L.L[0]);
    }
    if (arbor.defined) {
      const int step = static_cast<int>(std::lround(70 * (s.alternateFont ? s.textScale : 1.0)));
      FieldColumn second{c,
                         {left + step, rect.top - s.rowHeight, left + step + fieldWidth, rect.top},
                         rect.bottom};
      const int n = std::clamp(arbor.stepCount, 0, kArborMaxSteps);
      for (int i = 0; i < std::min(n, 4); ++i) {
        // The first step is shown even without a diameter; later ones without a positive diameter
        // are passed over but keep their numbers.
        if (i > 0 && !(arbor.diameters[i] > 0)) continue;
        char d[16], h[16];
        // Formatting happens twice: for the second step this gives the text "D2=%6.2f", which
        // Format then fills with the value.
        std::snprintf(d, sizeof d, "D%d=%%6.2f", i + 1);
        std::snprintf(h, sizeof h, "H%d=%%6.2f", i + 1);
        second.Text(Format(d, arbor.diameters[i]));
        second.Text(Format(h, arbor.heights[i]));
      }
    }
  }

  caption = GetToolTypeName(t, english);
  caption += arbor.defined ? UiText("(保持具定義有り)", "(Arbor Exists)")
                           : UiText("(保持具定義無し)", "(None Arbor)");
  if (!gActiveTool.temporaryToolActive)
    caption += " in " + gDefinitionFileState.entries[kDefTtl].path;
  caption += Format(UiText(" 移動ピッチ=%2.2f", " Move Pitch=%2.2f"), gPitchSettings.movePitch);
  if (gPluginTable.ncCom.handle) caption += " *";
  // Kept in the state as well, so the text is there even without a setCaption hook.
  s.caption = caption;
  if (gToolDisplayHooks.setCaption) gToolDisplayHooks.setCaption(caption);
}

void PaintToolDisplay(int mode) {
  if (ViewNoDisplay()) return;
  ToolDisplayState& s = gToolDisplay;
  Canvas& c = s.canvas;
  if (c.width() <= 0 || c.height() <= 0) return;
  const ToolDisplayLayout& l = s.layout;
  c.ClearClip();
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  c.SetTextColour(kCyan);
  c.SetFieldColours(kBlack, kGrey, kGrey);
  SelectFont(c);
  const int fh = FontHeight();
  const bool temporary = gActiveTool.temporaryToolActive != 0;
  const int current = gCurrentToolNumber;
  const double pitch = gWorkGrid.gridPitch;

  // Modes 1 and 3 also redraw the large picture and its fields; the slots are painted in every
  // mode.
  if (mode == 1 || mode == 3) {
    c.FillRect(l.picture, kBlack);
    // Must come before gActiveTool is read below. A temporary tool is drawn from gActiveTool as it
    // stands.
    if (!temporary) SelectCurrentTool(current, 1, 0.0);
    const ActiveTool& a = gActiveTool;
    DrawToolSilhouette(
        c, l.picture, temporary ? -1 : current, a.tool, a.length,
        temporary || !gToolTable.IsSlot(current) ? a.arbor : gToolTable.arbors[current],
        a.activeShift, a.activePen);
    c.SetTextColour(kCyan);
    SetToolDisplayCaption(
        c, l.picture, a.tool, a.length,
        temporary || !gToolTable.IsSlot(current) ? a.arbor : gToolTable.arbors[current]);
  }

  const BackgroundMode bg = c.backgroundMode();
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  if (temporary) {
    for (int j = 0; j < kToolDisplaySlots; ++j) {
      c.FillRect(l.slots[j], kGrey);
      s.slotNumbers[j] = 0;
    }
    const CanvasRect savedClip = c.clip();
    c.SetClip(l.slots[5]);
    c.SetTextColour(kRed);
    DrawTextCentred(c, l.slots[5], (l.slots[5].top + l.slots[5].bottom - fh) / 2, "TMP");
    c.SetClip(savedClip);
  } else {
    const int highest = gHighestMagazineNumber;
    for (int j = 0; j < kToolDisplaySlots; ++j) {
      const CanvasRect& slot = l.slots[j];
      c.FillRect(slot, kBlack);
      // Slot 5 shows the prepared tool and slot 0 the one five places before it. With tool 2
      // prepared and 20 in the magazine, slot 0 gets -3, wrapped to 17.
      const int d = WrapMagazineNumber(gPreparedToolNumber + j - 5, highest);
      s.slotNumbers[j] = d;
      if (d <= 0) continue;
      const bool defined = gToolTable.IsSlot(d) && gToolTable.tools[d].defined;
      const CanvasRect savedClip = c.clip();
      c.SetClip(slot);
      if (!defined) {
        c.SetTextColour(gActiveColors.slots[kColorMagazineNumber]);
        DrawTextRight(c, slot.right - 2, slot.top + 1, Number02(d));
        c.SetClip(savedClip);
        continue;
      }
      // The current tool's slot is only greyed and numbered, since the large picture shows its
      // shape.
      if (d == current) {
        c.FillRect(slot, kGrey);
        c.SetTextColour(gActiveColors.slots[kColorMagazineNumber]);
        DrawTextRight(c, slot.right - 2, slot.top + 1, Number02(d));
      } else if (SelectCurrentTool(d, 1, 0.0)) {
        DrawToolSilhouette(c, slot, d, gToolTable.tools[d], gToolTable.lengths[d],
                           gToolTable.arbors[d], gToolTable.shift[d], gToolTable.pen[d]);
      }
      // The label line runs through the middle of the slot, clear of the
      // diameter and number at the top and of the length at the bottom.
      const int labelY = (slot.top + slot.bottom - fh) / 2;
      const int lengthTop = slot.bottom - fh - 2;
      c.SetTextColour(kRed);
      if (d == current) {
        // In a small magazine the same number can fill several slots, so the test on j keeps this
        // label to the centre one.
        DrawTextCentred(c, slot, labelY, UiText("使用中", "Used"));
      } else if (j == 5 && d == gPreparedToolNumber) {
        // Up to 10 pixels below the middle, but clear of the length text unless that would lift it
        // above the middle. For a slot from 5 to 55 and a font height of 12, the middle is 24 and
        // the limit 28, so 28 is used.
        DrawTextCentred(c, slot, std::max(labelY, std::min(labelY + 10, lengthTop - fh - 1)),
                        UiText("待機中", "Ready"));
      }
      c.SetClip(savedClip);
    }
  }
  // This is 0 while a temporary tool is active, since its slot numbers were cleared.
  s.shownMagazine = s.slotNumbers[5];
  c.SetBackgroundMode(bg);

  if (!temporary) {
    // The slot loop may have left another tool selected, so the current one is put back. The
    // second call passes 0 and the grid pitch where the drawing calls pass 1 and 0.0.
    SelectCurrentTool(current, 1, 0.0);
    SelectCurrentTool(current, 0, pitch);
  }

  // The centre slot set off by four arcs at its corners.
  c.SetPen(SolidPen(kBlack));
  const CanvasRect& centre = l.slots[5];
  constexpr int kArc = 4;
  const int cx[4] = {centre.left, centre.right - 1, centre.right - 1, centre.left};
  const int cy[4] = {centre.top, centre.top, centre.bottom - 1, centre.bottom - 1};
  const int sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    CanvasPoint arc[5];
    for (int i = 0; i <= 4; ++i) {
      const double a = i * kPi / 8;
      // Each arc runs from 4 pixels along the horizontal edge to 4 pixels along the vertical one;
      // sx and sy turn the offsets inwards from the corner.
      arc[i] = {cx[k] + sx[k] * static_cast<int>(std::lround(kArc - kArc * std::sin(a))),
                cy[k] + sy[k] * static_cast<int>(std::lround(kArc - kArc * std::cos(a)))};
    }
    c.Polyline(arc, 5);
  }
  c.SetTextColour(kCyan);
  MarkDirtyAll();
}

void PresentToolDisplay(const CanvasRect* part) {
  if (!gToolDisplayHooks.present) return;
  // A null part stands for the whole canvas.
  gToolDisplayHooks.present(gToolDisplay.canvas, part ? *part : gToolDisplay.canvas.bounds());
}

void SetToolDisplayNormalScale() {
  ToolDisplayState& s = gToolDisplay;
  s.textScale = 1.0;
  s.rowHeight = 15;
  s.fieldWidth = 80;
  s.alternateFont = 0;
}

void ResetToolDisplay() {
  ToolDisplayState& s = gToolDisplay;
  s.layout = ToolDisplayLayout{};
  // Called after the layout is cleared and before the remaining fields are set; it covers the text
  // scale, row height, field width and font choice, so those defaults are kept in one place.
  SetToolDisplayNormalScale();
  s.alternateFontHeight = 12;
  s.pictureHeightMode = 0;
  s.shownMagazine = 0;
  for (int& n : s.slotNumbers) n = 0;
  s.caption.clear();
  gToolFieldLabels = kDefaultToolFieldLabels;
}

}  // namespace korvel
