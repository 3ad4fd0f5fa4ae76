#include "settings/tool_selection_inputs.h"

namespace korvel {

MachineSettings gMachineSettings;
AttachmentTable gAttachmentTable;
AttachmentRecord gActiveAttachment;
ToolSelectionSettings gToolSelectionSettings;

const AttachmentRecord* SelectedAttachment() {
  int n = gMachineSettings.initialAttachment;
  if (n < 0 || n >= kAttachmentRecordCount) return nullptr;
  return &gAttachmentTable.records[n];
}

void ResetToolSelectionInputs() {
  gMachineSettings = MachineSettings{};
  gAttachmentTable = AttachmentTable{};
  gActiveAttachment = AttachmentRecord{};
  gToolSelectionSettings = ToolSelectionSettings{};
}

}  // namespace korvel
