// The audio output module: the toolkit's audio side, with the libraries it
// pulls in, is a library of its own beside the program, loaded at the first
// sound so that a run without sound never loads it.  Plain C entries only.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// True when a default output device exists (probed once).
using KorvelAudioAvailableFn = int (*)();
// Plays PCM samples (8-bit unsigned or 16-bit signed little-endian) that stay
// valid until the next play or stop; replaces what plays.  1 when a device
// took them.
using KorvelAudioPlayFn = int (*)(const std::uint8_t* samples, std::size_t size, int sampleRate,
                                  int channels, int bitsPerSample, int loop);
// Stops what plays.
using KorvelAudioStopFn = void (*)();
// Stops and lets go of the device.
using KorvelAudioCloseFn = void (*)();

}  // extern "C"

// The file name of the module and its entries.
inline constexpr const char* kAudioModuleName = "libkorvel_audio.so";
inline constexpr const char* kAudioAvailableEntry = "KorvelAudioAvailable";
inline constexpr const char* kAudioPlayEntry = "KorvelAudioPlay";
inline constexpr const char* kAudioStopEntry = "KorvelAudioStop";
inline constexpr const char* kAudioCloseEntry = "KorvelAudioClose";
