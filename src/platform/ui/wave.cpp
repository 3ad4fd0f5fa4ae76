/*
 * Finds the format and the samples of a PCM .wav image by walking its chunks, reading numbers byte
 * by byte so that neither alignment nor the machine's byte order matters. The result holds offsets
 * into the caller's image; no samples are copied.
 */
#include "platform/ui/sound.h"

namespace korvel {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool Tag(const std::uint8_t* p, const char* tag) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

}  // namespace

bool DecodeWave(const std::uint8_t* image, std::size_t size, WaveFormat* out) {
  if (!image || size < 12 || !Tag(image, "RIFF") || !Tag(image + 8, "WAVE")) return false;
  WaveFormat f;
  bool haveFormat = false, haveData = false;
  std::size_t pos = 12;
  // Stops at the first data chunk, so a format chunk that follows it is not seen and the image is
  // refused.
  while (pos + 8 <= size && !haveData) {
    std::uint32_t chunk = Le32(image + pos + 4);
    std::size_t body = pos + 8;
    // Compared by subtraction, which cannot wrap because the loop condition keeps body within
    // size.
    if (chunk > size - body) return false;
    if (Tag(image + pos, "fmt ")) {
      if (chunk < 16) return false;
      if (Le16(image + body) != 1) return false;  // PCM only
      f.channels = Le16(image + body + 2);
      f.sampleRate = static_cast<int>(Le32(image + body + 4));
      f.bitsPerSample = Le16(image + body + 14);
      haveFormat = true;
    } else if (Tag(image + pos, "data")) {
      f.dataOffset = body;
      f.dataSize = chunk;
      haveData = true;
    }
    // Chunks are padded to an even length.
    pos = body + chunk + (chunk & 1);
  }
  if (!haveFormat || !haveData) return false;
  if (f.channels < 1 || f.channels > 2 || f.sampleRate < 1000 || f.sampleRate > 192000)
    return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  std::size_t frame = static_cast<std::size_t>(f.channels * f.bitsPerSample / 8);
  // Drops a trailing partial frame: 16-bit stereo has 4-byte frames, so 10 bytes become 8. Less
  // than one frame leaves 0, which PlaySoundImage refuses.
  f.dataSize -= f.dataSize % frame;
  if (out) *out = f;
  return true;
}

}  // namespace korvel
