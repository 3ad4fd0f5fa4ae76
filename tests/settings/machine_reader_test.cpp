/*
 * Reads machine definition files into the global machine settings and attachment table and checks
 * what each read sets, resets or keeps. A read takes its path from the definition file entry and
 * leaves its load state there, so the path has to be set first. Several tests read twice or plant
 * values beforehand, because a second read changes only part of what the first one left.
 * Attachment numbers index the table directly, with 0 to 10 valid and -1 for none.
 */
#include "settings/machine/machine_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/files/definition_files.h"
#include "settings/services/settings_state.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel::test {
namespace {

std::string DataFile(const char* relative) {
  return std::string(KORVEL_TEST_DATA_DIR) + "/" + relative;
}

class MachineTest : public ProgramStart {
 protected:
  // ReadMachineTable takes no argument and finds the file through this entry, so the path must be
  // stored before the call.
  void ReadMtlFile(const std::string& path) {
    gDefinitionFileState.entries[kDefMtl].path = path;
    ReadMachineTable();
  }
  void ReadMtl(const std::string& text) { ReadMtlFile(dir_.Write("test.mtl", text)); }
  TempDir dir_;
};

TEST_F(MachineTest, EveryKeywordFamily) {
  // Static so that the lambda can reach it without a capture. It outlives the test, hence the
  // clear before use.
  static std::string syncName;
  syncName.clear();
  // Must be set before the read, which calls it with the machine name. The 1 written here is what
  // syncGetPutEnabled is checked for below.
  gMachineSyncHooks.syncGetName = [](const char* name, std::int32_t* enabled) {
    syncName = name;
    *enabled = 1;
  };
  ReadMtlFile(DataFile("mtl/full.mtl"));
  const MachineSettings& ms = gMachineSettings;
  EXPECT_EQ(gDefinitionFileState.entries[kDefMtl].loadState, kDefLoaded);
  EXPECT_EQ(ms.machineName, "TEST MACHINE");
  EXPECT_EQ(syncName, "TEST MACHINE");
  EXPECT_EQ(ms.syncGetPutEnabled, 1);
  EXPECT_EQ(ms.atcType, kAtcDirect);
  EXPECT_EQ(ms.tWordSplit, 4);
  EXPECT_EQ(ms.tWordSplitDigits, 2);
  EXPECT_FLOAT_EQ(ms.toolChangeTime, 3.5f);
  EXPECT_FLOAT_EQ(ms.axisRapidRates[0], 30000.0f);
  EXPECT_FLOAT_EQ(ms.axisRapidRates[2], 20000.0f);
  EXPECT_FLOAT_EQ(ms.axisRapidAccelerations[0], 0.1f);
  EXPECT_FLOAT_EQ(ms.axisRapidAccelerations[1], 0.5f);
  EXPECT_FLOAT_EQ(ms.axisMaxFeedrates[0], 12000.0f);
  EXPECT_FLOAT_EQ(ms.axisMaxFeedrates[1], 12000.0f);
  EXPECT_FLOAT_EQ(ms.axisMaxFeedrates[2], 6000.0f);
  // ACCELERATION(Y) and MAXIMUM ACCELERATION(Y) share a field: the later wins.
  EXPECT_FLOAT_EQ(ms.axisAccelerations[1], 0.4f);
  EXPECT_FLOAT_EQ(ms.axisAccelerations[0], 0.3f);
  const AttachmentTable& t = gAttachmentTable;
  // Counts attachment lines, not defined records: record 4 is included although it stays
  // undefined.
  EXPECT_EQ(t.attachmentCount, 3);
  EXPECT_EQ(t.records[2].defined, 1);
  EXPECT_EQ(t.records[2].squareCount, 2);
  EXPECT_FLOAT_EQ(t.records[2].widths[1], 50.0f);
  EXPECT_FLOAT_EQ(t.records[2].heights[1], 10.0f);
  // A width of 0 ends the list.
  EXPECT_EQ(t.records[3].squareCount, 1);
  // Without SQUARE the line counts but defines nothing.
  EXPECT_EQ(t.records[4].defined, 0);
  EXPECT_EQ(ms.initialAttachment, 2);
  ASSERT_NE(SelectedAttachment(), nullptr);
  // The pointer leads into the table itself and is no copy, so a later read changes what it shows.
  EXPECT_EQ(SelectedAttachment(), &t.records[2]);
}

// Shows which values a second file replaces only when it names them and which ones start afresh on
// each read.
TEST_F(MachineTest, ReadAThenReadB) {
  ReadMtlFile(DataFile("mtl/full.mtl"));
  // Planted so that the clearing of the active attachment by the next read can be seen.
  gActiveAttachment = gAttachmentTable.records[2];
  ReadMtlFile(DataFile("mtl/second.mtl"));
  const MachineSettings& ms = gMachineSettings;
  EXPECT_EQ(ms.atcType, kAtcWait2);
  EXPECT_EQ(ms.tWordSplit, 0);
  // Kept from the first file.
  EXPECT_EQ(ms.machineName, "TEST MACHINE");
  EXPECT_EQ(ms.tWordSplitDigits, 2);
  EXPECT_FLOAT_EQ(ms.axisRapidRates[0], 30000.0f);
  EXPECT_FLOAT_EQ(ms.toolChangeTime, 3.5f);
  EXPECT_EQ(gAttachmentTable.records[3].squareCount, 1);
  // Reset by every read.
  EXPECT_EQ(ms.initialAttachment, 0);
  EXPECT_EQ(gAttachmentTable.attachmentCount, 1);
  EXPECT_EQ(gActiveAttachment.defined, 0);
  // A first width of 0 leaves no squares, whatever the earlier file gave.
  EXPECT_EQ(gAttachmentTable.records[2].defined, 1);
  EXPECT_EQ(gAttachmentTable.records[2].squareCount, 0);
}

// WAIT is the beginning of WAIT2, so the longer word has to be matched first or WAIT2 would read
// as WAIT. An unknown word falls back to DIRECT.
TEST_F(MachineTest, AtcWords) {
  const std::pair<const char*, int> cases[] = {
      {"ATC TYPE = WAIT2\n", kAtcWait2},
      {"ATC TYPE = WAIT\n", kAtcWait},
      {"ATC TYPE = DIRECT\n", kAtcDirect},
      {"ATC TYPE = OTHER\n", kAtcDirect},
  };
  for (const auto& [line, type] : cases) {
    ReadMtl(line);
    EXPECT_EQ(gMachineSettings.atcType, type) << line;
    EXPECT_EQ(gMachineSettings.tWordSplit, 0) << line;
  }
  // DIRECT T without a comma leaves the digit count as it was.
  gMachineSettings.tWordSplitDigits = 3;
  // The lower-case t and the missing equals sign are accepted too. Only the split is given, so the
  // 3 planted above must survive.
  ReadMtl("ATC TYPE DIRECT t 4\n");
  EXPECT_EQ(gMachineSettings.tWordSplit, 4);
  EXPECT_EQ(gMachineSettings.tWordSplitDigits, 3);
}

TEST_F(MachineTest, EleventhAttachmentLineEndsTheFile) {
  ReadMtlFile(DataFile("mtl/eleven.mtl"));
  EXPECT_EQ(gAttachmentTable.attachmentCount, 10);
  EXPECT_FLOAT_EQ(gAttachmentTable.records[0].widths[0], 10.0f);
  // The start value, as ProgramStartValues checks it: no line behind the eleventh attachment has
  // changed it.
  EXPECT_FLOAT_EQ(gMachineSettings.toolChangeTime, 1.0f);
}

TEST_F(MachineTest, AttachmentNumbersOutsideTheTable) {
  ReadMtl(
      "ATTACHMENT 11 SQUARE 5,5\n"
      "ATTACHMENT -1 SQUARE 5,5\n"
      "ATTACHMENT 99999999999 SQUARE 5,5\n"
      "INI ATTACHMENT 11\n");
  // A line with a number outside the table is not even counted, unlike one that only lacks SQUARE.
  // The huge number is there because it does not fit an int and must not wrap round to a valid
  // record.
  EXPECT_EQ(gAttachmentTable.attachmentCount, 0);
  for (const AttachmentRecord& r : gAttachmentTable.records) EXPECT_EQ(r.defined, 0);
  // An attachment outside 0..10 mounts none, never a record past the table.
  EXPECT_EQ(gMachineSettings.initialAttachment, -1);
  EXPECT_EQ(SelectedAttachment(), nullptr);
  ReadMtl("INI ATTACHMENT 10\n");
  // 10 is the last valid number, since the table has eleven records starting from 0.
  EXPECT_EQ(SelectedAttachment(), &gAttachmentTable.records[10]);
}

TEST_F(MachineTest, MissingFileKeepsTheMachine) {
  ReadMtlFile(DataFile("mtl/full.mtl"));
  // Both ATC fields get values other than their defaults, so the reset by the failed read shows.
  // These two are reset even when the file cannot be opened, while the initial attachment, which a
  // successful read resets, keeps its 2.
  gMachineSettings.atcType = kAtcWait;
  gMachineSettings.tWordSplit = 4;
  ReadMtlFile(dir_.File("none.mtl"));
  EXPECT_EQ(gDefinitionFileState.entries[kDefMtl].loadState, kDefNotFound);
  EXPECT_EQ(gMachineSettings.atcType, kAtcDirect);
  EXPECT_EQ(gMachineSettings.tWordSplit, 0);
  EXPECT_EQ(gMachineSettings.initialAttachment, 2);
  EXPECT_FLOAT_EQ(gMachineSettings.axisRapidRates[1], 25000.0f);
  EXPECT_EQ(gAttachmentTable.attachmentCount, 3);
}

TEST_F(MachineTest, ProgramStartValues) {
  // An empty file opens but names nothing, so the checks below see the values the program starts
  // with.
  ReadMtl("");
  const MachineSettings& ms = gMachineSettings;
  EXPECT_EQ(ms.machineName, "");
  EXPECT_FLOAT_EQ(ms.toolChangeTime, 1.0f);
  EXPECT_FLOAT_EQ(ms.axisRapidRates[2], 10000.0f);
  EXPECT_FLOAT_EQ(ms.axisRapidAccelerations[2], 0.1f);
  EXPECT_FLOAT_EQ(ms.axisMaxFeedrates[2], 10000.0f);
  EXPECT_FLOAT_EQ(ms.axisAccelerations[2], 0.3f);
  std::string longName(300, 'm');
  ReadMtl("NAME " + longName + "\n");
  // A name is cut at 255 characters. ms refers to the global settings and therefore shows the
  // second read as well.
  EXPECT_EQ(ms.machineName.size(), 255u);
}

TEST_F(MachineTest, SampleMachineDefinition) {
  // Runs a complete sample definition through the reader, to check the keywords together and not
  // one at a time.
  ReadMtlFile(std::string(KORVEL_SAMPLES_DIR) + "/oguma.mtl");
  const MachineSettings& ms = gMachineSettings;
  EXPECT_EQ(gDefinitionFileState.entries[kDefMtl].loadState, kDefLoaded);
  EXPECT_EQ(ms.machineName, "OGUMA MB-46V");
  EXPECT_EQ(ms.atcType, kAtcDirect);
  EXPECT_FLOAT_EQ(ms.toolChangeTime, 6.0f);
  EXPECT_FLOAT_EQ(ms.axisRapidRates[2], 15000.0f);
  EXPECT_FLOAT_EQ(ms.axisRapidAccelerations[2], 0.25f);
  EXPECT_FLOAT_EQ(ms.axisMaxFeedrates[0], 10000.0f);
  EXPECT_FLOAT_EQ(ms.axisMaxFeedrates[2], 8000.0f);
  EXPECT_FLOAT_EQ(ms.axisAccelerations[2], 0.15f);
  EXPECT_EQ(ms.initialAttachment, 1);
  // The file selects attachment 1, and its second square is at index 1, as squares count from 0.
  EXPECT_EQ(gAttachmentTable.records[1].squareCount, 2);
  EXPECT_FLOAT_EQ(gAttachmentTable.records[1].widths[1], 120.0f);
}

}  // namespace
}  // namespace korvel::test
