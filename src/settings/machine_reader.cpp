/*
 * Holds the machine settings, attachment records and synchronisation hooks as globals, which one
 * reset returns to their defaults together.
 */
#include "settings/machine_reader.h"

namespace korvel {

MachineSettings gMachineSettings;
AttachmentTable gAttachmentTable;
AttachmentRecord gActiveAttachment;
MachineSyncHooks gMachineSyncHooks;

const AttachmentRecord* SelectedAttachment() {
  int n = gMachineSettings.initialAttachment;
  // An index outside 0 to kAttachmentRecordCount - 1 means no selection, so callers must test for
  // null.
  if (n < 0 || n >= kAttachmentRecordCount) return nullptr;
  return &gAttachmentTable.records[n];
}

void ReadMachineTable() {}

void ResetMachineState() {
  gMachineSettings = MachineSettings{};
  gAttachmentTable = AttachmentTable{};
  gActiveAttachment = AttachmentRecord{};
  gMachineSyncHooks = MachineSyncHooks{};
}

}  // namespace korvel
