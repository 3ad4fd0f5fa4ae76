/*
 * Holds a fixed set of wave files in memory and plays them by name. LoadSounds fills one buffer
 * for each entry of the name table, and SoundIndex turns a name into the index that addresses
 * both. An empty buffer means that nothing was read, and asking for such a sound silences the
 * output. Sound has to be enabled for loading as well as for playing, and loading must come first.
 */
#include "app/shell/sounds.h"

#include <chrono>
#include <thread>

#include "platform/file_io.h"
#include "platform/ui/sound.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

// The position of a name here is the index SoundIndex returns and the slot in
// gSoundBuffers.images.
const std::array<const char*, kSoundCount> kSoundFileNames = {
    "aircut1.wav", "cutting1.wav", "grinder1.wav", "grinder2.wav", "grindoff.wav",
    "hake.wav",    "hera1.wav",    "hera2.wav",    "heraoku.wav",  "kanoku.wav",
    "paper.wav",   "paperoku.wav", "pi.wav",       "pokin.wav",    "toolchg.wav",
    "press.wav",   "touch.wav",    "welding.wav",  "weldoku.wav",  "workset.wav",
};

SoundBuffers gSoundBuffers;

// The "wav" subfolder comes before the plain name, first relative to the current directory, then
// under the program folder. The first file that opens decides the result, even if it is empty.
void LoadSoundFile(std::vector<std::uint8_t>* out, const std::string& fileName) {
  out->clear();
  const std::string& program = gProgramPaths.programFolder;
  const std::string candidates[4] = {
      JoinDirAndName("wav", fileName),
      fileName,
      program.empty() ? std::string() : JoinDirAndName(JoinDirAndName(program, "wav"), fileName),
      program.empty() ? std::string() : JoinDirAndName(program, fileName),
  };
  for (const std::string& path : candidates) {
    // Without a program folder the last two candidates are empty strings.
    if (path.empty()) continue;
    UniqueFile f = OpenFileStream(path, "rb");
    if (!f) continue;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
      bytes.insert(bytes.end(), chunk, chunk + n);
    // A file that breaks off while it is read is no sound at all.
    if (std::ferror(f.get())) return;
    *out = std::move(bytes);
    return;
  }
}

void LoadSounds() {
  if (!gDefineSettings.soundEnabled || gSoundBuffers.loaded) return;
  // Set before reading, so files that are missing are not looked for again until FreeSounds resets
  // it.
  gSoundBuffers.loaded = 1;
  for (int i = 0; i < kSoundCount; ++i) LoadSoundFile(&gSoundBuffers.images[i], kSoundFileNames[i]);
}

void FreeSounds() {
  if (!gSoundBuffers.loaded) return;
  // Playback is asynchronous and may still be running, so the output is closed before the bytes
  // are released.
  CloseSoundOutput();
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  for (auto& image : gSoundBuffers.images) std::vector<std::uint8_t>().swap(image);
  gSoundBuffers.loaded = 0;
}

int SoundIndex(const std::string& name) {
  std::string file = name;
  // "pi" becomes "pi.wav". The length test comes first because size() - 4 would wrap around for
  // shorter names.
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".wav") != 0) file += ".wav";
  for (int i = 0; i < kSoundCount; ++i)
    if (file == kSoundFileNames[i]) return i;
  return -1;
}

void PlayShellSound(const std::string& name, bool loop) {
  if (!gDefineSettings.soundEnabled) return;
  int i = SoundIndex(name);
  if (i < 0) return;
  const auto& image = gSoundBuffers.images[i];
  if (image.empty()) {
    PlaySoundImage(nullptr, 0, 0);
    return;
  }
  PlaySoundImage(image.data(), image.size(),
                 kSndMemory | kSndAsync | (loop ? static_cast<unsigned>(kSndLoop) : 0u));
}

void StopShellSound() {
  PlaySoundImage(nullptr, 0, 0);
}

void PlaySoundToEnd(const std::string& name) {
  if (!gDefineSettings.soundEnabled) return;
  const int i = SoundIndex(name);
  if (i < 0) return;
  PlayShellSound(name, false);
  const auto& image = gSoundBuffers.images[i];
  WaveFormat f;
  if (image.empty() || !SoundDeviceAvailable() || !DecodeWave(image.data(), image.size(), &f))
    return;
  // 44100 Hz, 2 channels and 16 bits give 176400 bytes per second, so 88200 bytes of data hold the
  // caller for 500 ms.
  const double bytesPerSecond =
      static_cast<double>(f.sampleRate) * f.channels * (f.bitsPerSample / 8);
  // A header with a zero rate, no channels or fewer than 8 bits gives 0 here; the test avoids the
  // division.
  if (bytesPerSecond > 0)
    std::this_thread::sleep_for(
        std::chrono::milliseconds(static_cast<long long>(1000.0 * f.dataSize / bytesPerSecond)));
}

}  // namespace korvel
