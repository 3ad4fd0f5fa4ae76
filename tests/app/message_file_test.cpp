/*
 * Checks how a message file switches the interface to English: finding it in the current or the
 * program folder, reading it entry by entry, and laying the entries over the menu and then the
 * label tables. Entries are matched to menu items by order alone, so one entry too many or too few
 * shifts the texts that follow. Each test works in its own temporary current folder. The open file
 * and the englishUi flag are globals, which the fixture resets around each test.
 */
#include "app/shell/message_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/shell/command_ids.h"
#include "app/shell/embedded_resources.h"
#include "app/start/startup.h"
#include "platform/ui/menu.h"
#include "settings/services/shell_services.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

class MessageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllSubsystems();
    cwd_ = std::make_unique<test::ScopedCurrentDir>(dir_.path());
  }
  void TearDown() override {
    if (menu_) DestroyMenu(menu_);
    cwd_.reset();
    ResetAllSubsystems();
  }
  // Writes the file to the current folder, while OpenMessageFile is handed the other, empty one. A
  // failed ASSERT here leaves only this helper; the calling test goes on.
  void Open(const std::string& text) {
    dir_.Write(kMessageFileName, text);
    OpenMessageFile(program_.path());
    ASSERT_EQ(gShellShared.englishUi, 1);
  }
  // Call it at most once per test, since menu_ keeps a single handle for TearDown to destroy.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  MenuHandle Menu109() {
    std::string error;
    menu_ = LoadMenuFromText(FindEmbeddedResource("menu109")->Text(), &error);
    EXPECT_NE(menu_, nullptr) << error;
    return menu_;
  }

  // Members are destroyed in reverse order, so cwd_ goes before the folder it stands in, even
  // without the reset in TearDown.
  test::TempDir dir_, program_;
  std::unique_ptr<test::ScopedCurrentDir> cwd_;
  MenuHandle menu_ = nullptr;
};

TEST_F(MessageFile, WithoutTheFileTheInterfaceStaysJapanese) {
  OpenMessageFile(program_.path());
  EXPECT_EQ(gShellShared.englishUi, 0);
  // The string is filled beforehand to show that a read at the end leaves it untouched.
  std::string text = "kept";
  EXPECT_EQ(ReadMessageFileEntry(&text), kMessageEnd);
  EXPECT_EQ(text, "kept");
}

TEST_F(MessageFile, TheFileInTheProgramFolderCountsToo) {
  program_.Write(kMessageFileName, "[File]\n");
  OpenMessageFile(program_.path());
  EXPECT_EQ(gShellShared.englishUi, 1);
}

TEST_F(MessageFile, EntriesAndTheirKindsSkippingCommentsAndBrokenLines) {
  // One blank and 100 letters: the entry keeps 78 of them, and the remainder must not turn up as
  // an entry of its own, so "after" comes next.
  std::string longLine = " " + std::string(100, 'L') + "\n";
  // The leading characters decide the kind: a bracket makes a title, one blank an item, two blanks
  // a sub-item. "xskipped" has none of these and gives no entry, while a lone "[" still gives a
  // title with empty text.
  Open("# comment\n\n[File]\r\n Select\n  Nested\n\nxskipped\n[\n[NoBracket\n" + longLine +
       " after\n");
  struct Row {
    int kind;
    std::string text;
  };
  const Row rows[] = {{kMessageTitle, "File"},      {kMessageItem, "Select"},
                      {kMessageSubItem, "Nested"},  {kMessageTitle, ""},
                      {kMessageTitle, "NoBracket"}, {kMessageItem, std::string(78, 'L')},
                      {kMessageItem, "after"}};
  std::string text;
  for (const Row& r : rows) {
    EXPECT_EQ(ReadMessageFileEntry(&text), r.kind);
    EXPECT_EQ(text, r.text);
  }
  EXPECT_EQ(ReadMessageFileEntry(&text), kMessageEnd);
  EXPECT_EQ(text, "after");
}

// A carriage return ends a line as a line feed does, alone or before one: a
// file saved with CRs alone still gives one entry a line, and no text holds
// a line end.
TEST_F(MessageFile, ACarriageReturnAloneEndsALine) {
  Open("# comment\r[File]\r Select\r  Nested\r\r[Edit]\r\n Copy\n\r Paste\r");
  const std::pair<int, std::string> rows[] = {{kMessageTitle, "File"},     {kMessageItem, "Select"},
                                              {kMessageSubItem, "Nested"}, {kMessageTitle, "Edit"},
                                              {kMessageItem, "Copy"},      {kMessageItem, "Paste"}};
  std::string text;
  for (const auto& [kind, want] : rows) {
    EXPECT_EQ(ReadMessageFileEntry(&text), kind);
    EXPECT_EQ(text, want);
  }
  EXPECT_EQ(ReadMessageFileEntry(&text), kMessageEnd);
}

TEST_F(MessageFile, TheSampleFileLocalisesEveryMenuAndLabelInOrder) {
  Open(test::ReadWholeFile(KORVEL_SAMPLES_DIR "/korvel.mes"));
  MenuHandle menu = Menu109();
  // Grayed before the texts are replaced, to prove further down that renaming an item keeps its
  // state.
  EnableMenuItem(menu, IDM_WORK_SAVE, kMfByCommand | kMfGrayed);
  LocalizeMenusFromMessageFile(menu);
  EXPECT_EQ(GetMenuText(menu, 0, kMfByPosition), "NC Data(&N)");
  EXPECT_EQ(GetMenuText(menu, IDM_EXIT, kMfByCommand), "Exit(&X)");
  EXPECT_EQ(GetMenuText(GetSubMenu(menu, kMenuCutting), 11, kMfByPosition), "Stop Position(&N)");
  EXPECT_EQ(GetMenuText(menu, IDM_STOP_NONE, kMfByCommand), "Non-Stop(&N)");
  EXPECT_EQ(GetMenuText(menu, IDM_DATA_LEVEL_4, kMfByCommand),
            "&4: \"C\" Key Off, NC Search Off (50% Less Memory)");
  // The last item and the last label line up: no entry was skipped or doubled.
  EXPECT_EQ(GetMenuText(menu, IDM_HELP_VERSION, kMfByCommand), "Version/Environment(&V)");
  EXPECT_EQ(GetMenuState(menu, IDM_WORK_SAVE, kMfByCommand) & kMfGrayed, kMfGrayed);
  EXPECT_EQ(gCommandMenuLabels.slots[0], "Menu");
  EXPECT_EQ(gCommandMenuLabels.slots[3], "Zoom(&Z)");
  EXPECT_EQ(gCommandMenuLabels.slots[13], " XZ (&8)");
  EXPECT_EQ(gCommandMenuLabels.slots[16], "Up  (&U)") << "a short name is padded";
  EXPECT_EQ(gCommandMenuLabels.slots[20], "Save(&B)");
  EXPECT_EQ(gToolFieldLabels.slots[0], "Dia ");
  EXPECT_EQ(gToolFieldLabels.slots[8], "TopR");
  EXPECT_EQ(gMessageFile.file, nullptr) << "closed once read";
}

TEST_F(MessageFile, AShortFileRepeatsItsLastEntryAndLine) {
  // Two entries for a whole menu: the first title takes "One", the next item "Two", and from there
  // on "Two" repeats down to the last item.
  Open("[One]\n Two\n");
  MenuHandle menu = Menu109();
  LocalizeMenusFromMessageFile(menu);
  EXPECT_EQ(GetMenuText(menu, 0, kMfByPosition), "One");
  EXPECT_EQ(GetMenuText(menu, IDM_NC_SELECT, kMfByCommand), "Two");
  EXPECT_EQ(GetMenuText(menu, IDM_HELP_VERSION, kMfByCommand), "Two");
  // No label lines at all: the defaults' names stay, their accelerators too.
  EXPECT_EQ(gCommandMenuLabels.slots[1], "    (&R)");
}

TEST_F(MessageFile, LabelLinesAfterTheMenuAndALongTitleIsCut) {
  std::string entries;
  MenuHandle menu = Menu109();
  // One entry per menu title, drop-down and item.
  int count = 0;
  // The file needs exactly this many entries, or the label lines would not start where the menu
  // ends. Items with id 0 take no entry; a nested drop-down takes one for itself and one for each
  // of its items with a positive id.
  for (int top = 0; top < GetMenuItemCount(menu); ++top) {
    ++count;
    MenuHandle drop = GetSubMenu(menu, top);
    for (int i = 0; i < GetMenuItemCount(drop); ++i) {
      int id = GetMenuItemId(drop, i);
      if (id == 0) continue;
      ++count;
      if (id == -1) {
        MenuHandle nested = GetSubMenu(drop, i);
        for (int j = 0; j < GetMenuItemCount(nested); ++j) count += GetMenuItemId(nested, j) > 0;
      }
    }
  }
  for (int i = 0; i < count; ++i) entries += " e\n";
  // The comment and the blank line use up no label. The title is cut to 8 characters, a name is
  // padded to 4 before its accelerator, so "Z" becomes "Z   (&F)", and the last line repeats
  // through to slot 20.
  Open(entries + "# labels\nCommandMenuTitle\n\nInit\nZ\n");
  LocalizeMenusFromMessageFile(menu);
  EXPECT_EQ(gCommandMenuLabels.slots[0], "CommandM");
  EXPECT_EQ(gCommandMenuLabels.slots[1], "Init(&R)");
  EXPECT_EQ(gCommandMenuLabels.slots[2], "Z   (&F)");
  EXPECT_EQ(gCommandMenuLabels.slots[20], "Z   (&B)");
}

}  // namespace
}  // namespace korvel
