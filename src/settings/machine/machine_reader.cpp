#include "settings/machine/machine_reader.h"

#include <cstring>

#include "settings/files/definition_files.h"
#include "settings/files/line_scan.h"

namespace korvel {

MachineSettings gMachineSettings;
AttachmentTable gAttachmentTable;
AttachmentRecord gActiveAttachment;
MachineSyncHooks gMachineSyncHooks;

namespace {

float NumberFrom(const char* line, int cursor) {
  return ParseFirstNumberF(cursor, line);
}

// "KEYWORD(X)" and the Y and Z forms: the axis index, or -1 when the line
// is not one of them.
int MatchAxisKeyword(const char* line, const char* stem) {
  if (!MatchKeyword(line, 0, stem)) return -1;
  int at = static_cast<int>(std::strlen(stem));
  int axis = AxisOfLetter(line[at]);
  if (axis < 0 || line[at + 1] != ')') return -1;
  return axis;
}

void ReadAtcType(const char* line) {
  MachineSettings& ms = gMachineSettings;
  int c = 9;
  SkipBlanksAndEquals(c, line);
  if (MatchKeyword(line, c, "DIRECT")) {
    ms.atcType = kAtcDirect;
    if (line[c + 7] == 'T' || line[c + 7] == 't') {
      ms.tWordSplit = 4;
      int n = c + 8;
      ParseFirstNumber(n, line);
      if (std::strchr(line + n, ',')) ms.tWordSplitDigits = TruncateToInt(ParseNextNumber(n, line));
    }
  } else if (MatchKeyword(line, c, "WAIT2")) {
    ms.atcType = kAtcWait2;
  } else if (MatchKeyword(line, c, "WAIT")) {
    ms.atcType = kAtcWait;
  }
}

// Returns false when reading of the file must end at this line.
bool ReadAttachment(const char* line) {
  AttachmentTable& t = gAttachmentTable;
  if (t.attachmentCount >= kMaxAttachmentLines) return false;
  int c = 11;
  while (line[c] == ' ' || line[c] == '\t') ++c;
  int n = TruncateToInt(ConvertDecimal(line + c));
  // A number outside the table is ignored with its line.
  if (n < 0 || n >= kAttachmentRecordCount) return true;
  c += 2;
  ++t.attachmentCount;
  SkipBlanksAndEquals(c, line);
  if (!MatchKeyword(line, c, "SQUARE")) return true;
  c += 6;
  AttachmentRecord& r = t.records[n];
  r.defined = 1;
  r.squareCount = 0;
  for (int i = 0; i < kMaxAttachmentSquares; ++i) {
    float w = (i == 0) ? ParseFirstNumberF(c, line) : ParseNextNumberF(c, line);
    if (w == 0.0f) break;
    r.widths[i] = w;
    r.heights[i] = ParseNextNumberF(c, line);
    r.squareCount = i + 1;
  }
  return true;
}

// Returns false when reading of the file must end at this line.
bool HandleMachineLine(const char* line) {
  MachineSettings& ms = gMachineSettings;
  int axis;
  if (MatchKeyword(line, 0, "NAME")) {
    int c = 5;
    SkipBlanksAndEquals(c, line);
    std::string name = TakeTextValue(line, c);
    if (static_cast<int>(name.size()) > kMaxMachineNameLength) name.resize(kMaxMachineNameLength);
    ms.machineName = name;
    if (gMachineSyncHooks.syncGetName)
      gMachineSyncHooks.syncGetName(ms.machineName.c_str(), &ms.syncGetPutEnabled);
  } else if (MatchKeyword(line, 0, "ATC TYPE")) {
    ReadAtcType(line);
  } else if (MatchKeyword(line, 0, "TOOL CHANGE TIME")) {
    ms.toolChangeTime = NumberFrom(line, 17);
  } else if ((axis = MatchAxisKeyword(line, "RAPID(")) >= 0) {
    ms.axisRapidRates[axis] = NumberFrom(line, 9);
  } else if ((axis = MatchAxisKeyword(line, "RAPID ACCELERATION(")) >= 0) {
    ms.axisRapidAccelerations[axis] = NumberFrom(line, 22);
  } else if ((axis = MatchAxisKeyword(line, "MAXIMUM FEEDRATE(")) >= 0) {
    ms.axisMaxFeedrates[axis] = NumberFrom(line, 20);
  } else if (MatchKeyword(line, 0, "MAXIMUM FEEDRATE")) {
    float f = NumberFrom(line, 17);
    for (float& v : ms.axisMaxFeedrates) v = f;
  } else if ((axis = MatchAxisKeyword(line, "ACCELERATION(")) >= 0) {
    ms.axisAccelerations[axis] = NumberFrom(line, 16);
  } else if ((axis = MatchAxisKeyword(line, "MAXIMUM ACCELERATION(")) >= 0) {
    ms.axisAccelerations[axis] = NumberFrom(line, 24);
  } else if (MatchKeyword(line, 0, "INI")) {
    int c = 4;
    SkipBlanksAndEquals(c, line);
    c += 10;
    int n = TruncateToInt(ParseFirstNumber(c, line));
    // The selection reads one of the 11 records; any other number mounts none.
    ms.initialAttachment = (n >= 0 && n < kAttachmentRecordCount) ? n : -1;
  } else if (MatchKeyword(line, 0, "ATTACHMENT")) {
    return ReadAttachment(line);
  }
  return true;
}

}  // namespace

const AttachmentRecord* SelectedAttachment() {
  int n = gMachineSettings.initialAttachment;
  if (n < 0 || n >= kAttachmentRecordCount) return nullptr;
  return &gAttachmentTable.records[n];
}

void ReadMachineTable() {
  MachineSettings& ms = gMachineSettings;
  ms.atcType = kAtcDirect;
  ms.tWordSplit = 0;
  TakeDefinitionFileTime(kDefMtl);
  DefinitionFileEntry& entry = gDefinitionFileState.entries[kDefMtl];
  DefinitionFileReader reader;
  if (!reader.Open(entry.path)) {
    entry.loadState = kDefNotFound;
    return;
  }
  entry.loadState = kDefLoaded;
  gActiveAttachment.defined = 0;
  gAttachmentTable.attachmentCount = 0;
  ms.initialAttachment = 0;
  while (reader.Next()) {
    if (!HandleMachineLine(reader.text())) break;
  }
}

void ResetMachineState() {
  gMachineSettings = MachineSettings{};
  gAttachmentTable = AttachmentTable{};
  gActiveAttachment = AttachmentRecord{};
}

}  // namespace korvel
