#include "work/dmfz_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/compression.h"
#include "support/fault_injection.h"
#include "work/dmf_file.h"
#include "work/work_save.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

class DmfzTest : public WorkFileTest {
 protected:
  void SetUp() override {
    WorkFileTest::SetUp();
    gDmfSettings.workSaveLevel = 3;
    MakeChangedWork(41, 33, 0.5);
  }
  // No temporary file may be left in the current folder or the temp folder.
  void ExpectNoTemporaryLeft() {
    EXPECT_FALSE(std::filesystem::exists(dir.File("tmp.dmf")));
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path().filename().string().find(".tmp") != std::string::npos) ++left;
    }
    EXPECT_EQ(left, 0);
  }
};

TEST_F(DmfzTest, CompressedSaveAndLoadGiveTheWorkBack) {
  const WorkSnapshot before = TakeSnapshot();
  ScopedCurrentDir here(dir.path());
  const std::string path = dir.File("cut.DmfZ");
  ASSERT_EQ(SaveWorkFile(kSaveDmf, path), 1);
  const std::string z = ReadWholeFile(path);
  ASSERT_FALSE(z.empty());
  EXPECT_EQ(static_cast<std::uint8_t>(z[0]), 0x0A);
  EXPECT_EQ(IsCompressedWorkFile(path), 1);
  ExpectNoTemporaryLeft();
  ResetWorkState();
  DefineWork(4, 4, 1, 1);
  ASSERT_EQ(LoadDmfOrDmfzWork(path), 1);
  ExpectSameWork(before, TakeSnapshot());
  ExpectNoTemporaryLeft();
  EXPECT_TRUE(recorder_->boxes.empty());
  // A compressed file named ".DMF" loads all the same.
  std::filesystem::rename(path, dir.File("renamed.DMF"));
  ResetWorkState();
  ASSERT_EQ(LoadDmfOrDmfzWork(dir.File("renamed.DMF")), 1);
  ExpectSameWork(before, TakeSnapshot());
}

// A copy killed during a compressed save leaves its private folder with a
// DMF of the work's size: the next compressed save clears it away, as long
// as the copy that made it has ended.
TEST_F(DmfzTest, TheFolderOfAKilledCompressedSaveIsRemovedByTheNext) {
  namespace fs = std::filesystem;
  const std::string temp = dir.File("temp");
  fs::create_directory(temp);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  const std::string ended = temp + "/korvel-" + std::to_string(EndedProcessId()) + "-a1B2c3";
  const std::string running = temp + "/korvel-" + std::to_string(::getppid()) + "-d4E5f6";
  const std::string unnamed = temp + "/korvel-g7H8i9";
  for (const std::string& folder : {ended, running, unnamed})
    dir.Write(folder.substr(dir.path().size() + 1) + "/tmp.dmf", std::string(4096, 'd'));
  ScopedCurrentDir here(dir.path());
  EXPECT_EQ(SaveWorkFile(kSaveDmf, dir.File("cut.dmfz")), 1);
  if (before)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(running + "/tmp.dmf"));
  EXPECT_TRUE(fs::exists(unnamed + "/tmp.dmf"));
  // Its own folder went with the save.
  int left = 0;
  for (const auto& e : fs::directory_iterator(temp))
    left += e.path().string() != running && e.path().string() != unnamed;
  EXPECT_EQ(left, 0);
}

TEST_F(DmfzTest, APlainFileNamedDmfzIsRefused) {
  const std::string plain = dir.File("plain.dmf");
  ASSERT_EQ(WriteDmfFile(plain), 1);
  std::filesystem::rename(plain, dir.File("plain.dmfz"));
  MakeChangedWork(10, 10, 1);
  const WorkSnapshot before = TakeSnapshot();
  EXPECT_EQ(LoadDmfOrDmfzWork(dir.File("plain.dmfz")), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].text, "Broken Data?");
  EXPECT_EQ(recorder_->boxes[0].caption, "Warning");
  ExpectSameWork(before, TakeSnapshot());
  // A missing file counts as not compressed; as ".DMF" it cannot be opened.
  EXPECT_EQ(LoadDmfOrDmfzWork(dir.File("missing.dmf")), 0);
  ExpectSameWork(before, TakeSnapshot());
}

TEST_F(DmfzTest, BrokenCompressedFilesAreRefusedAndTheWorkStays) {
  const std::string path = dir.File("good.dmfz");
  ASSERT_EQ(SaveDmfOrDmfzWork(path), 1);
  const std::string z = ReadWholeFile(path);
  MakeChangedWork(10, 10, 1);
  const WorkSnapshot before = TakeSnapshot();
  const std::string cases[] = {
      z.substr(0, z.size() / 2),                                  // cut short
      std::string("\x0A"),                                        // the first byte alone
      std::string("\x0A\x51\xE5\xC0") + std::string(40, '\xFF'),  // a header of nonsense
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(LoadDmfOrDmfzWork(dir.Write("bad.dmfz", bytes)), 0);
    ExpectSameWork(before, TakeSnapshot());
  }
  EXPECT_EQ(recorder_->boxes.size(), 3u);
  // A stream that decompresses into a broken DMF is refused by the DMF reader.
  std::vector<std::uint8_t> packed;
  const std::string junk = "KORVEL          not a work";
  ASSERT_EQ(
      CompressBuffer(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size(), &packed), 1);
  EXPECT_EQ(LoadDmfOrDmfzWork(dir.Write("junk.dmfz", std::string(packed.begin(), packed.end()))),
            0);
  ExpectSameWork(before, TakeSnapshot());
  EXPECT_EQ(recorder_->boxes.back().caption, "Data error");
}

TEST_F(DmfzTest, AFailedCompressedSaveKeepsTheEarlierFile) {
  const std::string path = dir.Write("earlier.dmfz", "earlier contents");
  ::chmod(path.c_str(), 0444);
  EXPECT_NE(SaveWorkFile(kSaveDmf, path), 1);
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(ReadWholeFile(path), "earlier contents");
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].text, "Write Error");
  EXPECT_EQ(recorder_->boxes[0].caption, "Disk Over?");
  ExpectNoTemporaryLeft();
}

}  // namespace
}  // namespace korvel::test
