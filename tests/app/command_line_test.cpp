/*
 * Feeds command lines as text to ParseCommandLine and checks what lands in global state: the batch
 * and settings records, plus the shell, pitch, difference and box globals that some switches fill.
 * The fixture makes a temporary directory with a few small NC files the current one, because
 * relative names on a line are looked up there. The globals outlive a parse, so the table tests
 * reset them before each line. Helpers such as JoinArguments, ParseDiffArguments and
 * ParseMacroPathArgument are also called on their own, to pin their return values and what they
 * leave behind after a failure.
 */
#include "app/automation/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "support/temp_dir.h"
#include "work/run_shared.h"

namespace korvel {
namespace {

class CommandLine : public ::testing::Test {
 protected:
  // The order matters: the globals are cleared first, the subdirectory exists before c.nc is
  // written into it, and the current directory changes last, when the files that the rows name by
  // relative path are in place.
  void SetUp() override {
    ResetAllSubsystems();
    dir_.Write("a.nc", "G0X0\n");
    dir_.Write("b.nc", "G0X0\n");
    std::filesystem::create_directory(dir_.File("my nc"));
    dir_.Write("my nc/c.nc", "G0X0\n");
    cwd_ = std::make_unique<test::ScopedCurrentDir>(dir_.path());
  }
  // Gives up the current directory while dir_ still exists, then clears the globals so that
  // nothing parsed here reaches a later test.
  void TearDown() override {
    cwd_.reset();
    ResetAllSubsystems();
  }
  // Both accessors return references to the globals, not copies, so a call made after another
  // parse or reset shows the new state.
  const CommandLineBatch& B() const { return gCommandLineBatch; }
  const CommandLineSettings& C() const { return gCommandLineSettings; }
  bool NoDisplay() const { return gShellShared.noDisplayMode != 0; }
  bool Iconic() const { return gCutRunState.mainWindowIconic != 0; }

  // Declared before cwd_ and therefore destroyed after it; cwd_ was built on this directory's
  // path.
  test::TempDir dir_;
  std::unique_ptr<test::ScopedCurrentDir> cwd_;
};

// One row of a table: the line to parse and the checks to run on the result. The checks get both
// records, and a row leaves the one it doesn't need unnamed. Rows that call NoDisplay or Iconic
// must capture this.
struct Case {
  const char* line;
  std::function<void(const CommandLineBatch&, const CommandLineSettings&)> check;
};

TEST_F(CommandLine, ATableOfCommandLinesGivesTheirSettings) {
  const std::vector<Case> cases = {
      {"a.nc b.nc",
       [](auto& b, auto&) {
         // The last NC program named wins, and ncGiven stays a flag of 1 instead of counting two
         // files. A runMode of -1 means that no run mode was chosen.
         EXPECT_EQ(gShellFiles.ncFilePath, "b.nc");
         EXPECT_EQ(b.ncGiven, 1);
         EXPECT_EQ(b.runMode, -1);
         EXPECT_EQ(b.batchPending, 1);
       }},
      {"a.nc missing.nc",
       [](auto& b, auto&) {
         // A missing second file also drops the good first one: the path ends up empty instead of
         // falling back to a.nc.
         EXPECT_EQ(gShellFiles.ncFilePath, "");
         ASSERT_EQ(b.problems.size(), 1u);
         EXPECT_NE(b.problems[0].find("missing.nc"), std::string::npos);
       }},
      {"my nc/c.nc -X2",
       [](auto& b, auto&) {
         // The name has a blank and no quotes, yet it is taken whole. SetUp creates this file, and
         // -X2 after it is still read as a switch.
         EXPECT_EQ(gShellFiles.ncFilePath, "my nc/c.nc");
         EXPECT_EQ(b.runMode, 2);
       }},
      // A misspelt name does not swallow the switches after it.
      {"misspelt.nc -X5 -O out.stl",
       [](auto& b, auto&) {
         EXPECT_EQ(gShellFiles.ncFilePath, "");
         EXPECT_EQ(b.runMode, 5);
         EXPECT_EQ(b.batchErrorExit, 1);
         EXPECT_EQ(b.saveWorkPath, "out.stl");
         EXPECT_EQ(b.saveWorkFormat, 2);
       }},
      {"-X4ns2 a.nc",
       [](auto& b, auto&) {
         // Letters after the mode digit are options and can be chained: n sets noReportFiles and
         // s2 picks simulation plugin 2. Without an f, fastRun stays 0.
         EXPECT_EQ(b.runMode, 4);
         EXPECT_EQ(b.simulationPlugin, 2);
         EXPECT_EQ(b.noReportFiles, 1);
         EXPECT_EQ(b.fastRun, 0);
       }},
      {"-X4f a.nc",
       [](auto& b, auto&) {
         EXPECT_EQ(b.runMode, 4);
         EXPECT_EQ(b.fastRun, 1);
         EXPECT_EQ(b.noReportFiles, 0);
       }},
      {"-X5fn a.nc",
       [](auto& b, auto&) {
         // The letter n depends on the mode: with mode 4 it sets noReportFiles, with mode 5 it
         // sets noEventLists.
         EXPECT_EQ(b.fastRun, 1);
         EXPECT_EQ(b.noEventLists, 1);
       }},
      {"-X 6s a.nc",
       [](auto& b, auto&) {
         // A blank may stand between -X and its mode, and an s without a digit means plugin 1.
         EXPECT_EQ(b.runMode, 6);
         EXPECT_EQ(b.simulationPlugin, 1);
       }},
      {"-X6",
       [this](auto& b, auto&) {
         // With no NC program the run mode goes back to -1, but the effects meant for an
         // unattended start remain: error exit, no display and a minimized window.
         EXPECT_EQ(b.runMode, -1);
         EXPECT_EQ(b.batchErrorExit, 1);
         EXPECT_TRUE(NoDisplay());
         EXPECT_TRUE(Iconic());
       }},
      {"-D work -XR 2 -O out.stl",
       [this](auto& b, auto&) {
         // A work name without an extension gets .DMF, while out.stl keeps its own and selects
         // save format 2. Changing a work needs no NC program, so runMode stays -1.
         EXPECT_EQ(b.workPath, "work.DMF");
         EXPECT_EQ(b.rotateMode, 2);
         EXPECT_EQ(b.saveWorkPath, "out.stl");
         EXPECT_EQ(b.saveWorkFormat, 2);
         EXPECT_EQ(b.runMode, -1);
         EXPECT_TRUE(NoDisplay());
       }},
      {"-D work -XR 2",
       [](auto& b, auto&) {
         // The same rotation without a save target is dropped: rotateMode returns to 0, though the
         // work itself is still given and pending.
         EXPECT_EQ(b.rotateMode, 0);
         EXPECT_EQ(b.workGiven, 1);
         EXPECT_EQ(b.batchPending, 1);
       }},
      {"-D w.dmf -XA L model -O out.dmf",
       [](auto& b, auto&) {
         // The letter L gives merge mode -1 and H gives 1. The model path after it gets the
         // default extension just as a work path does.
         EXPECT_EQ(b.mergeMode, -1);
         EXPECT_EQ(b.mergeModelPath, "model.DMF");
         EXPECT_EQ(b.saveWorkFormat, 1);
       }},
      {"-T atc,7",
       [](auto&, auto& c) {
         EXPECT_EQ(c.toolTablePath, "atc.TTL");
         EXPECT_EQ(c.initialToolNumber, 7);
         EXPECT_EQ(gShellShared.commandLineToolNumber, 7);
       }},
      {"-XD0.05N3K,1.5 -D w -O o",
       [](auto& b, auto& c) {
         const DifferenceSettings& d = gDifferenceSettings;
         // The argument splits into margin 0.05, N for direction 1, pen 3 (which also turns
         // markByPen on), K, and growth radius 1.5 after the comma. There is no sign in front, and
         // side is 1 here; ParseDiffArguments leaves side as it was in that case.
         EXPECT_EQ(d.side, 1);
         EXPECT_DOUBLE_EQ(d.margin, 0.05);
         EXPECT_EQ(d.direction, 1);
         EXPECT_EQ(d.markByPen, 1);
         EXPECT_EQ(d.pen, 3);
         EXPECT_EQ(d.clearUnmarked, 0);
         EXPECT_DOUBLE_EQ(d.growthRadius, 1.5);
         EXPECT_EQ(b.differencePaint, 1);
         EXPECT_EQ(c.differenceArgumentsGiven, 1);
       }},
      {"-D(100,50,30,0,0,-10)",
       [](auto& b, auto& c) {
         // A parenthesis directly after -D makes it a box instead of a file, so workPath stays
         // empty. The larger corner comes first: 100, 50, 30 are the maxima and 0, 0, -10 the
         // minima.
         const WorkDefinitionBox& box = gWorkDefinitionBox;
         EXPECT_EQ(box.maxX, 100);
         EXPECT_EQ(box.maxZ, 30);
         EXPECT_EQ(box.minZ, -10);
         EXPECT_EQ(c.workBoxGiven, 1);
         EXPECT_EQ(b.workPath, "");
       }},
      {"-(10,20,800,600)",
       [](auto&, auto& c) {
         EXPECT_EQ(c.windowPlacementGiven, 1);
         EXPECT_EQ(c.windowX, 10);
         EXPECT_EQ(c.windowY, 20);
         EXPECT_EQ(c.windowWidth, 800);
         EXPECT_EQ(c.windowHeight, 600);
       }},
      {"-G3 -F 15",
       [](auto& b, auto&) {
         EXPECT_EQ(b.processorIndex, 3);
         EXPECT_EQ(gShellLayout.panelFontHeight, 15);
       }},
      {"-S(1,2.5,-3) -P(0.5,0.25)",
       [](auto&, auto& c) {
         // In -P the first number is the grid pitch and the second the move pitch. The values can
         // be compared exactly because binary floating point holds them without rounding.
         EXPECT_EQ(c.controlPointGiven, 1);
         EXPECT_EQ(gToolPosition.controlPoint[1], 2.5);
         EXPECT_EQ(gToolPosition.controlPoint[2], -3);
         EXPECT_EQ(gPitchSettings.gridPitch, 0.5);
         EXPECT_EQ(gPitchSettings.movePitch, 0.25);
       }},
      {"-IC colors -I setup",
       [](auto&, auto& c) {
         // -IC counts as the color switch when the word ends there; the next row shows that -ICfoo
         // is read as -I with the name Cfoo.
         EXPECT_EQ(c.colorFilePath, "colors.CTC");
         EXPECT_EQ(c.settingsFileName, "setup.INI");
       }},
      {"-ICfoo",
       [](auto&, auto& c) {
         EXPECT_EQ(c.settingsFileName, "Cfoo.INI");
         EXPECT_EQ(c.colorFileGiven, 0);
       }},
      {"-V6 a.nc",
       [this](auto& b, auto&) {
         // The digit holds for a verification on its own. When a run is asked for too, as in the
         // next row with -X2, verifyMode becomes 1 whatever digit was given.
         EXPECT_EQ(b.verifyMode, 6);
         EXPECT_TRUE(NoDisplay());
       }},
      {"-X2 -V6 a.nc", [](auto& b, auto&) { EXPECT_EQ(b.verifyMode, 1); }},
      {"-VA",
       [](auto& b, auto&) {
         EXPECT_EQ(b.verifyMode, 1);
         EXPECT_EQ(b.verifyAfterRun, 1);
       }},
      {"-Q -Z9 /W",
       [](auto& b, auto&) {
         // Letters that belong to no switch are skipped silently: they add no problem and start
         // nothing.
         EXPECT_EQ(b.batchPending, 0);
         EXPECT_TRUE(b.problems.empty());
       }},
      {"\"unterminated.nc",
       [](auto& b, auto&) {
         ASSERT_FALSE(b.problems.empty());
         EXPECT_NE(b.problems[0].find("quote"), std::string::npos);
       }},
      {"-D w -O out.stl,b",
       [](auto& b, auto&) {
         // A suffix after the comma refines the format chosen by the extension: .stl alone gives
         // 2, with b it gives 3 and with b2 it gives 4.
         EXPECT_EQ(b.saveWorkPath, "out.stl");
         EXPECT_EQ(b.saveWorkFormat, 3);
       }},
      {"-D w -O \"my out.stl\",b2",
       [](auto& b, auto&) {
         // The quotes end before the comma, so the suffix stays outside the name and the blank
         // stays inside it.
         EXPECT_EQ(b.saveWorkPath, "my out.stl");
         EXPECT_EQ(b.saveWorkFormat, 4);
       }},
      {"-D w -O out.wrl,z", [](auto& b, auto&) { EXPECT_EQ(b.saveWorkFormat, 6); }},
      {"-D w -O out",
       [](auto& b, auto&) {
         EXPECT_EQ(b.saveWorkPath, "out.DMF");
         EXPECT_EQ(b.saveWorkFormat, 1);
       }},
      {"-DX(10,20,30) w",
       [](auto& b, auto&) {
         // The first two numbers are the pivot and the third is the angle in degrees: sin 30 =
         // 0.5. The axis counts from 0 for X, and the sine is compared with a tolerance because it
         // is computed.
         const CommandLineRotation& r = b.modelRotation;
         EXPECT_EQ(r.on, 1);
         EXPECT_EQ(r.axis, 0);
         EXPECT_EQ(r.pivot[0], 10);
         EXPECT_NEAR(r.sine, 0.5, 1e-12);
         EXPECT_EQ(b.workPath, "w.DMF");
       }},
      {"-DZ w.stl",
       [](auto& b, auto&) {
         // Without parentheses the angle is 90 degrees, hence a sine of 1. The .stl name is kept
         // as typed.
         EXPECT_EQ(b.modelRotation.axis, 2);
         EXPECT_NEAR(b.modelRotation.sine, 1.0, 1e-12);
         EXPECT_EQ(b.workPath, "w.stl");
       }},
      {"-DPX101 w",
       [](auto& b, auto&) {
         // Here X is axis 1, unlike modelRotation, where X is 0. The digits 1, 0, 1 go to keep[0],
         // keep[1] and keep[2] in that order.
         const LoadAndReverse& r = b.loadAndReverse;
         EXPECT_EQ(r.axis, 1);
         EXPECT_EQ(r.keep[0], 1);
         EXPECT_EQ(r.keep[1], 0);
         EXPECT_EQ(r.keep[2], 1);
       }},
      {"-XO N2,0.5 -D w -O o",
       [](auto& b, auto& c) {
         // N2 gives offset mode 2 and the number after the comma is the offset. The value is
         // stored as a float, so the expected value is written as 0.5f.
         EXPECT_EQ(b.offsetMode, 2);
         EXPECT_EQ(gDefineSettings.offsetValue, 0.5f);
         EXPECT_EQ(c.offsetRequested, 1);
       }},
      {"-XP 12C -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.penStrip, 12); }},
      {"-XP AC -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.penStrip, 16); }},
      {"-XP P -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.paintMode, 1); }},
      {"w.dmf a.nc -X0 -O o.dmf",
       [](auto& b, auto&) {
         // With an NC program and run mode 0 the save format ends at 0, the value it also has when
         // no target was taken, although -O names a file.
         EXPECT_EQ(b.runMode, 0);
         EXPECT_EQ(b.saveWorkFormat, 0);
       }},
      {"-D w -O o.stl",
       [this](auto& b, auto&) {
         // Without an NC program, -D with -O is a plain conversion: the format follows the
         // extension and the window starts minimized. The next row adds a.nc without a run mode,
         // and the format falls to 0.
         EXPECT_EQ(b.saveWorkFormat, 2);
         EXPECT_TRUE(Iconic());
       }},
      {"a.nc -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.saveWorkFormat, 0); }},
      {"job.mac -X2 a.nc",
       [](auto& b, auto&) {
         // The extension alone makes this a macro; SetUp writes no job.mac, so the parser takes
         // the path without the file being there.
         EXPECT_EQ(b.macroGiven, 1);
         EXPECT_EQ(b.macroFilePath, "job.mac");
         EXPECT_EQ(b.batchPending, 1);
       }},
      {"setup.ini other.ini tools.ttl hanuc.ctl oguma.mtl colors.ctc",
       [](auto&, auto& c) {
         // Each bare file goes to the setting that its extension selects. Of two .ini files the
         // first is kept, the opposite of NC programs, where the last one wins. Extensions already
         // present keep their lower case.
         EXPECT_EQ(c.settingsFileName, "setup.ini");
         EXPECT_EQ(c.toolTablePath, "tools.ttl");
         EXPECT_EQ(c.controllerTablePath, "hanuc.ctl");
         EXPECT_EQ(c.machineTablePath, "oguma.mtl");
         EXPECT_EQ(c.colorFilePath, "colors.ctc");
       }},
      {"link.lnk",
       [](auto& b, auto&) {
         EXPECT_EQ(b.ncGiven, 0);
         EXPECT_EQ(b.problems.size(), 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Without this reset a row could pass on values left by the row before it, since a parse
    // doesn't have to write every field.
    ResetAllSubsystems();
    ParseCommandLine(c.line);
    // An ASSERT that fails inside a check returns from that lambda alone, so the remaining rows
    // still run.
    c.check(gCommandLineBatch, gCommandLineSettings);
  }
}

// Each switch letter, in either case, reaches its own field; the letters of
// no switch skip their word and the words after them still count.
TEST_F(CommandLine, EachSwitchLetterReachesItsField) {
  // Most rows check one field, enough to show that the letter arrived. The row -f 300 also shows a
  // limit: the font height is held at 200.
  const std::vector<Case> cases = {
      {"-i setup",
       [](auto&, auto& c) {
         EXPECT_EQ(c.settingsFileGiven, 1);
         EXPECT_EQ(c.settingsFileName, "setup.INI");
       }},
      {"-ic colours",
       [](auto&, auto& c) {
         EXPECT_EQ(c.colorFileGiven, 1);
         EXPECT_EQ(c.colorFilePath, "colours.CTC");
       }},
      {"-t tools",
       [](auto&, auto& c) {
         EXPECT_EQ(c.toolTableGiven, 1);
         EXPECT_EQ(c.toolTablePath, "tools.TTL");
         // Without a comma and number the initial tool number is 0, compared with 7 for "atc,7".
         EXPECT_EQ(c.initialToolNumber, 0);
       }},
      {"-C hanuc",
       [](auto&, auto& c) {
         EXPECT_EQ(c.controllerTableGiven, 1);
         EXPECT_EQ(c.controllerTablePath, "hanuc.CTL");
       }},
      {"-m oguma",
       [](auto&, auto& c) {
         EXPECT_EQ(c.machineTableGiven, 1);
         EXPECT_EQ(c.machineTablePath, "oguma.MTL");
       }},
      {"-K base", [](auto&, auto& c) { EXPECT_EQ(c.basicModelPath, "base.DMF"); }},
      {"-d w",
       [](auto& b, auto&) {
         EXPECT_EQ(b.workGiven, 1);
         EXPECT_EQ(b.workPath, "w.DMF");
       }},
      {"-d w -o out.stl",
       [](auto& b, auto&) {
         EXPECT_EQ(b.saveWorkPath, "out.stl");
         EXPECT_EQ(b.saveWorkFormat, 2);
       }},
      {"-s(1,2,3)", [](auto&, auto& c) { EXPECT_EQ(c.controlPointGiven, 1); }},
      {"-p(0.5,0)",
       [](auto&, auto&) {
         // An explicit grid pitch turns pitchAuto off, and a move pitch of 0 is accepted.
         EXPECT_EQ(gPitchSettings.gridPitch, 0.5);
         EXPECT_EQ(gPitchSettings.pitchAuto, 0);
       }},
      {"-g 2", [](auto& b, auto&) { EXPECT_EQ(b.processorIndex, 2); }},
      {"-f 300", [](auto&, auto&) { EXPECT_EQ(gShellLayout.panelFontHeight, 200); }},
      {"-v", [](auto& b, auto&) { EXPECT_EQ(b.verifyMode, 1); }},
      {"-v5 a.nc", [](auto& b, auto&) { EXPECT_EQ(b.verifyMode, 5); }},
      {"-x2 a.nc", [](auto& b, auto&) { EXPECT_EQ(b.runMode, 2); }},
      {"-xah m -D w -O o",
       [this](auto& b, auto&) {
         EXPECT_EQ(b.mergeMode, 1);
         EXPECT_EQ(b.mergeModelPath, "m.DMF");
         EXPECT_TRUE(NoDisplay());
       }},
      {"-XA L m -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.mergeMode, -1); }},
      {"-XMS(1,2,3) -D w -O o",
       [](auto& b, auto&) {
         // S gives move mode 1 and O gives 2; a blank is allowed before the O, as the next row
         // shows.
         EXPECT_EQ(b.moveMode, 1);
         EXPECT_EQ(b.move[2], 3);
       }},
      {"-xm o(4,5,6) -D w -O o",
       [](auto& b, auto&) {
         EXPECT_EQ(b.moveMode, 2);
         EXPECT_EQ(b.move[0], 4);
       }},
      {"-xr5 -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.rotateMode, 5); }},
      {"-xp c -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.paintMode, 2); }},
      {"-xo z,1.5 -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.offsetMode, 11); }},
      {"-xd0.1 -D w -O o", [](auto& b, auto&) { EXPECT_EQ(b.differencePaint, 1); }},
      {"/X2 a.nc", [](auto& b, auto&) { EXPECT_EQ(b.runMode, 2); }},
      {"-Q7 a.nc",
       [](auto& b, auto&) {
         EXPECT_EQ(b.ncGiven, 1);
         EXPECT_EQ(gShellFiles.ncFilePath, "a.nc");
       }},
      {"- a.nc", [](auto& b, auto&) { EXPECT_EQ(b.ncGiven, 1); }},
      {"-", [](auto& b, auto&) { EXPECT_EQ(b.ncGiven, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetAllSubsystems();
    ParseCommandLine(c.line);
    c.check(gCommandLineBatch, gCommandLineSettings);
  }
}

// An absolute path may begin with the same slash as a switch. The parser has to keep the file
// whole and still read /X2 as run mode 2.
TEST_F(CommandLine, AnAbsolutePathIsAFileAndASlashWordIsASwitch) {
  std::string abs = dir_.File("a.nc");
  ParseCommandLine(abs + " /X2");
  EXPECT_EQ(gShellFiles.ncFilePath, abs);
  EXPECT_EQ(B().runMode, 2);
}

// Every switch with a malformed argument is refused with a message that
// names it; nothing of it is taken, and the rest of the line cannot start
// a run on a guess.
TEST_F(CommandLine, MalformedSwitchesAreRefusedWithAMessage) {
  // 300 characters exceed the 255 allowed for a path but stay below the 1024 at which a whole
  // argument is refused, so these rows reach the path check. The row of 1100 characters reaches
  // the other one.
  const std::string longPath(300, 'p');
  const struct {
    // A std::string because some rows are built by concatenation at run time.
    std::string line;
    const char* said;  // part of the message
  } cases[] = {
      {"-P(0.5,0.5 a.nc", "-P: the parenthesis is not closed"},
      {"-P 0.5,0.5 a.nc", "-P: numbers in parentheses expected"},
      {"-P(0.5) a.nc", "-P: 2 numbers expected"},
      {"-P(0.5,x) a.nc", "-P: not a number: \"x\""},
      {"-P(0.5,1e999) a.nc", "-P: number out of range"},
      {"-P(-1,1) a.nc", "-P: a pitch cannot be negative"},
      {"-P(0.5,,1) a.nc", "-P: not a number: \"\""},
      {"-S(1,2) a.nc", "-S: 3 numbers expected"},
      {"-S(1,2,3z) a.nc", "-S: not a number"},
      {"-D(100,80,30,0,0) a.nc", "-D: 6 numbers expected"},
      {"-D(0,0,0,100,80,30) a.nc", "-D: the first corner must be the larger one"},
      {"-D(100,80,1e999,0,0,0) a.nc", "-D: number out of range"},
      {"-DX(0,0,1e999) w.dmf", "-DX: number out of range"},
      {"-DZ(0) w.dmf", "-DZ: 2 or 3 numbers expected"},
      {"-XMS(1e999,0,0) -D w.dmf -O o.dmf", "-XM: number out of range"},
      {"-XMS 1,2,3 -D w.dmf -O o.dmf", "-XM: numbers in parentheses expected"},
      {"-XMQ(1,2,3) -D w.dmf -O o.dmf", "-XM: S or O expected"},
      {"-XOZ,abc -D w.dmf -O o.dmf", "-XO: not a number"},
      {"-XOQ -D w.dmf -O o.dmf", "-XO: Z, N or H expected"},
      {"-XR9 -D w.dmf -O o.dmf", "-XR: 1 to 5 expected"},
      {"-XAQ m.dmf -D w.dmf -O o.dmf", "-XA: H or L expected"},
      {"-XPQ -D w.dmf -O o.dmf", "-XP: P, C, <pen>C or AC expected"},
      {"-X9 a.nc", "-X: a run mode 0 to 7 expected"},
      {"-Xq a.nc", "-X: a run mode 0 to 7 expected"},
      {"-T atc,x a.nc", "-T: not a number"},
      {"-G x a.nc", "-G: not a number"},
      {"-G", "-G: a number expected"},
      {"-F 1.2.3", "-F: not a number"},
      {"-(0,0,800 a.nc", "-(: the parenthesis is not closed"},
      {"-(0,0,800,y) a.nc", "-(: not a number"},
      {"-T \"atc.ttl a.nc", "a quote is not closed"},
      {"-T " + longPath, "tool table: path longer than 255 characters"},
      {"-O " + longPath, "save target: path longer than 255 characters"},
      {"-D " + longPath, "work file: path longer than 255 characters"},
      {"-K " + longPath, "basic model: path longer than 255 characters"},
      {std::string(1100, 'm') + ".mac", "argument of 1024 characters or more"},
      {"-X6 -D", "-D: a work file or a box expected"},
      {"-X6 a.nc -T", "tool table: a path expected after -T"},
      {"-X5 a.nc -O", "-O: a save target expected"},
      {"-X5 a.nc -K", "-K: a basic model expected"},
      {"-XO", "-XO: Z, N or H expected"},
      {"-X6", "need an NC program"},
  };
  for (const auto& c : cases) {
    // The long rows are cut to 60 characters to keep the failure output readable.
    SCOPED_TRACE(c.line.substr(0, 60));
    ResetAllSubsystems();
    ParseCommandLine(c.line);
    EXPECT_EQ(B().refused, 1);
    // Must stop the test here, since the message below reads problems[0].
    ASSERT_FALSE(B().problems.empty());
    bool said = false;
    // One line can raise several problems, so the expected text may be in any of them and not just
    // in the first.
    for (const std::string& p : B().problems) said = said || p.find(c.said) != std::string::npos;
    EXPECT_TRUE(said) << B().problems[0];
  }
}

// The numbers of a switch may have blanks around them inside the
// parentheses, and -P makes the pitch every new work takes.
TEST_F(CommandLine, SwitchNumbersMayHoldBlanksAndThePitchIsTheConfiguredOne) {
  ParseCommandLine("-P ( 0.5 , 0.25 ) -S(1, 2, 3) -D( 100, 80 ,30,0,0, -5 ) a.nc");
  // The conditional keeps the failure message from indexing an empty list, which is the normal
  // case here.
  EXPECT_EQ(B().refused, 0) << (B().problems.empty() ? "" : B().problems[0]);
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 0.5);
  EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, 0.5);
  EXPECT_EQ(gPitchSettings.pitchAuto, 0);
  EXPECT_DOUBLE_EQ(gPitchSettings.movePitch, 0.25);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[2], 3.0);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.minZ, -5.0);
  // A box counts as naming a work, even though it gives no path.
  EXPECT_EQ(B().workNamed, 1);
  // The shell hands such a word over whole; joined, it must not become a
  // quoted file name.
  const char* argv[] = {"korvel", "-P", "(0.5, 0.5)", "-P(0.5, 0.25)", "my nc/c.nc"};
  // The count of 5 includes the program name, which is left out of the result. Of the words with
  // blanks, only the file name gets quotes.
  EXPECT_EQ(JoinArguments(5, argv), "-P (0.5, 0.5) -P(0.5, 0.25) \"my nc/c.nc\"");
}

TEST_F(CommandLine, OverLongArgumentsAreRefusedWithAMessage) {
  ParseCommandLine(std::string(1100, 'x') + ".nc");
  EXPECT_EQ(B().ncGiven, 0);
  ASSERT_EQ(B().problems.size(), 1u);
  // Needed so that the count of 1 below belongs to the second line alone.
  ResetAllSubsystems();
  ParseCommandLine("-T " + std::string(300, 't'));
  EXPECT_EQ(C().toolTableGiven, 0);
  EXPECT_EQ(B().problems.size(), 1u);
}

TEST_F(CommandLine, ArgumentsAreJoinedAsTheSystemGivesThem) {
  const char* argv[] = {"korvel", "my nc/c.nc", "-X2", "-O", "\"a b\",b"};
  std::string line = JoinArguments(5, argv);
  // The file name with a blank gains quotes, while the word that brings its own quotes passes
  // through unchanged.
  EXPECT_EQ(line, "\"my nc/c.nc\" -X2 -O \"a b\",b");
  ParseCommandLine(line);
  EXPECT_EQ(gShellFiles.ncFilePath, "my nc/c.nc");
  // "a b" has no extension and so takes format 1; the suffix b doesn't change that as it does for
  // .stl.
  EXPECT_EQ(B().saveWorkFormat, 1);
}

TEST_F(CommandLine, DifferenceArgumentsAloneAndWithTextAfterThem) {
  // Set to -1 beforehand so that a text without a sign can be seen to leave it alone.
  gDifferenceSettings.side = -1;
  EXPECT_EQ(ParseDiffArguments("0.05N3K,1.5"), 0);
  EXPECT_EQ(gDifferenceSettings.side, -1) << "no sign leaves the area";
  EXPECT_EQ(ParseDiffArguments("+0.2"), 0);
  EXPECT_EQ(gDifferenceSettings.side, 1);
  // Unlike side, direction and markByPen don't carry over: the first text set them with N3, and
  // this one, without letters, puts them back to 0.
  EXPECT_EQ(gDifferenceSettings.direction, 0);
  EXPECT_EQ(gDifferenceSettings.markByPen, 0);
  // The result is 1 when text remains after the arguments, here "more", and 0 when the text is
  // used up. Blanks between the parts are allowed.
  EXPECT_EQ(ParseDiffArguments("-0.1 H P ,2 more"), 1);
  EXPECT_EQ(gDifferenceSettings.side, -1);
  EXPECT_DOUBLE_EQ(gDifferenceSettings.growthRadius, 2.0);
}

TEST_F(CommandLine, InterferenceLettersSetTheFourCheckModes) {
  struct Row {
    const char* text;
    int modes[4];
  };
  // A letter's value depends on its position: Y gives 1 for the tool, 3 for the arbor and 2 for
  // height and chip width. Unknown or absent letters give 0. There is no reset between rows, so
  // "Y" must also clear the arbor mode 4 left by "XSXQ".
  const Row rows[] = {{" NNNN", {0, 0, 0, 0}}, {"YOOO", {1, 1, 1, 1}}, {"SCYY", {2, 2, 2, 2}},
                      {"NYSS", {0, 3, 3, 3}},  {"XSXQ", {0, 4, 0, 0}}, {"Y", {1, 0, 0, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    ParseInterferenceCheckOptions(r.text);
    EXPECT_EQ(gDefineSettings.toolInterferenceMode, r.modes[0]);
    EXPECT_EQ(gDefineSettings.arborCheckMode, r.modes[1]);
    EXPECT_EQ(gDefineSettings.heightCheckMode, r.modes[2]);
    EXPECT_EQ(gDefineSettings.chipWidthCheckMode, r.modes[3]);
  }
}

TEST_F(CommandLine, FolderMacrosAndMacroPathArguments) {
  gOutputSettings.ncDir = "/nc/";
  gDmfSettings.dmfDir = "/work/";
  std::string out;
  // Macro names ignore case, and the folder is inserted as it is, with its own trailing slash. A
  // short unknown name expands to nothing and still counts as success.
  EXPECT_TRUE(ExpandPathMacros("$(NCDIR)a.nc $(workdir)w.dmf $(other)x", &out));
  EXPECT_EQ(out, "/nc/a.nc /work/w.dmf x");
  // A name that is too long fails the whole expansion and empties the output, so no half-expanded
  // path remains.
  EXPECT_FALSE(ExpandPathMacros("$(averyveryverylongname)x", &out));
  EXPECT_EQ(out, "");

  EXPECT_EQ(ParseMacroPathArgument("x.nc\n", &out), std::string::npos) << "needs a blank first";
  std::string_view line = " \"$(ncdir)my prog.nc\" rest\n";
  // The result is the position at which to read on, here just behind the closing quote.
  EXPECT_EQ(ParseMacroPathArgument(line, &out), line.find(" rest"));
  EXPECT_EQ(out, "/nc/my prog.nc");
  // For an unquoted path the newline is consumed too: the tab is at 0, the name at 1 to 8 and the
  // newline at 9, so reading goes on at 10.
  EXPECT_EQ(ParseMacroPathArgument("\tplain.nc\n", &out), 10u);
  EXPECT_EQ(out, "plain.nc");
  EXPECT_EQ(ParseMacroPathArgument("  \n", &out), std::string::npos);

  // What does not fit is refused, never cut; "none" says nothing.
  std::string problem = "stale";
  // The stale text must be cleared even though nothing was found, so that a caller can tell an
  // absent argument from a refused one.
  EXPECT_EQ(ParseMacroPathArgument("  \n", &out, &problem), std::string::npos);
  EXPECT_EQ(problem, "");
  const std::string fits = " \"" + std::string(255, 'a') + "\"\n";
  // Exactly 255 characters still fit. The result points at the newline, which a quoted path leaves
  // unread.
  EXPECT_EQ(ParseMacroPathArgument(fits, &out, &problem), fits.size() - 1);
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(ParseMacroPathArgument(" \"" + std::string(256, 'a') + "\"\n", &out, &problem),
            std::string::npos);
  EXPECT_EQ(out, "");
  EXPECT_NE(problem.find("longer than 255"), std::string::npos) << problem;
  EXPECT_EQ(ParseMacroPathArgument(" $(averyveryverylongname)x\n", &out, &problem),
            std::string::npos);
  EXPECT_NE(problem.find("folder macro"), std::string::npos) << problem;
}

TEST_F(CommandLine, ASaveTargetWithoutAFileNameIsRefused) {
  for (const char* target : {",z", ",b", ",b2", ""}) {
    SCOPED_TRACE(target);
    std::string problem;
    // A suffix without a name is no target. Failure returns 0 with a message and leaves path and
    // format empty.
    EXPECT_EQ(TakeSaveTarget(target, &problem), 0);
    EXPECT_NE(problem, "");
    EXPECT_EQ(gCommandLineBatch.saveWorkPath, "");
    EXPECT_EQ(gCommandLineBatch.saveWorkFormat, 0);
    EXPECT_EQ(gCommandLineBatch.refused, 0) << "a macro's save refuses its line, not the start";
  }
  // The same mistake on the command line does refuse the start, and part.nc isn't taken as the
  // missing target.
  ParseCommandLine("-O,z part.nc");
  EXPECT_EQ(gCommandLineBatch.refused, 1);
  EXPECT_EQ(gCommandLineBatch.saveWorkPath, "");
}

TEST_F(CommandLine, DifferenceNumbersOutOfRangeChangeNothing) {
  // A copy of the whole record, so that a change to any compared field shows up.
  const DifferenceSettings before = gDifferenceSettings;
  // The exponents 309, 400 and 999 overflow a double. 2e6 and -3e6 do not, so a tighter limit
  // applies as well. In "0.1N3K,1e400" the bad number comes last, which shows that nothing is
  // stored before the whole text has passed.
  for (const char* text : {"+1e999H", "-1e309N", "0.1N3K,1e400", "+2e6H", "0.1H,-3e6"}) {
    SCOPED_TRACE(text);
    std::string problem;
    EXPECT_EQ(ParseDiffArguments(text, &problem), -1);
    EXPECT_NE(problem, "");
    EXPECT_TRUE(gDifferenceSettings == before);
  }
  std::string problem;
  // After the refusals a valid text is still accepted, and it leaves the message empty.
  EXPECT_EQ(ParseDiffArguments("0.05N3K,1.5", &problem), 0);
  EXPECT_EQ(problem, "");
  EXPECT_DOUBLE_EQ(gDifferenceSettings.margin, 0.05);
  EXPECT_DOUBLE_EQ(gDifferenceSettings.growthRadius, 1.5);
}

}  // namespace
}  // namespace korvel
