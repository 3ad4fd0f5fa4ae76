// The tool table with its holder files and DXF profiles, every defined tool
// made current and its underside measured across its radius.
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "settings/files/definition_files.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"
#include "work/tool_profile_height.h"

using namespace korvel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The files the sample tables name, beside the table as a user keeps them.
  for (const char* dir :
       {KORVEL_SAMPLES_DIR, KORVEL_TEST_DATA_DIR "/ttl", KORVEL_TEST_DATA_DIR "/dxf"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".atl" || ext == ".dxf") fuzz::CopyIn(e.path().string());
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  if (AllocToolTable(200) != 1) return 0;
  gDefinitionFileState.entries[kDefTtl].path = fuzz::WriteFile("table.ttl", data, size);
  if (ReadToolTable() != 1) return 0;
  for (int slot = 0; gToolTable.IsSlot(slot); ++slot) {
    if (!gToolTable.tools[slot].defined) continue;
    SelectCurrentTool(slot, 1, 0);
    SelectCurrentTool(slot, 0, 0.1);
    const ActiveToolGeometry& g = gActiveTool.geometry;
    const double outer = std::isfinite(g.outerRadius) ? std::fabs(g.outerRadius) : 0;
    for (int k = 0; k <= 16; ++k) {
      const double r = outer * k / 16 * 1.1;
      GetToolProfileHeight(0, g.cornerCentreHeight, r, r * r);
    }
  }
  return 0;
}
