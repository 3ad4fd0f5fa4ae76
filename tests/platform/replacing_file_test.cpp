// Saves that were killed midway: their temporary files are removed by the
// next save beside them, once their process has ended; a save still under
// way, in another process or in this one, keeps its file.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The temporary files of saves of that name in the folder.
std::vector<std::string> TemporaryFiles(const std::string& dir, const std::string& title) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("." + title + ".", 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".tmp") == 0)
      out.push_back(name);
  }
  return out;
}

// A child that starts a save of target, writes a work's worth of bytes and
// then waits, as a save does that is under way, until it is killed.
pid_t StartSavingChild(const std::string& target) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ReplacingFileWriter w;
    if (w.Open(target) == 1) {
      const std::string block(1 << 20, 'w');
      (void)w.Write(block);
      std::fflush(w.stream());
    }
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  return child;
}

void Kill(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

int Save(const std::string& target, const std::string& bytes) {
  ReplacingFileWriter w;
  if (w.Open(target) != 1 || !w.Write(bytes)) return 0;
  return w.Commit();
}

TEST(KilledSaves, TheNextSaveRemovesTheFileOfAKilledSave) {
  test::TempDir dir;
  const std::string target = dir.Write("work.dmf", "old");
  const pid_t child = StartSavingChild(target);
  ASSERT_GT(child, 0);
  Kill(child);
  std::vector<std::string> left = TemporaryFiles(dir.path(), "work.dmf");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find("." + std::to_string(child) + "."), std::string::npos) << left[0];
  EXPECT_EQ(fs::file_size(dir.File(left[0])), 1u << 20);
  EXPECT_EQ(test::ReadWholeFile(target), "old");

  ASSERT_EQ(Save(target, "new"), 1);
  EXPECT_TRUE(TemporaryFiles(dir.path(), "work.dmf").empty());
  EXPECT_EQ(test::ReadWholeFile(target), "new");
}

TEST(KilledSaves, ASaveUnderWayKeepsItsFile) {
  test::TempDir dir;
  const std::string target = dir.Write("work.dmf", "old");
  // In another process that still runs.
  const pid_t child = StartSavingChild(target);
  ASSERT_GT(child, 0);
  // And in this one, on the same name.
  ReplacingFileWriter mine;
  ASSERT_EQ(mine.Open(target), 1);
  ASSERT_EQ(TemporaryFiles(dir.path(), "work.dmf").size(), 2u);
  ASSERT_EQ(Save(target, "new"), 1);
  EXPECT_EQ(TemporaryFiles(dir.path(), "work.dmf").size(), 2u);
  EXPECT_TRUE(fs::exists(mine.temporaryPath()));
  ASSERT_TRUE(mine.Write("mine"));
  EXPECT_EQ(mine.Commit(), 1);
  EXPECT_EQ(test::ReadWholeFile(target), "mine");
  Kill(child);
  ASSERT_EQ(Save(target, "last"), 1);
  EXPECT_TRUE(TemporaryFiles(dir.path(), "work.dmf").empty());
}

TEST(KilledSaves, OnlyTemporaryFilesOfThatNameAndOfEndedProcessesGo) {
  test::TempDir dir;
  const std::string target = dir.Write("work.dmf", "old");
  const std::string ended = std::to_string(test::EndedProcessId());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".work.dmf." + ended + ".0.tmp", true},
      {".work.dmf." + ended + ".17.tmp", true},
      {".work.dmf." + std::to_string(::getppid()) + ".0.tmp", false},  // runs
      {".other.dmf." + ended + ".0.tmp", false},                       // another file's
      {".work.dmf." + ended + ".tmp", false},                          // not of our making
      {".work.dmf.x" + ended + ".0.tmp", false},
      {"work.dmf." + ended + ".0.tmp", false},
      {".work.dmf." + ended + ".0.tmp.keep", false},
  };
  for (const auto& c : cases) dir.Write(c.name, "x");
  // Never through a link, never a folder.
  const std::string victim = dir.Write("victim", "keep");
  fs::create_symlink(victim, dir.File(".work.dmf." + ended + ".1.tmp"));
  fs::create_directory(dir.File(".work.dmf." + ended + ".2.tmp"));
  ASSERT_EQ(Save(target, "new"), 1);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.File(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(dir.File(".work.dmf." + ended + ".1.tmp")));
  EXPECT_EQ(test::ReadWholeFile(victim), "keep");
  EXPECT_TRUE(fs::is_directory(dir.File(".work.dmf." + ended + ".2.tmp")));
}

}  // namespace
}  // namespace korvel
