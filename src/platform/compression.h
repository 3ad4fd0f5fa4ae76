// The compression service of compressed work files: whole files passed
// through an LZMS codec in a buffer-mode container (its layout is written
// down at the top of compression.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvel {

// -1 before the first probe, then 1 when the codec can be used, 0 when not.
extern int gCompressionApiState;

// 1 when files can be compressed and decompressed.  Probed once a run.
int IsCompressionApiAvailable();

// 1 when the file's first byte is 0x0A (a compressed stream), 0 otherwise,
// also when the file cannot be opened.
int IsCompressedWorkFile(std::string_view path);

// Compresses the whole source file into the target.  1 when the target holds
// the complete stream; -1 without a codec; -2 on every other failure (the
// source cannot be read, is larger than 4,294,967,295 bytes, memory, a
// failed write).  A failed target keeps its old contents.
int CompressWorkFile(std::string_view source, std::string_view target);

// Decompresses a stream written by CompressWorkFile into the target.  1, -1
// or -2 as above; a stream that is not one of ours, is damaged or ends early
// gives -2 and leaves the target as it was.
int DecompressWorkFile(std::string_view source, std::string_view target);

// The same on memory: the whole stream of n bytes of data, appended to out.
// 1 or -2.
int CompressBuffer(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>* out);
int DecompressBuffer(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>* out);

// Program start: not yet probed.
void ResetCompressionState();

}  // namespace korvel
