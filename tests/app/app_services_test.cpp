// The program start wires every service once: after InstallAllServices each
// slot of each hook table is filled, except a plug-in's own entry, which is
// listed here and nowhere else.
#include "app/wiring/app_services.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/commands/work_edit_commands.h"
#include "app/input/keyboard.h"
#include "app/input/mouse_tools.h"
#include "app/panels/panel_hooks.h"
#include "app/run/run_services.h"
#include "app/start/startup.h"
#include "nc/nc_services.h"
#include "settings/files/definition_reload.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/tool_table_reader.h"
#include "support/program_start.h"
#include "support/recorders.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/mouse_navigation.h"
#include "view/nc_motion.h"
#include "view/tool_display.h"
#include "view/view_state.h"
#include "view/work_painter.h"

namespace korvel {
namespace {

using AnySlot = void (*)();

// A hook table seen as its slots: every member is a function pointer.
template <class Table>
std::set<std::size_t> EmptySlots(const Table& table) {
  static_assert(std::is_standard_layout_v<Table>);
  static_assert(sizeof(Table) % sizeof(AnySlot) == 0);
  std::set<std::size_t> empty;
  for (std::size_t offset = 0; offset < sizeof(Table); offset += sizeof(AnySlot)) {
    AnySlot slot;
    std::memcpy(&slot, reinterpret_cast<const unsigned char*>(&table) + offset, sizeof slot);
    if (!slot) empty.insert(offset);
  }
  return empty;
}

template <class Table>
void ExpectFilled(const char* name, const Table& table) {
  const std::set<std::size_t> empty = EmptySlots(table);
  std::string offsets;
  for (std::size_t offset : empty) offsets += " " + std::to_string(offset);
  EXPECT_TRUE(empty.empty()) << name << " left empty, slots at bytes" << offsets;
}

template <class Table>
std::vector<unsigned char> Bytes(const Table& table) {
  const auto* p = reinterpret_cast<const unsigned char*>(&table);
  return {p, p + sizeof(Table)};
}

// Every hook table, by name, as a call on each.
template <class Visit>
void ForEachTable(Visit visit) {
  visit("ShellHooks", gShellHooks);
  visit("ViewHooks", gViewHooks);
  visit("NcHooks", gNcHooks);
  visit("ToolTableReadHooks", gToolTableReadHooks);
  visit("MachineSyncHooks", gMachineSyncHooks);
  visit("DefinitionReaders", gDefinitionReaders);
  visit("NcServiceHooks", gNcServiceHooks);
  visit("PanelHooks", gPanelHooks);
  visit("InfoPanelHooks", gInfoPanelHooks);
  visit("KeyboardHooks", gKeyboardHooks);
  visit("MouseNavigationHooks", gMouseNavigationHooks);
  visit("MouseToolHooks", gMouseToolHooks);
  visit("RunNurbsHooks", gRunNurbsHooks);
  visit("RunOutputHooks", gRunOutputHooks);
  visit("RunSyncHooks", gRunSyncHooks);
  visit("RunViewHooks", gRunViewHooks);
  visit("ToolDisplayHooks", gToolDisplayHooks);
  visit("ViewCursorHooks", gViewCursorHooks);
  visit("ViewNurbsHooks", gViewNurbsHooks);
  visit("ViewPaintHooks", gViewPaintHooks);
  visit("ViewWindowHooks", gViewWindowHooks);
  visit("WorkerPollHooks", gWorkerPollHooks);
}

TEST(AppServices, AfterTheStartEverySlotIsFilledButThePluginsOwn) {
  test::ClearHookTables();
  test::ResetAllState();
  InstallAllServices();
  ForEachTable([](const char* name, const auto& table) { ExpectFilled(name, table); });
}

// A reset puts data back; unwiring the program at run time would leave it
// without its services until the next start.
TEST(AppServices, ResetsLeaveTheWiringAlone) {
  test::ClearHookTables();
  test::ResetAllState();
  InstallAllServices();
  test::ServiceRecorder recorder;  // the shell and the view, as far as a test has them
  std::vector<std::vector<unsigned char>> before;
  ForEachTable([&](const char*, const auto& table) { before.push_back(Bytes(table)); });
  test::ResetAllState();
  ResetAllSubsystems();
  std::size_t i = 0;
  ForEachTable([&](const char* name, const auto& table) {
    EXPECT_EQ(Bytes(table), before[i++]) << name << " was changed by a reset";
  });
  ShowMessageBox(nullptr, "still wired", "", kMbOk);
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

}  // namespace
}  // namespace korvel
