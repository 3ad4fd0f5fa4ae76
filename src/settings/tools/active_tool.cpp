/*
 * Copies one tool-table slot into gActiveTool and derives from it the radii, slopes and heights of
 * cutter, neck, shank, holder and attachment. SelectCurrentTool runs the helpers in a fixed order
 * because they read what earlier ones left: clearance widens the copied diameters first, then the
 * outline grows from the tip upwards. The helpers share gActiveTool and gActiveAttachment and pass
 * on little beyond the shank diameter and the flag for a copied attachment. The table itself is
 * changed only in NeckAndShank, which may raise the slot's cutting height.
 */
#include "settings/tools/active_tool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "settings/services/run_state.h"
#include "settings/services/view_services.h"

namespace korvel {

ActiveTool gActiveTool;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

double Sq(double v) {
  return v * v;
}

// Square root of an argument that inconsistent shape numbers may push below
// zero: such a tool gets the nearest real shape instead of NaN heights.
double SafeSqrt(double v) {
  return v > 0 ? std::sqrt(v) : 0.0;
}

// The class of an imported tool's last profile segment (0 when none).
int LastProfileClass(const ToolRecord& t) {
  if (t.type != kToolImportDxf || !t.profile || t.profileSegmentCount <= 0) return 0;
  // The stored count is capped by the vector's real size, so a count larger than the profile
  // cannot index past its end.
  int last = std::min<int>(t.profileSegmentCount, static_cast<int>(t.profile->size())) - 1;
  return last >= 0 ? (*t.profile)[last].segmentClass : 0;
}

bool MachineHasAttachments() {
  return gAttachmentTable.attachmentCount > 0;
}

// Distance from the axis to a point one pitch outside the radius and half a pitch to the side.
// Radius 5 with pitch 1 gives sqrt(36 + 0.25), about 6.02.
double GridRadius(double radius, double pitch) {
  return std::sqrt(Sq(radius + pitch) + Sq(pitch) / 4);
}

}  // namespace

// Does not look for the mode without clearance; ApplyClearance tests that before calling. Outside
// fixed mode the result is twice GridRadius of half the diameter, so 10 with pitch 1 becomes about
// 12.04.
float EnlargedToolDiameter(float diameter, double pitch) {
  const DefineSettings& s = gDefineSettings;
  if (s.arborClearanceMode == kClearanceFixed) {
    return static_cast<float>(diameter + 2 * s.arborClearance);
  }
  return static_cast<float>(2 * std::sqrt(Sq(diameter / 2.0 + pitch) + Sq(pitch / 2)));
}

double PickShapeRoot(double e, double f, double R, double D) {
  if (!(e > 0)) return 0;
  double g = D / 2 - R;
  double roots[8];
  // Entries a lower-degree solver leaves unwritten must never be picked.
  std::fill(roots, roots + 8, std::nan(""));
  // With equal semi-axes the quartic's divisor e² - f² would be zero, so the circle gets its own
  // quadratic. For D 20, R 2 and e = f = 20, g is 8 and the roots are 8 / 0.9 = 8.89 and 8 / 1.1 =
  // 7.27; only the first lies between 8 and 10.
  if (e == f) {
    SolveQuadratic(Sq(f / e) * Sq(R / e) - 1, 2 * g, -g * g, roots);
  } else {
    double e4 = Sq(e) * Sq(e);
    double den = Sq(e) - Sq(f);
    SolveQuartic(1, -2 * g, g * g - e4 / den + Sq(f) * Sq(R) / den, 2 * e4 * g / den,
                 -e4 * g * g / den, roots);
  }
  for (int i = 0; i < 4; ++i) {
    double x = roots[2 * i];
    if (x > g && x < D / 2) return x;
  }
  return 0;
}

void ToolGridMargins(double pitch) {
  ActiveToolGeometry& g = gActiveTool.geometry;
  const DefineSettings& s = gDefineSettings;
  const int kind = gActiveTool.length.kind;
  const double p = pitch;
  const double ru = g.upperRadius, rs = g.shankRadius, rn = g.neckTopRadius;

  // The order of the tests sets the priority: a fast run drops the margins whatever the mode, and
  // an active cut optimization uses the grid margin even when a fixed clearance is set.
  if (gRunModes.fastRun) {
    g.toolClearanceMargin = 0;
    g.shankClearanceMargin = 0;
  } else if (s.toolClearanceMode == kClearanceYes || gRunModes.optimizeCutActive) {
    g.toolClearanceMargin = GridRadius(ru, p) - ru;
    // Only the kinds whose shank counts as cutting get a shank margin from the grid here.
    if (kind == kLength2A || kind == kLength3A) g.shankClearanceMargin = GridRadius(rs, p) - rs;
  } else if (s.toolClearanceMode == kClearanceFixed) {
    g.toolClearanceMargin = s.toolClearance;
    g.shankClearanceMargin = s.toolClearance;
  } else {
    g.toolClearanceMargin = 0;
    g.shankClearanceMargin = 0;
  }
  g.clearedUpperRadius = ru + g.toolClearanceMargin;

  // A tool without a length record leaves here, so its grid radii stay as they were; only the
  // margins and the cleared radius above are renewed.
  if (kind == kLengthNone) return;
  // LENGTH TYPE 3 and 4 measure the tool without the grid enlargement.
  const bool plain = s.lengthType == 3 || s.lengthType == 4;
  g.gridUpperRadius = plain ? ru : GridRadius(ru, p);
  g.gridUpperMargin = g.gridUpperRadius - ru;
  switch (kind) {
    case kLength1:
      // This kind has no separate neck or shank, so all three radii are the same.
      g.gridNeckRadius = g.gridShankRadius = g.gridUpperRadius;
      g.gridNeckMargin = g.gridUpperMargin;
      break;
    case kLength2:
    case kLength2A:
      g.gridNeckRadius = g.gridUpperRadius;
      g.gridNeckMargin = g.gridUpperMargin;
      g.gridShankRadius = plain ? rs : GridRadius(rs, p);
      break;
    case kLength3:
    case kLength3A:
      g.gridNeckRadius = plain ? rn : GridRadius(rn, p);
      g.gridNeckMargin = g.gridNeckRadius - rn;
      g.gridShankRadius = plain ? rs : GridRadius(rs, p);
      break;
    default:
      break;
  }
  g.gridUpperRadiusSq = Sq(g.gridUpperRadius);
  g.gridNeckRadiusSq = Sq(g.gridNeckRadius);
  g.gridShankRadiusSq = Sq(g.gridShankRadius);
  // HolderStack runs after this during a selection and puts the plain shank radius back into entry
  // 0. After a direct call the grid value stays there.
  if (gActiveTool.arbor.defined) {
    g.arborStepRadius[0] = g.gridShankRadius;
    g.arborStepRadiusSq[0] = g.gridShankRadiusSq;
  }
}

namespace {

void TakeShiftAndPen(int n) {
  ActiveTool& a = gActiveTool;
  const float shift = gToolTable.shift[n];
  // Slot 0 may hold the mark for a shift that was not given, which must not be used as a length.
  a.activeShift = (n == 0 && shift == kNoShiftGiven) ? 0.0f : shift;
  const int pen = gToolTable.pen[n];
  // Slot 0 with a negative pen keeps the pen, code and colour of the tool before. Other slots
  // accept any number, but the lookups clamp it: pen 20 stays 20 in activePen and uses code and
  // colour 15.
  if (n > 0 || pen >= 0) {
    a.activePen = pen;
    a.activePenCode = kPenCodeTable[std::clamp(pen, 0, 15)];
    gActiveColors.slots[kColorActivePen] = gActiveColors.slots[std::clamp(pen, 0, 15)];
  }
}

// The machine's selected attachment, if the tool can carry one; true when
// it was copied (its widths then get the clearance).
bool TakeAttachment(bool profileCarriesShank) {
  ActiveTool& a = gActiveTool;
  ActiveToolGeometry& g = a.geometry;
  bool copied = false;
  if (MachineHasAttachments()) {
    const AttachmentRecord* selected = SelectedAttachment();
    if (selected) {
      gActiveAttachment = *selected;
      copied = true;
    } else {
      gActiveAttachment.defined = 0;
    }
  }
  // A tool with neither a length record nor a shank or holder in its profile has nothing to mount
  // an attachment on. The function still returns true if a record was copied, but the cleared flag
  // keeps AttachmentStack from using it.
  if (a.length.kind == kLengthNone && !profileCarriesShank) gActiveAttachment.defined = 0;
  // The count bounds loops over arrays of kMaxAttachmentSquares entries, here and in the later
  // steps, so it is clamped before any of them.
  gActiveAttachment.squareCount =
      std::clamp(gActiveAttachment.squareCount, 0, kMaxAttachmentSquares);
  // The display widths have to be taken now, because ApplyClearance widens the same record
  // afterwards.
  if (MachineHasAttachments() && gActiveAttachment.defined) {
    for (int i = 0; i < gActiveAttachment.squareCount; ++i) {
      g.attachmentDisplayHalfWidth[i] = gActiveAttachment.widths[i] / 2.0;
    }
  }
  a.attachmentMounted =
      (gDefineSettings.arborCheckMode > 0 && MachineHasAttachments() && gActiveAttachment.defined)
          ? 1
          : 0;
  return copied;
}

// Shank, holder and attachment grown by the clearance; the shank diameter
// the neck and shank then use.
double ApplyClearance(double pitch, int lastClass, bool attachmentCopied) {
  const DefineSettings& s = gDefineSettings;
  const ToolLengthRecord& L = gActiveTool.length;
  ArborRecord& arbor = gActiveTool.arbor;
  double shankDiameter = L.L[5];
  // Even a fixed clearance needs a pitch above zero, which is why a selection with pitch 0 yields
  // the plain values.
  if (!(pitch > 0 && s.arborClearanceMode != kClearanceNo)) return shankDiameter;
  const bool profileCarriesShank = lastClass == 2 || lastClass == 3;
  // The A kinds are left out because their shank is part of the cutting radius, and NeckAndShank
  // must see its true size.
  if (L.kind == kLength2 || L.kind == kLength3 || profileCarriesShank) {
    shankDiameter = EnlargedToolDiameter(L.L[5], pitch);
  }
  if (arbor.defined) {
    // Form 2 stores one diameter more than it has steps, for the top: three steps fill entries 0
    // to 3, while other forms end at entry 2. The growth is applied to the copy, so repeated
    // selections do not add up.
    int last = arbor.form == 2 ? arbor.stepCount : arbor.stepCount - 1;
    for (int i = 0; i <= last; ++i) {
      arbor.diameters[i] = EnlargedToolDiameter(arbor.diameters[i], pitch);
    }
  } else if (lastClass == 3) {
    arbor.diameters[0] = EnlargedToolDiameter(arbor.diameters[0], pitch);
  }
  if (attachmentCopied) {
    // Widths span both sides, so the clearance counts twice: pitch 0.5 adds 1.0.
    double grow = s.arborClearanceMode == kClearanceFixed ? 2 * s.arborClearance : 2 * pitch;
    for (int i = 0; i < gActiveAttachment.squareCount; ++i) {
      gActiveAttachment.widths[i] = static_cast<float>(gActiveAttachment.widths[i] + grow);
    }
  }
  return shankDiameter;
}

// Places the bottom line, corner arc and side line so that they touch without a step, using the
// half-angle between bottom and side. For D 20, R 2, a bottom angle of 30 and an upright side,
// tanM is tan 60, the bottom touches the arc at 10 - 1 = 9, and the arc centre lies at radius 8,
// exactly R inside the side. It also presets shankRadius and the holder base, so it must run
// before NeckAndShank and HolderStack.
void CornerBottomAndSide() {
  ActiveToolGeometry& g = gActiveTool.geometry;
  const ToolRecord& t = gActiveTool.tool;
  const bool oval = t.type == kToolOval;
  const double r0 = t.D / 2.0;
  const double e = t.e, f = t.f;
  double Rp = std::fabs(t.R);
  // The ellipse then already reaches the full radius, and no corner arc is left to join it to the
  // side.
  if (oval && e == r0) Rp = 0;
  const double alpha = t.alpha, beta = t.beta;
  const double T = oval ? -1.0 : TanDegrees(alpha);
  const double k = (t.type == kToolGeneral && alpha > 0 && t.flatCentreDiameter > 0)
                       ? t.flatCentreDiameter / 2.0
                       : 0.0;
  const double tanM = TanDegrees((alpha + beta) / 2 + 45);
  // When the corner radius fills the half diameter to within 0.001, the flat bottom vanishes and
  // the arc is centred on the axis.
  const bool ballLike = alpha == 0 && beta == 0 && std::fabs(r0 - Rp) < 0.001;
  const bool sided = beta > 0 && !oval;
  const double cotBeta = sided ? 1.0 / TanDegrees(beta) : 0.0;

  g.cornerRadius = Rp;
  g.cornerRadiusSq = Rp * Rp;
  g.flatCentreRadius = k;
  g.flatCentreRadiusSq = k * k;
  g.bottomSlope = T;
  g.sideCotangent = cotBeta;
  if (oval) {
    g.ovalSemiAxisF = f;
    g.ovalSemiAxisE = e;
    g.ovalSemiAxisESq = e * e;
  }

  if (t.type == kToolBall || t.type == kToolTaperBall) {
    g.bottomTangentRadius = 0;
  } else if (oval) {
    g.bottomTangentRadius = Rp == 0 ? r0 : PickShapeRoot(e, f, Rp, t.D);
  } else if (ballLike) {
    g.bottomTangentRadius = 0;
  } else if (alpha == 0 && beta == 0) {
    g.bottomTangentRadius = r0 - Rp;
  } else {
    g.bottomTangentRadius = r0 - Rp * std::cos(alpha * kDegree) / tanM;
  }
  g.bottomTangentRadiusSq = Sq(g.bottomTangentRadius);
  const double btr = g.bottomTangentRadius;

  if (oval) {
    g.cornerCentreRadius = e > r0 ? r0 - Rp : r0;
    // The ellipse is centred at height f with its lowest point at the tip. For D 20, R 2 and e = f
    // = 20, the tangent radius 8.89 gives a join height of about 2.08 and puts the arc centre at
    // about 3.88.
    g.ovalJoinHeight = e > r0 ? f - f * SafeSqrt(1 - Sq(btr) / Sq(e)) : f;
    g.cornerCentreHeight = e > r0 ? g.ovalJoinHeight + SafeSqrt(Rp * Rp - Sq(btr - (r0 - Rp))) : f;
  } else {
    g.cornerCentreRadius = ballLike ? 0.0 : btr - Rp * std::sin(alpha * kDegree);
    // A negative R takes the centre height directly from f instead of deriving it from the bottom
    // line.
    g.cornerCentreHeight =
        t.R >= 0 ? Rp * std::cos(alpha * kDegree) + (btr - k) * T : static_cast<double>(f);
  }
  // The offset makes the side line pass through the point where the extended bottom line reaches
  // D/2. An upright side has no such line, and the field then holds the height where the corner
  // ends.
  g.sideLineOffset = beta > 0 ? (T - cotBeta) * r0 - T * k : g.cornerCentreHeight;
  g.sideTangentRadius = sided ? r0 + Rp * std::sin(beta * kDegree) / tanM : r0;
  g.sideTangentRadiusSq = Sq(g.sideTangentRadius);
  if (sided) {
    // A given upper diameter wins; otherwise the side is followed up to h. With D 20, h 30, a flat
    // bottom and a side angle of 10, the radius is 10 + 30 tan 10, about 15.29.
    g.upperRadius =
        t.upperDiameter > 0 ? t.upperDiameter / 2.0 : r0 + (t.h - T * r0) * TanDegrees(beta);
  } else {
    g.upperRadius = r0;
  }
  g.upperRadiusSq = Sq(g.upperRadius);
  // The shank starts out as wide as the cutter; NeckAndShank replaces this only for the length
  // kinds that have a shank of their own.
  g.shankRadius = g.upperRadius;
  g.chipWidthRadiusSq = t.type == kToolVertical ? Sq(r0 - t.v) : 0.0;
  if (t.type == kToolRadius) g.recessRadiusSq = static_cast<float>(t.e * t.e);
  g.arborStepTop[0] = g.assemblyTop = gActiveTool.length.L[0];
}

// A length kind with A raises the cutting height to the shank's start, in
// the table's slot too.
void NeckAndShank(double shankDiameter, ToolRecord& slot) {
  ActiveTool& a = gActiveTool;
  ActiveToolGeometry& g = a.geometry;
  const ToolLengthRecord& L = a.length;
  const double ru = g.upperRadius;
  const double rs = shankDiameter / 2;
  const double L2 = L.L[1], L3 = L.L[2], L4 = L.L[3], L5 = L.L[4];
  if (L.kind == kLength2 || L.kind == kLength2A) {
    // A shank no wider than the cutter has no shoulder, and the division by rs - ru must not see
    // zero. With rs 8, ru 5 and L3 6 the slope is 2.
    if (rs > ru) {
      g.shankRadius = rs;
      g.shoulderSlope = L3 / (rs - ru);
    } else {
      g.shankRadius = ru;
      g.shoulderSlope = 0;
    }
    if (L.kind == kLength2A && L2 + L3 > a.tool.h) {
      a.tool.h = static_cast<float>(L2 + L3);
      slot.h = a.tool.h;
    }
  } else if (L.kind == kLength3 || L.kind == kLength3A) {
    if (rs > ru) {
      g.shankRadius = rs;
      // A shoulder angle of 0 is a flat step square to the axis at the top
      // of the neck, not an endless wall.
      g.shoulderSlope = L5 == 0 ? 0.0 : 1.0 / std::tan(L5 * kDegree);
      // An upright neck would need the reciprocal of tan 0, so the largest double takes the place
      // of an infinite slope.
      if (L4 == 0) {
        g.neckSlope = DBL_MAX;
        g.neckTopRadius = ru;
      } else {
        g.neckSlope = 1.0 / std::tan(L4 * kDegree);
        g.neckTopRadius = ru + L3 * std::tan(L4 * kDegree);
      }
    } else {
      g.shankRadius = g.neckTopRadius = ru;
      g.shoulderSlope = g.neckSlope = 0;
    }
    // Neck length plus the rise of the shoulder: L3 20, an upright neck of radius 5, a shank of
    // radius 8 and a shoulder angle of 45 give 3 + 20 = 23.
    g.shankStartHeight = (g.shankRadius - g.neckTopRadius) * g.shoulderSlope + L3;
    if (L.kind == kLength3A && L2 + g.shankStartHeight > a.tool.h) {
      a.tool.h = static_cast<float>(L2 + g.shankStartHeight);
      slot.h = a.tool.h;
    }
  }
  g.shankRadiusSq = Sq(g.shankRadius);
  g.neckTopRadiusSq = Sq(g.neckTopRadius);
  g.cuttingRadiusSq =
      (L.kind == kLength2A || L.kind == kLength3A) ? g.shankRadiusSq : g.upperRadiusSq;
}

// Stacks the holder steps on the shank, starting from the L1 height that CornerBottomAndSide left
// in entry 0. Entry 0 of the radii is reset to the plain shank radius here, after ToolGridMargins
// wrote the grid value.
void HolderStack() {
  ActiveToolGeometry& g = gActiveTool.geometry;
  const ArborRecord& arbor = gActiveTool.arbor;
  g.outerRadius = g.shankRadius;
  if (arbor.defined) {
    const int steps = arbor.stepCount;
    g.arborStepRadius[0] = g.shankRadius;
    for (int i = 0; i < steps; ++i) {
      g.arborStepTop[i + 1] = g.arborStepTop[i] + arbor.heights[i];
      // A step never gets narrower than what lies below it: diameters 40 and 30 give radii 20 and
      // 20. The last radius is therefore also the largest, which outerRadius relies on.
      g.arborStepRadius[i + 1] = std::max(arbor.diameters[i] / 2.0, g.arborStepRadius[i]);
      g.assemblyTop = g.arborStepTop[i + 1];
    }
    int last = steps;
    // The extra top diameter goes one entry beyond the steps. The radius array has room for it
    // only because SelectCurrentTool clamps the step count.
    if (arbor.form == 2) {
      g.arborStepRadius[steps + 1] =
          std::max(arbor.diameters[steps] / 2.0, g.arborStepRadius[steps]);
      last = steps + 1;
    }
    for (int i = 0; i <= last; ++i) g.arborStepRadiusSq[i] = Sq(g.arborStepRadius[i]);
    g.outerRadius = g.arborStepRadius[last];
  } else if (gActiveTool.tool.type == kToolImportDxf) {
    // An imported holder without a record of its own contributes only its height; outerRadius
    // remains the shank radius.
    g.arborStepTop[1] = g.assemblyTop = gActiveTool.length.L[0] + arbor.heights[0];
  }
  g.outerRadiusSq = Sq(g.outerRadius);
}

// Continues from the holder's top and outer radius, so it must follow HolderStack. Unlike holder
// steps, a square may be narrower than the one below it.
void AttachmentStack() {
  if (!(MachineHasAttachments() && gActiveAttachment.defined)) return;
  ActiveToolGeometry& g = gActiveTool.geometry;
  g.attachmentStepTop[0] = g.assemblyTop;
  g.attachmentHalfWidth[0] = g.outerRadius;
  for (int i = 0; i < gActiveAttachment.squareCount; ++i) {
    g.attachmentHalfWidth[i + 1] = gActiveAttachment.widths[i] / 2.0;
    g.attachmentStepTop[i + 1] = g.attachmentStepTop[i] + gActiveAttachment.heights[i];
  }
  g.attachmentOuterHalfWidth = g.attachmentHalfWidth[gActiveAttachment.squareCount];
}

void OptimiserFeedLimits() {
  ActiveTool& a = gActiveTool;
  const ToolFeedOptRecord& opt = a.feedOpt;
  // A count of n pairs has n + 1 feed values, the first being the floor and the last the ceiling.
  // Without given values the range runs from 50 to the fastest axis feed rate.
  if (opt.given[0]) {
    int pairs = std::clamp(opt.pairCount[0], 0, kFeedOptPairs);
    a.optimizeFeedFloor = opt.yValues[0][0];
    a.optimizeFeedCeiling = opt.yValues[0][pairs];
  } else {
    const float* m = gMachineSettings.axisMaxFeedrates;
    a.optimizeFeedFloor = 50;
    a.optimizeFeedCeiling = std::max({m[0], m[1], m[2]});
  }
}

// The tool display's pen and profile, from the table's holder without
// clearance.
void RenewToolDisplay(int n) {
  const ActiveTool& a = gActiveTool;
  std::uint32_t colour = gColorModes.toolTopColorMode == 0
                             ? gActiveColors.slots[std::clamp(a.activePen, 0, 15)]
                             : gActiveColors.slots[kColorToolTop];
  RenewToolTopPen(colour);
  BuildToolDisplayProfile(gToolTable.arbors[n]);
}

}  // namespace

int SelectCurrentTool(int n, int displayFlag, double pitch) {
  if (!gToolTable.IsSlot(n)) return 0;
  ToolRecord& slot = gToolTable.tools[n];
  // An undefined slot leaves the whole active tool as it was, so that the
  // record, the geometry and the kernel chosen by type never disagree; the
  // caller hears of it by the result.
  if (!slot.defined) return 0;

  ActiveTool& a = gActiveTool;
  a.tool = slot;
  // These are copies so that the clearance never reaches the table; the display profile is later
  // built from the table's untouched holder.
  a.length = gToolTable.lengths[n];
  a.arbor = gToolTable.arbors[n];
  a.feedOpt = gToolTable.feedOpt[n];
  a.arbor.stepCount = std::clamp(a.arbor.stepCount, 0, kArborMaxSteps);

  TakeShiftAndPen(n);
  const int lastClass = LastProfileClass(a.tool);
  const bool attachmentCopied = TakeAttachment(lastClass == 2 || lastClass == 3);
  const double shankDiameter = ApplyClearance(pitch, lastClass, attachmentCopied);
  CornerBottomAndSide();
  NeckAndShank(shankDiameter, slot);
  ToolGridMargins(pitch);
  HolderStack();
  AttachmentStack();
  // An ARBOR2 outline starts at the grid-enlarged shank.
  ActiveToolGeometry& g = a.geometry;
  // HolderStack has just stored the plain radius, so this must come after it. The upper steps and
  // outerRadius keep the values formed from the plain shank.
  if (a.arbor.defined && a.arbor.form == 1) {
    g.arborStepRadius[0] = g.gridShankRadius;
    g.arborStepRadiusSq[0] = g.gridShankRadiusSq;
  }
  OptimiserFeedLimits();
  if (gDefineSettings.toolDisplay && displayFlag) RenewToolDisplay(n);
  // Choosing a numbered slot ends a temporary tool, while slot 0 leaves the flag to whoever set
  // it.
  if (n > 0) a.temporaryToolActive = 0;
  return 1;
}

void ResetActiveTool() {
  gActiveTool = ActiveTool{};
}

}  // namespace korvel
