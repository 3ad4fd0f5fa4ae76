// Every G word in every controller family: what it sets, where it acts, and
// that the numbers without a meaning leave the block as a plain move.
#include <functional>
#include <string>
#include <vector>

#include "nc_fixture.h"
#include "settings/services/nc_shared.h"
#include "settings/tools/tool_table.h"

namespace korvel::test {
namespace {

// Two tests share one fixture and work from opposite sides. The first walks a case table: for each
// controller family it starts a fresh run, applies the row's setup, parses the blocks and compares
// the row's effect with whether the family is listed. The second takes the whole numbers below 300
// that HasMeaning rejects and expects such a block to leave the same observed state as the bare
// axis words. Both read the interpreter's global state, so StartFamily has to run before each
// block sequence that is judged. A G word that gains a meaning needs a row in the table and an
// entry in HasMeaning.
constexpr int kFamilies[] = {kFamilyDefault, kFamilyOsp, kFamilyHeidenhain};

class GWordEffects : public NcTest {
 protected:
  // A fresh run in the family, as a controller definition naming it gives.
  void StartFamily(int family) {
    // Some setups change controller settings, such as axisScale[1] = 2.5, so each start goes back
    // through Restart instead of only switching the family.
    Restart();
    ControllerSettings& c = gControllerSettings;
    c.controllerFamily = family;
    // At most one dialect flag is 1, and kFamilyDefault leaves both at 0. They have to agree with
    // controllerFamily: the G10 L5 row reads heidenhainDialect, while the expected result goes by
    // the family number.
    c.ospDialect = family == kFamilyOsp ? 1 : 0;
    c.heidenhainDialect = family == kFamilyHeidenhain ? 1 : 0;
    // Gives offset number 1 a non-zero length for the rows that program H1.
    gToolOffsetTables.hValue[1] = 40.0f;
    // Comes last because the reset takes part of the modal state from the settings; kFamilyOsp,
    // for one, starts with WorkCoordinateIndex 0.
    ResetInterpreter();
  }
};

// One row of the table. The members are filled in order by aggregate initialisation, so a new
// member belongs at the end with a default, or the existing rows shift.
struct GCase {
  std::vector<std::string> blocks;  // the last one carries the G word under test
  // An empty list is valid and means that the effect must hold in no family, as in the G06 row.
  std::vector<int> actsIn;
  // Must be false in the unlisted families, so it may not test something a fresh run already
  // satisfies. Where it would, the row's setup first moves the state away from that value.
  std::function<bool()> effect;
  // The default is a callable that does nothing, not an empty std::function, because the test
  // calls setup for every row and calling an empty one throws.
  std::function<void()> setup = [] {};
};

// Returns false for an empty list, which the rows that expect no effect anywhere rely on.
bool In(const std::vector<int>& families, int f) {
  for (int x : families)
    if (x == f) return true;
  return false;
}

// Has to hold the same families as kFamilies: one missing here would make the rows marked kAll
// expect no effect in it.
const std::vector<int> kAll = {kFamilyDefault, kFamilyOsp, kFamilyHeidenhain};
const std::vector<int> kDefault = {kFamilyDefault};
const std::vector<int> kOsp = {kFamilyOsp};
const std::vector<int> kDefaultOsp = {kFamilyDefault, kFamilyOsp};
// The two families in which G56 after H1 turns length compensation on; kFamilyDefault reads G56 as
// the third work coordinate system instead.
const std::vector<int> kOspHeidenhain = {kFamilyOsp, kFamilyHeidenhain};
const std::vector<int> kHeidenhain = {kFamilyHeidenhain};

// Read-only access for the effects. It returns a reference, so a lambda built with the table still
// sees the state as it is when the effect is called; the setups write through
// gInterpreterModalState itself.
const InterpreterModalState& S() {
  return gInterpreterModalState;
}

// Each case's effect holds after the blocks in exactly the families listed.
TEST_F(GWordEffects, EachGWordActsInItsFamiliesOnly) {
  // Where a word means different things per family, it has several rows with separate lists, as
  // G51, G53, G56 and G71 do. Work coordinate numbers run on from the basic six: G54 to G59 give 1
  // to 6, G54.1 alone gives 7, G54 P2 gives 6 + 2 = 8 and G54.1 P3 gives 6 + 3 = 9.
  const std::vector<GCase> cases = {
      {{"G01"}, kAll, [] { return gCurrentMove.motionMode == 1; }},
      {{"G01", "G00"}, kAll, [] { return gCurrentMove.motionMode == 0; }},
      {{"G81 Z-5. R2.", "G02"},
       kAll,
       [] {
         // The G81 block comes first so that, where it starts a cycle, there is a cycle and an R
         // point of 2 for G02 to clear.
         return gCurrentMove.motionMode == 2 && S().CannedCycle == kNoCycle && S().CycleRPoint == 0;
       }},
      {{"G03"}, kAll, [] { return gCurrentMove.motionMode == 3; }},
      {{"G04"}, kAll, [] { return S().DwellBlock == 1 && S().BlockWords.g04 == 1; }},
      {{"G04 X2."}, kDefault, [] { return S().DwellTime == 2.0; }},
      {{"G04 F3."}, kOsp, [] { return S().DwellTime == 3.0; }},
      {{"G06.2 P3 K0. X1. Y1. Z0. R1. F100."}, kAll, [] { return gCurrentMove.motionMode == 132; }},
      {{"G06 X5."}, {}, [] { return gCurrentMove.motionMode == 132 || End()[0] != 5.0; }},
      {{"G10 L2 P1 X1."}, kDefault, [] { return S().BlockWords.g10 == 1; }},
      // A pending offset write takes any L as its own; HEIDENHAIN's L is
      // always 1, so there it shows nothing.
      {{"G10 L5"},
       kDefault,
       [] { return S().CycleRepeat == 1 && !gControllerSettings.heidenhainDialect; },
       [] { gControllerSettings.toolOffsetMemoryType = 3; }},
      {{"G15 H1"}, kOsp, [] { return S().BlockWords.g15 == 1; }},
      {{"G16 H1"}, kOsp, [] { return S().BlockWords.g16 == 1; }},
      {{"G18", "G17"}, kAll, [] { return S().Plane == 17 && S().NormalAxis == 2; }},
      {{"G18"}, kAll, [] { return S().Plane == 18 && S().NormalAxis == 1; }},
      {{"G19"}, kAll, [] { return S().Plane == 19 && S().NormalAxis == 0; }},
      {{"G27"}, kAll, [] { return S().ReferenceReturn.kind == 3; }},
      {{"G28"},
       kAll,
       [] {
         // G28 and G30 share kind 1 and differ in index, 0 here and 1 for G30, so the index has to
         // be checked as well as the kind.
         return S().ReferenceReturn.kind == 1 && S().ReferenceReturn.index == 0 &&
                S().BlockWords.g28 == 1;
       }},
      {{"G29"}, kAll, [] { return S().ReferenceReturn.kind == 2 && S().BlockWords.g29 == 1; }},
      {{"G30"},
       kAll,
       [] {
         return S().ReferenceReturn.kind == 1 && S().ReferenceReturn.index == 1 &&
                S().BlockWords.g30 == 1;
       }},
      {{"G39"}, kAll, [] { return S().CornerArcBlock == 1; }},
      {{"G41", "G40"},
       kAll,
       [] { return S().RadiusCompDirection == 0 && S().CompensationState == 2; }},
      {{"G41"}, kAll, [] { return S().RadiusCompDirection == 1 && S().CompensationState == 1; }},
      {{"G42"}, kAll, [] { return S().RadiusCompDirection == -1 && S().CompensationState == 1; }},
      {{"H1 G43"}, kDefault, [] { return S().LengthCompDirection == 1; }},
      {{"H1 G44"}, kDefault, [] { return S().LengthCompDirection == -1; }},
      {{"G49"},
       kDefault,
       [] { return S().BlockWords.g49 == 1 && S().LengthCompDirection == 0; },
       [] { gInterpreterModalState.LengthCompDirection = 1; }},
      {{"G50.1"}, kDefault, [] { return S().BlockWords.g50Mirror == 1; }},
      {{"G51", "G50.1"}, kOspHeidenhain, [] { return S().ScalingOn == 0; }},
      {{"G51", "G50"}, kAll, [] { return S().ScalingOn == 0; }},
      {{"G51.1"}, kDefault, [] { return S().BlockWords.g51Mirror == 1 && S().ScalingOn == 0; }},
      {{"G00 X5.", "G51"},
       kAll,
       [] { return S().ScalingOn == 1 && S().BlockWords.g51 == 1 && S().ScalingCentre[0] == 5.0; }},
      {{"G51"},
       kDefault,
       [] { return S().UniformScale == 0 && S().AxisScaleFactors[1] == 2.5; },
       [] { gControllerSettings.axisScale[1] = 2.5; }},
      {{"G51"},
       kOspHeidenhain,
       [] { return S().UniformScale == 1 && S().ScaleFactor == 1.0; },
       [] { gInterpreterModalState.ScaleFactor = 3.0; }},
      {{"G52"}, kDefault, [] { return S().BlockWords.g52 == 1; }},
      {{"G53"}, kAll, [] { return S().BlockWords.g53 == 1; }},
      {{"G53"}, kDefault, [] { return S().MachineCoordinateBlock == 1; }},
      {{"G53"},
       kOspHeidenhain,
       [] { return S().LengthCompDirection == 0 && S().LengthOffset == 0; },
       [] {
         // After a reset LengthOffset is already 0, so without these values the check could not
         // tell a G53 that cancels the offset from one that leaves it alone, as kFamilyDefault
         // does.
         gInterpreterModalState.LengthCompDirection = 1;
         gInterpreterModalState.LengthOffset = 40;
       }},
      {{"G54"},
       kDefault,
       [] { return S().WorkCoordinateIndex == 1; },
       [] { gInterpreterModalState.WorkCoordinateIndex = 5; }},
      {{"G55"}, kDefault, [] { return S().WorkCoordinateIndex == 2; }},
      {{"G56"}, kDefault, [] { return S().WorkCoordinateIndex == 3; }},
      {{"G57"}, kDefault, [] { return S().WorkCoordinateIndex == 4; }},
      {{"G58"}, kDefault, [] { return S().WorkCoordinateIndex == 5; }},
      {{"G59"}, kDefault, [] { return S().WorkCoordinateIndex == 6; }},
      {{"G54.1"}, kDefault, [] { return S().WorkCoordinateIndex == 7; }},
      {{"G54.1 P3"}, kDefault, [] { return S().WorkCoordinateIndex == 9; }},
      {{"G54 P2"}, kDefault, [] { return S().WorkCoordinateIndex == 8; }},
      {{"H1 G56"}, kOspHeidenhain, [] { return S().LengthCompDirection == 1; }},
      {{"G65 X5."}, kAll, [] { return End()[0] == 0.0; }},
      {{"G66 X5."}, kAll, [] { return End()[0] == 0.0; }},
      {{"G67 X5."}, kAll, [] { return End()[0] == 0.0; }},
      {{"G68 X1. Y2. R30."},
       kDefault,
       [] { return S().RotationState != 0 && S().BlockWords.g68 == 1; }},
      {{"G68 I1 R30."}, kDefault, [] { return S().BlockWords.g68AxisLetter == 1; }},
      {{"G69"}, kDefault, [] { return S().RotationState == 3; }},
      {{"G70"}, kHeidenhain, [] { return S().HeidenhainCycle == 70; }},
      {{"G89"}, kHeidenhain, [] { return S().HeidenhainCycle == 89; }},
      {{"G00 Z50.", "G73 Z-5. R2. Q1."},
       kDefaultOsp,
       [] { return S().CannedCycle == 73 && S().CycleInitialLevel == 50.0; }},
      {{"G74 Z-5. R2."}, kDefaultOsp, [] { return S().CannedCycle == 74; }},
      {{"G76 Z-5. R2."}, kDefaultOsp, [] { return S().CannedCycle == 76; }},
      {{"G71"}, kOsp, [] { return S().OspReturnZ == 1; }},
      {{"G81 Z-5. R2.", "G71"},
       {kFamilyDefault},
       [] { return S().CannedCycle == kNoCycle && S().CycleIncremental == 0; },
       [] { gInterpreterModalState.CycleIncremental = 5; }},
      {{"G81 Z-5. R2.", "G72"}, kAll, [] { return S().CannedCycle == kNoCycle; }},
      {{"G81 Z-5. R2.", "G79"}, kAll, [] { return S().CannedCycle == kNoCycle; }},
      {{"G83 Z-5. R2. I1."}, kDefaultOsp, [] { return S().CannedCycle == 83; }},
      {{"G83 Z-5. R2. I1.", "G81"},
       kDefaultOsp,
       [] { return S().OspCycle.ijGiven == 0 && S().CannedCycle == 81; },
       [] { gInterpreterModalState.OspCycle.ijGiven = 1; }},
      {{"G00 Z50.", "G81 Z-5. R2."}, kDefaultOsp, [] { return S().CycleInitialLevel == 50.0; }},
      {{"G89 Z-5. R2."}, kDefaultOsp, [] { return S().CannedCycle == 89; }},
      {{"G80"},
       kDefaultOsp,
       [] { return S().CannedCycle == kNoCycle && S().CycleIncremental == 0; },
       [] { gInterpreterModalState.CycleIncremental = 5; }},
      {{"G81 Z-5. R2.", "G80"}, kAll, [] { return S().CannedCycle == kNoCycle; }},
      {{"G91 G81 Z-5. R2."}, kDefaultOsp, [] { return S().CycleIncremental == 1; }},
      {{"G91"}, kAll, [] { return S().Incremental == 1; }},
      {{"G91", "G90"}, kAll, [] { return S().Incremental == 0; }},
      {{"G92 X0"}, kAll, [] { return S().BlockWords.g92 == 1; }},
      {{"G99", "G98"}, kAll, [] { return S().ReturnLevelMode == 1; }},
      {{"G99"}, kAll, [] { return S().ReturnLevelMode == 0; }},
      {{"G132 X5. F100."}, kAll, [] { return gCurrentMove.motionMode == 132; }},
      {{"G283 Z-5. R2."}, kOsp, [] { return S().CannedCycle == 83; }},
      {{"G284 Z-5. R2."}, kOsp, [] { return S().CannedCycle == 84; }},
      {{"G274 Z-5. R2."}, kOsp, [] { return S().CannedCycle == 74; }},
  };
  for (const GCase& c : cases) {
    for (int f : kFamilies) {
      // back() needs at least one block in the row; an empty list would be undefined behaviour.
      SCOPED_TRACE(c.blocks.back() + " in family " + std::to_string(f));
      StartFamily(f);
      // Runs after StartFamily, since the reset inside it would wipe modal values such as
      // CycleIncremental = 5, and before the blocks that have to react to them.
      c.setup();
      ParseAll(c.blocks);
      // Checks both directions: a listed family without the effect fails, and so does an unlisted
      // family that shows it.
      EXPECT_EQ(c.effect(), In(c.actsIn, f));
    }
  }
}

// What a block of a G number without a meaning can change.
std::vector<double> Observed() {
  // CurrentGCode is left out on purpose, since it differs from the plain block by design and the
  // test checks it separately. State that is not in this list can change without the test
  // noticing, so a new modal field that a G word may touch should be added.
  const InterpreterModalState& m = gInterpreterModalState;
  const BlockGWords& b = m.BlockWords;
  // Everything is turned into double so that one vector comparison covers it. Exact equality is
  // fine here, because both sides come from the same axis words parsed from the same start. The
  // block flags go in as one sum, so a single flag raised by a stray G word shows up as a
  // difference of its value in the last element.
  return {static_cast<double>(gCurrentMove.motionMode),
          gCurrentMove.blockEnd[0],
          gCurrentMove.blockEnd[1],
          gCurrentMove.blockEnd[2],
          static_cast<double>(m.Plane),
          static_cast<double>(m.NormalAxis),
          static_cast<double>(m.Incremental),
          static_cast<double>(m.CannedCycle),
          static_cast<double>(m.HeidenhainCycle),
          static_cast<double>(m.CycleRepeat),
          m.CycleInitialLevel,
          m.CycleRPoint,
          static_cast<double>(m.ReturnLevelMode),
          static_cast<double>(m.ReferenceReturn.kind),
          static_cast<double>(m.CornerArcBlock),
          static_cast<double>(m.RadiusCompDirection),
          static_cast<double>(m.CompensationState),
          static_cast<double>(m.LengthCompDirection),
          m.LengthOffset,
          static_cast<double>(m.ScalingOn),
          static_cast<double>(m.UniformScale),
          static_cast<double>(m.LocalShiftBlock),
          static_cast<double>(m.MachineCoordinateBlock),
          static_cast<double>(m.WorkCoordinateIndex),
          static_cast<double>(m.RotationState),
          static_cast<double>(m.OspWorkSelect),
          static_cast<double>(m.OspReturnZ),
          static_cast<double>(m.DwellBlock),
          m.DwellTime,
          static_cast<double>(m.OffsetWritePending),
          static_cast<double>(b.g04 + b.g10 + b.g15 + b.g16 + b.g28 + b.g29 + b.g30 + b.g49 +
                              b.g50Mirror + b.g51 + b.g51Mirror + b.g52 + b.g53 + b.g68 +
                              b.g68AxisLetter + b.g92)};
}

// True means that the number is left out of the no-effect test. Only whole numbers come in, so
// forms such as G54.1 or G06.2 are covered by the case table alone. G55 shows the split: it has a
// meaning in kFamilyDefault, but is tested as a plain move in the other two.
bool HasMeaning(int g, int family) {
  // G65, G66 and G67 belong here although they set no flag in the table: they keep the X word
  // after them from becoming a move, so their block would differ from the plain one. 6 is absent
  // because G06 without its decimal acts as a plain move.
  static const int kEverywhere[] = {0,  1,  2,  3,  4,  17, 18, 19, 27, 28, 29, 30, 39, 40,
                                    41, 42, 50, 51, 53, 65, 66, 67, 90, 91, 92, 98, 99, 132};
  for (int x : kEverywhere)
    if (x == g) return true;
  // The whole range is excluded in each family, including numbers that start no cycle of their
  // own; after G72 or G79, for example, no canned cycle is active.
  if (g >= 70 && g <= 89) return true;
  if (family == kFamilyDefault)
    return g == 10 || g == 43 || g == 44 || g == 49 || g == 52 || (g >= 54 && g <= 59) || g == 68 ||
           g == 69;
  if (family == kFamilyOsp) return g == 15 || g == 16 || g == 56;
  // Reached only for kFamilyHeidenhain, given the three families in kFamilies.
  return g == 56;
}

// A G word without a meaning in the family is counted as the block's G code
// and changes nothing else: the axis word after it is read as ever.
TEST_F(GWordEffects, OtherGNumbersHaveNoEffect) {
  for (int f : kFamilies) {
    StartFamily(f);
    // The reference is taken anew per family because the start state differs between them, for
    // example in WorkCoordinateIndex.
    Parse("X5. Y6. Z7.");
    const std::vector<double> plain = Observed();
    for (int g = 0; g < 300; ++g) {
      if (HasMeaning(g, f)) continue;
      // These three are drilling and tapping cycles in kFamilyOsp only, where the table expects
      // CannedCycle 74, 83 and 84. In the other families they stay in the test as numbers without
      // effect.
      if (f == kFamilyOsp && (g == 274 || g == 283 || g == 284)) continue;
      SCOPED_TRACE("G" + std::to_string(g) + " in family " + std::to_string(f));
      // A new start for each number keeps the end point and modal state of the previous block out
      // of the comparison.
      StartFamily(f);
      Parse("G" + std::to_string(g) + " X5. Y6. Z7.");
      // Shows that the word was read and recorded, so that equal states below do not come from a
      // block that was skipped.
      EXPECT_EQ(M().CurrentGCode, g);
      EXPECT_EQ(Observed(), plain);
    }
  }
}

}  // namespace
}  // namespace korvel::test
