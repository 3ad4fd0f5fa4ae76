// The sounds that accompany cutting, tool changes and the hand tools: read
// into memory once, when sound is on, and played from there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

inline constexpr int kSoundCount = 20;
extern const std::array<const char*, kSoundCount> kSoundFileNames;

struct SoundBuffers {
  std::array<std::vector<std::uint8_t>, kSoundCount> images;  // empty: not found
  int loaded = 0;
};
extern SoundBuffers gSoundBuffers;

// Loads the twenty files when sound is on and they were not loaded yet.
void LoadSounds();
// Reads one file from the first place that has it; out stays empty when
// none does.
void LoadSoundFile(std::vector<std::uint8_t>* out, const std::string& fileName);
void FreeSounds();

// The index of a sound by its name with or without ".wav"; -1 when none.
int SoundIndex(const std::string& name);
// A single sound, or one that repeats while its action lasts; each replaces
// the one playing.  Nothing while sound is off.
void PlayShellSound(const std::string& name, bool loop);
void StopShellSound();
// A single sound that holds the caller until it has been heard to its end
// (at once without a device).
void PlaySoundToEnd(const std::string& name);

}  // namespace korvel
