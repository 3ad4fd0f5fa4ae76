/*
 * Checks the main menu built from the embedded "menu109" text: which command sits where, how
 * broken text is refused, how accelerator keys translate, and how checks and grays follow the
 * settings and the run. The fixture loads a fresh menu for each test. A state test sets globals
 * such as gStopMode or gCuttingMode, calls an update function, and reads the outcome back through
 * GetMenuState. Because those globals are shared by the whole program, the fixture resets the
 * subsystems both before and after a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/shell/command_ids.h"
#include "app/shell/embedded_resources.h"
#include "app/shell/menu_state.h"
#include "app/start/startup.h"
#include "nc/interpreter_state.h"
#include "platform/ui/menu.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "work/reference_model.h"
#include "work/work_model.h"

namespace korvel {
namespace {

class Menu109 : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test works on a null menu_.
  void SetUp() override {
    ResetAllSubsystems();
    std::string error;
    menu_ = LoadMenuFromText(FindEmbeddedResource("menu109")->Text(), &error);
    ASSERT_NE(menu_, nullptr) << error;
  }
  void TearDown() override {
    DestroyMenu(menu_);
    ResetAllSubsystems();
  }
  // Takes a handle and a zero-based position, which also reaches drop-downs; these have no command
  // id, so GrayedId cannot name them.
  bool Grayed(MenuHandle m, int position) const {
    return (GetMenuState(m, static_cast<unsigned>(position), kMfByPosition) & kMfGrayed) != 0;
  }
  bool GrayedId(int id) const {
    return (GetMenuState(menu_, static_cast<unsigned>(id), kMfByCommand) & kMfGrayed) != 0;
  }
  bool Checked(int id) const {
    return (GetMenuState(menu_, static_cast<unsigned>(id), kMfByCommand) & kMfChecked) != 0;
  }
  MenuHandle Cutting() const { return GetSubMenu(menu_, kMenuCutting); }
  MenuHandle menu_ = nullptr;
};

// Walks the menu depth first. An id of -1 marks a drop-down and is descended into, an id of 0 is
// passed over, and the map counts occurrences, so a command placed twice shows as 2.
void CollectIds(MenuHandle m, std::map<int, int>* ids) {
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    int id = GetMenuItemId(m, i);
    if (id == -1)
      CollectIds(GetSubMenu(m, i), ids);
    else if (id > 0)
      ++(*ids)[id];
  }
}

TEST_F(Menu109, HoldsEveryCommandOnceAtThePositionsTheShellUses) {
  std::map<int, int> ids;
  CollectIds(menu_, &ids);
  const int expected[] = {
      32771, 32772, 32773, 32813, 105,   32784, 32850, 32785, 32787, 32899, 32786, 32897,
      32826, 32827, 32788, 32817, 32898, 32789, 32790, 32820, 32896, 32822, 32851, 32893,
      32815, 32889, 32774, 32775, 32776, 32881, 32882, 32777, 32778, 32852, 32854, 32855,
      32856, 32857, 32853, 32894, 154,   32841, 32842, 32884, 32831, 32781, 32782, 32783,
      213,   32883, 32816, 32828, 32829, 32840, 32796, 32798, 32800, 32819, 32779, 32843,
      32844, 32872, 32879, 32891, 32892, 122,   32812, 32794, 138,   128,   32864, 32865,
      32866, 32867, 32868, 32869, 32870, 208,   32793, 801,   32821, 104};
  // The size is compared before the loop because ids[id] inserts a zero entry for a missing
  // command and would change the count. The size finds extra commands, the loop missing or doubled
  // ones.
  EXPECT_EQ(ids.size(), std::size(expected));
  for (int id : expected) EXPECT_EQ(ids[id], 1) << id;

  ASSERT_EQ(GetMenuItemCount(menu_), kMainMenuCount);
  MenuHandle cutting = Cutting();
  int n = GetMenuItemCount(cutting);
  EXPECT_EQ(GetMenuItemId(cutting, 0), IDM_RUN_REAL);
  EXPECT_EQ(GetMenuItemId(cutting, 5), IDM_RUN_FAST_RESULT);
  // Positions near the end are counted back from n, the item count. The run tests below use the
  // same offsets: n - 14 and n - 13 for the path items, n - 11 for the block skip.
  EXPECT_EQ(GetMenuItemId(cutting, n - 14), IDM_RUN_TIP_PATH);
  EXPECT_EQ(GetMenuItemId(cutting, n - 13), IDM_RUN_COMMAND_PATH);
  EXPECT_EQ(GetMenuItemId(cutting, n - 11), IDM_RUN_BLOCK_SKIP);
  EXPECT_EQ(GetMenuItemId(cutting, n - 1), IDM_RUN_OPTIMIZE_NC);
  EXPECT_EQ(GetMenuItemId(GetSubMenu(menu_, kMenuWork), 12), IDM_WORK_THIN)
      << "the modifying plug-ins go in after the edits, at 13";
  EXPECT_EQ(GetMenuItemId(GetSubMenu(menu_, kMenuOptions), 5), -1) << "the data-level drop-down";
  EXPECT_EQ(GetMenuItemId(GetSubMenu(menu_, kMenuDisplay), 5), IDM_VIEW_BOUNDARY_BOX);
  EXPECT_EQ(GetMenuText(cutting, IDM_STOP_M00, kMfByCommand), "M00停止(&M)　通常モード");
}

TEST_F(Menu109, BrokenMenuTextIsRefusedWithItsLine) {
  std::string error;
  EXPECT_EQ(LoadMenuFromText("POPUP \"a\"\n  MENUITEM \"b\"\n", &error), nullptr);
  EXPECT_NE(error.find("line 2"), std::string::npos);
  EXPECT_EQ(LoadMenuFromText("   MENUITEM \"b\", 5\n", &error), nullptr);
  EXPECT_EQ(LoadMenuFromText("POPUP \"unclosed\n", &error), nullptr);
}

TEST_F(Menu109, TheAcceleratorsOfTable109) {
  AcceleratorTable table;
  std::string error;
  ASSERT_TRUE(LoadAcceleratorsFromText(FindEmbeddedResource("accel109")->Text(), &table, &error))
      << error;
  // Both '?' with Shift and '/' without it give the command when they come as a system character.
  // The same '/' as a plain character or as a key-down gives 0, which means no command.
  EXPECT_EQ(TranslateAcceleratorKey(table, kWmSysChar, '?', true, false, true), IDM_HELP_VERSION);
  EXPECT_EQ(TranslateAcceleratorKey(table, kWmSysChar, '/', false, false, true), IDM_HELP_VERSION);
  EXPECT_EQ(TranslateAcceleratorKey(table, kWmChar, '/', false, false, false), 0);
  EXPECT_EQ(TranslateAcceleratorKey(table, kWmKeyDown, '/', false, false, true), 0);
  AcceleratorTable keys;
  // Both entries share key 112, which is F1, so the modifiers must match exactly: 801 without
  // Shift, 804 with it.
  ASSERT_TRUE(
      LoadAcceleratorsFromText("112, 801, VIRTKEY\n112, 804, VIRTKEY, SHIFT\n", &keys, &error));
  EXPECT_EQ(TranslateAcceleratorKey(keys, kWmKeyDown, kVkF1, false, false, false), 801);
  EXPECT_EQ(TranslateAcceleratorKey(keys, kWmKeyDown, kVkF1, true, false, false), 804);
  EXPECT_FALSE(LoadAcceleratorsFromText("\"ab\", 5\n", &keys, &error));
  EXPECT_FALSE(LoadAcceleratorsFromText("63, 104, HYPER\n", &keys, &error));
}

TEST_F(Menu109, ChecksFollowTheSettingsAndMeshGraysTheColourModes) {
  gDefineSettings.soundEnabled = 1;
  gStopMode = 3;
  gDefineSettings.meshMode = 1;
  UpdateMenuChecks(menu_);
  EXPECT_TRUE(Checked(IDM_OPTION_SOUND));
  EXPECT_TRUE(Checked(IDM_STOP_SINGLE_BLOCK));
  EXPECT_FALSE(Checked(IDM_STOP_NONE));
  EXPECT_TRUE(Checked(IDM_VIEW_MESH));
  EXPECT_TRUE(GrayedId(IDM_VIEW_COLOR_BY_PEN));
  EXPECT_TRUE(GrayedId(IDM_VIEW_COLOR_BY_DIRECTION));
  EXPECT_TRUE(Checked(IDM_DATA_LEVEL_1));
  // With the mesh off the colour modes come back. The data-level drop-down is looked up by its
  // position, 5, as its id is just -1.
  gDefineSettings.meshMode = 0;
  gWorkState = 1;
  UpdateMenuChecks(menu_);
  EXPECT_FALSE(GrayedId(IDM_VIEW_COLOR_BY_PEN));
  EXPECT_TRUE(Grayed(GetSubMenu(menu_, kMenuOptions), 5)) << "no data level once a work exists";
  gWorkState = 0;
}

TEST_F(Menu109, ARunGraysItsMenusAndItsEndGivesThemBack) {
  GrayMenusForRun(nullptr, menu_);
  MenuHandle cutting = Cutting();
  int n = GetMenuItemCount(cutting);
  EXPECT_TRUE(Grayed(GetSubMenu(menu_, kMenuNcData), 2));
  EXPECT_FALSE(Grayed(GetSubMenu(menu_, kMenuNcData), 4)) << "the editor stays";
  EXPECT_TRUE(Grayed(menu_, kMenuWork));
  EXPECT_TRUE(Grayed(menu_, kMenuOutput));
  EXPECT_FALSE(Grayed(menu_, kMenuCutting));
  EXPECT_TRUE(Grayed(cutting, 0));
  EXPECT_TRUE(Grayed(cutting, n - 1));
  EXPECT_FALSE(Grayed(cutting, n - 11)) << "the optional skip stays while cutting";
  EXPECT_TRUE(Grayed(GetSubMenu(menu_, kMenuDisplay), 5));
  EXPECT_TRUE(GrayedId(IDM_VIEW_BOUNDARY_BOX));
  EnableMenusAfterRun(nullptr, menu_);
  EXPECT_FALSE(Grayed(menu_, kMenuWork));
  EXPECT_FALSE(Grayed(cutting, 0));
  EXPECT_FALSE(GrayedId(IDM_VIEW_BOUNDARY_BOX));
}

TEST_F(Menu109, DuringAFastRunOnlyTheFastItemsAndTheSkipAreGrayed) {
  MenuHandle cutting = Cutting();
  int n = GetMenuItemCount(cutting);
  // In mode 1 the fast flag grays positions 4, 5 and n - 11. The loop compares the whole menu, so
  // an item grayed by mistake fails too.
  gCuttingMode = 1;
  gRunModes.fastRun = 1;
  GrayRunMenuItems(nullptr, menu_);
  for (int i = 0; i < n; ++i) {
    bool expected = i == 4 || i == 5 || i == n - 11;
    EXPECT_EQ(Grayed(cutting, i), expected) << i;
  }
  EnableRunMenuItems(nullptr, menu_);
  for (int i = 0; i < n; ++i) EXPECT_FALSE(Grayed(cutting, i)) << i;
  // Mode 4, with fastRun still set, grays the two path items as well, while item 0 stays
  // available.
  gCuttingMode = 4;
  GrayRunMenuItems(nullptr, menu_);
  EXPECT_TRUE(Grayed(cutting, n - 14));
  EXPECT_TRUE(Grayed(cutting, n - 13));
  EXPECT_FALSE(Grayed(cutting, 0));
  gCuttingMode = 0;
  gRunModes.fastRun = 0;
}

TEST_F(Menu109, AWorkEnablesItsCommands) {
  // The items are grayed first, so that finding one enabled later proves EnableWorkMenuItems did
  // it and not the menu's initial state.
  for (int id : {IDM_WORK_SAVE, IDM_WORK_STRIP_PEN, IDM_WORK_DIFFERENCE_PAINT})
    EnableMenuItem(menu_, id, kMfByCommand | kMfGrayed);
  gColorModes.colorMode = 1;
  EnableWorkMenuItems(menu_);
  EXPECT_FALSE(GrayedId(IDM_WORK_SAVE));
  EXPECT_TRUE(GrayedId(IDM_WORK_STRIP_PEN)) << "only in the pen colour mode";
  EXPECT_TRUE(GrayedId(IDM_WORK_DIFFERENCE_PAINT)) << "no basic model";
  gColorModes.colorMode = 0;
  gBasicModelPath = "base.dmf";
  EnableWorkMenuItems(menu_);
  EXPECT_FALSE(GrayedId(IDM_WORK_STRIP_PEN));
  EXPECT_FALSE(GrayedId(IDM_WORK_DIFFERENCE_PAINT));
  // Enabling comes first, so the grays found below can only come from GrayAllMenus.
  EnableAllMenus(nullptr, menu_);
  GrayAllMenus(nullptr, menu_);
  for (int i = 0; i < kMainMenuCount; ++i) EXPECT_TRUE(Grayed(menu_, i));
}

}  // namespace
}  // namespace korvel
