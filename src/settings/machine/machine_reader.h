// The machine definition: the machine's name, how tool changes are commanded
// and how long they take, rapid rates, accelerations and feed limits of the
// three axes, and the spindle attachments (stacks of squares between the
// holder and the spindle).
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

inline constexpr int kMaxMachineNameLength = 255;
inline constexpr int kAttachmentRecordCount = 11;  // attachment numbers 0..10
inline constexpr int kMaxAttachmentLines = 10;
inline constexpr int kMaxAttachmentSquares = 5;

enum : int { kAtcDirect = 1, kAtcWait = 2, kAtcWait2 = 3 };

// Axis index 0 X, 1 Y, 2 Z.  Accelerations are in G (users convert with 9800).
struct MachineSettings {
  std::string machineName;            // not reset by a read
  std::int32_t atcType = kAtcDirect;  // reset by every read
  std::int32_t tWordSplit = 0;        // reset by every read; 4 when T words carry a second number
  std::int32_t tWordSplitDigits = 0;  // trailing digits split off a T word
  float toolChangeTime = 1.0f;        // seconds
  float axisRapidRates[3] = {10000.0f, 10000.0f, 10000.0f};
  float axisRapidAccelerations[3] = {0.1f, 0.1f, 0.1f};
  float axisMaxFeedrates[3] = {10000.0f, 10000.0f, 10000.0f};
  float axisAccelerations[3] = {0.3f, 0.3f, 0.3f};
  // The attachment mounted on the current tool; -1 when the file named one
  // outside 0..10, which mounts none.
  std::int32_t initialAttachment = 0;
  std::int32_t syncGetPutEnabled = 0;  // set by the synchronisation plug-in
};
extern MachineSettings gMachineSettings;

// One attachment: squares stacked upwards from the top of the holder.
struct AttachmentRecord {
  std::int64_t defined = 0;
  std::int32_t squareCount = 0;
  float widths[kMaxAttachmentSquares] = {};
  float heights[kMaxAttachmentSquares] = {};
};

// Records survive a read unless the new file names them; attachmentCount
// counts the ATTACHMENT lines of the file last read.
struct AttachmentTable {
  AttachmentRecord records[kAttachmentRecordCount];
  std::int32_t attachmentCount = 0;
};
extern AttachmentTable gAttachmentTable;

// The attachment record mounted on the current tool (the current-tool
// selection copies it from gAttachmentTable); every machine read clears its
// defined flag until a tool is made current again.
extern AttachmentRecord gActiveAttachment;

// The record of the selected attachment, or none when initialAttachment lies
// outside the table.
const AttachmentRecord* SelectedAttachment();

// The synchronisation plug-in's name entry, filled by the plug-in host while
// that plug-in is loaded: it receives the machine name and may set the flag.
struct MachineSyncHooks {
  void (*syncGetName)(const char* machineName, std::int32_t* getPutEnabled) = nullptr;
};
extern MachineSyncHooks gMachineSyncHooks;

// Reads the machine definition named by the MTL entry of the definition
// file state.
void ReadMachineTable();

// Program start: every machine value and attachment record at its initial value.
void ResetMachineState();

}  // namespace korvel
