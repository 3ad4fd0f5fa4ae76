// The work definition and edit commands as the window sees them: sent with
// the batch thread's lParam arguments, or from the menu with their dialogs
// answered by the test.
#include "app/commands/work_edit_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/dialogs/file_dialogs.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/start/timers.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "run_fixture.h"
#include "settings/controller/controller_tables.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "work/difference_marking.h"
#include "work/dmf_file.h"
#include "work/model_rotation.h"
#include "work/reference_model.h"
#include "work/tool_length_report.h"
#include "work/work_backup.h"
#include "work/work_edits.h"
#include "work/work_offset.h"

namespace korvel::test {
namespace {

// The dialogs' answers: OK or Cancel, and what an OK leaves behind.
struct CommandScript {
  // Non-zero stands for OK and 0 for Cancel; the same value is handed back to the command as the
  // dialog's result.
  int answer = 1;
  // Counts a dialog whether it is answered with OK or Cancel, so a test can tell "asked and
  // refused" (1) from "did not ask" (0).
  int calls = 0;
  // A plain function pointer, so the lambdas given here cannot capture anything: they leave their
  // answer in the program's global settings, where the command looks for it after OK.
  void (*fill)() = nullptr;
};
// Global because the dialog hooks are bare function pointers with no place for a context. It
// outlives a test, which is why SetUp resets it.
CommandScript gScript;

// Stands in for a dialog without arguments. The fill runs for OK alone, so a cancelled dialog
// leaves the global settings exactly as the test prepared them.
int Scripted(WindowHandle) {
  ++gScript.calls;
  if (gScript.answer && gScript.fill) gScript.fill();
  return gScript.answer;
}

int ScriptedLoad(WindowHandle owner, int) {
  return Scripted(owner);
}

int gPreference = 1;
// The side is written even when the answer is Cancel, so a merge that looked at the preference
// without checking the result would show up in the cancelled case.
int ScriptedMerge(WindowHandle owner, int* preference) {
  *preference = gPreference;
  return Scripted(owner);
}

// Indexed by pen number: setting entries 3 and 8 to 1 checks pens 3 and 8.
int gPensToStrip[17];
// The array parameter is really a pointer, so the size to copy is taken from gPensToStrip. On
// Cancel the command's own array is left untouched.
int ScriptedPens(WindowHandle, int selected[17]) {
  ++gScript.calls;
  if (gScript.answer) std::memcpy(selected, gPensToStrip, sizeof gPensToStrip);
  return gScript.answer;
}

class WorkEdits : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The script and the pen list are globals shared by the tests of this program, so leftovers of
    // an earlier test are wiped before each one.
    gScript = CommandScript{};
    std::memset(gPensToStrip, 0, sizeof gPensToStrip);
    files_ = std::make_unique<ScriptedFileDialogResponder>();
    // A file dialog that no test has queued an answer for becomes a test failure that names its
    // title, which also proves that batch commands open none.
    files_->onUnexpected = [](const FileDialogRequest& r) {
      ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    };
  }
  void TearDown() override {
    // The base is torn down first, so the file dialog responder still exists while the window and
    // the program are being ended.
    RunFixture::TearDown();
    files_.reset();
  }

  // A stock work of nx x ny from the origin, every dialog answered by the
  // script.
  void Work(int nx, int ny, double pitch = 1.0, double top = 30) {
    // The program is started before the hooks are set, and the menu is refreshed last so that the
    // items match the new work. Tests that loop over cases call this once per round and pair it
    // with EndStart.
    StartWithWork(nx, ny, pitch, top);
    WorkEditDialogs& d = gWorkEditDialogs;
    d.defineBy2Points = d.defineByOrigin = d.offset = d.rotateMirror = d.move = d.xyzCut = d.thin =
        d.emphasis = d.removedVolume = d.differencePaint = &Scripted;
    d.reverseSetting = d.rotaryMethod = &ScriptedLoad;
    d.merge = &ScriptedMerge;
    d.stripPen = &ScriptedPens;
    UpdateWorkMenuItems(gShellWindows.mainMenu);
  }

  LResult Send(int id, LParam lParam = 0) {
    // The command runs inside SendMessage and its own result is kept; messages it posted are
    // handled afterwards, before the caller checks anything.
    LResult r = SendMessage(window_, kWmCommand, static_cast<WParam>(id), lParam);
    ProcessPendingEvents();
    return r;
  }

  // Nodes lie row by row, so with nx = 10 the node (9, 19) is element 19 * 10 + 9 = 199. The count
  // is read at each call: after a command has changed the grid the same arguments address the new
  // layout, and a reference taken earlier must not be used.
  float& H(int ix, int iy) { return gWorkHeights.current[iy * gWorkGrid.nx + ix]; }
  std::uint8_t& A(int ix, int iy) { return gWorkAttributes.current[iy * gWorkGrid.nx + ix]; }

  // Looks the item up by command id; a whole top-level menu is checked by position instead, as the
  // offset test does.
  bool Grayed(int id) const {
    return (GetMenuState(gShellWindows.mainMenu, static_cast<unsigned>(id), kMfByCommand) &
            kMfGrayed) != 0;
  }

  // Delivers the worker poll until it has killed itself.
  void DrivePoll(unsigned timer) {
    // The timer message is sent directly, so the test need not wait for a real timer. The limit
    // turns a worker that does not finish into failed expectations instead of an endless loop.
    for (int k = 0; k < 100000 && gShellRunState.workerOperationActive; ++k) {
      SendMessage(window_, kWmTimer, timer, 0);
      ProcessPendingEvents();
    }
  }

  std::unique_ptr<ScriptedFileDialogResponder> files_;
};

TEST_F(WorkEdits, AQuarterTurnOfATenByTwentyWorkGivesTwentyByTen) {
  Work(10, 20, 1.0);
  H(0, 0) = 5;   // the corner at the origin
  H(9, 19) = 7;  // the far corner
  // A model path and a model grid are put in place as witnesses: both belong to the work's old
  // orientation, and the turn has to drop them.
  gBasicModelPath = "base.dmf";
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR, 1), 1);
  EXPECT_EQ(gScript.calls, 0) << "the batch form asks nothing";
  EXPECT_EQ(gWorkGrid.nx, 20);
  EXPECT_EQ(gWorkGrid.ny, 10);
  EXPECT_EQ(gWorkGrid.lastColumn, 19);
  EXPECT_EQ(gWorkGrid.lastRow, 9);
  // Turned about the coordinate origin: the box turns with the work and its
  // maxima follow from the new origin and the exchanged counts.
  EXPECT_DOUBLE_EQ(gWorkBox.originX, -19.0);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, 0.0);
  // The far edge lies at count minus one pitches: 20 columns at pitch 1 span 19 units, from -19 to
  // 0. Y before the turn ran from 0 to 19 and has become X with its sign changed.
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, gWorkBox.originX + 19.0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxY, gWorkBox.originY + 9.0);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.maxX, gWorkBox.maxX);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.maxY, gWorkBox.maxY);
  // A quarter turn sends (ix, iy) to (19 - iy, ix). Hence (0, 0) lands on (19, 0) and (9, 19) on
  // (0, 9); two marked opposite corners are enough to tell this turn from the opposite one.
  EXPECT_EQ(H(19, 0), 5) << "(0, 0) goes to (ny - 1, 0)";
  EXPECT_EQ(H(0, 9), 7);
  EXPECT_TRUE(gBasicModelPath.empty());
  EXPECT_FALSE(gBasicModelGrid.heights.data);
  // And back: the work is the one it was.
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR, 3), 1);
  // Code 3 is three further quarter turns, so together with code 1 it makes a full circle. Origin,
  // counts and both marked corners must be back, which would expose any drift in the box or loss
  // of nodes.
  EXPECT_EQ(gWorkGrid.nx, 10);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 0.0);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, 0.0);
  EXPECT_EQ(H(0, 0), 5);
  EXPECT_EQ(H(9, 19), 7);
}

TEST_F(WorkEdits, RotationFromTheDialogTakesTheCodeItLeaves) {
  Work(4, 3);
  // An lParam of 0 means that the dialog is asked, and the code is then taken from the global it
  // leaves.
  gScript.fill = [] { gRotateMirrorCode = kMirrorX; };
  H(0, 1) = 9;
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR, 0), 1);
  EXPECT_EQ(gScript.calls, 1);
  EXPECT_EQ(gWorkGrid.nx, 4);
  // The mirror keeps the counts and exchanges columns: column 0 of 4 becomes 4 - 1 - 0 = 3, in the
  // same row.
  EXPECT_EQ(H(3, 1), 9);
  EXPECT_TRUE(Grayed(IDM_WORK_DIFFERENCE_PAINT));
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR, 6), 0) << "no such code";
}

TEST_F(WorkEdits, TheBatchMoveTakesTheCommandLineValues) {
  Work(5, 5);
  gCommandLineBatch.move[0] = 10;
  gCommandLineBatch.move[1] = -4;
  gCommandLineBatch.move[2] = 2;
  // With 1 the three values are a shift: X runs from 0..4 to 10..14, and the heights of 30 rise by
  // 2 to 32.
  EXPECT_EQ(Send(IDM_WORK_MOVE, 1), 1);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 10);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, -4);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 14);
  EXPECT_FLOAT_EQ(H(2, 2), 32);
  // To a position: the lowest Z lands on the given Z.
  gCommandLineBatch.move[0] = 0;
  gCommandLineBatch.move[1] = 0;
  gCommandLineBatch.move[2] = -5;
  // With 2 the values are a target. The origin stands at 10 by now, so a shift by 0 would leave it
  // there; ending at 0 shows that the value was read as a position.
  EXPECT_EQ(Send(IDM_WORK_MOVE, 2), 1);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, -5);
  EXPECT_EQ(gScript.calls, 0);
}

TEST_F(WorkEdits, UndoAfterAMenuMoveShowsTheMovedWork) {
  Work(5, 5);
  // The later swap says something about the move only if the program keeps a backup at all.
  ASSERT_TRUE(gDmfSettings.workDataLevel.keepBackup);
  gScript.fill = [] {
    gWorkMoveSettings.mode = 1;
    gWorkMoveSettings.shift[0] = 3;
    gWorkMoveSettings.shift[1] = 0;
    gWorkMoveSettings.shift[2] = 1;
  };
  EXPECT_EQ(Send(IDM_WORK_MOVE, 0), 1);
  const WorkSnapshot moved = TakeWork();
  EXPECT_FLOAT_EQ(H(0, 0), 31);
  SwapWorkBackup();  // what the undo key does
  // The swap brings up the other copy, and it has to equal the work after the move. A backup still
  // holding the unmoved heights would put 30 back while the box already stood at X = 3.
  EXPECT_EQ(TakeWork(), moved);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 3);
  EXPECT_TRUE(Grayed(IDM_WORK_DIFFERENCE_PAINT));
}

TEST_F(WorkEdits, StripPenClearsOnlyTheCheckedPens) {
  Work(4, 1);
  // Builds an attribute byte: the low three bits of the pen go to bits 1 to 3, and 0x40 marks pens
  // from 8 upwards. Pen 3 gives 0x06, pen 5 gives 0x0A, and pen 8 gives 0x40 alone because its low
  // bits are zero.
  auto withPen = [](int pen, std::uint8_t other) {
    return static_cast<std::uint8_t>(other | ((pen & 7) << 1) | (pen >= 8 ? 0x40 : 0));
  };
  A(0, 0) = withPen(3, kAttrPaint | kAttrLeftOfTravel);
  A(1, 0) = withPen(5, kAttrPaint);
  A(2, 0) = withPen(8, kAttrForeign | kAttrRightOfTravel);
  A(3, 0) = kAttrPaint;
  gPensToStrip[3] = gPensToStrip[8] = 1;
  EXPECT_EQ(Send(IDM_WORK_STRIP_PEN), 1);
  // The pen bits go while the paint, travel side and foreign bits stay. Node 1 carries a pen that
  // was not checked and node 3 none, so both must come through unchanged.
  EXPECT_EQ(A(0, 0), kAttrPaint | kAttrLeftOfTravel);
  EXPECT_EQ(A(1, 0), withPen(5, kAttrPaint));
  EXPECT_EQ(A(2, 0), kAttrForeign | kAttrRightOfTravel);
  EXPECT_EQ(A(3, 0), kAttrPaint);
  // The pen code is not the pen number: it is the pen bits of the attribute moved down by one, so
  // pen 8 (0x40) has code 32 while pen 3 (0x06) keeps code 3.
  EXPECT_EQ(PenCodeOfPen(8), 32);
  EXPECT_EQ(PenCodeOfAttribute(withPen(8, 0)), 32);
  EXPECT_EQ(PenCodeOfAttribute(withPen(3, 0)), 3);
}

TEST_F(WorkEdits, WithoutDisplayStripPenTakesItsPenFromLParam) {
  Work(3, 1);
  gShellShared.noDisplayMode = 1;
  A(0, 0) = 0x0A | kAttrPaint;  // pen 5
  A(1, 0) = 0x4A;               // pen 13
  A(2, 0) = 0x06;               // pen 3
  // Without display the lParam is the pen number itself. Pen 13 is 0x4A, that is 0x40 plus 5 << 1;
  // it shares its low bits with pen 5 (0x0A), so comparing those bits alone would wrongly clear
  // node 0 as well.
  EXPECT_EQ(Send(IDM_WORK_STRIP_PEN, 13), 1);
  EXPECT_EQ(A(0, 0), 0x0A | kAttrPaint);
  EXPECT_EQ(A(1, 0), 0);
  // The value 16 strips whatever pen a node has: pens 5 and 3 both go in one call, and the paint
  // bit of node 0 remains.
  EXPECT_EQ(Send(IDM_WORK_STRIP_PEN, 16), 1);
  EXPECT_EQ(A(0, 0), kAttrPaint);
  EXPECT_EQ(A(2, 0), 0);
  EXPECT_EQ(gScript.calls, 0);
  gShellShared.noDisplayMode = 0;
}

TEST_F(WorkEdits, PaintAllAndStripPaintChangeOnlyThePaintBit) {
  Work(3, 3);
  // One node starts with pen 3 and a travel side, so that both commands can be seen to leave the
  // neighbouring bits of the same byte alone.
  A(1, 1) = 0x06 | kAttrLeftOfTravel;
  const WorkBackupState before = gWorkBackupState;
  EXPECT_EQ(Send(IDM_WORK_PAINT_ALL), 1);
  EXPECT_EQ(gWorkMarksState, 1);
  EXPECT_EQ(A(0, 0), kAttrPaint);
  EXPECT_EQ(A(1, 1), 0x06 | kAttrLeftOfTravel | kAttrPaint);
  EXPECT_EQ(Send(IDM_WORK_STRIP_PAINT), 1);
  EXPECT_EQ(gWorkMarksState, 0);
  EXPECT_EQ(A(0, 0), 0);
  EXPECT_EQ(A(1, 1), 0x06 | kAttrLeftOfTravel);
  EXPECT_EQ(gWorkBackupState.nx, before.nx) << "no backup for attribute bits";
}

TEST_F(WorkEdits, OffsetCodesOfTheBatchSwitch) {
  struct Case {
    int code;
    int direction, paintedOnly;
  };
  // The switch packs two choices into one number: code = 10 * (direction - 1) + 1 + paintedOnly.
  // Code 12, for example, is direction 2 with painted nodes alone, and 21 is direction 3 for the
  // whole work.
  for (const Case& c : {Case{1, 1, 0}, Case{2, 1, 1}, Case{11, 2, 0}, Case{12, 2, 1},
                        Case{21, 3, 0}, Case{22, 3, 1}}) {
    Work(6, 6);
    gDefineSettings.offsetValue = 2;
    // One painted node tells the two forms apart: (2, 2) rises to 32 in both, while the unpainted
    // (0, 0) rises only when the whole work is offset.
    A(2, 2) = kAttrPaint;
    // Untouched stock: a Z shift at once, except horizontally where
    // nothing changes.
    const LResult r = Send(IDM_WORK_OFFSET, c.code);
    EXPECT_EQ(gOffsetSettings.direction, c.direction) << c.code;
    EXPECT_EQ(gOffsetSettings.paintedOnly, c.paintedOnly) << c.code;
    // Flat, untouched stock needs no ball offset, so the result is there when Send returns and no
    // poll has to be driven.
    EXPECT_EQ(gShellRunState.workerOperationActive, 0) << c.code;
    if (c.direction == 3) {
      EXPECT_EQ(r, 0) << c.code;
      EXPECT_FLOAT_EQ(H(2, 2), 30) << c.code;
    } else {
      EXPECT_EQ(r, 1) << c.code;
      EXPECT_FLOAT_EQ(H(2, 2), 32) << c.code;
      EXPECT_FLOAT_EQ(H(0, 0), c.paintedOnly ? 30 : 32) << c.code;
    }
    // Each round has started the program anew, so it is ended here before the next Work.
    EndStart();
  }
}

TEST_F(WorkEdits, OffsetOfZeroDoesNothingAndTakesNoBackup) {
  Work(4, 4);
  gDefineSettings.offsetValue = 0;
  H(1, 1) = 10;
  // The saved copy holds 10 and the work then gets 12. Had the offset taken a backup before
  // finding that there was nothing to do, the swap below would bring 12 instead of 10.
  SaveWorkBackup();
  H(1, 1) = 12;  // the backup now differs from the work
  const WorkSnapshot before = TakeWork();
  EXPECT_EQ(Send(IDM_WORK_OFFSET, 11), 0);
  EXPECT_EQ(TakeWork(), before);
  SwapWorkBackup();
  EXPECT_FLOAT_EQ(H(1, 1), 10) << "the backup was not renewed";
}

TEST_F(WorkEdits, ANormalOffsetOfAChangedWorkRunsOnTheWorkersAndEndsInItsTimer) {
  Work(20, 20);
  gDefineSettings.offsetValue = 2;
  H(10, 10) = 20;  // a pit: the work is changed
  // H writes straight into the array without telling the program, so the state is set by hand to
  // "changed"; otherwise the work could be treated as flat stock and shifted at once.
  gWorkState = 2;
  A(3, 3) = kAttrPaint;
  // The 1 means that the workers were started, not that the offset is done. Until the poll timer
  // ends the operation the heights must not be judged, and the menu at position 1 is grayed so
  // that it cannot be used meanwhile.
  EXPECT_EQ(Send(IDM_WORK_OFFSET, 1), 1);
  EXPECT_EQ(gShellRunState.workerOperationActive, 1);
  EXPECT_TRUE((GetMenuState(gShellWindows.mainMenu, 1, kMfByPosition) & kMfGrayed) != 0);
  DrivePoll(kOffsetPollTimer);
  EXPECT_EQ(gShellRunState.workerOperationActive, 0);
  EXPECT_EQ(OffsetWorkersRunning(), 0);
  EXPECT_FALSE((GetMenuState(gShellWindows.mainMenu, 1, kMfByPosition) & kMfGrayed) != 0);
  EXPECT_GT(H(10, 10), 20.0f) << "the ball fills the pit";
  EXPECT_EQ(A(3, 3), 0) << "an offset of the whole work clears the marks";
  EXPECT_GE(gWorkBox.topZ, 30.0);
}

TEST_F(WorkEdits, XyzCutCropsInsideTheWorkAndOnlyClipsOtherwise) {
  Work(11, 11);
  // The basic model grid serves as a witness here: it must survive a cut that only lowers heights
  // and be let go once the counts change.
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  gScript.fill = [] {
    XyzCutSettings& s = gXyzCutSettings;
    s.zCut = 25;
    s.zMinimum = 0;
    s.cutToBottom = 0;
    s.bottomToMinimum = 0;
    // The crop is given as minimum X, minimum Y, maximum X, maximum Y. 0 to 10 is the full extent
    // of 11 nodes at pitch 1, so the cut at Z 25 merely brings the heights from 30 down to 25.
    s.crop[0] = 0;
    s.crop[1] = 0;
    s.crop[2] = 10;
    s.crop[3] = 10;
  };
  EXPECT_EQ(Send(IDM_WORK_XYZ_CUT), 1);
  EXPECT_EQ(gWorkGrid.nx, 11) << "the whole work: only clipped";
  EXPECT_FLOAT_EQ(H(5, 5), 25);
  EXPECT_TRUE(gBasicModelGrid.heights.data) << "the grid did not change";
  gScript.fill = [] {
    XyzCutSettings& s = gXyzCutSettings;
    s.zCut = 25;
    // Both ends of the range belong to the result: X from 2 to 8 gives 7 columns and Y from 3 to
    // 10 gives 8 rows.
    s.crop[0] = 2;
    s.crop[1] = 3;
    s.crop[2] = 8;
    s.crop[3] = 10;
  };
  EXPECT_EQ(Send(IDM_WORK_XYZ_CUT), 1);
  EXPECT_EQ(gWorkGrid.nx, 7);
  EXPECT_EQ(gWorkGrid.ny, 8);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 2);
  EXPECT_DOUBLE_EQ(gWorkBox.maxY, 10);
  EXPECT_FALSE(gBasicModelGrid.heights.data) << "a cropped grid lets the basic model go";
}

TEST_F(WorkEdits, ThinningKeepsEveryNthNodeAndTheToolFollowsThePitch) {
  Work(10, 10);
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  gBasicModelPath = "base.dmf";
  gScript.fill = [] {
    // Of the columns 0 to 9 the thinning keeps 0, 3, 6 and 9. The edge flag for X would add the
    // last column if the step missed it; here it must not add a second copy.
    gDefineSettings.thinCount = 3;
    gDefineSettings.thinXEdge = 1;
    gDefineSettings.thinYEdge = 0;
  };
  H(9, 0) = 12;
  EXPECT_EQ(Send(IDM_WORK_THIN), 1);
  EXPECT_EQ(gWorkGrid.nx, 4) << "last index 9 is a multiple of 3: nothing added";
  EXPECT_EQ(gWorkGrid.ny, 4);
  EXPECT_DOUBLE_EQ(gWorkGrid.gridPitch, 3.0);
  // Every length derived from the grid has to follow the wider pitch: 4 nodes at 3.0 still end at
  // 9.0, old column 9 is now column 3, and the third node coordinate is 2 * 3.0 = 6.0.
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 3.0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 9.0);
  EXPECT_FLOAT_EQ(H(3, 0), 12);
  EXPECT_EQ(gWorkState, 2);
  EXPECT_DOUBLE_EQ(gWorkViewArrays.nodeCoordinates.data[2], 6.0);
  EXPECT_FALSE(gBasicModelGrid.heights.data);
  EXPECT_EQ(gBasicModelPath, "base.dmf") << "kept, to be read again on the new grid";
}

TEST_F(WorkEdits, NothingIsAppliedFromACancelledDialog) {
  struct Case {
    const char* what;
    int id;
  };
  for (const Case& c :
       {Case{"2 points", IDM_WORK_DEFINE_2_POINTS}, Case{"origin", IDM_WORK_DEFINE_ORIGIN},
        Case{"offset", IDM_WORK_OFFSET}, Case{"rotate", IDM_WORK_ROTATE_MIRROR},
        Case{"move", IDM_WORK_MOVE}, Case{"xyz", IDM_WORK_XYZ_CUT}, Case{"thin", IDM_WORK_THIN},
        Case{"pen", IDM_WORK_STRIP_PEN}, Case{"emphasis", IDM_WORK_EMPHASIS},
        Case{"difference", IDM_WORK_DIFFERENCE_PAINT}}) {
    Work(6, 5);
    A(1, 1) = 0x06 | kAttrPaint;
    H(2, 2) = 12;
    gWorkState = 2;
    gBasicModelPath = "base.dmf";
    // SetUp runs once for the whole loop, so the script and its call count are reset for each
    // command.
    gScript = CommandScript{};
    gScript.answer = 0;
    // What an OK would have done had it been given.
    gScript.fill = [] {};
    // The settings are loaded with values that would visibly change the work, such as a turn, a
    // shift of 5 or a crop from 2 to 4. A command that ignored the Cancel would therefore differ
    // from the snapshot.
    gDefineSettings.offsetValue = 3;
    gRotateMirrorCode = kRotate90;
    gWorkMoveSettings.shift[0] = 5;
    gXyzCutSettings.crop[0] = 2;
    gXyzCutSettings.crop[2] = 4;
    gDefineSettings.thinCount = 2;
    gPensToStrip[3] = 1;
    gWorkDefinitionBox.maxX = 500;
    const WorkSnapshot before = TakeWork();
    const WorkGrid grid = gWorkGrid;
    const WorkBox box = gWorkBox;
    EXPECT_EQ(Send(c.id), 0) << c.what;
    // Exactly one call shows that the command really reached its dialog and did not return 0 for
    // some earlier reason.
    EXPECT_EQ(gScript.calls, 1) << c.what;
    EXPECT_EQ(TakeWork(), before) << c.what;
    EXPECT_EQ(gWorkGrid.nx, grid.nx) << c.what;
    EXPECT_EQ(gWorkGrid.ny, grid.ny) << c.what;
    EXPECT_DOUBLE_EQ(gWorkBox.originX, box.originX) << c.what;
    EXPECT_DOUBLE_EQ(gWorkBox.maxX, box.maxX) << c.what;
    EXPECT_EQ(gBasicModelPath, "base.dmf") << c.what;
    EXPECT_EQ(gShellRunState.workerOperationActive, 0) << c.what;
    EndStart();
  }
}

TEST_F(WorkEdits, WithoutAWorkTheEditsDoNothing) {
  Work(4, 4);
  // The arrays, the allocation flag and the state are cleared together so that they agree, and the
  // menu is refreshed from them.
  FreeWorkArrays();
  gWorkArraysAllocated = 0;
  gWorkState = 0;
  UpdateWorkMenuItems(gShellWindows.mainMenu);
  for (int id : {IDM_WORK_SAVE, IDM_WORK_OFFSET, IDM_WORK_MOVE, IDM_WORK_ROTATE_MIRROR,
                 IDM_WORK_XYZ_CUT, IDM_WORK_THIN, IDM_WORK_PAINT_ALL, IDM_WORK_EMPHASIS})
    EXPECT_TRUE(Grayed(id)) << id;
  for (int id :
       {IDM_WORK_OFFSET, IDM_WORK_MOVE, IDM_WORK_ROTATE_MIRROR, IDM_WORK_XYZ_CUT, IDM_WORK_THIN,
        IDM_WORK_PAINT_ALL, IDM_WORK_STRIP_PAINT, IDM_WORK_STRIP_PEN, IDM_WORK_EMPHASIS,
        IDM_WORK_REMOVED_VOLUME, IDM_WORK_DIFFERENCE_PAINT, IDM_WORK_MERGE, IDM_PLUGIN_MODIFY_1}) {
    // Graying holds back a user but not SendMessage, which the batch uses too, so each command has
    // to check for a work itself. The lParam of 1 picks the batch form where there is one.
    EXPECT_EQ(Send(id, id == IDM_WORK_MERGE ? 1 : 1), 0) << id;
  }
  EXPECT_EQ(gScript.calls, 0) << "no dialog for a work that is not there";
}

TEST_F(WorkEdits, TwoPointsDefineANewWorkAndRefuseAReversedRange) {
  Work(4, 4);
  gScript.fill = [] {
    // The order is the three minima, then the three maxima. X runs from 10 to 5 here, so the
    // definition is refused with a message and the old grid of 4 columns stays.
    gWorkDefinitionBox = WorkDefinitionBox{10, 20, 0, 5, 40, 25};  // X reversed
  };
  responder_->Queue(kIdOk);
  EXPECT_EQ(Send(IDM_WORK_DEFINE_2_POINTS), 0);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].text, "X値の最大最小が逆転しています");
  EXPECT_EQ(responder_->Boxes()[0].caption, "KORVELMK2");
  EXPECT_EQ(gWorkGrid.nx, 4);

  gScript.fill = [] {
    gWorkDefinitionBox = WorkDefinitionBox{10, 20, 0, 30, 40, 25};
    // The automatic pitch is switched off so that the 0.5 given here is the one used.
    gPitchSettings.pitchAuto = 0;
    gPitchSettings.configuredPitch = gPitchSettings.gridPitch = 0.5;
    gDefineSettings.newControlPoint = 0;
  };
  EXPECT_EQ(Send(IDM_WORK_DEFINE_2_POINTS), 1);
  // The 20 units from 10 to 30 at pitch 0.5 make 40 steps and so 41 nodes; Y from 20 to 40 gives
  // the same.
  EXPECT_EQ(gWorkGrid.nx, 41);
  EXPECT_EQ(gWorkGrid.ny, 41);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 10);
  EXPECT_DOUBLE_EQ(gWorkBox.maxY, 40);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 25);
  EXPECT_EQ(gWorkState, 1);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[2], 25) << "BOX-TOP";
  EXPECT_FALSE(Grayed(IDM_WORK_MOVE));
  // The choice of control point is also written to the settings file, by name and not as the
  // number 0.
  EXPECT_EQ(GetProfileString(gProgramPaths.settingsFilePath, "Define", "NEW CONTROL POINT", ""),
            "BOX-TOP");
}

TEST_F(WorkEdits, APitchOfNothingMakesNoGrid) {
  Work(4, 4);
  gScript.fill = [] {
    gWorkDefinitionBox = WorkDefinitionBox{0, 0, 0, 30, 40, 25};
    gPitchSettings.pitchAuto = 0;
    gPitchSettings.configuredPitch = gPitchSettings.gridPitch = 0;
  };
  responder_->Queue(kIdOk);
  EXPECT_EQ(Send(IDM_WORK_DEFINE_2_POINTS), 0);
  // The pitch divides the extent to give the node count, so zero has to be stopped beforehand. The
  // refusal comes before the old arrays are released, which the last two checks confirm.
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].text, "ピッチが0.0以下になっています。");
  EXPECT_EQ(gWorkGrid.nx, 4) << "the old work stays";
  EXPECT_TRUE(gWorkHeights.current);
}

TEST_F(WorkEdits, TheOriginDefinitionAnchorsTheBoxAtTheWorkOrigin) {
  Work(4, 4);
  gWorkCoordinateTable.entry[0][0] = 100;  // the external offset
  gScript.fill = [] {
    WorkAnchorSpec& s = gWorkAnchorSpec;
    // The fields are the anchor (-1 low side, 0 centre, 1 high side), the size, and the allowances
    // at the low and high ends. X thus covers 40 + 1 + 1 = 42 units, or 43 nodes, and starts 20 +
    // 1 below the origin.
    s.axis[0] = {0, 40, 1, 1};   // centred, 40 wide, 1 each side
    s.axis[1] = {-1, 20, 0, 0};  // from the front
    s.axis[2] = {1, 10, 2, 3};   // down from the top
    gPitchSettings.pitchAuto = 0;
    gPitchSettings.configuredPitch = gPitchSettings.gridPitch = 1.0;
  };
  EXPECT_EQ(Send(IDM_WORK_DEFINE_ORIGIN), 1);
  const int index = gInterpreterModalState.WorkCoordinateIndex;
  // Two table rows add up: row 0 shifts all work coordinates, and the row of the active coordinate
  // system comes on top of it.
  const double shiftX = 100 + gWorkCoordinateTable.entry[index][0];
  EXPECT_EQ(gWorkGrid.nx, 43);
  EXPECT_EQ(gWorkGrid.ny, 21);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, shiftX - 20 - 1);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, gWorkBox.originX + 42);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, gWorkCoordinateTable.entry[index][2] - 10 - 2);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, gWorkBox.bottomZ + 10 + 3);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.maxZ, gWorkBox.topZ);
}

TEST_F(WorkEdits, UnattendedFailuresGoToTheLogNotToABox) {
  Work(4, 4);
  gShellShared.noDisplayMode = 1;
  // The log is closed first so that the next message opens it in the folder set on the following
  // line.
  CloseLogFile();
  gOutputSettings.logDir = StartFolder() + "logs";
  // This time Y is reversed, 20 to 10. Without display the message has to reach the log as
  // "caption - text", and no box may wait for an answer that nobody would give.
  gScript.fill = [] { gWorkDefinitionBox = WorkDefinitionBox{0, 20, 0, 30, 10, 25}; };
  EXPECT_EQ(Send(IDM_WORK_DEFINE_2_POINTS), 0);
  EXPECT_TRUE(responder_->Boxes().empty());
  const std::string log = ReadWholeFile(StartFolder() + "logs/korvel.log");
  EXPECT_NE(log.find("KORVELMK2 - Y値の最大最小が逆転しています\n"), std::string::npos) << log;
  // A message of the work services goes the same way.
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR, 1), 1);
  // One column cannot be turned into a valid grid, so the rotation fails inside the work services.
  // 1 x 16 has the same 16 nodes as the 4 x 4 work, so the arrays still match the count.
  SetWorkGrid(1, 16, 1.0);
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR, 1), 0);
  EXPECT_TRUE(responder_->Boxes().empty());
  EXPECT_NE(ReadWholeFile(StartFolder() + "logs/korvel.log").find("Rotation and Mirror"),
            std::string::npos);
  gShellShared.noDisplayMode = 0;
}

TEST_F(WorkEdits, DifferencePaintByHeightMarksWhereTheWorkStandsAbove) {
  Work(6, 6);
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  gBasicModelPath = "base.dmf";
  float* m = gBasicModelGrid.heights.data.get();
  // The model equals the work's height of 30 everywhere at first, so no node but the one lowered
  // next can exceed the margin of 0.5.
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) m[i] = 30;
  m[7] = 20;  // the work stands 10 above the model at (1, 1)
  gScript.fill = [] {
    DifferenceSettings& s = gDifferenceSettings;
    s = DifferenceSettings{};
    // Direction 0 compares heights node by node and finishes within the command; direction 1
    // compares along the surface normal on workers and needs the poll.
    s.direction = 0;
    s.side = 1;
    s.margin = 0.5;
    s.markByPen = 0;
  };
  EXPECT_EQ(Send(IDM_WORK_DIFFERENCE_PAINT), 1);
  EXPECT_EQ(A(1, 1) & kAttrPaint, kAttrPaint);
  EXPECT_EQ(A(2, 2), 0);
  EXPECT_EQ(gShellFiles.differenceMarksPresent, 1);
  EXPECT_TRUE(gDifferenceMarkedNodes.empty()) << "the marks array is let go";
}

TEST_F(WorkEdits, DifferencePaintAlongTheNormalEndsInItsTimer) {
  Work(12, 12);
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  float* m = gBasicModelGrid.heights.data.get();
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) m[i] = 28;
  gScript.fill = [] {
    gDifferenceSettings = DifferenceSettings{};
    gDifferenceSettings.direction = 1;
    gDifferenceSettings.margin = 1.0;
  };
  // As with the offset, 1 reports only that the workers have started; the marks are read after the
  // poll has ended.
  EXPECT_EQ(Send(IDM_WORK_DIFFERENCE_PAINT), 1);
  EXPECT_EQ(gShellRunState.workerOperationActive, 1);
  DrivePoll(kDifferencePollTimer);
  EXPECT_EQ(gShellRunState.workerOperationActive, 0);
  EXPECT_EQ(A(5, 5) & kAttrPaint, kAttrPaint) << "30 stands more than 1 above 28";
  EXPECT_EQ(gShellFiles.differenceMarksPresent, 1);
}

TEST_F(WorkEdits, DifferencePaintWithoutAnyBasicModelStopsBeforeTheComparison) {
  Work(4, 4);
  gBasicModelPath.clear();
  // The queued OK answers the message box. The caption checked below shows that it is the missing
  // model that stopped the command.
  responder_->Queue(kIdOk);
  const WorkSnapshot before = TakeWork();
  EXPECT_EQ(Send(IDM_WORK_DIFFERENCE_PAINT), 0);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].caption, "Basic Model");
  EXPECT_EQ(TakeWork(), before);
}

TEST_F(WorkEdits, ABatchDifferencePaintAlongTheNormalSavesTheWorkAndCloses) {
  Work(12, 12);
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  float* m = gBasicModelGrid.heights.data.get();
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) m[i] = 28;
  gShellShared.noDisplayMode = 1;
  CommandLineBatch& b = gCommandLineBatch;
  // This flag makes the posted command part of an unattended run: the settings are taken as they
  // stand, and the work is saved and the window closed when the marking is over.
  b.differencePaint = 1;
  b.saveWorkFormat = 1;
  b.saveWorkPath = StartFolder() + "marked.dmf";
  gDifferenceSettings = DifferenceSettings{};
  gDifferenceSettings.direction = 1;
  gDifferenceSettings.margin = 1.0;
  // As the batch thread posts it: no dialog, the window finishes.
  PostMessage(window_, kWmCommand, IDM_WORK_DIFFERENCE_PAINT, 0);
  ProcessPendingEvents();
  EXPECT_EQ(gScript.calls, 0);
  DrivePoll(kDifferencePollTimer);
  // The flag is cleared once the marking is done, so the request is not carried out a second time.
  EXPECT_EQ(b.differencePaint, 0);
  EXPECT_EQ(A(5, 5) & kAttrPaint, kAttrPaint);
  EXPECT_TRUE(std::filesystem::exists(b.saveWorkPath));
  // The closing is handled from the message queue, so the queue is emptied once more before the
  // window is looked for.
  ProcessPendingEvents();
  EXPECT_FALSE(IsWindow(window_)) << "the run is over: the window closed itself";
  EXPECT_EQ(BatchFailureCode(), 0);
  gShellShared.noDisplayMode = 0;
}

TEST_F(WorkEdits, ABatchDifferencePaintWithNothingToCompareFailsAndCloses) {
  Work(6, 6);
  CloseLogFile();
  gOutputSettings.logDir = StartFolder() + "logs";
  gShellShared.noDisplayMode = 1;
  gBasicModelPath.clear();
  CommandLineBatch& b = gCommandLineBatch;
  b.differencePaint = 1;
  // An output file is asked for on purpose: its absence afterwards shows that the failed
  // comparison also skipped the save.
  b.saveWorkFormat = 1;
  b.saveWorkPath = StartFolder() + "marked.dmf";
  gDifferenceSettings.direction = 1;
  PostMessage(window_, kWmCommand, IDM_WORK_DIFFERENCE_PAINT, 0);
  ProcessPendingEvents();
  ProcessPendingEvents();
  EXPECT_TRUE(responder_->Boxes().empty());
  EXPECT_NE(ReadWholeFile(StartFolder() + "logs/korvel.log").find("Basic Model - Please select!"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(b.saveWorkPath)) << "an unmarked work is no result";
  // With nobody watching, the failure has to be visible from outside: the code names the edit
  // step, the log holds the message, and the window closes instead of staying open.
  EXPECT_EQ(BatchFailureCode(), kBatchEdit);
  EXPECT_FALSE(IsWindow(window_));
  gShellShared.noDisplayMode = 0;
}

TEST_F(WorkEdits, DifferenceDisplayModes) {
  Work(3, 3);
  gDefineSettings.differenceMode = 0;
  Send(IDM_VIEW_DIFFERENCE_ALWAYS);
  EXPECT_EQ(gDefineSettings.differenceMode, 1);
  // The menu has to show the mode as well as the setting, so the check mark of the chosen item is
  // tested too.
  EXPECT_TRUE(GetMenuState(gShellWindows.mainMenu, IDM_VIEW_DIFFERENCE_ALWAYS, kMfByCommand) &
              kMfChecked);
  Send(IDM_VIEW_DIFFERENCE_TEMPORARY);
  EXPECT_EQ(gDefineSettings.differenceMode, 0);
}

TEST_F(WorkEdits, EmphasisWidensThePaintMarks) {
  Work(9, 9);
  gShellShared.noDisplayMode = 1;
  gEmphasisSettings.width = 2.0;
  A(4, 4) = kAttrPaint;
  // The value 99 selects the paint marks instead of a pen. With a width of 2.0 at pitch 1, node
  // (5, 4) lies 1 away from the mark and is painted, while (0, 0) is more than 5 away.
  EXPECT_EQ(Send(IDM_WORK_EMPHASIS, 99), 1);
  EXPECT_EQ(A(5, 4) & kAttrPaint, kAttrPaint);
  EXPECT_EQ(A(0, 0) & kAttrPaint, 0);
  EXPECT_EQ(Send(IDM_WORK_EMPHASIS, 0), 0) << "no such pen";
  gShellShared.noDisplayMode = 0;
}

TEST_F(WorkEdits, TheRemovedVolumeIsMeasuredAgainstTheBackup) {
  Work(3, 3);
  SaveWorkBackup();
  H(1, 1) = 20;
  EXPECT_EQ(Send(IDM_WORK_REMOVED_VOLUME), 1);
  EXPECT_EQ(gScript.calls, 1);
  // One node is 10 lower than in the backup and stands for 1 x 1 of area, so the volume is -10:
  // removed material counts as negative.
  EXPECT_DOUBLE_EQ(gTotalRemovedVolume, -10.0);
}

TEST_F(WorkEdits, ABatchMergeKeepsTheHigherOrTheLowerSurface) {
  Work(5, 5);
  H(2, 2) = 40;
  const std::string model = StartFolder() + "model.dmf";
  gWorkState = 2;  // a changed work is written node by node
  ASSERT_EQ(WriteDmfFile(model), 1);
  // The file now holds 40 at (2, 2) and 30 elsewhere. The work gets one node below it and one
  // above it, so each side of the merge has something to decide.
  H(2, 2) = 10;
  H(0, 0) = 35;
  gCommandLineBatch.mergeModelPath = model;
  // With 1 the higher surface wins at each node: 40 over 10 at (2, 2), and the work's own 35 over
  // the file's 30 at (0, 0).
  EXPECT_EQ(Send(IDM_WORK_MERGE, 1), 1);
  EXPECT_FLOAT_EQ(H(2, 2), 40);
  EXPECT_FLOAT_EQ(H(0, 0), 35);
  EXPECT_FALSE(gMergeModelHeights.data);
  // With -1 the lower surface wins: at (0, 0) the file's 30 now replaces 35. The model is read
  // again, since its heights were released after the first merge.
  EXPECT_EQ(Send(IDM_WORK_MERGE, -1), 1);
  EXPECT_FLOAT_EQ(H(0, 0), 30);
  EXPECT_EQ(gScript.calls, 0);
}

TEST_F(WorkEdits, AMenuMergeAsksForTheFileAndTheSide) {
  Work(5, 5);
  H(2, 2) = 40;
  const std::string model = StartFolder() + "model.dmf";
  gWorkState = 2;  // a changed work is written node by node
  ASSERT_EQ(WriteDmfFile(model), 1);
  H(2, 2) = 10;
  files_->Queue({true, model, 1});
  gPreference = 1;
  EXPECT_EQ(Send(IDM_WORK_MERGE), 1);
  EXPECT_FLOAT_EQ(H(2, 2), 40);
  // The flag that tells the file dialog what it is choosing for must be cleared afterwards, or the
  // next selection would be taken for a merge model.
  EXPECT_EQ(gFileDialogState.selectingMergeModel, 0);
  // Cancelled at the side: nothing merged.
  H(2, 2) = 10;
  files_->Queue({true, model, 1});
  gScript.answer = 0;
  EXPECT_EQ(Send(IDM_WORK_MERGE), 0);
  EXPECT_FLOAT_EQ(H(2, 2), 10);
}

TEST_F(WorkEdits, ALoadTurnedOverAsksHowAndLetsTheBasicModelGo) {
  Work(4, 3);
  H(0, 0) = 20;
  gWorkState = 2;  // a changed work is written node by node
  const std::string path = StartFolder() + "part.dmf";
  ASSERT_EQ(WriteDmfFile(path), 1);
  gBasicModelPath = "base.dmf";
  files_->Queue({true, path, 1});
  gScript.fill = [] { gTurnOverSettings = TurnOverSettings{1, 0, 0, 0}; };
  EXPECT_EQ(Send(IDM_WORK_LOAD_TURN_OVER), 1);
  EXPECT_EQ(gScript.calls, 1);
  // The mould: base = bottom + 10 + highest (30) = 40; mirrored in X.
  EXPECT_FLOAT_EQ(H(3, 0), 20);
  // The heights are taken from the base of 40: the node of 20 becomes 40 - 20 = 20 and moves from
  // column 0 to column 3, and those of 30 become 10.
  EXPECT_FLOAT_EQ(H(0, 0), 10);
  EXPECT_TRUE(gBasicModelPath.empty());
  EXPECT_TRUE(Grayed(IDM_WORK_DIFFERENCE_PAINT));
  // Cancelled: nothing loaded.
  files_->Queue({true, path, 1});
  gScript.answer = 0;
  const WorkSnapshot before = TakeWork();
  // A cancelled load answers -1, unlike the cancelled edit commands, which answer 0.
  EXPECT_EQ(Send(IDM_WORK_LOAD_TURN_OVER), -1);
  EXPECT_EQ(TakeWork(), before);
}

TEST_F(WorkEdits, APlainLoadMakesTheFileTheBasicModel) {
  Work(4, 3);
  const std::string path = StartFolder() + "part.dmf";
  ASSERT_EQ(WriteDmfFile(path), 1);
  gBasicModelAtStart = 0;
  files_->Queue({true, path, 1});
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  // A work loaded as it is in the file can be compared with that file later, so its path becomes
  // the basic model and the difference item is enabled. A turned load clears the path instead.
  EXPECT_EQ(gBasicModelPath, path);
  EXPECT_EQ(gShellFiles.basicModelTitle, "part.dmf");
  EXPECT_FALSE(Grayed(IDM_WORK_DIFFERENCE_PAINT));
}

TEST_F(WorkEdits, ALoadTurnedAboutAnAxisTakesTheDialogsAxis) {
  Work(6, 4);
  const std::string path = StartFolder() + "part.dmf";
  ASSERT_EQ(WriteDmfFile(path), 1);
  files_->Queue({true, path, 1});
  gScript.fill = [] {
    gModelRotation.axis = 2;  // Z: a DMF turns about X instead
    gModelRotation.pivot[1] = gModelRotation.pivot[2] = 0;
    // The turn is given as sine and cosine; 1 and 0 make 90 degrees.
    gModelRotation.sine = 1;
    gModelRotation.cosine = 0;
  };
  EXPECT_EQ(Send(IDM_WORK_LOAD_AXIS_SWING), 1);
  EXPECT_EQ(gScript.calls, 1);
  EXPECT_EQ(gModelRotation.on, 0) << "the purpose lives for one command";
  // About X by 90 degrees: the 3 units of Y become the height, the 30 of
  // height the depth.
  EXPECT_NEAR(gWorkBox.topZ - gWorkBox.bottomZ, 3.0, 1.01);
  EXPECT_NEAR(gWorkBox.maxY - gWorkBox.originY, 30.0, 1.01);
  EXPECT_EQ(gWorkGrid.nx, 6);
}

TEST_F(WorkEdits, TheCommandLineTurnOverGoesThroughThePlainLoad) {
  Work(4, 3);
  H(0, 0) = 20;
  gWorkState = 2;  // a changed work is written node by node
  const std::string path = StartFolder() + "part.dmf";
  ASSERT_EQ(WriteDmfFile(path), 1);
  CommandLineBatch& b = gCommandLineBatch;
  // The work is named on the command line, so the load takes this path without a file dialog; one
  // that opened would fail the test, as no answer is queued.
  b.workGiven = 1;
  b.workPath = path;
  b.loadAndReverse.on = 1;
  b.loadAndReverse.axis = 2;
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  EXPECT_EQ(gScript.calls, 0);
  EXPECT_FLOAT_EQ(H(0, 2), 20) << "mirrored in Y";
  EXPECT_FLOAT_EQ(H(0, 0), 10);
  // The request is used up by the load. If it stayed on, the next plain load would be turned over
  // as well.
  EXPECT_EQ(b.loadAndReverse.on, 0);
}

class ModifyPlugins : public WorkEdits {
 protected:
  // A work, and the plug-in loaded from a folder of the test's own as the
  // program loads its plug-ins at start-up.
  void WorkWithPlugin(const char* built, int nx, int ny) {
    namespace fs = std::filesystem;
    // Whichever library a test chooses is stored under the one file name the loader looks for, so
    // each test brings its own plug-in into the same slot.
    fs::copy_file(fs::path(KORVEL_TEST_PLUGIN_DIR) / built,
                  program_->File(PluginFileName("komod")));
    Work(nx, ny);
    // The order matters: the libraries are loaded, then entered in the menus, and only then are
    // the items grayed or enabled for the present work.
    LoadPlugins(program_->path());
    InitPluginsAndMenus(window_, gShellWindows.mainMenu, 0);
    UpdateWorkMenuItems(gShellWindows.mainMenu);
  }
};

TEST_F(ModifyPlugins, APluginMayChangeTheGridWithinTheArrays) {
  WorkWithPlugin("testplug_mod_work.so", 6, 5);
  ASSERT_EQ(gPluginTable.families[kPluginMod].count, 1);
  EXPECT_FALSE(Grayed(IDM_PLUGIN_MODIFY_1));
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  H(2, 1) = 12;
  EXPECT_EQ(Send(IDM_PLUGIN_MODIFY_1), 1);
  EXPECT_EQ(gWorkGrid.nx, 5);
  EXPECT_EQ(gWorkGrid.ny, 4);
  EXPECT_EQ(gWorkGrid.nodeCount, 20u);
  // The plug-in takes one column and one row away and raises the heights by 1: 12 becomes 13 and
  // 30 becomes 31. Node (2, 1) has moved from element 8 to element 7, so this also checks that the
  // rows were packed to the new width of 5.
  EXPECT_FLOAT_EQ(H(2, 1), 13);
  EXPECT_FLOAT_EQ(H(0, 0), 31);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 4);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 31);
  EXPECT_EQ(gWorkState, 2);
  EXPECT_FALSE(gBasicModelGrid.heights.data) << "the grid changed under the basic model";
  EXPECT_EQ(Send(IDM_PLUGIN_MODIFY_2), 0) << "no second slot";
}

TEST_F(ModifyPlugins, AGridLargerThanTheArraysIsRefused) {
  WorkWithPlugin("testplug_mod_oversize.so", 6, 5);
  const WorkSnapshot before = TakeWork();
  responder_->Queue(kIdOk);
  EXPECT_EQ(Send(IDM_PLUGIN_MODIFY_1), 0);
  EXPECT_EQ(responder_->Boxes().size(), 1u);
  // The counts have to be the old ones again: a larger nx or ny left in place would make later
  // commands run past the end of the arrays.
  EXPECT_EQ(gWorkGrid.nx, 6);
  EXPECT_EQ(gWorkGrid.ny, 5);
  EXPECT_EQ(TakeWork(), before);
}

TEST_F(WorkEdits, AModifyPluginSlotWithoutALibraryDoesNothing) {
  Work(3, 3);
  const WorkSnapshot before = TakeWork();
  // All three commands are sent although no library fills their slots; each must return 0 without
  // calling into one.
  for (int id : {IDM_PLUGIN_MODIFY_1, IDM_PLUGIN_MODIFY_2, IDM_PLUGIN_MODIFY_3})
    EXPECT_EQ(Send(id), 0);
  EXPECT_EQ(TakeWork(), before);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The same commands from the menu, answered in their own dialogs.
class WorkEditDialogsAnswered : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    files_ = std::make_unique<ScriptedFileDialogResponder>();
    files_->onUnexpected = [](const FileDialogRequest& r) {
      ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    };
  }
  void TearDown() override {
    RunFixture::TearDown();
    files_.reset();
  }
  LResult Send(int id, LParam lParam = 0) {
    LResult r = SendMessage(window_, kWmCommand, static_cast<WParam>(id), lParam);
    ProcessPendingEvents();
    return r;
  }
  float& H(int ix, int iy) { return gWorkHeights.current[iy * gWorkGrid.nx + ix]; }
  // The script runs inside the dialog with the given template number once that opens, so it has to
  // be queued before the command is sent.
  void Queue(int templateId, DialogScript script) {
    responder_->dialogs.Queue(templateId, std::move(script));
  }
  std::unique_ptr<ScriptedFileDialogResponder> files_;
};

TEST_F(WorkEditDialogsAnswered, UndoAfterAMoveFromItsDialogShowsTheMovedWork) {
  StartWithWork(5, 5, 1.0, 30);
  Queue(224, [](WindowHandle d) {
    ClickDlgButton(d, 1043);
    TypeDlgItemText(d, 1045, "3");
    // The values act as a shift: the origin goes from 0 to 3 and the heights from 30 to 31, the
    // same move as the one made with the scripted answer.
    TypeDlgItemText(d, 1046, "0");
    TypeDlgItemText(d, 1047, "1");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_WORK_MOVE), 1);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 3);
  EXPECT_FLOAT_EQ(H(0, 0), 31);
  const WorkSnapshot moved = TakeWork();
  SwapWorkBackup();
  EXPECT_EQ(TakeWork(), moved);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 3);
}

TEST_F(WorkEditDialogsAnswered, RotationAndOffsetFromTheirDialogs) {
  StartWithWork(10, 20, 1.0, 30);
  Queue(223, [](WindowHandle d) {
    ClickDlgButton(d, 1040);
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_WORK_ROTATE_MIRROR), 1);
  EXPECT_EQ(gWorkGrid.nx, 20);
  EXPECT_EQ(gWorkGrid.ny, 10);
  // The turned work is still flat stock, so the offset of 2 is a plain rise from 30 to 32 and
  // there is no poll to drive.
  Queue(201, [](WindowHandle d) {
    ClickDlgButton(d, 205);
    TypeDlgItemText(d, 206, "2");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_WORK_OFFSET), 1);
  EXPECT_FLOAT_EQ(H(3, 3), 32);
  EXPECT_FLOAT_EQ(gDefineSettings.offsetValue, 2);
}

TEST_F(WorkEditDialogsAnswered, NothingIsAppliedFromACancelledDialog) {
  struct Case {
    int id, templateId;
  };
  for (const Case& c :
       {Case{IDM_WORK_DEFINE_2_POINTS, 148}, Case{IDM_WORK_DEFINE_ORIGIN, 280},
        Case{IDM_WORK_OFFSET, 201}, Case{IDM_WORK_ROTATE_MIRROR, 223}, Case{IDM_WORK_MOVE, 224},
        Case{IDM_WORK_XYZ_CUT, 216}, Case{IDM_WORK_THIN, 279}}) {
    StartWithWork(6, 5, 1.0, 30);
    H(2, 2) = 12;
    gWorkState = 2;
    const WorkSnapshot before = TakeWork();
    const WorkBox box = gWorkBox;
    const WorkDefinitionBox definition = gWorkDefinitionBox;
    responder_->dialogs.QueueCancel(c.templateId);
    EXPECT_EQ(Send(c.id), 0) << c.templateId;
    // No script left over means that the dialog did open and was cancelled; the 0 alone could also
    // come from a command that stopped earlier.
    EXPECT_EQ(responder_->dialogs.PendingScripts(), 0u) << c.templateId;
    EXPECT_EQ(TakeWork(), before) << c.templateId;
    EXPECT_EQ(gWorkGrid.nx, 6) << c.templateId;
    EXPECT_DOUBLE_EQ(gWorkBox.originX, box.originX) << c.templateId;
    // The definition box is compared as well, because a dialog must write its fields back on OK
    // and not while it is being filled or cancelled.
    EXPECT_EQ(gWorkDefinitionBox, definition) << c.templateId;
    EndStart();
  }
}

TEST_F(WorkEditDialogsAnswered, TheTurnedLoadAndTheMergeAskInTheirDialogs) {
  StartWithWork(4, 3, 1.0, 30);
  H(0, 0) = 20;
  gWorkState = 2;
  const std::string path = StartFolder() + "part.dmf";
  ASSERT_EQ(WriteDmfFile(path), 1);
  files_->Queue({true, path, 1});
  Queue(159, [](WindowHandle d) {
    ClickDlgButton(d, 162);  // turned in Y
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_WORK_LOAD_TURN_OVER), 1);
  // Turned in Y, (0, 0) goes to row 3 - 1 - 0 = 2 with 40 - 20 = 20; the other nodes have 40 - 30
  // = 10.
  EXPECT_FLOAT_EQ(H(0, 2), 20);
  EXPECT_FLOAT_EQ(H(0, 0), 10);
  // The axis swing cancelled at its dialog loads nothing.
  files_->Queue({true, path, 1});
  responder_->dialogs.QueueCancel(235);
  const WorkSnapshot before = TakeWork();
  EXPECT_EQ(Send(IDM_WORK_LOAD_AXIS_SWING), -1);
  EXPECT_EQ(TakeWork(), before);
  // Merged keeping the lower surface.
  files_->Queue({true, path, 1});
  Queue(278, [](WindowHandle d) {
    ClickDlgButton(d, 1365);
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_WORK_MERGE), 1);
  // The file has 20 at (0, 0) and 30 elsewhere, the turned work 10 at (0, 0) and 20 at (0, 2). The
  // lower surface is the work's own at both nodes, so the merge leaves them as they are.
  EXPECT_FLOAT_EQ(H(0, 0), 10);
  EXPECT_FLOAT_EQ(H(0, 2), 20) << "the file's 30 is higher there";
}

TEST_F(WorkEditDialogsAnswered, TheRemovedVolumeIsShownInItsDialog) {
  StartWithWork(3, 3, 1.0, 30);
  SaveWorkBackup();
  H(1, 1) = 20;
  std::string shown;
  // Capturing by reference is sound here because the dialog opens and closes within the Send
  // below, while the string still exists.
  Queue(220, [&](WindowHandle d) {
    shown = GetDlgItemText(d, 1036);
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_WORK_REMOVED_VOLUME), 1);
  EXPECT_EQ(shown, "-10.000 (立法mm)");
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A pitch typed into the definition dialog stays there when the pitch
// dialog opened from it is cancelled, and is the pitch the work gets; the
// pitch dialog's OK puts its own pitch into the field.
TEST_F(WorkEditDialogsAnswered, APitchTypedInTheDefinitionDialogSurvivesACancelledPitchDialog) {
  struct Case {
    const char* name;
    bool pitchDialogOk;
    const char* field;
    double pitch;
  };
  for (const Case& c : {Case{"cancelled", false, "0.25", 0.25}, Case{"ok", true, "0.400", 0.4}}) {
    SCOPED_TRACE(c.name);
    Start();
    gPitchSettings.pitchAuto = 0;
    // The starting pitch of 1.0 differs from both expected results, so neither case can pass on a
    // value that was simply left alone.
    gPitchSettings.configuredPitch = 1.0;
    responder_->dialogs.Queue(280, [c](WindowHandle d) {
      TypeDlgItemText(d, 140, "0.25");
      // This button opens the pitch dialog and returns after that has closed, so the next line
      // already sees what it left in the field.
      ClickDlgButton(d, 1358);
      EXPECT_EQ(GetDlgItemText(d, 140), c.field);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 140)));
      PressDlgKey(d, "Return");
    });
    // Queued before the command as well, since it opens from within the script above. The script
    // copies its case because it is stored and run later. Field 140 exists in both dialogs; here
    // it is the pitch dialog's own.
    responder_->dialogs.Queue(139, [c](WindowHandle d) {
      if (c.pitchDialogOk) TypeDlgItemText(d, 140, "0.4");
      PressDlgKey(d, c.pitchDialogOk ? "Return" : "Escape");
    });
    EXPECT_EQ(Send(IDM_WORK_DEFINE_ORIGIN), 1);
    EXPECT_EQ(responder_->dialogs.PendingScripts(), 0u);
    EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, c.pitch);
    // The work must be built with the pitch shown in the field at the end: 0.25 after the
    // cancelled pitch dialog, 0.4 after its OK.
    EXPECT_DOUBLE_EQ(gWorkGrid.gridPitch, c.pitch);
    EndStart();
  }
}

}  // namespace
}  // namespace korvel::test
