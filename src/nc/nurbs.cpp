/*
 * Turns a curve spread over many NC lines into control points, weights and knots, and gives back
 * points and lengths on it. Reading goes line by line: a line with an axis or weight word adds a
 * point, the first line without one starts the knots-only tail, and a check at the end decides
 * whether the curve is accepted. Evaluation and length work on the one shared curve, so a block
 * has to be read first, and the next read overwrites it. The arrays are allocated once at full
 * size, which lets the line number serve directly as index.
 */
#include "nc/nurbs.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "nc/block_parser.h"
#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_chars.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/line_scan.h"

namespace korvel {

NurbsCurve gNurbsCurve;

namespace {

constexpr int kMaxFeedText = 79;

// Where a word's number ends: the next ASCII letter, "(" or the line end.
int NumberEnd(const char* t, int from) {
  int i = from;
  while (t[i] != '\0' && !IsAsciiLetter(t[i]) && t[i] != '(' && t[i] != '\n') ++i;
  return i;
}

// The F word of the first line, by the controller's FEEDRATE rule.
void ReadFeed(const char* t, int letter) {
  const int end = NumberEnd(t, letter + 1);
  int length = end - letter - 1;
  // A feed text longer than the buffer is ignored and the feed in force stays; the limit leaves
  // room for the closing zero.
  if (length > kMaxFeedText) return;
  char text[kMaxFeedText + 1];
  std::memcpy(text, t + letter + 1, static_cast<size_t>(length));
  text[length] = '\0';
  while (length > 0 &&
         (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r'))
    text[--length] = '\0';
  int s = 0;
  while (text[s] == ' ' || text[s] == '\t') ++s;
  const double value = ConvertDecimal(text + s);
  if (!std::isfinite(value)) return;
  // The number of characters left after trimming chooses between table number and direct feed. In
  // mode 2 "F5" is looked up as number 5, while "F50" is a feed of 50; in mode 3 two characters
  // still mean a table number.
  const int shown = length - s;
  bool fromTable = false;
  switch (gControllerSettings.feedrateMode) {
    case 1:
      fromTable = true;
      break;
    case 2:
      fromTable = shown == 1;
      break;
    case 3:
      fromTable = shown >= 1 && shown <= 2;
      break;
    default:
      break;
  }
  double feed = value;
  InterpreterModalState& m = gInterpreterModalState;
  if (fromTable) {
    const int number = TruncateToInt(value);
    // A number outside the table leaves the table number, the move's feed and the modal feed
    // unchanged.
    if (number < 0 || number >= kFeedTableEntries) return;
    m.FeedNumber = number;
    feed = gFeedTable.feed[number];
  }
  gCurrentMove.feed = feed;
  m.ModalFeed = feed;
}

int AxisOfLetter(char ch) {
  const char* letters = gControllerSettings.axisAddressLetters;
  for (int a = 0; a < 3; ++a)
    if (letters[a] == ch) return a;
  return -1;
}

// What one line of the block gave.
struct NurbsLine {
  bool axis[3] = {false, false, false};
  bool weightGiven = false;
  bool knotGiven = false;
  double weight = 1;
  double knot = 0;
};

// Axis words change the shared move and modal state at once, while weight and knot only come back
// in the result. P and F count on the first line only; on later lines they are stepped over. The
// knot letter is tested before the axis letters, so it wins if both are the same.
NurbsLine ScanLine(const char* t, int from, bool first, char knotLetter) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const ControllerSettings& c = gControllerSettings;
  NurbsLine line;
  int i = from;
  while (t[i] != '\0' && t[i] != '\n') {
    const char ch = t[i];
    double v = 0;
    int end = i + 1;
    int a = -1;
    if (ch == '(') {
      const char* close = std::strchr(t + i, ')');
      // A comment that is not closed ends the scan, and the words found before it still count.
      if (!close) break;
      i = static_cast<int>(close - t) + 1;
      continue;
    }
    if (ch == knotLetter) {
      if (ReadCoordinateValue(t, i, &v, &end)) {
        line.knot = v;
        line.knotGiven = true;
      }
      // When no value could be read, end may not have moved, so the scan steps on by at least one
      // character and cannot loop for ever.
      i = end > i ? end : i + 1;
    } else if ((a = AxisOfLetter(ch)) >= 0) {
      if (ReadCoordinateValue(t, i, &v, &end)) {
        // The order matters. The sign is turned before the increment is added, and the value is
        // remembered before scaling, so the next incremental word builds on the unscaled position.
        // After 10, an incremental 5 stores 15, and only the block end gets the scaled value.
        if (c.axisReversed[a]) v = -v;
        if (m.Incremental) v += m.LastProgrammedPoint[a];
        m.LastProgrammedPoint[a] = v;
        if (m.ScalingOn && !m.BlockWords.g92) ScaleAxis(a, &v);
        mv.blockEnd[a] = v;
        line.axis[a] = true;
        // The first axis word moves a length cancel in state 1 on to state 2, but not in the block
        // that carries the G49 itself.
        if (m.LengthCancelState == 1 && !m.BlockWords.g49) m.LengthCancelState = 2;
      }
      i = end > i ? end : i + 1;
    } else if (ch == 'R') {
      if (ReadWordValue(t, i, &v, &end)) {
        line.weight = v;
        line.weightGiven = true;
      }
      i = end > i ? end : i + 1;
    } else if (first && ch == 'P') {
      int k = i + 1;
      while (t[k] == ' ' || t[k] == '\t') ++k;
      int order = 0;
      bool digits = false;
      // The bound stops the sum long before an int overflows. "P123456" ends as 1234, which is
      // still far above the highest order and so is refused by ValidCurve.
      while (IsAsciiDigit(t[k]) && order < 1000) {
        order = order * 10 + (t[k] - '0');
        ++k;
        digits = true;
      }
      if (digits) gNurbsCurve.order = order;
      i = NumberEnd(t, i + 1);
    } else if (first && ch == 'F') {
      ReadFeed(t, i);
      i = NumberEnd(t, i + 1);
    } else {
      ++i;
    }
  }
  return line;
}

// The block read is a curve one can cut; otherwise the NC error.
bool ValidCurve(int knotsGiven) {
  const NurbsCurve& c = gNurbsCurve;
  const int k = c.order, n = c.pointCount, m = c.knotCount;
  // Four points of order 4 need exactly eight knots. A read that never reached the knot tail has
  // zero points and fails here, as n is below k.
  if (k < 2 || k > kMaxNurbsOrder || n < k || m != n + k || m > kMaxNurbsKnots) return false;
  if (knotsGiven < m) return false;
  for (int j = 0; j < m; ++j) {
    if (!std::isfinite(c.knots[j])) return false;
    // Equal neighbours are allowed, since repeated knots are normal in a B-spline; only a falling
    // knot is refused.
    if (j > 0 && c.knots[j] < c.knots[j - 1]) return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(c.weights[i]) || c.weights[i] < 0) return false;
    if (!std::isfinite(c.x[i]) || !std::isfinite(c.y[i]) || !std::isfinite(c.z[i])) return false;
  }
  // Every span that is cut needs a weight to divide by.
  for (int j = k - 1; j <= n - 1; ++j) {
    // Span j draws on the points j-k+1 to j, so with order 4 span 3 uses points 0 to 3. Empty
    // spans are passed over because they have no length to cut.
    if (!(c.knots[j + 1] > c.knots[j])) continue;
    bool weighted = false;
    for (int i = j - k + 1; i <= j; ++i) weighted = weighted || c.weights[i] > 0;
    if (!weighted) return false;
  }
  return true;
}

// With order 4 and six points the spans 3 to 5 are in range; below or above them some of the
// needed control points would not exist.
bool SpanInRange(int span) {
  const NurbsCurve& c = gNurbsCurve;
  return c.allocated && span >= c.order - 1 && span <= c.pointCount - 1 && span + 1 < c.knotCount;
}

}  // namespace

int AllocNurbsBuffers() {
  NurbsCurve& c = gNurbsCurve;
  if (c.allocated) return 1;
  try {
    c.x.assign(kMaxNurbsPoints, 0.0);
    c.y.assign(kMaxNurbsPoints, 0.0);
    c.z.assign(kMaxNurbsPoints, 0.0);
    c.weights.assign(kMaxNurbsPoints, 1.0);
    c.knots.assign(kMaxNurbsKnots, 0.0);
  } catch (const std::bad_alloc&) {
    // Some arrays may already exist when a later one fails, so they are dropped together and the
    // next call starts afresh.
    FreeNurbsBuffers();
    return 0;
  }
  c.allocated = 1;
  return 1;
}

void FreeNurbsBuffers() {
  // A fresh struct clears the allocated flag along with the arrays, so the next read allocates
  // again instead of indexing empty vectors.
  gNurbsCurve = NurbsCurve{};
}

void ReadNurbsPoints(const char* text, int position) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  NcReadState& r = gNcReadState;
  NurbsCurve& c = gNurbsCurve;
  if (!text || !AllocNurbsBuffers()) {
    RaiseNcError(kNcErrorNurbs);
    return;
  }
  m.AxisWordInBlock = 1;
  // Order 4 holds unless the first line has a P word with digits. The counts are cleared so that a
  // failed read does not leave the previous curve in use.
  c.order = 4;
  c.pointCount = 0;
  c.knotCount = 0;
  const char knotLetter = m.CurrentGCode == 132 ? 'Q' : 'K';
  // NaN marks a knot as not given; a gap is then found by the finite test in ValidCurve.
  for (double& k : c.knots) k = std::numeric_limits<double>::quiet_NaN();

  const char* t = text;
  int from = position < 0 ? 0 : position;
  const int textLength = static_cast<int>(std::strlen(text));
  if (from > textLength) from = textLength;
  bool knotPhase = false;
  int knotsGiven = 0;
  for (int line = 0;; ++line) {
    const NurbsLine got = ScanLine(t, from, line == 0, knotLetter);
    // A line with only a weight is a point too and repeats the last position.
    const bool point = got.axis[0] || got.axis[1] || got.axis[2] || got.weightGiven;
    if (!knotPhase && !point) {
      knotPhase = true;
      c.pointCount = line;
      c.knotCount = line + c.order;
    }
    if (!knotPhase) {
      if (line >= kMaxNurbsPoints) {
        RaiseNcError(kNcErrorNurbs);
        return;
      }
      // An axis the line does not give keeps the last value of the block end.
      c.x[line] = mv.blockEnd[0];
      c.y[line] = mv.blockEnd[1];
      c.z[line] = mv.blockEnd[2];
      c.weights[line] = got.weightGiven ? got.weight : 1.0;
      // The start follows the end, so after the block both stand at the last control point.
      for (int a = 0; a < 3; ++a) mv.blockStart[a] = mv.blockEnd[a];
    }
    if (got.knotGiven) {
      if (line >= kMaxNurbsKnots) {
        RaiseNcError(kNcErrorNurbs);
        return;
      }
      // The knot goes to the index of its line, not to the next free place, so a line without one
      // leaves a visible gap.
      c.knots[line] = got.knot;
      ++knotsGiven;
    }
    // Stopping right at the last knot keeps the following program line unread. A knot count beyond
    // the array also stops the loop, and ValidCurve refuses it.
    if (knotPhase && (line + 1 >= c.knotCount || c.knotCount > kMaxNurbsKnots)) break;
    // The next line of the block.
    bool more = false;
    while (gNcErrorCode == 0 && r.EndState == 0) {
      if (ReadNextBlock()) {
        more = true;
        break;
      }
    }
    if (!more) break;
    t = r.BlockText;
    from = 0;
  }
  if (!knotPhase) {
    c.pointCount = 0;
    c.knotCount = 0;
  }
  // An NC error raised while reading the lines is kept and not replaced by the NURBS error.
  if (gNcErrorCode == 0 && !ValidCurve(knotsGiven)) RaiseNcError(kNcErrorNurbs);
}

// The Cox-de Boor recursion, raised one degree at a time within out. For order 2, knots 0 0 1 1,
// span 1 and t = 0.25, left is 0.25 and right 0.75, so out becomes 0.75 and 0.25.
int BSplineBasis(int order, int pointCount, const double* knots, int span, double t, double out[]) {
  if (!out) return 0;
  const int k = order;
  if (k < 1 || k > kMaxNurbsOrder || !knots) return 0;
  for (int s = 0; s < k; ++s) out[s] = 0;
  if (span < k - 1 || span > pointCount - 1) return 0;
  double left[kMaxNurbsOrder + 1] = {};
  double right[kMaxNurbsOrder + 1] = {};
  out[0] = 1;
  for (int d = 1; d < k; ++d) {
    left[d] = t - knots[span + 1 - d];
    right[d] = knots[span + d] - t;
    double saved = 0;
    for (int s = 0; s < d; ++s) {
      const double den = right[s + 1] + left[d - s];
      // Repeated knots can make the denominator 0; the term then counts as 0 by the usual
      // convention.
      const double term = den != 0 ? out[s] / den : 0.0;
      out[s] = saved + right[s + 1] * term;
      saved = left[d - s] * term;
    }
    out[d] = saved;
  }
  return 1;
}

void EvaluateNurbsPoint(int order, double t, const double* knots, int span, double out[3]) {
  if (!out) return;
  const NurbsCurve& c = gNurbsCurve;
  out[0] = out[1] = out[2] = 0;
  if (!SpanInRange(span) || order != c.order) return;
  double basis[kMaxNurbsOrder];
  if (!BSplineBasis(order, c.pointCount, knots, span, t, basis)) return;
  double sum[3] = {0, 0, 0}, den = 0;
  double plain[3] = {0, 0, 0}, weightSum = 0, weighted[3] = {0, 0, 0};
  for (int s = 0; s < order; ++s) {
    // The first basis value belongs to point span-order+1: for span 5 and order 4 the points are 2
    // to 5.
    const int i = span - order + 1 + s;
    const double w = c.weights[i];
    const double p[3] = {c.x[i], c.y[i], c.z[i]};
    for (int a = 0; a < 3; ++a) {
      sum[a] += basis[s] * w * p[a];
      plain[a] += basis[s] * p[a];
      weighted[a] += w * p[a];
    }
    den += basis[s] * w;
    weightSum += w;
  }
  if (den != 0 && std::isfinite(den)) {
    for (int a = 0; a < 3; ++a) out[a] = sum[a] / den;
    return;
  }
  // At a span end where every weighted point's basis vanishes the curve
  // tends to its weighted points; without weights it is the plain spline.
  for (int a = 0; a < 3; ++a) out[a] = weightSum > 0 ? weighted[a] / weightSum : plain[a];
}

double NurbsSpanLength(int span) {
  const NurbsCurve& c = gNurbsCurve;
  if (!SpanInRange(span)) return 0;
  const double t0 = c.knots[span], t1 = c.knots[span + 1];
  if (!(t1 > t0)) return 0;
  double last[3];
  EvaluateNurbsPoint(c.order, t0, c.knots.data(), span, last);
  double length = 0;
  for (int i = 1; i <= 10; ++i) {
    // The last step takes t1 itself, so rounding in the sum cannot carry it past the end of the
    // span.
    const double t = i == 10 ? t1 : t0 + i * (t1 - t0) / 10;
    double p[3];
    EvaluateNurbsPoint(c.order, t, c.knots.data(), span, p);
    length += std::sqrt((p[0] - last[0]) * (p[0] - last[0]) + (p[1] - last[1]) * (p[1] - last[1]) +
                        (p[2] - last[2]) * (p[2] - last[2]));
    for (int a = 0; a < 3; ++a) last[a] = p[a];
  }
  return length;
}

double NurbsTotalLength() {
  const NurbsCurve& c = gNurbsCurve;
  if (!c.allocated) return 0;
  double total = 0;
  // The upper limit equals the point count less one: ten knots of order 4 give the spans 3 to 5.
  for (int j = c.order - 1; j <= c.knotCount - c.order - 1; ++j) {
    if (c.knots[j + 1] > c.knots[j]) total += NurbsSpanLength(j);
  }
  return total;
}

// Rotation and mirroring are affine, so moving the control points moves the whole curve; weights
// and knots stay. The points are overwritten, so a second call transforms them once more.
void TransformPointList() {
  NurbsCurve& c = gNurbsCurve;
  if (!c.allocated) return;
  for (int i = 0; i < c.pointCount && i < kMaxNurbsPoints; ++i) {
    double p[3] = {c.x[i], c.y[i], c.z[i]};
    TransformPoint(p);
    c.x[i] = p[0];
    c.y[i] = p[1];
    c.z[i] = p[2];
  }
}

}  // namespace korvel
