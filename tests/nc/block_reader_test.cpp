/*
 * Drives the NC block reader through its global state: a test puts settings in place, opens a
 * program written to a temporary folder or taken from the data folder, and reads it one block at a
 * time. Some tests only read, so they see the raw result of one call; others also parse each
 * block, which lets jumps, sub-program calls and returns steer the next read. Sub-programs come
 * either from their own files or from the program image, which has to be loaded after the program
 * is opened. Position, nesting depth, error code and end state all live in globals, so a test that
 * opens several programs resets them in between.
 */
#include <cstdint>
#include <cstring>
#include <functional>

#include "nc/nc_services.h"
#include "nc_fixture.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"

namespace korvel::test {
namespace {

std::string DataFile(const char* name) {
  return std::string(KORVEL_TEST_DATA_DIR) + "/nc/" + name;
}

// One block as it was handed out. The depth is the level it was read at, so a call belongs to the
// caller and an M99 to the sub-program it ends.
struct ReadBlock {
  std::string text;
  int depth;
};

class BlockReaderTest : public NcTest {
 protected:
  // Returns void because the ASSERT macros leave by a plain return. file_ owns the stream and
  // NcFile only borrows it, so opening another program has to replace both. The interpreter is
  // reset last, so modal state a test wants to plant must be set after this call.
  void OpenProgram(const std::string& path) {
    ASSERT_EQ(SetNcProgramPath(path), 1);
    file_ = OpenFileStream(path, "r");
    ASSERT_TRUE(file_);
    gNcReadState.NcFile = file_.get();
    ResetInterpreter();
  }
  void OpenText(const std::string& text, const char* name = "prog.nc") {
    OpenProgram(dir_.Write(name, text));
  }
  // Reads and parses the whole program as the motion producer would.
  std::vector<ReadBlock> Run(int limit = 1000) {
    std::vector<ReadBlock> out;
    // The limit counts read attempts, not blocks: a read that returns 0 uses one up as well. End
    // state 1 keeps the loop going, and only 2 or an error ends it, so an error left over from an
    // earlier program would stop the run before its first read.
    for (int n = 0; n < limit && gNcReadState.EndState < 2 && gNcErrorCode == 0; ++n) {
      if (!ReadNextBlock()) continue;
      // Stored before parsing, because the parse of a call or a return changes SubDepth. BlockText
      // is a shared buffer that the next read overwrites, hence the copy into a string.
      out.push_back({gNcReadState.BlockText, gNcReadState.SubDepth});
      ClearPerBlockFields();
      ParseBlock(gNcReadState.BlockText);
    }
    return out;
  }
  // The default depth of -1 takes the blocks of all levels in reading order; 0 keeps the main
  // program and 1 the first sub-program level.
  static std::vector<std::string> Texts(const std::vector<ReadBlock>& blocks, int depth = -1) {
    std::vector<std::string> out;
    for (const ReadBlock& b : blocks)
      if (depth < 0 || b.depth == depth) out.push_back(b.text);
    return out;
  }

  // Declared before file_, so it is destroyed after it: the stream goes before the folder its file
  // lies in.
  TempDir dir_;
  UniqueFile file_;
};

TEST_F(BlockReaderTest, LinesArriveEndingInOneLineFeedAndAreCounted) {
  OpenText("G90\r\nG01 X1.\nG00 Z5.");
  // Set after opening, so that the 0 checked at the end comes from reading the program and not
  // from the reset in OpenProgram.
  gInterpreterModalState.Incremental = 1;
  auto blocks = ReadAllBlocks();
  // The carriage return of the first line is gone, and the last line, which has no line end in the
  // file, still gets its line feed.
  EXPECT_EQ(blocks, (std::vector<std::string>{"G90\n", "G01 X1.\n", "G00 Z5.\n"}));
  EXPECT_EQ(gNcReadState.MainLine, 3);
  EXPECT_EQ(gNcReadState.LinesRead, 3);
  EXPECT_EQ(gNcReadState.EndState, 2);
  EXPECT_EQ(gInterpreterModalState.Incremental, 0);
}

TEST_F(BlockReaderTest, LinesAreNotCountedWhileCompensationLooksAhead) {
  OpenText("G01 X1.\nG01 X2.\n");
  ASSERT_EQ(ReadNextBlock(), 1);
  gInterpreterModalState.CompensationState = 1;
  ASSERT_EQ(ReadNextBlock(), 1);
  // The two counters part here: MainLine follows the file to 2, while LinesRead stays at the 1 it
  // had before compensation was switched on.
  EXPECT_EQ(gNcReadState.MainLine, 2);
  EXPECT_EQ(gNcReadState.LinesRead, 1);
}

TEST_F(BlockReaderTest, EndWithStepsStillQueuedWaitsForThem) {
  OpenText("");
  // With steps still queued the end of the file gives state 1, not 2. Run goes on polling in state
  // 1, so the program is not taken as finished while motion is pending.
  gMotionQueues.stepCount = 3;
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcReadState.EndState, 1);
}

TEST_F(BlockReaderTest, ALineTooLongForABlockIsAnNcErrorNeverPieces) {
  // Cut into pieces, the number across the cut would run as X44...4 and .241.
  const std::string line = "G01 X" + std::string(1030, '4') + ".241";
  // The text is 5 + 1030 + 4 = 1039 characters, past the 1023 a block can hold. It appears three
  // times, ended by LF, by CR LF and by the end of the file, because reading past the rest of the
  // line has to work for each ending.
  OpenText(line + "\nG01 Y2.\n" + line + "\r\n" + line);
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcErrorCode, kNcErrorLineTooLong);
  // A rejected line still counts as a line, so the message can name it.
  EXPECT_EQ(gNcReadState.MainLine, 1);
  char text[128];
  gShellShared.englishUi = 1;
  FormatNcErrorMessage(gNcErrorCode, text, sizeof(text), "", gNcReadState.MainLine);
  EXPECT_STREQ(text, "Block Too Long!(1Line)");
  gShellShared.englishUi = 0;
  FormatNcErrorMessage(gNcErrorCode, text, sizeof(text), "", gNcReadState.MainLine);
  EXPECT_STREQ(text, "ブロックが長すぎます!(1行)");
  // The whole line was read past: what follows is the next line.
  ResetNcErrors();
  ASSERT_EQ(ReadNextBlock(), 1);
  EXPECT_STREQ(gNcReadState.BlockText, "G01 Y2.\n");
  EXPECT_EQ(gNcReadState.MainLine, 2);
  for (int k : {3, 4}) {
    ResetNcErrors();
    EXPECT_EQ(ReadNextBlock(), 0);
    EXPECT_EQ(gNcErrorCode, kNcErrorLineTooLong);
    EXPECT_EQ(gNcReadState.MainLine, k);
  }
  ResetNcErrors();
  // After the last long line nothing may be left over: the next read finds the plain end of the
  // file, with no block and no new error.
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_EQ(gNcReadState.EndState, 2);
}

TEST_F(BlockReaderTest, ALineThatJustFitsIsOneBlock) {
  // One X and 1022 digits make 1023 characters, the most a block holds. There is no room left for
  // the line feed, so such a block arrives without one, and the unread line end must not turn up
  // as an empty block of its own. The line count of 3 checks the same thing.
  const std::string full = "X" + std::string(1022, '1');
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // CR and LF would not be readable in a failure message, so the trace names them. The
    // std::string on one side makes this a comparison of text and not of pointers.
    SCOPED_TRACE(end == std::string("\n") ? "LF" : end == std::string("\r") ? "CR" : "CRLF");
    ResetNcState();
    OpenText(full + end + "G01 Y2.\n" + full);
    auto blocks = ReadAllBlocks();
    EXPECT_EQ(blocks, (std::vector<std::string>{full, "G01 Y2.\n", full}));
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_EQ(gNcReadState.MainLine, 3);
  }
}

TEST_F(BlockReaderTest, ANulByteIsAnInvalidCharacter) {
  // Whatever CHECK CHAR says: a NUL would silently end the line.
  const std::string program("G01 X1.\0Y5.\nG01 Y2.\n", 20);
  OpenText(program);
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcErrorCode, kNcErrorBadCharacter);
  EXPECT_EQ(gBadCharacterColumn, 8);
  EXPECT_EQ(gBadCharacter, '\0');
  char text[128];
  gShellShared.englishUi = 1;
  FormatNcErrorMessage(gNcErrorCode, text, sizeof(text));
  EXPECT_STREQ(text, "8\"NUL\" - Invalid Character!");
  gShellShared.englishUi = 0;

  // The second pass has the character check on. Digits are not in the list and still pass, so the
  // first fault found is again the NUL at column 8 and not the 0 at column 2.
  ResetNcState();
  gControllerSettings.codeCheck = 1;
  gControllerSettings.checkCharacters = "GXYZ. ";
  OpenText(program, "prog2.nc");
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcErrorCode, kNcErrorBadCharacter);
  EXPECT_EQ(gBadCharacterColumn, 8);
}

TEST_F(BlockReaderTest, FilesFromOtherMachinesReadAsOurs) {
  // A byte-order mark before the first block, in the program and in a
  // sub-program file, and lines ended by CR alone.
  dir_.Write("O7", "\xEF\xBB\xBFG01 Y7.\rM99\r");
  OpenText("\xEF\xBB\xBFG90\rM198 P7\rG01 X1.\r");
  auto blocks = Texts(Run());
  EXPECT_EQ(blocks,
            (std::vector<std::string>{"G90\n", "M198 P7\n", "G01 Y7.\n", "M99\n", "G01 X1.\n"}));
  // Only lines of the main file count here: three, although five blocks were read, two of them
  // from O7.
  EXPECT_EQ(gNcReadState.MainLine, 3);
}

TEST_F(BlockReaderTest, AProgramPathWithoutAFolderHasAnEmptyFolder) {
  // An empty folder part has no text behind it at all: nothing may be copied
  // from it (the sanitizer build stops at a null source).
  ScopedCurrentDir here(dir_.path());
  dir_.Write("bare.nc", "M30\nO7\nG01 X1.\nM99\n");
  ASSERT_EQ(SetNcProgramPath("bare.nc"), 1);
  EXPECT_STREQ(gNcReadState.SubFolder, "");
  gControllerSettings.memoryRunMode = 1;
  ASSERT_EQ(LoadNcProgramImage(), 1);
  EXPECT_STREQ(gNcReadState.SubFolder, "");
  // 0 is the index of the first indexed program, not a failure; a number that is not found gives
  // -1.
  EXPECT_EQ(FindSubprogramByNumber(7), 0);
}

TEST_F(BlockReaderTest, CheckCharRejectsWithTheColumnAndTheMessage) {
  gControllerSettings.codeCheck = 1;
  gControllerSettings.checkCharacters = "GXYZ.-";
  // The first line has no space and passes. In the second the space is the 4th character, after G,
  // 0 and 1, and columns count from 1.
  OpenText("G01X1.\nG01 X1\n");
  EXPECT_EQ(ReadNextBlock(), 1);
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcErrorCode, kNcErrorBadCharacter);
  EXPECT_EQ(gBadCharacterColumn, 4);
  EXPECT_EQ(gBadCharacter, ' ');
  // The rejected line stays in BlockText even though the read returned 0.
  EXPECT_STREQ(gNcReadState.BlockText, "G01 X1\n");
  char text[128];
  gShellShared.englishUi = 1;
  FormatNcErrorMessage(gNcErrorCode, text, sizeof(text));
  EXPECT_STREQ(text, "4\" \" - Invalid Character!");
  gShellShared.englishUi = 0;
  FormatNcErrorMessage(gNcErrorCode, text, sizeof(text));
  EXPECT_STREQ(text, "4\" \" - 不正な文字です!");
}

TEST_F(BlockReaderTest, CheckCharFindsASecondDecimalPoint) {
  gControllerSettings.codeCheck = 1;
  // The points stand at columns 7 and 9, and the second one is reported. The space at column 4 is
  // no fault, since this test gives no list of allowed characters.
  OpenText("G01 X1.2.3 (A.B.C)\n");
  EXPECT_EQ(ReadNextBlock(), 0);
  EXPECT_EQ(gNcErrorCode, kNcErrorDoublePoint);
  EXPECT_EQ(gBadCharacterColumn, 9);
  char text[128];
  gShellShared.englishUi = 1;
  FormatNcErrorMessage(gNcErrorCode, text, sizeof(text));
  EXPECT_STREQ(text, "9th - Double decimal points!");
}

TEST_F(BlockReaderTest, CheckCharLeavesCommentsAlone) {
  gControllerSettings.codeCheck = 1;
  // Lower case letters, the comma and the space are not in the list, and 1.2.3 has two points. All
  // of that passes because it stands inside the brackets.
  gControllerSettings.checkCharacters = "GXYZ.()";
  OpenText("G01X1.(any text, 1.2.3)\n");
  EXPECT_EQ(ReadNextBlock(), 1);
  EXPECT_EQ(gNcErrorCode, 0);
}

TEST_F(BlockReaderTest, OptionalBlockSkipBySwitch) {
  struct Case {
    const char* line;
    int switchOn;  // -1 none
    bool skipped;
  };
  // A number after the slash must match its switch. A bare slash and /1 mean the same, and either
  // switch 0 or switch 1 skips them, while switch 5 leaves a bare slash alone.
  const Case cases[] = {
      {"/3 G01 X1.", 3, true}, {"/3 G01 X1.", 2, false},  {"/ G01 X1.", 0, true},
      {"/ G01 X1.", 1, true},  {"/1 G01 X1.", 1, true},   {"/1 G01 X1.", 0, true},
      {"/ G01 X1.", 5, false}, {"/5 G01 X1.", -1, false}, {"G01 X1.", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Must come before the switch is set. Without it switch 3 of the first case would still be on
    // in the second, which expects the same line to be read.
    ResetNcState();
    if (c.switchOn >= 0) gOptionalSkipSwitches[c.switchOn] = 1;
    OpenText(std::string(c.line) + "\nG00 Z9.\n");
    ASSERT_EQ(ReadNextBlock(), 1);
    EXPECT_EQ(std::string(gNcReadState.BlockText) == "G00 Z9.\n", c.skipped);
  }
}

TEST_F(BlockReaderTest, ControllerSkipSwitchesReachTheRun) {
  gControllerSettings.blockSkipSwitches[2] = 1;
  gControllerSettings.anyBlockSkipSwitch = 1;
  gControllerSettings.stopOption = 2;
  // Copies the controller settings into the run's own globals. It is called before the program is
  // opened, so the options also have to survive the reset that opening brings.
  TakeControllerRunOptions();
  EXPECT_EQ(gStopMode, 2);
  OpenText("/2 G01 X1.\n/3 G01 X2.\n");
  ASSERT_EQ(ReadNextBlock(), 1);
  // A block that is not skipped keeps its slash and number in the text.
  EXPECT_STREQ(gNcReadState.BlockText, "/3 G01 X2.\n");
}

// The options reach the run by reading the controller definition alone.
TEST_F(BlockReaderTest, ReadingAControllerDefinitionSetsTheRunOptions) {
  gDefinitionFileState.entries[kDefCtl].path =
      dir_.Write("run.ctl", "STOP OPTION = M01\nOPTIONAL BLOCK SKIP = 4\n");
  ReadControllerTable();
  EXPECT_EQ(gStopMode, 2);
  EXPECT_EQ(gOptionalSkipSwitches[4], 1);
  // The second definition has no skip line at all. Switch 4 must still go back to 0, so a read
  // replaces the options of the one before and does not add to them.
  gDefinitionFileState.entries[kDefCtl].path = dir_.Write("run.ctl", "STOP OPTION = NONE\n");
  ReadControllerTable();
  EXPECT_EQ(gStopMode, 0);
  EXPECT_EQ(gOptionalSkipSwitches[4], 0);
}

TEST_F(BlockReaderTest, ReplacementsOfTheFirstModeFindAdjacentMatches) {
  // The search ignores case: the pair is written ab and the program has ABAB. Both halves are
  // replaced, which needs the search to go on directly behind the first match.
  gTextReplacementTable.pairs = {{"ab", "XY"}, {"G1", "G01"}};
  OpenText("ABAB G1 G1X1.\n");
  ASSERT_EQ(ReadNextBlock(), 1);
  EXPECT_STREQ(gNcReadState.BlockText, "XYXY G01 G01X1.\n");
}

TEST_F(BlockReaderTest, ReplacementsOfTheSecondModeTakeTheFirstOccurrence) {
  gTextReplacementTable.pairs = {{"AB", "X"}, {"XA", "Q"}};
  // In this mode a pair changes one place only; the first mode would replace both AB.
  gReplaceMode = 1;
  OpenText("ABAB\n");
  ASSERT_EQ(ReadNextBlock(), 1);
  // AB -> X gives XAB; XA -> Q then sees the changed text.
  EXPECT_STREQ(gNcReadState.BlockText, "QB\n");
}

TEST_F(BlockReaderTest, ReplacementsNeverGrowALinePastTheBlock) {
  gTextReplacementTable.pairs = {{"X", std::string(200, 'Y')}};
  // The line is 510 characters plus the line feed, 511 in all. Each replacement adds 199, giving
  // 710 and then 910 less one, that is 909; a third would reach 1108 and pass 1023.
  OpenText(std::string(10, 'X') + std::string(500, '1') + "\n");
  ASSERT_EQ(ReadNextBlock(), 1);
  const std::string block = gNcReadState.BlockText;
  EXPECT_LE(block.size(), 1023u);
  EXPECT_EQ(block.back(), '\n');
  // Two replacements fit; the ones that would not are left as written.
  EXPECT_EQ(block.substr(0, 408), std::string(400, 'Y') + std::string(8, 'X'));
}

TEST_F(BlockReaderTest, AGotoSkipsForwardToItsSequenceNumber) {
  gControllerSettings.memoryRunMode = 1;
  // The target is N30 at the start of a line. The N30 inside the comment must not match, or N20
  // X3. would be the next block. Lines passed over in the search are not handed out.
  OpenText("G01 X1.\nGOTO 30\nN10 X2.\n(N30 in a comment) N20 X3.\nN30 X4.\nX5.\n");
  auto texts = Texts(Run());
  EXPECT_EQ(texts, (std::vector<std::string>{"G01 X1.\n", "GOTO 30\n", "N30 X4.\n", "X5.\n"}));
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 5.0);
}

TEST_F(BlockReaderTest, AnOspGotoSearchesALabel) {
  gControllerSettings.memoryRunMode = 1;
  gControllerSettings.controllerFamily = kFamilyOsp;
  gControllerSettings.ospDialect = 1;
  // The two labels differ only in their last character, so the whole label has to be compared.
  OpenText("GOTO NLBL2\nNLBL1 X1.\nNLBL2 X2.\n");
  auto texts = Texts(Run());
  EXPECT_EQ(texts, (std::vector<std::string>{"GOTO NLBL2\n", "NLBL2 X2.\n"}));
}

TEST_F(BlockReaderTest, ThePausedBlockIsHandedOutOnceMore) {
  OpenText("G91 X5.\nX1.\n");
  // One read and parse, so that BlockText holds a block that has already been worked on when the
  // pause is set.
  auto first = Run(1);
  ASSERT_EQ(first.size(), 1u);
  gRunPaused = 1;
  ASSERT_EQ(ReadNextBlock(), 1);
  EXPECT_STREQ(gNcReadState.BlockText, "G91 X5.\n");
  // The flag is used up by the repeat. If it stayed set, the same block would come again and X1.
  // would never be reached.
  EXPECT_EQ(gRunPaused, 0);
  ASSERT_EQ(ReadNextBlock(), 1);
  EXPECT_STREQ(gNcReadState.BlockText, "X1.\n");
}

TEST_F(BlockReaderTest, TheImageIndexesCompleteProgramsAfterTheMainPart) {
  gControllerSettings.memoryRunMode = 1;
  OpenText("O5\nG00 X0\nM30\nO1000\nG01 X1.\nM99\nO2000\nN1 G01 Y1.\nN2 M99\n");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  EXPECT_EQ(gNcProgramImage.programCount, 2);
  // O5 heads the main part, which runs through M30, so it is not indexed as a sub-program. N2 M99
  // still ends O2000 although a sequence number stands in front.
  EXPECT_EQ(FindSubprogramByNumber(5), -1);
  EXPECT_EQ(FindSubprogramByNumber(1000), 0);
  EXPECT_EQ(FindSubprogramByNumber(2000), 1);
  // Lines count from 0 here: O5, G00 X0 and M30 are 0 to 2, and O1000 is 3. The size below is in
  // bytes with the line feeds, 14 in all.
  EXPECT_EQ(gNcProgramImage.startLines[0], 3);
  EXPECT_EQ(gNcProgramImage.mainPartSize, 3 + 7 + 4);
  // An unchanged file keeps the image.
  gNcProgramImage.programCount = 1;
  // The count was just set to a false 1. A real reload would put it back to 2, so finding 1 shows
  // that the image was kept.
  ASSERT_EQ(LoadNcProgramImage(), 1);
  EXPECT_EQ(gNcProgramImage.programCount, 1);
}

TEST_F(BlockReaderTest, AnImageSubprogramRunsAndReturns) {
  gControllerSettings.memoryRunMode = 1;
  OpenProgram(DataFile("image_main.nc"));
  ASSERT_EQ(LoadNcProgramImage(), 1);
  std::vector<int> entered;
  auto blocks = Run();
  EXPECT_EQ(Texts(blocks, 1),
            (std::vector<std::string>{"O1000\n", "G01 X1.\n", "G01 Y1.\n", "M99\n"}));
  EXPECT_EQ(Texts(blocks, 0).back(), "M30\n");
  EXPECT_EQ(gNcReadState.SubDepth, 0);
  EXPECT_EQ(gNcReadState.EndState, 2);
  // The sub-program itself only goes to X1. and Y1., so an X of 10 shows that the main program
  // went on after the return.
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 10.0);
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[1], 1.0);
  EXPECT_EQ(gNcReadState.SubprogramStartLine, 6);
}

TEST_F(BlockReaderTest, AnImageAndAFileGiveTheSameBlocks) {
  gControllerSettings.memoryRunMode = 1;
  OpenProgram(DataFile("image_main.nc"));
  ASSERT_EQ(LoadNcProgramImage(), 1);
  auto fromImage = Texts(Run(), 1);

  // The second run loads no image, so its sub-program has to come from a file.
  Restart();
  OpenProgram(DataFile("file_main.nc"));
  auto all = Run();
  auto fromFile = Texts(all, 1);
  EXPECT_EQ(fromImage, fromFile);
  // The file has no M99 line end and CR LF lines; the main program goes on.
  EXPECT_EQ(Texts(all, 0).back(), "%\n");
}

TEST_F(BlockReaderTest, ImageLinesAtTheBlockLimitMatchTheFile) {
  // The same sub-program from the image and from its file: the same blocks,
  // and the same errors at the same lines for a line too long and a NUL.
  const std::string full(1023, '1');
  // The length of 6 keeps the NUL in the text. With G01 X in front it lands at column 8.
  const std::string text = "M30\nO7\n" + full + "\nX" + std::string(2000, '2') + "\nG01 X" +
                           std::string("1.\0Y2.", 6) + "\nM99";
  gControllerSettings.memoryRunMode = 1;
  OpenText(text, "main.nc");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  ASSERT_EQ(FindSubprogramByNumber(7), 0);
  ASSERT_EQ(EnterImageSubprogram(0, "O0007"), 1);
  // Reads one level without parsing. It therefore makes the return itself at M99, which brings
  // SubDepth to 0 and ends the loop; the cap of 20 entries limits the output if M99 is never seen.
  // Errors are cleared before each read so that one bad line does not show up again as the next
  // entry.
  auto readLevel = [] {
    std::vector<std::string> out;
    while (gNcReadState.SubDepth > 0 && out.size() < 20) {
      ResetNcErrors();
      if (ReadNextBlock()) {
        out.emplace_back(gNcReadState.BlockText);
        if (out.back() == "M99\n") ReturnFromSubprogram();
      } else if (gNcErrorCode != 0) {
        out.push_back("error " + std::to_string(gNcErrorCode) + " column " +
                      std::to_string(gBadCharacterColumn));
      }
    }
    return out;
  };
  const std::vector<std::string> fromImage = readLevel();

  Restart();
  // Leaves out the 4 bytes of M30 and its line feed, so the file starts at O7 exactly as the
  // program does in the image.
  dir_.Write("O7", text.substr(4));
  OpenText("M198 P7\n", "main2.nc");
  ASSERT_EQ(ReadNextBlock(), 1);
  ClearPerBlockFields();
  ParseBlock(gNcReadState.BlockText);
  ASSERT_EQ(gNcReadState.SubDepth, 1);
  const std::vector<std::string> fromFile = readLevel();
  EXPECT_EQ(fromImage, fromFile);
  // The last M99 has no line end in the text and still arrives with one, while the full line of
  // 1023 has no room for it.
  EXPECT_EQ(fromImage, (std::vector<std::string>{"O7\n", full, "error 8 column 0",
                                                 "error 4 column 8", "M99\n"}));
}

TEST_F(BlockReaderTest, AnImageProgramWithoutItsEndStopsAtTheImageEnd) {
  gControllerSettings.memoryRunMode = 1;
  // No line carries N99, so the search started inside O8 finds no target anywhere and has to end
  // by itself.
  OpenText("M98 P8\nM30\nO8\nGOTO 99\nX1.\nM99");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  auto blocks = Run();
  // The jump skips the return; the level ends at the image end, not beyond,
  // and the search goes on forward in the main program to its end.
  EXPECT_EQ(Texts(blocks, 1), (std::vector<std::string>{"O8\n", "GOTO 99\n"}));
  EXPECT_EQ(gNcReadState.SubDepth, 0);
  EXPECT_EQ(gNcReadState.EndState, 2);
}

TEST_F(BlockReaderTest, NestingStopsAtFourLevels) {
  // O5 is written although it must not run. If it were missing, a failed lookup would look just
  // like the depth limit.
  for (int n = 1; n <= 5; ++n) {
    dir_.Write("O" + std::to_string(n),
               "X" + std::to_string(n) + ".\nM198 P" + std::to_string(n + 1) + "\nM99\n");
  }
  OpenText("M198 P1\nY9.\n");
  int deepest = 0;
  auto blocks = Run();
  for (const ReadBlock& b : blocks) deepest = std::max(deepest, b.depth);
  EXPECT_EQ(deepest, 4);
  auto texts = Texts(blocks);
  // The call in O4 would open a fifth level. It is passed over without an error, O4 goes on to its
  // own M99, and the levels unwind to Y9. in the main program.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "X5.\n"), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "X4.\n"), 1);
  EXPECT_EQ(texts.back(), "Y9.\n");
  EXPECT_EQ(gNcReadState.SubDepth, 0);
  EXPECT_EQ(gNcErrorCode, 0);
}

TEST_F(BlockReaderTest, ImageNestingStopsAtFourLevels) {
  gControllerSettings.memoryRunMode = 1;
  std::string text = "M98 P1\nY9.\nM30\n";
  for (int n = 1; n <= 5; ++n) {
    text += "O" + std::to_string(n) + "\nX" + std::to_string(n) + ".\nM98 P" +
            std::to_string(n + 1) + "\nM99\n";
  }
  OpenText(text);
  ASSERT_EQ(LoadNcProgramImage(), 1);
  auto blocks = Run();
  int deepest = 0;
  for (const ReadBlock& b : blocks) deepest = std::max(deepest, b.depth);
  EXPECT_EQ(deepest, 4);
  // Leaving a level also clears its name.
  EXPECT_EQ(gNcReadState.Levels[0].SubName[0], '\0');
  EXPECT_EQ(Texts(blocks, 0).back(), "M30\n");
}

TEST_F(BlockReaderTest, TheLevelNameOfAnImageProgram) {
  gControllerSettings.memoryRunMode = 1;
  OpenText("M98 P12\nM30\nO12\nX1.\nM99\n");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  ASSERT_EQ(ReadNextBlock(), 1);
  Parse(gNcReadState.BlockText);
  ASSERT_EQ(gNcReadState.SubDepth, 1);
  // The name is built from the number, padded to four digits, and not copied from the O12 in the
  // text. Entry 0 belongs to depth 1.
  EXPECT_STREQ(gNcReadState.Levels[0].SubName, "O0012");
  EXPECT_EQ(gNcReadState.Levels[0].SubInImage, 1);
}

TEST_F(BlockReaderTest, NamedSubprogramFiles) {
  dir_.Write("DRILL.NC", "X7.\nM99\n");
  OpenText("M98<DRILL.NC>\nY1.\n");
  auto blocks = Run();
  // The file has no O line, so its first block is already a move.
  EXPECT_EQ(Texts(blocks, 1), (std::vector<std::string>{"X7.\n", "M99\n"}));
  EXPECT_EQ(gNcErrorCode, 0);
}

TEST_F(BlockReaderTest, OspCallsByNameFromTheImageAndFromFiles) {
  gControllerSettings.controllerFamily = kFamilyOsp;
  gControllerSettings.ospDialect = 1;
  gControllerSettings.memoryRunMode = 1;
  OpenText("CALL OSUB\nM02\nOSUB (pocket)\nX3.\nRTS\n");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  // Names are kept without the leading O. The lookup ignores case and the space at the end, so
  // this finds OSUB, whose comment is not part of the name.
  EXPECT_EQ(FindSubprogramByName("sub "), 0);
  auto blocks = Run();
  EXPECT_EQ(Texts(blocks, 1), (std::vector<std::string>{"OSUB (pocket)\n", "X3.\n", "RTS\n"}));
  EXPECT_STREQ(gNcProgramImage.programNames[0].data(), "SUB");

  Restart();
  // The settings are made again after the restart. Without memoryRunMode the call now goes to the
  // file, whose name does include the O.
  gControllerSettings.controllerFamily = kFamilyOsp;
  gControllerSettings.ospDialect = 1;
  dir_.Write("OPOCKET", "X4.\nRTS\n");
  OpenText("CALL OPOCKET\nY1.\n", "osp2.nc");
  EXPECT_EQ(Texts(Run(), 1), (std::vector<std::string>{"X4.\n", "RTS\n"}));
}

TEST_F(BlockReaderTest, NamesThatLeaveTheNcFolderAreRefused) {
  TempDir outside;
  outside.Write("secret.nc", "X99.\nM99\n");
  // The refused forms are a parent folder in front, a full path, a parent folder hidden behind a
  // normal one, a drive prefix, and a name of 41 characters. The full path names a file that
  // exists, so following it would bring an X99. block.
  const std::string names[] = {"M98<../secret.nc>", "M198<" + outside.File("secret.nc") + ">",
                               "M98<A/../../secret.nc>", "M98<C:secret.nc>",
                               "M98<A" + std::string(40, 'B') + ">"};
  for (const std::string& call : names) {
    SCOPED_TRACE(call);
    // The error code of the case before would keep Run from reading at all, and the checks below
    // would then pass on the old error.
    ResetNcState();
    dir_.Write("sub/secret.nc", "X98.\nM99\n");
    OpenText(call + "\nY1.\n");
    auto blocks = Run();
    EXPECT_EQ(gNcErrorCode, kNcErrorSubprogramName);
    EXPECT_EQ(gNcReadState.SubDepth, 0);
    EXPECT_TRUE(Texts(blocks, 1).empty());
  }
  char text[256];
  gShellShared.englishUi = 1;
  FormatNcErrorMessage(kNcErrorSubprogramName, text, sizeof(text), "../secret.nc");
  EXPECT_STREQ(text, "../secret.nc - Invalid Sub-program Name!");
}

TEST_F(BlockReaderTest, OspFileCallsAreRefusedOutsideTheFolder) {
  gControllerSettings.controllerFamily = kFamilyOsp;
  gControllerSettings.ospDialect = 1;
  // The name begins after the O and then climbs two folders. The refusal is the same as for names
  // in angle brackets.
  OpenText("CALL O../../etc/passwd\nY1.\n");
  Run();
  EXPECT_EQ(gNcErrorCode, kNcErrorSubprogramName);
}

TEST_F(BlockReaderTest, AMissingSubprogramIsSkipped) {
  OpenText("M198 P77\nM98<NONE.NC>\nY1.\n");
  auto texts = Texts(Run());
  EXPECT_EQ(texts.back(), "Y1.\n");
  EXPECT_EQ(gNcErrorCode, 0);
  // Both calls are counted, but only the later name is kept. Unlike a refused name, a missing file
  // sets no error, so the run goes on to Y1.
  EXPECT_EQ(gNcReadState.MissingSubprogramCount, 2);
  EXPECT_STREQ(gNcReadState.MissingSubprogramName, "NONE.NC");
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[1], 1.0);
}

TEST_F(BlockReaderTest, AFourDigitNameIsTriedForSmallNumbers) {
  dir_.Write("O0042", "X42.\nM99\n");
  // No O42 exists, so the lookup falls back to the number padded to four digits.
  OpenText("M198 P42\n");
  auto texts = Texts(Run(), 1);
  EXPECT_EQ(texts, (std::vector<std::string>{"X42.\n", "M99\n"}));
}

TEST_F(BlockReaderTest, StopBlocksByStopMode) {
  struct Case {
    int mode;
    const char* block;
    int stops;
  };
  // Mode 0 does not stop at M00, 1 stops at M00 but not at M01 or M30, 2 stops at M01 wherever it
  // stands in the block, 3 stops at a plain move, and 4 stops at a block with a stop word, even
  // inside a comment. An M00 in a comment does not count, and neither does M100.
  const Case cases[] = {
      {0, "M00", 0},       {1, "M00", 1},     {1, "M01", 0},     {2, "M01", 1},
      {2, "M03 M01", 1},   {2, "M01 M03", 1}, {1, "M00 M03", 1}, {1, "M30", 0},
      {2, "G01 X1.", 0},   {3, "G01 X1.", 1}, {4, "G01 X1.", 0}, {4, "G01 (CHECK) X1.", 1},
      {2, "(M00) M03", 0}, {1, "M100", 0},
  };
  gControllerSettings.stopWords = {"CHECK"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " mode " + std::to_string(c.mode));
    gStopMode = c.mode;
    EXPECT_EQ(IsStopBlock((std::string(c.block) + "\n").c_str()), c.stops);
  }
  gStopMode = 0;
  // Works even in mode 0, and only once: the first call clears the request. IsStopBlock therefore
  // changes state and must not be called twice for one block.
  gStopAtNextBlock = 1;
  EXPECT_EQ(IsStopBlock("G01 X1.\n"), 1);
  EXPECT_EQ(IsStopBlock("G01 X1.\n"), 0);
}

TEST_F(BlockReaderTest, TheSaveWorkDirectiveNamesTheProcessFiles) {
  OpenText("(KORVEL:SAVE WORK AT EACH PROCESS)\n", "part.v2.nc");
  ReadNextBlock();
  Parse(gNcReadState.BlockText);
  EXPECT_EQ(gSaveWorkEachProcess, 0);  // not while no run cuts
  gCuttingMode = 1;
  Parse("( korvel:save dmf at each process)");
  EXPECT_EQ(gSaveWorkEachProcess, 0);  // the prefix is upper case
  Parse("( KORVEL:save dmf at each process)");
  EXPECT_EQ(gSaveWorkEachProcess, 1);
  // Only the last extension goes, so part.v2.nc becomes part.v2.
  EXPECT_EQ(std::string(gProcessBaseName), dir_.File("part.v2"));

  // Without an extension the folder is left.
  SetNcProgramPath(dir_.path() + "/noext");
  ApplyCommentDirective("SAVE WORK AT EACH PROCESS");
  EXPECT_EQ(std::string(gProcessBaseName), dir_.path());
  // The only dot is in the folder name and must not be taken for an extension: the result is the
  // folder v.1, not a path cut at v.
  SetNcProgramPath(dir_.path() + "/v.1/noext");
  ApplyCommentDirective("SAVE WORK AT EACH PROCESS");
  EXPECT_EQ(std::string(gProcessBaseName), dir_.path() + "/v.1");
}

TEST_F(BlockReaderTest, ATruncatedTokenStopsAtTheFirstNonAlphanumeric) {
  char buf[8] = "AB1-X";
  TruncateToAlnumToken(buf, 5);
  EXPECT_STREQ(buf, "AB1");
  // No character here ends the token early. The terminator belongs at index 4, so the buffer needs
  // one byte more than the length passed in.
  char full[5] = {'A', 'B', 'C', 'D', '\0'};
  TruncateToAlnumToken(full, 4);
  EXPECT_STREQ(full, "ABCD");
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The controller definition read from a file, then a run over a program.
TEST_F(BlockReaderTest, AControllerDefinitionShapesTheRun) {
  gDefinitionFileState.entries[kDefCtl].path = DataFile("zx_memory.ctl");
  ReadControllerTable();
  ASSERT_EQ(gDefinitionFileState.entries[kDefCtl].loadState, kDefLoaded);
  TakeControllerRunOptions();
  EXPECT_EQ(gStopMode, 2);
  EXPECT_EQ(gOptionalSkipSwitches[3], 1);
  // The second round opens the program again without reading the definition again. The plane must
  // be back after the reset, and nothing of the first run may show in its blocks.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    OpenProgram(DataFile("memory_main.nc"));
    EXPECT_EQ(M().Plane, -18);
    // Axes count from 0 as in blockEnd, so the first axis of the plane is Z and the normal is Y.
    EXPECT_EQ(M().PlaneAxis1, 2);
    EXPECT_EQ(M().NormalAxis, 1);
    ASSERT_EQ(LoadNcProgramImage(), 1);
    auto blocks = Run();
    EXPECT_EQ(Texts(blocks), (std::vector<std::string>{"G90 G01 X1.\n", "M98 P100\n", "O100\n",
                                                       "G01 Z5.\n", "M99\n", "M30\n"}));
    EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 1.0);
    // The block was G01 Z5., so under this definition the sign of Z is turned over.
    EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[2], -5.0);
    EXPECT_EQ(gNcReadState.EndState, 2);
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Random bytes as a program, an image and a sub-program: every block fits,
// ends where it should, and reading always comes to an end.
TEST_F(BlockReaderTest, ArbitraryBytesAreReadSafely) {
  // A fixed seed makes each run produce the same bytes, so a failure can be repeated.
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped before the
    // remainder is taken.
    return seed >> 8;
  };
  // The line feed stands three times to make lines end more often. The NUL is a wanted character,
  // so the length is taken with sizeof less the terminator; strlen would stop in the middle.
  static const char kAlphabet[] = "GXMPO9930N.()/\r\n\n\n\0 RTS<>CALL";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    Restart();
    gControllerSettings.memoryRunMode = 1;
    // Odd rounds check characters, and rounds 1 and 4 use the OSP family, so OSP is run both with
    // the check and without it.
    gControllerSettings.codeCheck = round % 2;
    gControllerSettings.controllerFamily = round % 3 == 1 ? kFamilyOsp : kFamilyDefault;
    // Both replacements contain their own search text. A search that looked again at what it had
    // just put in would never finish.
    gTextReplacementTable.pairs = {{"9", "99"}, {"M", "M"}};
    gOptionalSkipSwitches[1] = 1;
    std::string bytes;
    const int size = 2000 + static_cast<int>(next() % 6000);
    for (int k = 0; k < size; ++k) {
      // About one pick in 500 puts in 1500 nines, more than a block can hold, so lines that are
      // too long turn up as well.
      bytes += next() % 500 == 0 ? std::string(1500, '9')
                                 : std::string(1, kAlphabet[next() % (sizeof(kAlphabet) - 1)]);
    }
    // Gives calls to number 99 a real file to enter, filled with the same kind of bytes.
    dir_.Write("O99", bytes.substr(0, 3000));
    OpenText(bytes, ("r" + std::to_string(round) + ".nc").c_str());
    ASSERT_EQ(LoadNcProgramImage(), 1);
    int reads = 0;
    // The limit turns reading without end into a failed check of EndState below and not into a
    // hang.
    while (gNcReadState.EndState < 2 && reads < 100000) {
      ++reads;
      if (!ReadNextBlock()) {
        // Errors are expected with such input and are cleared here and after the parse, so that
        // reading goes on to the end of the file.
        gNcErrorCode = 0;
        continue;
      }
      ASSERT_LE(std::strlen(gNcReadState.BlockText), 1023u);
      ClearPerBlockFields();
      ParseBlock(gNcReadState.BlockText);
      gNcErrorCode = 0;
    }
    EXPECT_EQ(gNcReadState.EndState, 2);
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The expected block without its line feed, and what must hold once it has been parsed.
struct StepCheck {
  const char* block;
  std::function<void()> check;
};

// Runs a fixture block by block and checks the state after each.
void RunSteps(const std::vector<StepCheck>& steps) {
  for (const StepCheck& step : steps) {
    SCOPED_TRACE(step.block);
    int guard = 0;
    // Passes over reads that give no block, at most ten in a row, and stops early at the end of
    // the program.
    while (!ReadNextBlock() && gNcReadState.EndState < 2 && ++guard < 10) {
    }
    // Each step builds on the state left by those before it, so a wrong block ends the whole
    // sequence.
    ASSERT_STREQ(gNcReadState.BlockText, (std::string(step.block) + "\n").c_str());
    ClearPerBlockFields();
    ParseBlock(gNcReadState.BlockText);
    step.check();
  }
}

TEST_F(BlockReaderTest, AnOspProgramStepByStep) {
  gControllerSettings.controllerFamily = kFamilyOsp;
  gControllerSettings.ospDialect = 1;
  gWorkCoordinateTable.entry[2][0] = 100.0;
  gWorkCoordinateTable.entry[3][0] = 7.0;
  OpenProgram(DataFile("osp_main.nc"));
  // A reference, so every check sees the state as it is after its own block.
  const InterpreterModalState& m = gInterpreterModalState;
  RunSteps({
      {"OSUB1 (OSP dialect program)", [&] { EXPECT_EQ(m.WorkCoordinateIndex, 0); }},
      {"G15 H2",
       [&] {
         EXPECT_EQ(m.WorkCoordinateIndex, 2);
         EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 100.0);
       }},
      {"G90 G00 X10. Y20. Z50.", [&] { EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[2], 50.0); }},
      {"G283 X10. Y20. Z-15. R2. Q3. F120.",
       [&] {
         EXPECT_EQ(m.CannedCycle, 83);
         EXPECT_DOUBLE_EQ(m.CycleBottom, -15.0);
         // Taken from the Z50. of the block before, not from a word in the cycle block.
         EXPECT_DOUBLE_EQ(m.CycleInitialLevel, 50.0);
         EXPECT_DOUBLE_EQ(m.CycleQ, 3.0);
         EXPECT_EQ(m.OspCycle.qGiven, 1);
         EXPECT_DOUBLE_EQ(m.ModalFeed, 120.0);
       }},
      {"NCYL X30.",
       [&] {
         EXPECT_EQ(m.OspCylinder, 1);
         EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 30.0);
       }},
      {"G80 M53",
       [&] {
         EXPECT_EQ(m.CannedCycle, 80);
         EXPECT_EQ(m.ReturnLevelMode, 2);
       }},
      {"CALL OPOCK", [&] { EXPECT_EQ(gNcReadState.SubDepth, 1); }},
      {"X40.", [&] { EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 40.0); }},
      {"RTS", [&] { EXPECT_EQ(gNcReadState.SubDepth, 0); }},
      {"G16 H3 X5.",
       [&] {
         // The programmed 5, the 100 of H2 still in force and the 7 of H3 add up to 112.
         EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 5.0 + 100.0 + 7.0);
         EXPECT_EQ(m.WorkCoordinateIndex, 0);
         EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 112.0);
       }},
      {"M02", [&] { EXPECT_EQ(m.CurrentMCode, 2); }},
  });
}

TEST_F(BlockReaderTest, AHeidenhainProgramStepByStep) {
  gControllerSettings.controllerFamily = kFamilyHeidenhain;
  gControllerSettings.heidenhainDialect = 1;
  OpenProgram(DataFile("heidenhain_main.nc"));
  const InterpreterModalState& m = gInterpreterModalState;
  RunSteps({
      {"TOOL CALL 3 Z S2000", [&] { EXPECT_EQ(m.SelectedTool, 3); }},
      {"G90 G00 X0 Y0 Z20. ; approach", [&] { EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[2], 20.0); }},
      {"G83 P01 2. P02 -12. P03 4. P04 0 P05 80.",
       [&] {
         EXPECT_EQ(m.HeidenhainCycle, 83);
         // The block only defines the cycle. No cycle is active until a later block calls it.
         EXPECT_EQ(m.CannedCycle, 80);
         EXPECT_DOUBLE_EQ(m.HeidenhainParameters.depth, -12.0);
         EXPECT_DOUBLE_EQ(m.HeidenhainParameters.feed, 80.0);
       }},
      {"G00 X15. M99",
       [&] {
         // In this dialect M99 calls the defined cycle and is not a return. The move uses the feed
         // of 80 from P05, and the starting level is the Z20. reached before.
         EXPECT_EQ(m.CannedCycle, 83);
         EXPECT_EQ(m.AnyAxisWord, 1);
         EXPECT_DOUBLE_EQ(m.CycleInitialLevel, 20.0);
         EXPECT_DOUBLE_EQ(gCurrentMove.feed, 80.0);
       }},
      {"G01 Z5. F300.", [&] { EXPECT_DOUBLE_EQ(m.ModalFeed, 300.0); }},
      {"G02 X25. I5. J0",
       [&] {
         EXPECT_EQ(gCurrentMove.motionMode, 2);
         // The block end placed the centre and keeps it for later blocks.
         EXPECT_EQ(m.CentreGiven, 2);
       }},
      {"G01 Y10.", [&] { EXPECT_DOUBLE_EQ(m.CentreWords[0], 5.0); }},
  });
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

struct ServiceLog {
  std::vector<std::string> calls;
};
// The hook lambdas below capture nothing, so they reach the log through this pointer. It is null
// except while the test runs.
ServiceLog* gLog = nullptr;

TEST_F(BlockReaderTest, TheEditorAndTheSubprogramProgressFollowTheRun) {
  ServiceLog log;
  gLog = &log;
  gNcServiceHooks.editorMoveCursor = [](int line) {
    gLog->calls.push_back("move " + std::to_string(line));
  };
  gNcServiceHooks.editorJumpToLine = [](int line) {
    gLog->calls.push_back("jump " + std::to_string(line));
  };
  gNcServiceHooks.beginSubprogramProgress = [](const char* name, std::int64_t size) {
    gLog->calls.push_back(std::string("begin ") + name + " " + std::to_string(size));
  };
  gNcServiceHooks.addSubprogramProgress = [](std::int64_t n) {
    gLog->calls.push_back("add " + std::to_string(n));
  };
  gNcServiceHooks.hideSubprogramProgress = [] { gLog->calls.push_back("hide"); };
  gControllerSettings.memoryRunMode = 1;
  OpenText("M98 P5\nM30\nO5\nX1.\nM99\n");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  gCuttingMode = 1;
  Run();
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"move 1", "begin O0005 11", "jump 3", "add 3", "move 4",
                                      "add 4", "move 5", "add 4", "jump 1", "hide", "move 2"}));
  // The log is local and ends with this test, so the pointer must not outlive it.
  gLog = nullptr;
}

}  // namespace
}  // namespace korvel::test
