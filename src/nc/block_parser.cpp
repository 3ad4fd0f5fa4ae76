/*
 * Walks one block of NC text from left to right, lets the character at the scan position choose a
 * word reader, and turns the words into modal state and the current move. ParseBlock clears the
 * per-block fields, runs the scan loop and ends with ProcessBlockEnd. A G word finds its effect in
 * a table of number ranges and controller families. Many effects just set a flag in BlockWords,
 * and the axis, centre, P, R, L, H or S words read later in the block use these flags to decide
 * what they mean, so word order inside a block matters.
 */
#include "nc/block_parser.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "nc/block_reader.h"
#include "nc/coordinate_words.h"
#include "nc/interpreter_state.h"
#include "nc/nc_chars.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/nurbs.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/line_scan.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/tools/tool_table.h"

namespace korvel {

namespace {

// A longer number text is rejected in TakeNumber rather than cut to fit, since a cut number could
// still convert and give a wrong value.
constexpr int kMaxNumberText = 79;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int Family() {
  return gControllerSettings.controllerFamily;
}
bool Heidenhain() {
  return Family() == kFamilyHeidenhain;
}
bool Osp() {
  return Family() == kFamilyOsp;
}

// Where the number of a word that starts at from ends: the next ASCII letter,
// "(" or line feed (or the end of the text; ";" too in the HEIDENHAIN family,
// where it starts a comment).
int NumberEnd(const char* t, int from) {
  // The result is also where the scan goes on, so signs, points and blanks are passed over: in
  // "X10. Y5" a start at 1 gives 5, the index of Y.
  int i = from;
  while (t[i] != '\0' && !IsAsciiLetter(t[i]) && t[i] != '(' && t[i] != '\n' &&
         !(t[i] == ';' && Heidenhain()))
    ++i;
  return i;
}

// When valid is false, value stays 0 but end is still set, so a caller can skip the bad word and
// go on with the next one.
struct NumberText {
  bool valid = false;
  bool hasPoint = false;
  double value = 0;
  int end = 0;
  int length = 0;  // characters of the number text, trailing blanks dropped
};

NumberText TakeNumber(const char* t, int from) {
  NumberText n;
  n.end = NumberEnd(t, from);
  int len = n.end - from;
  // Too long a text comes back as not valid without raising an NC error, unlike a number that is
  // out of range.
  if (len > kMaxNumberText) return n;
  char buf[kMaxNumberText + 1];
  std::memcpy(buf, t + from, static_cast<size_t>(len));
  buf[len] = '\0';
  // Trailing blanks and a carriage return do not count, because FeedWord chooses between the feed
  // table and a direct feed by this length: "5 " has length 1.
  int trimmed = len;
  while (trimmed > 0 && (IsBlank(buf[trimmed - 1]) || buf[trimmed - 1] == '\r')) --trimmed;
  n.length = trimmed;
  n.hasPoint = std::memchr(buf, '.', static_cast<size_t>(len)) != nullptr;
  int s = 0;
  while (IsBlank(buf[s])) ++s;
  bool outOfRange = false;
  double v = ConvertDecimal(buf + s, nullptr, &outOfRange);
  if (outOfRange || !std::isfinite(v)) {
    // No number, and not a silent 0 either: the program is wrong here.
    RaiseNcError(kNcErrorNumberRange);
    return n;
  }
  n.value = v;
  n.valid = true;
  return n;
}

// An integer word: blanks, an optional sign and the digits up to the first
// non-digit.  Saturates at the int range.
int ReadIntAt(const char* s, int* used) {
  int i = 0;
  while (IsBlank(s[i])) ++i;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  // Without a digit, used becomes 0, which is how callers tell a bare letter from a written 0.
  // Otherwise it is the offset just past the digits, counted from s.
  const int digitsStart = i;
  long long v = 0;
  while (IsAsciiDigit(s[i])) {
    // Accumulation stops once v reaches 100000000000, so a long digit string cannot overflow the
    // long long. The remaining digits are still consumed, and the limits below bring the value
    // into the int range.
    if (v < 100000000000LL) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (used) *used = i > digitsStart ? i : 0;
  if (negative) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  // The lower limit is one above the smallest int, so that a caller can negate the result without
  // overflow.
  if (v < -2147483647LL) v = -2147483647LL;
  return static_cast<int>(v);
}

int Resolution() {
  // A setting of zero or less falls back to 1000 units, with which "X1500" reads as 1.5.
  const int u = gControllerSettings.unitResolution;
  return u > 0 ? u : 1000;
}

double Divide(double v, int unit) {
  // A unit of zero or less leaves the value as it is instead of dividing by it.
  return unit > 0 ? v / unit : v;
}

// State of one pass over a block, handed by reference to the word readers. Once stop is set, the
// loop in ParseBlock ends after the current word and the rest of the block is not read.
struct Scan {
  const char* t = nullptr;
  int length = 0;
  bool stop = false;
  int skipped[4] = {-1, -1, -1, -1};  // words already taken by an earlier word
  int skippedCount = 0;
  int dwellWordAfterG04 = -1;
  bool l20 = false;  // G10 L20: the offset number gets 6 added

  void Skip(int position) {
    // At most four positions are held; a further one is ignored, and its word is then read by the
    // loop in the normal way.
    if (skippedCount < 4) skipped[skippedCount++] = position;
  }
  bool IsSkipped(int position) const {
    for (int k = 0; k < skippedCount; ++k)
      if (skipped[k] == position) return true;
    return false;
  }
};

bool CycleActive() {
  return gInterpreterModalState.CannedCycle != kNoCycle;
}

double ToolOffsetH(int h) {
  // Numbers outside the table, 0 included, mean no offset. Otherwise the result is the geometry
  // value plus the wear value.
  if (h < 1 || h >= kToolOffsetEntries) return 0;
  return static_cast<double>(gToolOffsetTables.hValue[h]) + gToolOffsetTables.hWear[h];
}

double ToolOffsetD(int d) {
  if (d < 1 || d >= kToolOffsetEntries) return 0;
  return static_cast<double>(gToolOffsetTables.dValue[d]) + gToolOffsetTables.dWear[d];
}

void CancelLengthCompensation(bool asG49) {
  InterpreterModalState& m = gInterpreterModalState;
  // With g49Mode 1 the offset in force is saved before it is cleared below. State 1 then waits for
  // the next axis word in a block without G49, where AxisWord moves it on to 2.
  if (asG49 && m.LengthCompDirection != 0 && gControllerSettings.g49Mode == 1) {
    m.LengthCancelState = 1;
    m.KeptLengthOffset = m.LengthOffset;
  }
  m.LengthCompDirection = 0;
  m.LengthOffset = 0;
}

void StartLengthCompensation(int direction) {
  InterpreterModalState& m = gInterpreterModalState;
  m.LengthCompDirection = direction;
  // The offset is taken from the H number known so far. An H word later in the block calculates it
  // again with the direction set here, so "G43 H1" and "H1 G43" end with the same offset.
  m.LengthOffset = ToolOffsetH(m.HNumber) * direction;
}

double CutterRadiusValue() {
  const InterpreterModalState& m = gInterpreterModalState;
  // HEIDENHAIN takes the radius from the table entry of the current tool, and half the active
  // tool's diameter when that entry's value is 0. The other families go by the D number.
  if (Heidenhain()) {
    const int t = gCurrentToolNumber;
    if (t >= 1 && t < kToolOffsetEntries && gToolOffsetTables.dValue[t] != 0) {
      return ToolOffsetD(t);
    }
    return ActiveToolDiameter() / 2.0;
  }
  return ToolOffsetD(m.DNumber);
}

// G54.1 P and G10 L20 P count the entries after G59; a number that far past
// the table names none (-1) rather than overflowing.
int EntryAfterG59(int p) {
  // P1 gives 7, because indices 1 to 6 belong to G54 to G59.
  return p > kWorkCoordinateEntries ? -1 : p + 6;
}

// Position right after the digits (and sign) of an integer word at from.
int IntegerEnd(const char* t, int from) {
  // In "G54.1" this is the index of the point, whereas NumberEnd would run past the ".1".
  int i = from;
  while (IsBlank(t[i])) ++i;
  if (t[i] == '-' || t[i] == '+') ++i;
  while (IsAsciiDigit(t[i])) ++i;
  return i;
}

// ".1" before the next word, blanks and tabs skipped backwards.
bool PointOneBefore(const char* t, int next, bool skipBlanks) {
  // The search goes backwards from the next word because the integer reader drops the decimal
  // part: in "G51.1 X0" next is the X, and the characters before the blank are ".1".
  int k = next - 1;
  if (skipBlanks) {
    while (k >= 0 && IsBlank(t[k])) --k;
  }
  return k >= 1 && t[k] == '1' && t[k - 1] == '.';
}

// The first occurrence of one of the letters after from, before a comment.
int FindLetterAfter(const char* t, int from, const char* letters) {
  for (int i = from; t[i] != '\0' && t[i] != '\n'; ++i) {
    if (t[i] == '(') return -1;
    // The loop condition has already excluded the terminator, which strchr would otherwise report
    // as found in any letter list.
    if (std::strchr(letters, t[i])) return i;
  }
  return -1;
}

// Seconds with a decimal point, else thousandths.
void SetDwellFrom(const char* t, int letter) {
  double v = 0;
  // If the number cannot be read, the earlier dwell time stays.
  if (ReadMilliValue(t, letter, &v, nullptr)) gInterpreterModalState.DwellTime = v;
}

void GotoWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  // "IF ... GOTO": a conditional jump is not taken.
  for (int k = 0; k + 1 < i; ++k) {
    if (t[k] == 'I' && t[k + 1] == 'F') {
      s.stop = true;
      return;
    }
  }
  if (Family() == kFamilyDefault) {
    int used = 0;
    // The number starts four characters on, after "GOTO". Without digits the earlier GotoTarget
    // stays.
    int target = ReadIntAt(t + i + 4, &used);
    if (used > 0) m.GotoTarget = target;
  } else if (Osp()) {
    // OSP jumps to a name: the letters and digits after the next N are copied, cut to the size of
    // GotoName, and GotoTarget is set to 1 merely to show that a name was given.
    const char* n = std::strchr(t + i + 4, 'N');
    if (n) {
      int len = 0;
      while (len < kGotoNameSize - 1 && (IsAsciiLetter(n[1 + len]) || IsAsciiDigit(n[1 + len]))) {
        m.GotoName[len] = n[1 + len];
        ++len;
      }
      m.GotoName[len] = '\0';
      if (len > 0) m.GotoTarget = 1;
    }
  }
  // The rest of the block is skipped whether or not a target was found.
  s.stop = true;
}

// One G word as its effect sees it.
struct GWordAt {
  // A reference, so an effect can stop the scan or mark a later word as already taken.
  Scan& s;
  int g;
  int next;       // where the next word starts
  int digitsEnd;  // right after the integer part: ".1" or ".2" follow here
};

// The controller families a G word acts in; kOthers is every family but the
// default one.
enum class GFamilies { kAll, kDefault, kOsp, kHeidenhain, kDefaultAndOsp, kOthers };

bool ActsIn(GFamilies families, int family) {
  switch (families) {
    case GFamilies::kAll:
      return true;
    case GFamilies::kDefault:
      return family == kFamilyDefault;
    case GFamilies::kOsp:
      return family == kFamilyOsp;
    case GFamilies::kHeidenhain:
      return family == kFamilyHeidenhain;
    case GFamilies::kDefaultAndOsp:
      return family == kFamilyDefault || family == kFamilyOsp;
    case GFamilies::kOthers:
      return family != kFamilyDefault;
  }
  return false;
}

// One table row. The range first to last includes both ends, and apply is a plain function
// pointer, so a lambda used in the table must not capture anything.
struct GWordEffect {
  int first, last;  // the G numbers
  GFamilies families;
  void (*apply)(const GWordAt&);
};

InterpreterModalState& Modal() {
  return gInterpreterModalState;
}

void MotionWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  int mode = w.g;
  // A negative Plane swaps the two arc directions: G2 becomes mode 3 and G3 becomes mode 2.
  if (m.Plane < 0 && (w.g == 2 || w.g == 3)) mode = 5 - w.g;
  gCurrentMove.motionMode = mode;
  // G0 to G3 also end a canned cycle, so an axis word on the normal axis is a move again and R is
  // an arc radius.
  m.CycleRPoint = 0;
  m.CannedCycle = kNoCycle;
}

void DwellWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  m.DwellBlock = 1;
  // PWord looks at this flag to read a P in this block as a dwell time.
  m.BlockWords.g04 = 1;
  const int family = Family();
  if (family != kFamilyDefault && family != kFamilyOsp) return;
  const char* letters = family == kFamilyDefault ? "PX" : "PF";
  const int at = FindLetterAfter(w.s.t, w.next, letters);
  // Without a dwell word the time set earlier stays in force.
  if (at < 0) return;
  SetDwellFrom(w.s.t, at);
  // The dwell word is not also a move or a feed.
  if (w.s.t[at] != 'P') w.s.Skip(at);
}

// The NURBS reader takes the rest of the block.
void NurbsBlock(const GWordAt& w) {
  ReadNurbsPoints(w.s.t, w.next);
  // Set after the points are read, so it replaces the mode of any motion word earlier in the
  // block.
  gCurrentMove.motionMode = kNurbsMotion;
  w.s.stop = true;
}

// G6 alone means nothing: only G6.2 starts a NURBS block.
void NurbsKFormWord(const GWordAt& w) {
  if (w.s.t[w.digitsEnd] == '.' && w.s.t[w.digitsEnd + 1] == '2') NurbsBlock(w);
}

void OffsetWriteWord(const GWordAt&) {
  InterpreterModalState& m = Modal();
  m.BlockWords.g10 = 1;
  // With this flag LWord accepts whatever L number the block gives as the kind of offset; without
  // it just L2 and L20 count.
  if (gControllerSettings.toolOffsetMemoryType != 0) m.OffsetWritePending = 1;
}

void OspWorkSelectWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // The selection is kept beyond the block, but HWord also asks for the block flag of G15 or G16,
  // so an H in a later block is a tool offset number again.
  m.OspWorkSelect = w.g == 15 ? 2 : 1;
  if (w.g == 15) m.BlockWords.g15 = 1;
  if (w.g == 16) m.BlockWords.g16 = 1;
}

void PlaneWord(const GWordAt& w) {
  // The plane is stored first because SelectPlane is given no argument.
  Modal().Plane = w.g;
  SelectPlane();
}

// G28 returns to the reference point, G30 to the second one.
void ReturnToReferenceWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // Kind 1 makes AxisWord collect the intermediate point. For G30 a P word can replace the index
  // set here.
  m.ReferenceReturn.kind = 1;
  m.ReferenceReturn.index = w.g == 30 ? 1 : 0;
  if (w.g == 28) m.BlockWords.g28 = 1;
  if (w.g == 30) m.BlockWords.g30 = 1;
}

void ReturnFromReferenceWord(const GWordAt&) {
  // Kind 2 makes AxisWord collect the target. Incremental words build on the intermediate point,
  // which ParseBlock does not clear between blocks.
  Modal().ReferenceReturn.kind = 2;
  Modal().BlockWords.g29 = 1;
}

void RadiusCompensationCancelWord(const GWordAt&) {
  InterpreterModalState& m = Modal();
  m.RadiusCompDirection = 0;
  // Only a state of 1 moves to 2, so a G40 without compensation in force leaves the state alone.
  if (m.CompensationState == 1) m.CompensationState = 2;
}

void RadiusCompensationWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // The side is carried as a sign: G41 is 1 and G42 is -1, swapped under a negative Plane just as
  // MotionWord swaps the arcs. RadiusCompValue gets the same sign.
  int direction = w.g == 41 ? 1 : -1;
  if (m.Plane < 0) direction = -direction;
  m.RadiusCompDirection = direction;
  m.RadiusCompValue = CutterRadiusValue() * direction;
  // A change from G41 to G42 with compensation already in force keeps the state and changes just
  // the side and the value.
  if (m.CompensationState == 0) m.CompensationState = 1;
}

void LengthCompensationCancelWord(const GWordAt&) {
  Modal().BlockWords.g49 = 1;
  CancelLengthCompensation(true);
}

void LocalShiftWord(const GWordAt&) {
  // The block flag set next turns this block's later axis words into shift values instead of
  // moves.
  Modal().LocalShiftBlock = 1;
  Modal().BlockWords.g52 = 1;
}

void MachineCoordinateWord(const GWordAt&) {
  Modal().BlockWords.g53 = 1;
  Modal().MachineCoordinateBlock = 1;
}

// Outside the default family G53 only drops the length offset.
void LengthCompensationOffAtOnceWord(const GWordAt&) {
  Modal().BlockWords.g53 = 1;
  CancelLengthCompensation(false);
}

void MirrorCancelOrScalingOffWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // The point is checked because G50 and G50.1 both arrive here as 50. The mirror form gets the
  // code 501 and leaves scaling untouched.
  if (PointOneBefore(w.s.t, w.next, true)) {
    m.CurrentGCode = 501;
    m.BlockWords.g50Mirror = 1;
  } else {
    m.ScalingOn = 0;
  }
}

// Scaling about the current block end: by the controller definition's axis
// factors, or uniformly by 1 until the block's P word gives the factor.
void StartScaling(bool byAxisFactors) {
  InterpreterModalState& m = Modal();
  m.BlockWords.g51 = 1;
  // The flag g51 redirects words read after it in this block: axis words set the centre, I, J and
  // K the axis factors, and P a uniform factor.
  m.ScalingOn = 1;
  if (byAxisFactors) {
    m.UniformScale = 0;
    for (int a = 0; a < 3; ++a) m.AxisScaleFactors[a] = gControllerSettings.axisScale[a];
  } else {
    m.ScaleFactor = 1.0;
    m.UniformScale = 1;
  }
  // This is the default centre; an axis word after G51 in the same block replaces its own
  // component.
  for (int a = 0; a < 3; ++a) m.ScalingCentre[a] = gCurrentMove.blockEnd[a];
}

void MirrorOrScalingWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // As with G50, the ".1" separates mirroring, coded 511, from scaling.
  if (PointOneBefore(w.s.t, w.next, true)) {
    m.CurrentGCode = 511;
    m.BlockWords.g51Mirror = 1;
  } else {
    StartScaling(true);
  }
}

// G54-G59; G54.1 P and G54 P name the entries after G59, G54.1 alone the
// first of them.
void WorkCoordinateWord(const GWordAt& w) {
  const char* t = w.s.t;
  // G54 gives 1 and G59 gives 6. With a P word the count goes on after that: "G54.1 P2" gives 8.
  int index = w.g - 53;
  if (w.g == 54) {
    bool extended = false;
    int k = w.digitsEnd;
    if (t[k] == '.' && t[k + 1] == '1') {
      extended = true;
      k += 2;
    }
    while (IsBlank(t[k])) ++k;
    int pUsed = 0;
    const int p = t[k] == 'P' ? ReadIntAt(t + k + 1, &pUsed) : 0;
    if (pUsed > 0) {
      // The P word belongs to the G word here. Without the skip, PWord would read it again as a
      // dwell time, an offset number or a sub-program number.
      index = EntryAfterG59(p);
      w.s.Skip(k);
    } else if (extended) {
      index = 7;
    }
  }
  SelectWorkCoordinate(index);
}

void RotationWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // At most two rotations are held. With both in use the flag g68 stays unset, so the block's axis
  // and R words do not write into a third record.
  if (m.RotationCount >= 2) return;
  m.RotationState = 1;
  // A second rotation is stacked only on a first one that has an axis kind, which comes from a
  // nonzero I, J or K. A first one without it is overwritten.
  if (m.RotationCount > 0 && m.Rotations[0].axisKind == 0) m.RotationCount = 0;
  RotationRecord& r = m.Rotations[m.RotationCount];
  r = RotationRecord{};
  m.BlockWords.g68 = 1;
  double* end = gCurrentMove.blockEnd;
  // The I, J and K words are looked for ahead of the scan, because the default centre has to be
  // settled before the axis words overwrite parts of it. With them the block end is zeroed and the
  // centre keeps the record's initial value.
  if (FindLetterAfter(w.s.t, w.next, "IJK") >= 0) {
    m.BlockWords.g68AxisLetter = 1;
    for (int a = 0; a < 3; ++a) end[a] = 0;
  } else {
    for (int a = 0; a < 3; ++a) r.centre[a] = end[a];
  }
}

// The block start on the normal axis is where a started cycle returns.
void StartCycle() {
  InterpreterModalState& m = Modal();
  // A cycle runs once unless a K or L word read later in the block changes the count.
  m.CycleRepeat = 1;
  m.CycleInitialLevel = gCurrentMove.blockStart[m.NormalAxis];
}

// G70-G79: OSP's G71 sets the return level by its Z; G73, G74 and G76 start
// a cycle; the others end the cycle in force.
void SeventiesCycleWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  // Each cycle word starts with empty OSP parameters, so a Q, I, J or K of an earlier cycle is not
  // carried over.
  m.OspCycle = OspCycleWords{};
  // This returns before CannedCycle is touched, so G71 does not end an OSP cycle in force. The
  // flag waits for a Z word in AxisWord.
  if (Osp() && w.g == 71) {
    m.OspReturnZ = 1;
    return;
  }
  m.CannedCycle = w.g;
  m.CycleIncremental = m.Incremental;
  if (w.g == 73 || w.g == 74 || w.g == 76) {
    StartCycle();
  } else {
    m.CycleRPoint = 0;
    m.CannedCycle = kNoCycle;
  }
}

// G80 ends the cycle, G81-G89 start one.
void EightiesCycleWord(const GWordAt& w) {
  InterpreterModalState& m = Modal();
  m.OspCycle = OspCycleWords{};
  m.CannedCycle = w.g;
  m.CycleIncremental = m.Incremental;
  if (w.g == 80) {
    const int normal = m.NormalAxis;
    // The normal axis goes back to the block start, so that a following incremental word on it
    // counts from there and not from the point last programmed on that axis.
    if (m.ReturnLevelMode == 0) m.LastProgrammedPoint[normal] = gCurrentMove.blockStart[normal];
    m.CycleRPoint = 0;
  } else {
    StartCycle();
  }
}

// The G numbers with a meaning, in their order; the first row whose numbers
// and families match acts.  Other numbers have no effect.
constexpr GWordEffect kGWordEffects[] = {
    {0, 3, GFamilies::kAll, MotionWord},
    {4, 4, GFamilies::kAll, DwellWord},
    {6, 6, GFamilies::kAll, NurbsKFormWord},
    {10, 10, GFamilies::kDefault, OffsetWriteWord},
    {15, 16, GFamilies::kOsp, OspWorkSelectWord},
    {17, 19, GFamilies::kAll, PlaneWord},
    {27, 27, GFamilies::kAll, [](const GWordAt&) { Modal().ReferenceReturn.kind = 3; }},
    {28, 28, GFamilies::kAll, ReturnToReferenceWord},
    {29, 29, GFamilies::kAll, ReturnFromReferenceWord},
    {30, 30, GFamilies::kAll, ReturnToReferenceWord},
    {39, 39, GFamilies::kAll, [](const GWordAt&) { Modal().CornerArcBlock = 1; }},
    {40, 40, GFamilies::kAll, RadiusCompensationCancelWord},
    {41, 42, GFamilies::kAll, RadiusCompensationWord},
    {43, 44, GFamilies::kDefault,
     [](const GWordAt& w) { StartLengthCompensation(w.g == 43 ? 1 : -1); }},
    {49, 49, GFamilies::kDefault, LengthCompensationCancelWord},
    {50, 50, GFamilies::kDefault, MirrorCancelOrScalingOffWord},
    {50, 50, GFamilies::kOthers, [](const GWordAt&) { Modal().ScalingOn = 0; }},
    {51, 51, GFamilies::kDefault, MirrorOrScalingWord},
    {51, 51, GFamilies::kOthers, [](const GWordAt&) { StartScaling(false); }},
    {52, 52, GFamilies::kDefault, LocalShiftWord},
    {53, 53, GFamilies::kDefault, MachineCoordinateWord},
    {53, 53, GFamilies::kOthers, LengthCompensationOffAtOnceWord},
    {54, 59, GFamilies::kDefault, WorkCoordinateWord},
    {56, 56, GFamilies::kOthers, [](const GWordAt&) { StartLengthCompensation(1); }},
    {65, 67, GFamilies::kAll, [](const GWordAt& w) { w.s.stop = true; }},
    {68, 68, GFamilies::kDefault, RotationWord},
    {69, 69, GFamilies::kDefault, [](const GWordAt&) { Modal().RotationState = 3; }},
    {70, 79, GFamilies::kDefaultAndOsp, SeventiesCycleWord},
    {70, 89, GFamilies::kHeidenhain, [](const GWordAt& w) { Modal().HeidenhainCycle = w.g; }},
    {80, 89, GFamilies::kDefaultAndOsp, EightiesCycleWord},
    {90, 91, GFamilies::kAll, [](const GWordAt& w) { Modal().Incremental = w.g == 91 ? 1 : 0; }},
    {92, 92, GFamilies::kAll, [](const GWordAt&) { Modal().BlockWords.g92 = 1; }},
    {98, 99, GFamilies::kAll,
     [](const GWordAt& w) { Modal().ReturnLevelMode = w.g == 98 ? 1 : 0; }},
    {132, 132, GFamilies::kAll, NurbsBlock},
};

const GWordEffect* FindGWordEffect(int g, int family) {
  // The number ranges of several rows overlap, and the families keep them apart: G73 finds the
  // seventies row in the default and OSP families but the HEIDENHAIN row in the third.
  for (const GWordEffect& e : kGWordEffects) {
    if (g >= e.first && g <= e.last && ActsIn(e.families, family)) return &e;
  }
  return nullptr;
}

int GWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int family = Family();

  // Tested before the number is read, since "GOTO" has no digits after its G and would be passed
  // over as an empty word.
  if (gControllerSettings.memoryRunMode && std::strncmp(t + i + 1, "OTO", 3) == 0) {
    GotoWord(s, i);
    return i + 4;
  }
  int used = 0;
  int g = ReadIntAt(t + i + 1, &used);
  const int next = NumberEnd(t, i + 1);
  // A G without a number has no effect and leaves CurrentGCode as it was.
  if (used == 0) return next;
  // These three OSP codes are treated as G74, G83 and G84 from here on, also in the record of used
  // codes.
  if (family == kFamilyOsp && (g == 274 || g == 283 || g == 284)) g -= 200;
  // Set before the effect runs, because the mirror effects replace it with 501 or 511.
  m.CurrentGCode = g;
  MarkUsedGCode(g);
  if (const GWordEffect* e = FindGWordEffect(g, family))
    e->apply({s, g, next, IntegerEnd(t, i + 1)});
  return next;
}

// M98 <name> / M198 <name>: a sub-program file named in angle brackets.
void NamedFileCall(Scan& s, int open) {
  const char* t = s.t;
  const char* close = std::strchr(t + open + 1, '>');
  // The scan stops even when the closing bracket is missing, so that the letters of a file name
  // are not read as words.
  s.stop = true;
  if (!close) return;
  const std::string_view name(t + open + 1, static_cast<size_t>(close - t - open - 1));
  // A name that would leave the NC folder is refused even when it would not
  // count as a call; a plain name must start with a letter.
  if (!IsPlainSubprogramName(name)) {
    EnterFileSubprogram(name);
    return;
  }
  if (!IsAsciiLetter(name[0])) return;
  EnterFileSubprogram(name);
}

int MWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  NcReadState& r = gNcReadState;
  const ControllerSettings& c = gControllerSettings;
  const char* t = s.t;
  const int family = Family();
  int used = 0;
  int code = ReadIntAt(t + i + 1, &used);
  const int next = NumberEnd(t, i + 1);
  if (used == 0) return next;
  m.CurrentMCode = code;
  MarkUsedMCode(code);
  const int digitsEnd = IntegerEnd(t, i + 1);
  switch (code) {
    case 3:
      m.SpindleDirection = 1;
      break;
    case 4:
      m.SpindleDirection = -1;
      break;
    case 5:
      m.SpindleDirection = 0;
      break;
    case 2:
    case 30:
      if (c.memoryRunMode) {
        // The end state tells whether motions are still waiting in the queues (1) or not (2).
        r.EndState = gMotionQueues.AnyPending() ? 1 : 2;
        s.stop = true;
      }
      break;
    case 29:
      m.BlockWords.m29 = 1;
      break;
    case 52:
    case 53:
    case 54:
      if (family == kFamilyOsp) m.ReturnLevelMode = code == 52 ? 1 : (code == 53 ? 2 : 0);
      break;
    case 98:
    case 198:
      // A bracket directly after the digits means a file name. Otherwise the flags below let the P
      // word that follows make the call.
      if (family == kFamilyDefault && t[digitsEnd] == '<') {
        NamedFileCall(s, digitsEnd);
        return next;
      }
      if (code == 98) m.BlockWords.m98 = 1;
      if (code == 198) m.BlockWords.m198 = 1;
      break;
    case 99:
      if (family == kFamilyDefault || family == kFamilyOsp) {
        // At depth 0 there is nothing to return to, and M99 has no effect in these two families.
        if (r.SubDepth > 0) {
          ReturnFromSubprogram();
          s.stop = true;
        }
      } else if (family == kFamilyHeidenhain) {
        // In HEIDENHAIN M99 runs the cycle defined earlier: the defined cycle becomes the active
        // one, starts from the block start on the normal axis and uses the feed of its parameters.
        // AnyAxisWord is set as if the block had an axis word.
        m.CannedCycle = m.HeidenhainCycle;
        m.CycleRepeat = 1;
        m.AnyAxisWord = 1;
        m.CurrentMCode = 0;
        m.CycleInitialLevel = gCurrentMove.blockStart[m.NormalAxis];
        gCurrentMove.feed = m.HeidenhainParameters.feed;
      }
      break;
    default:
      break;
  }
  return next;
}

void SelectTool(int tool) {
  InterpreterModalState& m = gInterpreterModalState;
  m.ProgrammedTool = tool;
  // A negative number is recorded as programmed but does not change the selected tool.
  if (tool >= 0) m.SelectedTool = tool;
}

int TWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const char* t = s.t;
  if (c.siemensDialect) {
    // This dialect accepts T1, T=1 and T="NAME". A name without a closing quote or without a match
    // gives tool 0. The rest of the block is not read.
    int k = i + 1;
    while (IsBlank(t[k]) || t[k] == '=') ++k;
    int tool = 0;
    if (t[k] == '"') {
      const char* close = std::strchr(t + k + 1, '"');
      int len = close ? static_cast<int>(close - (t + k + 1)) : 0;
      tool = close ? FindToolByName(t + k + 1, len) : 0;
    } else {
      tool = ReadIntAt(t + k, nullptr);
    }
    SelectTool(tool);
    s.stop = true;
    return s.length;
  }
  if (c.heidenhainDialect && std::strncmp(t + i, "TOOL CALL", 9) == 0) {
    SelectTool(ReadIntAt(t + i + 9, nullptr));
    s.stop = true;
    return s.length;
  }
  int used = 0;
  int number = ReadIntAt(t + i + 1, &used);
  const int next = NumberEnd(t, i + 1);
  if (used == 0) return next;
  m.ProgrammedTool = number;
  const MachineSettings& machine = gMachineSettings;
  const int digits = machine.tWordSplitDigits;
  // The last digits of the number are the offset: with two split digits, T0102 is 102, so tool 1
  // and offset 2. The limit of nine digits keeps the power of ten within an int.
  if (machine.atcType == kAtcDirect && machine.tWordSplit == 4 && digits > 0 && digits <= 9) {
    int p = 1;
    for (int k = 0; k < digits; ++k) p *= 10;
    const int tool = number / p;
    const int offset = number % p;
    if (tool >= 0) m.SelectedTool = tool;
    if (offset != 0) m.ProgrammedTool = tool;
    // Offset 0 or one outside the table cancels length compensation, as in T0100. Any other offset
    // becomes the H number and starts compensation without a G43.
    if (offset <= 0 || offset >= kToolOffsetEntries) {
      m.HNumber = 0;
      CancelLengthCompensation(true);
    } else {
      m.HNumber = offset;
      StartLengthCompensation(1);
    }
  } else if (number >= 0) {
    m.SelectedTool = number;
  }
  return next;
}

// Stores one axis word. The flags of the block are tested in order and the first that fits takes
// the value and returns, so the code after these tests handles ordinary positions. A value that
// cannot be read changes nothing.
void AxisWord(Scan& s, int i, int a) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const ControllerSettings& c = gControllerSettings;
  const BlockGWords& b = m.BlockWords;
  const int family = Family();
  double v = 0;
  int end = 0;
  if (!ReadCoordinateValue(s.t, i, &v, &end)) return;
  m.AnyAxisWord = 1;
  // The first axis word in a block after G49 moves the kept length offset on to its next state.
  if (m.LengthCancelState == 1 && !b.g49) m.LengthCancelState = 2;
  const double signedValue = c.axisReversed[a] ? -v : v;

  if (b.g53) {
    // A machine coordinate: no incremental rule, sign reversal or scaling.
    mv.blockEnd[a] = v - gCurrentWorkOffset[a];
    // The next incremental word counts from this converted value: with a work offset of 100, a
    // machine coordinate of 0 is stored as -100.
    m.LastProgrammedPoint[a] = mv.blockEnd[a];
    m.AxisWordInBlock = 1;
    return;
  }
  // The offset is written at once, so L2 and P have to stand before the axis words.
  if (b.g10 && m.OffsetWriteL == 2) {
    WriteWorkOffsetWord(m.OffsetWriteNumber, a, v);
    return;
  }
  if (b.g52) {
    WriteLocalShiftWord(a, v);
    return;
  }
  if (b.g51Mirror || b.g50Mirror) {
    WriteMirrorWord(a, signedValue, b.g51Mirror != 0);
    return;
  }
  if (b.g68) {
    m.Rotations[m.RotationCount].centre[a] = signedValue;
    return;
  }
  if (b.g51) {
    m.ScalingCentre[a] = signedValue;
    return;
  }
  // The block end stays unchanged here; the values go into the record, and given marks the axes
  // that were named.
  if (m.ReferenceReturn.kind == 1) {
    m.ReferenceReturn.intermediate[a] = m.Incremental ? mv.blockEnd[a] + signedValue : signedValue;
    m.ReferenceReturn.given[a] = 1;
    m.AxisWordInBlock = 1;
    return;
  }
  if (m.ReferenceReturn.kind == 2) {
    m.ReferenceReturn.target[a] =
        m.Incremental ? m.ReferenceReturn.intermediate[a] + signedValue : signedValue;
    m.ReferenceReturn.given[a] = 1;
    m.AxisWordInBlock = 1;
    return;
  }
  // While a cycle is active, the normal axis gives the depth and not a move. The value is kept as
  // written, without adding the last point; CycleIncremental holds the mode in which the cycle was
  // started.
  if (CycleActive() && a == m.NormalAxis && !b.g92) {
    m.CycleBottom = signedValue;
    return;
  }
  double value = signedValue;
  // The sum is built from unscaled points: with 10 as the last point, an incremental 5 gives 15,
  // which is stored before scaling. Building on the scaled block end would apply the factor
  // repeatedly. G92 values are neither added nor scaled.
  if (m.Incremental && !b.g92) value += m.LastProgrammedPoint[a];
  m.LastProgrammedPoint[a] = value;
  if (m.ScalingOn && !b.g92) ScaleAxis(a, &value);
  mv.blockEnd[a] = value;
  m.AxisWordSeen[a] = 1;
  m.AxisWordInBlock = 1;
  // After OSP's G71 the Z word that gets here also sets both return levels. Clearing the flag
  // makes later Z words plain coordinates.
  if (family == kFamilyOsp && a == 2 && m.OspReturnZ) {
    m.CycleInitialLevel = signedValue;
    m.OspSecondLevel = signedValue;
    m.OspReturnZ = 0;
  }
}

int CentreWord(Scan& s, int i, int a) {
  InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const char* t = s.t;
  const int family = Family();
  const int next = NumberEnd(t, i + 1);
  // Under G51 these letters are the scale factors of their axes. Without a decimal point the
  // number is divided by the scale resolution; OSP takes it as written.
  if (m.BlockWords.g51) {
    double v = 0;
    if (family != kFamilyHeidenhain &&
        ReadScaledValue(t, i, family == kFamilyOsp ? 1 : c.scaleResolution, &v, nullptr)) {
      m.AxisScaleFactors[a] = v;
    }
    return next;
  }
  const char letter = t[i];
  const int cycle = m.CannedCycle;
  if (family == kFamilyOsp && (cycle == 76 || cycle == 83 || cycle == 87) &&
      (letter == 'I' || letter == 'J')) {
    double v = 0;
    if (ReadCoordinateValue(t, i, &v, nullptr)) {
      (letter == 'I' ? m.OspCycle.i : m.OspCycle.j) = v;
      if (!m.OspCycle.qGiven) m.OspCycle.ijGiven = 1;
    }
    return next;
  }
  if (family == kFamilyDefault && m.BlockWords.g68) {
    double v = 0;
    // A nonzero I, J or K names the axis of rotation, counted from 1, because 0 in the record
    // means that no axis was given.
    if (ReadCoordinateValue(t, i, &v, nullptr) && v != 0) {
      m.Rotations[m.RotationCount].axisKind = a + 1;
    }
    return next;
  }
  double v = 0;
  if (!ReadCoordinateValue(t, i, &v, nullptr)) return next;
  if (c.axisReversed[a]) v = -v;
  // The centre is scaled together with the end point, so the arc keeps its shape. The setting
  // scaleEffect can exempt an axis.
  if (m.ScalingOn && c.scaleEffect[a]) v *= m.UniformScale ? m.ScaleFactor : m.AxisScaleFactors[a];
  m.CentreWords[a] = v;
  m.CentreGiven = 1;
  // Form 1 stands for centre words and form 2 for a radius; when a block has both, the one read
  // last decides.
  m.ArcForm = 1;
  return next;
}

int CycleKWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int next = NumberEnd(t, i + 1);
  if (Osp()) {
    double v = 0;
    if (ReadCoordinateValue(t, i, &v, nullptr)) {
      m.OspCycle.k = v;
      m.OspCycle.kGiven = 1;
    }
    return next;
  }
  int used = 0;
  int k = ReadIntAt(t + i + 1, &used);
  if (used == 0) return next;
  // With the setting, K0 runs the cycle once instead of zero times. HEIDENHAIN has a fixed count
  // of 1.
  if (k == 0 && gControllerSettings.ignoreCycleK0) k = 1;
  m.CycleRepeat = Heidenhain() ? 1 : k;
  return next;
}

void CallWord(Scan& s, int i) {
  const char* t = s.t;
  // What follows is a name and not a list of words, so the scan ends here on each path.
  s.stop = true;
  int k = i + 4;
  while (IsBlank(t[k])) ++k;
  if (gControllerSettings.memoryRunMode) {
    if (t[k] != 'O') return;
    // The search gets the name without its O, while a missing program is noted with it, as the
    // block shows it.
    int index = FindSubprogramByName(t + k + 1);
    if (index < 0) {
      int len = 0;
      while (len < kSubNameSize - 1 && (IsAsciiLetter(t[k + len]) || IsAsciiDigit(t[k + len])))
        ++len;
      NoteMissingSubprogram(std::string_view(t + k, static_cast<size_t>(len)));
      return;
    }
    char label[kSubNameSize];
    std::snprintf(label, sizeof(label), "O%.4s", gNcProgramImage.programNames[index].data());
    EnterImageSubprogram(index, label);
    return;
  }
  while (t[k] != '\0' && !IsAsciiLetter(t[k])) ++k;
  int end = static_cast<int>(std::strlen(t));
  if (end > k && t[end - 1] == '\n') --end;
  while (end > k && (IsBlank(t[end - 1]) || t[end - 1] == '\r')) --end;
  if (end <= k) return;
  EnterFileSubprogram(std::string_view(t + k, static_cast<size_t>(end - k)));
}

int FeedWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const char* t = s.t;
  NumberText n = TakeNumber(t, i + 1);
  if (!n.valid) return n.end;
  // During rigid tapping F is the thread pitch, and the modal feed stays as it was for the moves
  // after the cycle.
  if (m.RigidTap && (m.CannedCycle == 74 || m.CannedCycle == 84)) {
    m.TappingPitch = n.value;
    return n.end;
  }
  bool fromTable = false;
  // The number of characters decides between a table number and a direct feed: in mode 2, F5 is
  // entry 5 and F50 is a feed of 50; in mode 3, F50 is an entry too and F500 is a feed.
  switch (c.feedrateMode) {
    case 1:
      fromTable = true;
      break;
    case 2:
      fromTable = n.length == 1;
      break;
    case 3:
      fromTable = n.length >= 1 && n.length <= 2;
      break;
    default:
      break;
  }
  double feed = n.value;
  if (fromTable) {
    const int number = TruncateToInt(n.value);
    // A feed number outside the table leaves the feed as it was.
    if (number < 0 || number >= kFeedTableEntries) return n.end;
    m.FeedNumber = number;
    feed = gFeedTable.feed[number];
  }
  gCurrentMove.feed = feed;
  // ParseBlock starts the next block with this value, so the feed lasts until another F word.
  m.ModalFeed = feed;
  return n.end;
}

int HWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int next = NumberEnd(t, i + 1);
  int used = 0;
  int h = ReadIntAt(t + i + 1, &used);
  if (used == 0) return next;
  // After G15 or G16 in the same block, H is a work coordinate number: G15 selects the entry at
  // once, G16 just remembers it.
  if (m.OspWorkSelect && (m.BlockWords.g15 || m.BlockWords.g16)) {
    if (h < 0 || h >= kWorkCoordinateEntries) return next;
    if (m.BlockWords.g15) {
      SelectOspWorkEntry(h);
    } else {
      m.OspWorkEntry = h;
    }
    return next;
  }
  // A number outside the table is treated as H0, which also ends length compensation.
  if (h < 0 || h >= kToolOffsetEntries) h = 0;
  m.HNumber = h;
  if (h == 0) {
    m.LengthOffset = 0;
    m.LengthCompDirection = 0;
    return next;
  }
  // The automatic value has to be stored before the offset is calculated below, since ToolOffsetH
  // reads it back from the table.
  if (gControllerSettings.hCodeValueAuto) {
    gToolOffsetTables.hValue[h] = static_cast<float>(ActiveToolLength());
  }
  m.LengthOffset = ToolOffsetH(h) * m.LengthCompDirection;
  return next;
}

int DWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int next = NumberEnd(t, i + 1);
  int used = 0;
  int d = ReadIntAt(t + i + 1, &used);
  if (used == 0) return next;
  if (d < 0 || d >= kToolOffsetEntries) d = 0;
  m.DNumber = d;
  if (d >= 1 && gControllerSettings.dCodeValueAuto) {
    gToolOffsetTables.dValue[d] = static_cast<float>(ActiveToolDiameter() / 2.0);
  }
  // Without G41 or G42 the direction is 0 and so is the value. A later G41 calculates it from the
  // D number stored here.
  m.RadiusCompValue = ToolOffsetD(d) * m.RadiusCompDirection;
  return next;
}

int LWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int next = NumberEnd(t, i + 1);
  int used = 0;
  int l = ReadIntAt(t + i + 1, &used);
  if (used == 0) return next;
  if (m.BlockWords.g10 && (l == 2 || l == 20 || m.OffsetWritePending)) {
    if (l == 20) {
      l = 2;
      // L20 counts from the entry after G59, and P may stand before or after it. For "P1 L20" the
      // stored 1 becomes 7 here; for "L20 P1" the flag makes PWord add the 6. The flag also
      // prevents adding it twice.
      if (!s.l20 && m.OffsetWriteNumber >= 0)
        m.OffsetWriteNumber = EntryAfterG59(m.OffsetWriteNumber);
      s.l20 = true;
    }
    m.OffsetWriteL = l;
    return next;
  }
  // With the setting, L0 runs an active cycle once. Outside a cycle L0 stays 0.
  if (l == 0 && CycleActive() && gControllerSettings.ignoreCycleL0) l = 1;
  m.CycleRepeat = Heidenhain() ? 1 : l;
  return next;
}

int PWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const BlockGWords& b = m.BlockWords;
  const char* t = s.t;
  const int family = Family();
  const int next = NumberEnd(t, i + 1);
  // P has many meanings, and the order of these tests is its priority: scaling factor, offset
  // number, then dwell, reference point or sub-program, and last the parameter of an active cycle.
  if (b.g51) {
    double v = 0;
    if (family != kFamilyHeidenhain &&
        ReadScaledValue(t, i, family == kFamilyOsp ? 1 : c.scaleResolution, &v, nullptr)) {
      m.ScaleFactor = v;
      m.UniformScale = 1;
    }
    return next;
  }
  if (b.g10 || m.OffsetWriteL == 2 || m.OffsetWriteL == 20) {
    int used = 0;
    int p = ReadIntAt(t + i + 1, &used);
    if (used > 0) m.OffsetWriteNumber = s.l20 ? EntryAfterG59(p) : p;
    return next;
  }
  // The block's M98 or M198 comes before a cycle in force, so a sub-program can be called while a
  // cycle is active.
  if (b.m98 || b.m198 || (m.CannedCycle == kNoCycle && m.HeidenhainCycle == kNoCycle)) {
    if (b.g04) {
      SetDwellFrom(t, i);
      return next;
    }
    if (b.g30) {
      // G30 P2 gives index 1. A number without a reference point keeps the index that G30 set.
      int used = 0;
      int p = ReadIntAt(t + i + 1, &used);
      // Only the reference points that exist can be chosen.
      if (used > 0 && p >= 1 && p <= kReferencePointCount) m.ReferenceReturn.index = p - 1;
      return next;
    }
    if (b.m98) {
      // The call ends the block, so words after the P are not read.
      s.stop = true;
      int used = 0;
      int n = ReadIntAt(t + i + 1, &used);
      if (used == 0 || !c.memoryRunMode) return next;
      const int index = FindSubprogramByNumber(n);
      char label[kSubNameSize];
      // Numbers from 0 to 999 are padded to four digits, so 7 is shown as O0007; larger ones are
      // written as they are.
      std::snprintf(label, sizeof(label), n >= 0 && n < 1000 ? "O%04d" : "O%d", n);
      if (index < 0) {
        NoteMissingSubprogram(label);
        return next;
      }
      EnterImageSubprogram(index, label);
      return next;
    }
    if (b.m198) {
      s.stop = true;
      int used = 0;
      int n = ReadIntAt(t + i + 1, &used);
      if (used > 0) EnterNumberedFileSubprogram(n);
      return next;
    }
    double v = 0;
    if (ReadWordValue(t, i, &v, nullptr)) m.DwellTime = v;
    return next;
  }
  if (family == kFamilyHeidenhain) {
    ReadCycleParameter(t, i);
  } else {
    SetDwellFrom(t, i);
  }
  return next;
}

int QWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int next = NumberEnd(t, i + 1);
  double v = 0;
  if (!ReadCoordinateValue(t, i, &v, nullptr)) return next;
  // In a HEIDENHAIN cycle the sign of Q is dropped, so CycleQ is not negative there.
  if (Heidenhain() && m.HeidenhainCycle != kNoCycle) v = std::fabs(v);
  m.CycleQ = v;
  if (Osp() && m.CannedCycle == 83) m.OspCycle.qGiven = 1;
  return next;
}

int RWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const char* t = s.t;
  const int family = Family();
  // RTS is the OSP return from a sub-program and is caught before R is taken for a number. At
  // depth 0 the word is just skipped.
  if (family == kFamilyOsp && t[i + 1] == 'T' && t[i + 2] == 'S') {
    if (gNcReadState.SubDepth > 0) {
      ReturnFromSubprogram();
      s.stop = true;
    }
    return NumberEnd(t, i + 3);
  }
  const int next = NumberEnd(t, i + 1);
  double v = 0;
  if (family == kFamilyDefault && m.BlockWords.g68) {
    if (ReadScaledValue(t, i, c.angleResolution, &v, nullptr)) {
      m.Rotations[m.RotationCount].angle = v;
    }
    return next;
  }
  if (m.BlockWords.g10) {
    if (ReadCoordinateValue(t, i, &v, nullptr)) {
      // Written at once with the number and kind known so far, so P and L have to come before R in
      // a G10 block.
      WriteToolOffsetWord(m.OffsetWriteNumber, m.OffsetWriteL, v);
    }
    return next;
  }
  if (!ReadCoordinateValue(t, i, &v, nullptr)) return next;
  // In a cycle R is a level and not a radius, so the arc form and the move stay untouched.
  if (CycleActive()) {
    m.CycleRPoint = v;
    return next;
  }
  m.ArcForm = 2;
  // Under scaling the radius grows with the plane, as the centre words do; a
  // plane scaled unevenly has no circle, and its R stays as written.
  if (m.ScalingOn && !m.BlockWords.g92) {
    const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2;
    const double f1 =
        c.scaleEffect[p1] ? (m.UniformScale ? m.ScaleFactor : m.AxisScaleFactors[p1]) : 1;
    const double f2 =
        c.scaleEffect[p2] ? (m.UniformScale ? m.ScaleFactor : m.AxisScaleFactors[p2]) : 1;
    // Only the size of the factor counts, because mirroring by a negative factor must not change
    // the sign of R: factors 2 and -2 turn R5 into 10 and R-5 into -10, while 2 and 3 leave it
    // alone.
    if (std::fabs(f1) == std::fabs(f2)) v *= std::fabs(f1);
  }
  gCurrentMove.startRadius = v;
  return next;
}

int SWord(Scan& s, int i) {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = s.t;
  const int next = NumberEnd(t, i + 1);
  // After M29 in the same block, S switches rigid tapping on and gives the tapping speed; the
  // spindle speed is not changed.
  if (m.BlockWords.m29) {
    double v = 0;
    if (ReadWordValue(t, i, &v, nullptr)) {
      m.RigidTap = 1;
      m.TappingSpeed = v;
    }
    return next;
  }
  int used = 0;
  int speed = ReadIntAt(t + i + 1, &used);
  if (used == 0) return next;
  m.SCode = speed;
  m.SpindleSpeed = speed;
  return next;
}

int IntegerWord(Scan& s, int i, int* out) {
  const int next = NumberEnd(s.t, i + 1);
  int used = 0;
  int v = ReadIntAt(s.t + i + 1, &used);
  // A letter without digits leaves the earlier number in place.
  if (used > 0) *out = v;
  return next;
}

int AxisOfLetter(const char* letters, char ch) {
  for (int a = 0; a < 3; ++a)
    if (letters[a] == ch) return a;
  return -1;
}

}  // namespace

// Takes the number as written, with or without a decimal point. Like the readers below, it returns
// 0 and leaves value alone when there is no usable number, but sets end in both cases. Both
// pointers may be null.
int ReadWordValue(const char* text, int position, double* value, int* end) {
  NumberText n = TakeNumber(text, position + 1);
  if (end) *end = n.end;
  if (!n.valid) return 0;
  if (value) *value = n.value;
  return 1;
}

int ReadCoordinateValue(const char* text, int position, double* value, int* end) {
  NumberText n = TakeNumber(text, position + 1);
  if (end) *end = n.end;
  if (!n.valid) return 0;
  InterpreterModalState& m = gInterpreterModalState;
  double v = n.value;
  // Mode 3 takes numbers as written and is not changed here. Otherwise the mode follows the last
  // coordinate read. With a resolution of 1000, "X1500" is 1.5 and "X1500." is 1500.
  if (m.WorkingDecimalMode != 3) {
    if (n.hasPoint) {
      m.WorkingDecimalMode = 2;
    } else {
      v = Divide(v, Resolution());
      m.WorkingDecimalMode = 1;
    }
  }
  if (value) *value = v;
  return 1;
}

int ReadTimeValue(const char* text, int position, double* value, int* end) {
  NumberText n = TakeNumber(text, position + 1);
  if (end) *end = n.end;
  if (!n.valid) return 0;
  // Without a point the number counts in thousandths, except in mode 3. ReadMilliValue differs in
  // that it ignores the mode.
  const bool asWritten = gInterpreterModalState.WorkingDecimalMode == 3 || n.hasPoint;
  if (value) *value = asWritten ? n.value : n.value / 1000.0;
  return 1;
}

int ReadMilliValue(const char* text, int position, double* value, int* end) {
  NumberText n = TakeNumber(text, position + 1);
  if (end) *end = n.end;
  if (!n.valid) return 0;
  if (value) *value = n.hasPoint ? n.value : n.value / 1000.0;
  return 1;
}

int ReadScaledValue(const char* text, int position, int unit, double* value, int* end) {
  NumberText n = TakeNumber(text, position + 1);
  if (end) *end = n.end;
  if (!n.valid) return 0;
  // A decimal point means the value itself: with a unit of 1000, "P500" and "P0.5" both give 0.5.
  if (value) *value = n.hasPoint ? n.value : Divide(n.value, unit);
  return 1;
}

void ReadCycleParameter(const char* text, int position) {
  InterpreterModalState& m = gInterpreterModalState;
  HeidenhainCycleParameters& p = m.HeidenhainParameters;
  int k = position + 1;
  // The selector may be written with a leading zero, so P1 and P01 name the same parameter. A
  // single digit is taken, and the digits after it already belong to the value.
  if (text[k] == '0') ++k;
  if (!IsAsciiDigit(text[k])) return;
  const int selector = text[k] - '0';
  // The readers take the letter position; the number starts after the selector.
  const int at = k;
  double v = 0;
  // In the two peck cycles selector 3 is the plunge depth, which moves dwell to 4 and feed to 5.
  // In the other cycles 3 is the dwell, 4 the feed, and 5 is ignored.
  const bool peck = m.HeidenhainCycle == 73 || m.HeidenhainCycle == 83;
  switch (selector) {
    case 1:
      if (ReadTimeValue(text, at, &v, nullptr)) p.clearance = v;
      break;
    case 2:
      if (ReadCoordinateValue(text, at, &v, nullptr)) {
        p.depth = v;
        // The depth counts as an axis word, so the block is marked as having one even without an
        // axis letter.
        m.AnyAxisWord = 1;
      }
      break;
    case 3:
      if (peck) {
        if (ReadCoordinateValue(text, at, &v, nullptr)) p.plunge = v;
      } else if (ReadMilliValue(text, at, &v, nullptr)) {
        p.dwell = v;
      }
      break;
    case 4:
      if (peck) {
        if (ReadMilliValue(text, at, &v, nullptr)) p.dwell = v;
      } else if (ReadWordValue(text, at, &v, nullptr)) {
        p.feed = v;
      }
      break;
    case 5:
      if (peck && ReadWordValue(text, at, &v, nullptr)) p.feed = v;
      break;
    default:
      break;
  }
}

int FindToolByName(const char* name, int length) {
  if (!name || length <= 0) return 0;
  const ToolTable& table = gToolTable;
  // Slots start at 1, so 0 can stand for no match. The loop is limited by both the magazine size
  // and the table, as these may differ, and the lowest matching slot wins.
  for (int slot = 1; slot <= table.maxMagazine && slot < static_cast<int>(table.tools.size());
       ++slot) {
    const ToolRecord& tool = table.tools[slot];
    if (!tool.defined || static_cast<int>(tool.name.size()) != length) continue;
    if (EqualNoCase(tool.name.data(), name, length)) return slot;
  }
  return 0;
}

int RoundToUnit(double length) {
  if (length == 0) return 0;
  // Half a unit is added away from zero before truncating, so both signs round alike: at a
  // resolution of 1000, 0.0625 becomes 63 and -0.0625 becomes -63.
  const double scaled = Resolution() * length;
  return TruncateToInt(length > 0 ? scaled + 0.5 : scaled - 0.5);
}

void ParseBlock(const char* text) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const ControllerSettings& c = gControllerSettings;
  if (!text) return;
  if (ReaderPluginSelected()) {
    // A reader plug-in's block is already a move record; only the block end
    // applies to it.
    ProcessBlockEnd();
    return;
  }

  // The move starts where the last block ended. An axis without a word in this block keeps its end
  // and so does not move.
  for (int a = 0; a < 3; ++a) mv.blockStart[a] = mv.blockEnd[a];
  // HEIDENHAIN keeps the centre from block to block, so it can be given in a block before the arc.
  if (!Heidenhain()) {
    m.CentreWords[0] = m.CentreWords[1] = m.CentreWords[2] = 0;
    m.CentreGiven = 0;
  }
  // Starts from the modal feed, because M99 in HEIDENHAIN may have put a cycle's own feed into the
  // last move.
  mv.feed = m.ModalFeed;
  gPauseAlarmState = 0;
  gRadiusOffsetAlarmActive = 0;
  m.ReferenceReturn.kind = 0;
  m.ReferenceReturn.given[0] = m.ReferenceReturn.given[1] = m.ReferenceReturn.given[2] = 0;
  m.DwellBlock = 0;
  m.AnyAxisWord = 0;
  m.MachineCoordinateBlock = 0;
  m.LocalShiftBlock = 0;
  m.BlockWords = BlockGWords{};
  // -1 stands for no offset number yet; LWord tests for it before converting the number for L20.
  m.OffsetWriteNumber = -1;

  Scan s;
  s.t = text;
  s.length = static_cast<int>(std::strlen(text));
  int i = 0;
  // The last character cannot start a word, since a word needs at least one character after its
  // letter.
  while (!s.stop && i <= s.length - 2) {
    const char ch = text[i];
    if (s.IsSkipped(i)) {
      i = NumberEnd(text, i + 1);
      continue;
    }
    int axis = -1;
    if (ch == 'G') {
      i = GWord(s, i);
    } else if (ch == 'T') {
      i = TWord(s, i);
    } else if (ch == 'M') {
      i = MWord(s, i);
    } else if ((axis = AxisOfLetter(c.axisAddressLetters, ch)) >= 0) {
      // The end is found separately because AxisWord returns nothing and may leave early, yet the
      // scan has to go on behind the word.
      int end = NumberEnd(text, i + 1);
      AxisWord(s, i, axis);
      i = end;
    } else if (ch == 'K' && CycleActive()) {
      // This test has to come before the centre letters, or K would be read as an arc centre and
      // the repeat count lost.
      i = CycleKWord(s, i);
    } else if ((axis = AxisOfLetter(c.axisCentreLetters, ch)) >= 0) {
      i = CentreWord(s, i, axis);
    } else if (Osp() && std::strncmp(text + i, "CALL", 4) == 0) {
      CallWord(s, i);
      i = s.length;
    } else if (ch == '(') {
      // The tool definition is given the whole block and the directive just the text after the
      // bracket.
      DefineToolFromBlock(text);
      ParseCommentDirective(text + i + 1);
      const char* close = std::strchr(text + i, ')');
      // A comment without a closing bracket takes up the rest of the block.
      i = close ? static_cast<int>(close - text) + 1 : s.length;
    } else if (ch == '/') {
      ++i;
    } else if (ch == 'D') {
      i = DWord(s, i);
    } else if (ch == 'F') {
      i = FeedWord(s, i);
    } else if (ch == 'H') {
      i = HWord(s, i);
    } else if (ch == 'L') {
      i = LWord(s, i);
    } else if (ch == 'N') {
      // "NCYL" must be recognised before the sequence number, as it starts with the same letter.
      if (Osp() && std::strncmp(text + i + 1, "CYL", 3) == 0) {
        m.OspCylinder = 1;
        i = NumberEnd(text, i + 4);
      } else {
        i = IntegerWord(s, i, &m.SequenceNumber);
      }
    } else if (ch == 'O') {
      i = IntegerWord(s, i, &m.ProgramNumber);
    } else if (ch == 'P') {
      i = PWord(s, i);
    } else if (ch == 'Q') {
      i = QWord(s, i);
    } else if (ch == 'R') {
      i = RWord(s, i);
    } else if (ch == 'S') {
      i = SWord(s, i);
    } else if (ch == ';' && Heidenhain()) {
      break;
    } else {
      ++i;
    }
  }
  // Also reached when a word stopped the scan early, so the block end runs for sub-program calls
  // and jumps too.
  ProcessBlockEnd();
}

// ProcessBlockEnd is the block end (block_end.cpp).

}  // namespace korvel
