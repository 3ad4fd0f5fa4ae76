// The header of a sound file: a header that is taken must describe samples
// that lie inside the file, in a form the audio output can play.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/ui/sound.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WaveFormat f;
  if (!DecodeWave(data, size, &f)) return 0;
  fuzz::Require(f.channels == 1 || f.channels == 2, "one or two channels");
  fuzz::Require(f.bitsPerSample == 8 || f.bitsPerSample == 16, "8 or 16 bits a sample");
  fuzz::Require(f.sampleRate >= 1000 && f.sampleRate <= 192000, "a rate a device plays");
  fuzz::Require(f.dataOffset <= size && f.dataSize <= size - f.dataOffset,
                "the samples lie inside the file");
  const std::size_t frame = static_cast<std::size_t>(f.channels * f.bitsPerSample / 8);
  fuzz::Require(f.dataSize % frame == 0, "whole frames only");
  // The same bytes give the same answer (nothing outside the image is read).
  WaveFormat again;
  fuzz::Require(DecodeWave(data, size, &again) && again.dataOffset == f.dataOffset &&
                    again.dataSize == f.dataSize,
                "the header reads the same twice");
  return 0;
}
