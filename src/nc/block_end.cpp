#include "nc/block_end.h"

#include <cmath>

#include "nc/block_parser.h"
#include "nc/coordinate_systems.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/nc_shared.h"

namespace korvel {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kDegreesToRadians = 0.0174532925199433;
// An R shorter than half the chord by more than this many increments has no
// arc; rounding of the programmed points stays well inside it.
constexpr double kShortRadiusIncrements = 2.0;

// The arc form the current block gave: kept across the block's words by the
// producer's mark (0 neither centre words nor R).
struct BlockEndState {
  int marked = 0;
  int savedArcForm = 1;
};
BlockEndState gBlockEnd;

int Family() {
  return gControllerSettings.controllerFamily;
}

double Resolution() {
  const int r = gControllerSettings.unitResolution;
  return r > 0 ? r : 1000;
}

// The shortest distance that counts as a move (half an increment).
double PointTolerance() {
  const double t = gControllerSettings.moveLengthTolerance;
  return t > 0 ? t : 0.5 / Resolution();
}

bool Finite3(const double v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void ClearArcResult(CurrentMove& mv) {
  mv.arcAngle = 0;
  mv.length = 0;
  mv.planeCross = 0;
  for (int a = 0; a < 3; ++a) mv.centreToStart[a] = mv.centreToEnd[a] = 0;
}

// Impossible geometry: the error is raised and the block becomes an arc that
// sweeps nothing about its start, so no stale centre or NaN reaches a move.
void RefuseArc(CurrentMove& mv) {
  RaiseNcError(kNcErrorArcRadius);
  ClearArcResult(mv);
  const InterpreterModalState& m = gInterpreterModalState;
  mv.blockCentre[m.PlaneAxis1] = mv.blockStart[m.PlaneAxis1];
  mv.blockCentre[m.PlaneAxis2] = mv.blockStart[m.PlaneAxis2];
  mv.startRadius = mv.endRadius = 0;
}

// Completes an arc once its centre is known: radii, unit vectors, angle and
// length from the centre in mv.blockCentre and the start vector sv (plane
// components).
void FinishArcFromCentre(CurrentMove& mv, int mode, double sv0, double sv1, bool moves) {
  const InterpreterModalState& m = gInterpreterModalState;
  const int p1 = m.PlaneAxis1;
  const int p2 = m.PlaneAxis2;
  const double ev0 = mv.blockEnd[p1] - mv.blockCentre[p1];
  const double ev1 = mv.blockEnd[p2] - mv.blockCentre[p2];
  const double rs = std::hypot(sv0, sv1);
  const double re = std::hypot(ev0, ev1);
  const double tol = PointTolerance();
  if (!std::isfinite(rs) || !std::isfinite(re) || rs < tol || re < tol) {
    // A centre on the start or end point gives no direction to turn about.
    RefuseArc(mv);
    return;
  }
  const double us0 = sv0 / rs, us1 = sv1 / rs;
  const double ue0 = ev0 / re, ue1 = ev1 / re;
  mv.startRadius = rs;
  mv.endRadius = re;
  for (int a = 0; a < 3; ++a) mv.centreToStart[a] = mv.centreToEnd[a] = 0;
  mv.centreToStart[p1] = us0;
  mv.centreToStart[p2] = us1;
  mv.centreToEnd[p1] = ue0;
  mv.centreToEnd[p2] = ue1;
  if (std::fabs(rs - re) >= gControllerSettings.arcRadiusTolerance) {
    RaiseNcError(kNcErrorArcRadius);
  }
  double angle = kTwoPi;
  mv.planeCross = 0;
  if (moves) {
    // The signed turn from start to end, measured in the arc's direction.
    // atan2 keeps a very flat arc tiny; only start = end is a full circle.
    const double cross = us0 * ue1 - us1 * ue0;
    const double dot = us0 * ue0 + us1 * ue1;
    mv.planeCross = cross;
    const double ccw = std::atan2(cross, dot);
    if (mode == kCounterClockwiseArc) {
      angle = ccw < 0 ? ccw + kTwoPi : ccw;
    } else {
      angle = -ccw;
      if (angle < 0) angle += kTwoPi;
    }
  }
  mv.arcAngle = angle;
  mv.length = (rs + re) * angle / 2.0;
  if (!std::isfinite(mv.length) || !Finite3(mv.blockCentre)) RefuseArc(mv);
}

// Ends the producer's mark of the block start: a block that gave neither
// centre words nor R leaves the modal arc form as it was.
void TakeArcFormMark() {
  InterpreterModalState& m = gInterpreterModalState;
  if (gBlockEnd.marked && m.ArcForm == 0) m.ArcForm = gBlockEnd.savedArcForm;
  gBlockEnd.marked = 0;
}

// The arc's plane normal and its rise along the normal axis n.
void SetArcNormalAndRise(CurrentMove& mv, int n) {
  for (int a = 0; a < 3; ++a) mv.arcNormal[a] = 0;
  mv.arcNormal[n] = 1;
  mv.helixRise = mv.blockEnd[n] - mv.blockStart[n];
}

}  // namespace

void MarkBlockStartForArcForm() {
  InterpreterModalState& m = gInterpreterModalState;
  if (!gBlockEnd.marked) gBlockEnd.savedArcForm = m.ArcForm;
  gBlockEnd.marked = 1;
  m.ArcForm = 0;
}

void SetUpRotation() {
  InterpreterModalState& m = gInterpreterModalState;
  const int n = m.RotationCount;
  if (n < 0 || n > 1) return;
  RotationRecord& r = m.Rotations[n];
  if (r.angle == 0 && r.axisKind == 0) r.angle = gControllerSettings.rotationAngle;
  switch (r.axisKind) {
    case 1:
      r.axes[0] = 1, r.axes[1] = 2, r.axes[2] = 0;
      break;
    case 2:
      r.axes[0] = 2, r.axes[1] = 0, r.axes[2] = 1;
      break;
    case 3:
      r.axes[0] = 0, r.axes[1] = 1, r.axes[2] = 2;
      break;
    default:
      r.axes[0] = m.PlaneAxis1, r.axes[1] = m.PlaneAxis2, r.axes[2] = m.NormalAxis;
      break;
  }
  r.sine = std::sin(r.angle * kDegreesToRadians);
  r.cosine = std::cos(r.angle * kDegreesToRadians);
  m.RotationState = 2;
  m.RotationCount = n + 1;
  if (n == 1 && m.Rotations[0].axisKind != 0 && r.axisKind == 0) {
    // An in-plane rotation after an axis rotation takes the first slot; its
    // centre goes with it, the turn being about the point it was given.
    RotationRecord& first = m.Rotations[0];
    for (int k = 0; k < 3; ++k) {
      first.axes[k] = r.axes[k];
      first.centre[k] = r.centre[k];
    }
    first.angle = r.angle;
    first.sine = r.sine;
    first.cosine = r.cosine;
    first.axisKind = 0;
    m.RotationCount = 1;
  }
  const double reference = m.Rotations[0].axisKind != 0 ? -1 : m.Rotations[0].angle;
  if (reference == 0) {
    m.RotationCount = 0;
    m.RotationState = 0;
  }
}

void PlaceHeidenhainCentre() {
  InterpreterModalState& m = gInterpreterModalState;
  if (Family() != kFamilyHeidenhain || m.CentreGiven != 1) return;
  CurrentMove& mv = gCurrentMove;
  const int axes[2] = {m.PlaneAxis1, m.PlaneAxis2};
  for (int a : axes) {
    mv.blockCentre[a] = m.Incremental ? mv.blockStart[a] + m.CentreWords[a] : m.CentreWords[a];
  }
  m.CentreGiven = 2;
}

void ComputeArcGeometry() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const int mode = mv.motionMode;
  if (mode != kClockwiseArc && mode != kCounterClockwiseArc) return;
  const int p1 = m.PlaneAxis1;
  const int p2 = m.PlaneAxis2;
  const int n = m.NormalAxis;

  // Which form the block itself gave (0 none) when the producer marked its
  // start; otherwise the modal form is all there is to go by.
  int blockForm = m.ArcForm;
  TakeArcFormMark();

  SetArcNormalAndRise(mv, n);
  mv.blockCentre[n] = mv.blockStart[n];

  const double chord0 = mv.blockEnd[p1] - mv.blockStart[p1];
  const double chord1 = mv.blockEnd[p2] - mv.blockStart[p2];
  const bool moves = std::hypot(chord0, chord1) >= PointTolerance();
  const bool anyMotion = moves || std::fabs(mv.helixRise) >= PointTolerance();
  const bool heidenhain = Family() == kFamilyHeidenhain;
  double sv0 = 0, sv1 = 0;

  if (m.ArcForm != 2) {
    if (heidenhain) {
      sv0 = mv.blockStart[p1] - mv.blockCentre[p1];
      sv1 = mv.blockStart[p2] - mv.blockCentre[p2];
    } else if (m.CentreGiven) {
      mv.blockCentre[p1] = mv.blockStart[p1] + m.CentreWords[p1];
      mv.blockCentre[p2] = mv.blockStart[p2] + m.CentreWords[p2];
      sv0 = -m.CentreWords[p1];
      sv1 = -m.CentreWords[p2];
    } else {
      // No centre words: an old centre would cut an arc nobody programmed.
      if (anyMotion) {
        RefuseArc(mv);
      } else {
        ClearArcResult(mv);
      }
      return;
    }
  } else {
    if (!heidenhain && blockForm == 0 && anyMotion) {
      // Neither centre words nor R in this arc block.
      RefuseArc(mv);
      return;
    }
    if (moves) {
      const double h0 = chord0 / 2.0;
      const double h1 = chord1 / 2.0;
      const double half = std::hypot(h0, h1);
      const double r = mv.startRadius;
      const double rr = r * r;
      const double ll = half * half;
      if (!std::isfinite(rr) || std::fabs(r) < half - kShortRadiusIncrements / Resolution()) {
        // No circle of that radius reaches from the start to the end.
        RefuseArc(mv);
        return;
      }
      const double d = rr > ll ? std::sqrt(rr - ll) : 0.0;
      double p0 = h1 / half;
      double pp1 = -h0 / half;
      if ((mode == kClockwiseArc && r < 0) || (mode == kCounterClockwiseArc && r > 0)) {
        p0 = -p0;
        pp1 = -pp1;
      }
      mv.blockCentre[p1] = mv.blockStart[p1] + h0 + d * p0;
      mv.blockCentre[p2] = mv.blockStart[p2] + h1 + d * pp1;
      sv0 = mv.blockStart[p1] - mv.blockCentre[p1];
      sv1 = mv.blockStart[p2] - mv.blockCentre[p2];
    }
  }

  if ((m.ArcForm != 2 && m.CentreGiven) || moves) {
    FinishArcFromCentre(mv, mode, sv0, sv1, moves);
  } else {
    ClearArcResult(mv);
  }
}

void CheckZeroFeed() {
  const CurrentMove& mv = gCurrentMove;
  if (!gControllerSettings.checkZeroFeed || mv.motionMode <= kRapidMotion || mv.feed != 0) return;
  bool moves = mv.length > 0;  // a full circle ends where it starts but still cuts
  for (int a = 0; a < 3; ++a) moves = moves || mv.blockEnd[a] != mv.blockStart[a];
  if (moves) RaiseNcError(kNcErrorZeroFeed);
}

void ProcessBlockEnd() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  if (ReaderPluginSelected()) {
    // A plug-in block arrives as a record (ApplyReaderBlock), not as words.
    TakeArcFormMark();
    return;
  }
  if (m.BlockWords.g68 && Family() == kFamilyDefault) {
    // A G68 block only defines the rotation; its axis words were the centre,
    // and with I, J or K the parser zeroed the end: it makes no motion.
    for (int a = 0; a < 3; ++a) mv.blockEnd[a] = mv.blockStart[a];
    SetUpRotation();
  }
  PlaceHeidenhainCentre();
  mv.arcProduced = 0;
  if (IsArcMotion(mv.motionMode)) {
    ComputeArcGeometry();
    mv.arcProduced = 1;
  } else {
    TakeArcFormMark();
    if (Family() == kFamilyHeidenhain && m.CentreGiven) mv.length = 0;
  }
  FinishCoordinateSystemBlock();
  CheckZeroFeed();
}

void ApplyReaderBlock(const ReaderBlockMove& block) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  for (int a = 0; a < 3; ++a) mv.blockStart[a] = mv.blockEnd[a];
  if (block.code > 999) {
    // The active tool's came-from-plug-in flag is cleared by the plug-in glue.
    m.ProgrammedTool = block.code - 1000;
    if (m.ProgrammedTool >= 1) m.SelectedTool = m.ProgrammedTool;
    return;
  }
  mv.motionMode = block.code;
  // A value that is no number stays where the block starts.
  for (int a = 0; a < 3; ++a) {
    mv.blockEnd[a] = std::isfinite(block.end[a]) ? block.end[a] : mv.blockStart[a];
    mv.blockCentre[a] = std::isfinite(block.centre[a]) ? block.centre[a] : mv.blockStart[a];
  }
  mv.feed = std::isfinite(block.feed) ? block.feed : 0;
  mv.arcProduced = 0;
  ClearArcResult(mv);
  if (block.code != kClockwiseArc && block.code != kCounterClockwiseArc) return;
  m.Plane = block.planeCode;
  SelectPlane();
  SetArcNormalAndRise(mv, m.NormalAxis);
  if (!std::isfinite(block.centre[m.PlaneAxis1]) || !std::isfinite(block.centre[m.PlaneAxis2])) {
    // In the plane a centre that is no number gives no circle.
    RefuseArc(mv);
  } else {
    ComputeArcAboutCentre(block.code);
  }
  mv.arcProduced = 1;
}

void ComputeArcAboutCentre(int mode) {
  const InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const int p1 = m.PlaneAxis1;
  const int p2 = m.PlaneAxis2;
  const bool moves = std::hypot(mv.blockEnd[p1] - mv.blockStart[p1],
                                mv.blockEnd[p2] - mv.blockStart[p2]) >= PointTolerance();
  FinishArcFromCentre(mv, mode, mv.blockStart[p1] - mv.blockCentre[p1],
                      mv.blockStart[p2] - mv.blockCentre[p2], moves);
}

void ResetBlockEnd() {
  gBlockEnd = BlockEndState{};
}

}  // namespace korvel
