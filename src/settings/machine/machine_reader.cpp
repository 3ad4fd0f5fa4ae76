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
// is not one of them.  *end receives where the closing parenthesis ends.
int MatchAxisKeyword(const char* line, const char* stem, int* end) {
  const int at = MatchKeyword(line, 0, stem);
  if (!at) return -1;
  int axis = AxisOfLetter(line[at]);
  if (axis < 0 || line[at + 1] != ')') return -1;
  *end = at + 2;
  return axis;
}

void ReadAtcType(const char* line, int c) {
  MachineSettings& ms = gMachineSettings;
  SkipBlanksAndEquals(c, line);
  if (int end = MatchKeyword(line, c, "DIRECT")) {
    ms.atcType = kAtcDirect;
    // The T stands one character behind the word.
    if (line[end + 1] == 'T' || line[end + 1] == 't') {
      ms.tWordSplit = 4;
      int n = end + 2;
      ParseFirstNumber(n, line);
      if (std::strchr(line + n, ',')) ms.tWordSplitDigits = ParseNextInt(n, line);
    }
  } else if (MatchKeyword(line, c, "WAIT2")) {
    ms.atcType = kAtcWait2;
  } else if (MatchKeyword(line, c, "WAIT")) {
    ms.atcType = kAtcWait;
  }
}

// Returns false when reading of the file must end at this line.
bool ReadAttachment(const char* line, int c) {
  AttachmentTable& t = gAttachmentTable;
  if (t.attachmentCount >= kMaxAttachmentLines) return false;
  while (line[c] == ' ' || line[c] == '\t') ++c;
  int n = TruncateToInt(ConvertDecimal(line + c));
  // A number outside the table is ignored with its line.
  if (n < 0 || n >= kAttachmentRecordCount) return true;
  c += 2;  // the one-digit number and its blank
  ++t.attachmentCount;
  SkipBlanksAndEquals(c, line);
  c = MatchKeyword(line, c, "SQUARE");
  if (!c) return true;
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
  // Where the keyword last matched ends; the values start one further, past
  // the blank behind it.
  int end = 0;
  auto is = [&](const char* keyword) { return (end = MatchKeyword(line, 0, keyword)) != 0; };
  auto isAxis = [&](const char* stem) { return MatchAxisKeyword(line, stem, &end); };
  int axis;
  if (is("NAME")) {
    int c = end + 1;
    SkipBlanksAndEquals(c, line);
    std::string name = TakeTextValue(line, c);
    if (static_cast<int>(name.size()) > kMaxMachineNameLength) name.resize(kMaxMachineNameLength);
    ms.machineName = name;
    if (gMachineSyncHooks.syncGetName)
      gMachineSyncHooks.syncGetName(ms.machineName.c_str(), &ms.syncGetPutEnabled);
  } else if (is("ATC TYPE")) {
    ReadAtcType(line, end + 1);
  } else if (is("TOOL CHANGE TIME")) {
    ms.toolChangeTime = NumberFrom(line, end + 1);
  } else if ((axis = isAxis("RAPID(")) >= 0) {
    ms.axisRapidRates[axis] = NumberFrom(line, end + 1);
  } else if ((axis = isAxis("RAPID ACCELERATION(")) >= 0) {
    ms.axisRapidAccelerations[axis] = NumberFrom(line, end + 1);
  } else if ((axis = isAxis("MAXIMUM FEEDRATE(")) >= 0) {
    ms.axisMaxFeedrates[axis] = NumberFrom(line, end + 1);
  } else if (is("MAXIMUM FEEDRATE")) {
    float f = NumberFrom(line, end + 1);
    for (float& v : ms.axisMaxFeedrates) v = f;
  } else if ((axis = isAxis("ACCELERATION(")) >= 0) {
    ms.axisAccelerations[axis] = NumberFrom(line, end + 1);
  } else if ((axis = isAxis("MAXIMUM ACCELERATION(")) >= 0) {
    ms.axisAccelerations[axis] = NumberFrom(line, end + 1);
  } else if (is("INI")) {
    int c = end + 1;
    SkipBlanksAndEquals(c, line);
    // The line is written INI ATTACHMENT n; the word itself is not checked.
    c += static_cast<int>(std::strlen("ATTACHMENT"));
    int n = ParseFirstInt(c, line);
    // The selection reads one of the 11 records; any other number mounts none.
    ms.initialAttachment = (n >= 0 && n < kAttachmentRecordCount) ? n : -1;
  } else if (is("ATTACHMENT")) {
    return ReadAttachment(line, end + 1);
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
