// Sound from memory images of .wav files through the audio output.  Where
// there is no audio device every call does nothing, at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

// The flags of a play request.
enum SoundFlag : unsigned {
  kSndAsync = 0x01,
  kSndMemory = 0x04,
  kSndLoop = 0x08,
};

struct WaveFormat {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  std::size_t dataOffset = 0;
  std::size_t dataSize = 0;
};

// Reads the header of a PCM .wav image; false when it is not one we can play
// (the samples are then never touched).
bool DecodeWave(const std::uint8_t* image, std::size_t size, WaveFormat* out);

// Plays an image (replacing what plays); none stops.  Returns true when the
// sound was handed to a device.  Called on the user-interface thread.
bool PlaySoundImage(const std::uint8_t* image, std::size_t size, unsigned flags);
// True once a device was found for the first sound.
bool SoundDeviceAvailable();
// Stops and lets go of the device.
void CloseSoundOutput();
// True once the audio output was loaded for a sound that was played.
bool SoundOutputLoaded();

}  // namespace korvel
