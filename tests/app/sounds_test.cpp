/*
 * Checks the shell's sounds from decoding a wave image, through finding and loading the files, to
 * playing them. The waves under KORVEL_RESOURCES_DIR are the reference: the decoder gets them
 * whole and damaged, and the loading tests copy them into a temporary folder or read them in
 * place. Settings, program paths and sound buffers are globals, so the fixture resets the
 * subsystems around each test and gives it empty folders to search.
 */
#include "app/shell/sounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/start/startup.h"
#include "platform/ui/sound.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

std::string OurWave(const char* name) {
  return test::ReadWholeFile(std::string(KORVEL_RESOURCES_DIR) + "/wav/" + name);
}

TEST(Wave, OurTwentyTonesDecodeAndBrokenHeadersAreRefused) {
  for (const char* name : kSoundFileNames) {
    SCOPED_TRACE(name);
    auto image = Bytes(OurWave(name));
    WaveFormat f;
    ASSERT_TRUE(DecodeWave(image.data(), image.size(), &f));
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.bitsPerSample, 8);
    EXPECT_GT(f.dataSize, 100u);
    // The offset counts from the start of the image, so this bound keeps the samples inside the
    // file's bytes.
    EXPECT_LE(f.dataOffset + f.dataSize, image.size());
  }
  std::string good = OurWave("pi.wav");
  // Changes a copy, so each broken image has a single fault. The offsets rely on the plain 44-byte
  // header: format tag at 20, bits per sample at 34, data chunk at 36.
  auto withByte = [&](std::size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  std::string hugeData = good;
  // Still positive as a signed 32-bit number, but adding the 44 header bytes gives 0x8000001C, so
  // a bounds check that sums in signed 32 bits would wrap and accept it.
  std::uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(&hugeData[40], &huge, 4);  // the data chunk's size
  // Eleven bytes is one short of the 12-byte RIFF and WAVE header.
  const std::string broken[] = {
      "",
      good.substr(0, 11),
      withByte(0, 'X'),
      withByte(20, 3),
      /* not PCM */ withByte(34, 24), /* 24-bit */
      hugeData,
      good.substr(0, 36), /* no data chunk */
  };
  for (const std::string& b : broken) {
    // For the empty string data() may be null, so the decoder must go by the size.
    auto image = Bytes(b);
    WaveFormat f;
    EXPECT_FALSE(DecodeWave(image.data(), image.size(), &f));
  }
}

class Sounds : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllSubsystems();
    cwd_ = std::make_unique<test::ScopedCurrentDir>(start_.path());
    // Set after the reset, so that the reset cannot undo it.
    gProgramPaths.programFolder = program_.path() + "/";
  }
  void TearDown() override {
    FreeSounds();
    cwd_.reset();
    ResetAllSubsystems();
  }
  test::TempDir start_, program_;
  // Declared after the folders, so it is destroyed before them even if TearDown has not released
  // it.
  std::unique_ptr<test::ScopedCurrentDir> cwd_;
};

TEST_F(Sounds, NothingIsReadWhileSoundIsOffAndAllTwentyOnceItIsOn) {
  namespace fs = std::filesystem;
  fs::create_directory(start_.File("wav"));
  for (const char* name : kSoundFileNames) start_.Write(std::string("wav/") + name, OurWave(name));
  gDefineSettings.soundEnabled = 0;
  LoadSounds();
  EXPECT_EQ(gSoundBuffers.loaded, 0);
  for (const auto& image : gSoundBuffers.images) EXPECT_TRUE(image.empty());
  gDefineSettings.soundEnabled = 1;
  LoadSounds();
  EXPECT_EQ(gSoundBuffers.loaded, 1);
  for (const auto& image : gSoundBuffers.images) EXPECT_FALSE(image.empty());
  // Loaded once per process: files changed later are not read again.
  start_.Write("wav/pi.wav", "changed");
  // Flipping the setting does not clear the loaded mark: pi keeps the size of the original file,
  // not the 7 bytes of the replacement.
  gDefineSettings.soundEnabled = 0;
  gDefineSettings.soundEnabled = 1;
  LoadSounds();
  EXPECT_EQ(gSoundBuffers.images[SoundIndex("pi")].size(), OurWave("pi.wav").size());
}

TEST_F(Sounds, TheSearchOrderEndsInTheProgramFolder) {
  namespace fs = std::filesystem;
  fs::create_directory(program_.File("wav"));
  program_.Write("wav/toolchg.wav", "from program wav");
  program_.Write("pi.wav", "from program folder");
  start_.Write("pi.wav", "from current folder");
  std::vector<std::uint8_t> image;
  LoadSoundFile(&image, "toolchg.wav");
  EXPECT_EQ(image, Bytes("from program wav"));
  LoadSoundFile(&image, "pi.wav");
  EXPECT_EQ(image, Bytes("from current folder"));
  // The wav folder is made only now, because its pi.wav takes precedence over the one lying
  // directly in the current folder.
  fs::create_directory(start_.File("wav"));
  start_.Write("wav/pi.wav", "from current wav");
  LoadSoundFile(&image, "pi.wav");
  EXPECT_EQ(image, Bytes("from current wav"));
  // The buffer still holds the previous sound; a file found nowhere must empty it, or the caller
  // would go on with the wrong image.
  LoadSoundFile(&image, "nowhere.wav");
  EXPECT_TRUE(image.empty());
}

TEST_F(Sounds, TheAudioOutputIsLoadedByTheFirstSoundPlayedAndNotBefore) {
  // A sound played by an earlier test of this process has loaded it.
  if (!SoundOutputLoaded()) {
    PlaySoundImage(nullptr, 0, 0);
    auto broken = Bytes("RIFF");
    PlaySoundImage(broken.data(), broken.size(), kSndMemory);
    EXPECT_FALSE(SoundOutputLoaded()) << "a stop or a broken image plays nothing";
  }
  auto image = Bytes(OurWave("pi.wav"));
  PlaySoundImage(image.data(), image.size(), kSndMemory | kSndAsync);
  EXPECT_TRUE(SoundOutputLoaded()) << "the module beside the program";
  // Stops while image is still in scope, so an asynchronous sound cannot outlive its samples.
  PlaySoundImage(nullptr, 0, 0);
  CloseSoundOutput();
}

TEST_F(Sounds, PlayingNeverFailsOrWaitsWhateverTheDevice) {
  gDefineSettings.soundEnabled = 1;
  gProgramPaths.programFolder = std::string(KORVEL_RESOURCES_DIR) + "/";
  LoadSounds();
  EXPECT_EQ(SoundIndex("toolchg"), 14);
  // The name is accepted with or without its extension; 19 is the last of the twenty indexes.
  EXPECT_EQ(SoundIndex("workset.wav"), 19);
  EXPECT_EQ(SoundIndex("nothing"), -1);
  PlayShellSound("toolchg", false);
  PlayShellSound("cutting1", true);
  PlayShellSound("nothing", false);
  StopShellSound();
  gSoundBuffers.images[0].clear();
  PlayShellSound("aircut1", true);  // an empty image plays nothing
  StopShellSound();
}

}  // namespace
}  // namespace korvel
