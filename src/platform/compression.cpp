// The buffer-mode container around the LZMS codec, as far as we know the
// layout of the platform service the format comes from.  All numbers are
// little-endian.
//
//   offset  size  field
//   0       4     signature 0x0A 0x51 0xE5 0xC0 (a compressed work file is
//                 recognised by its first byte, 0x0A)
//   4       1     header size in bytes: 0x18
//   5       1     algorithm: 5 (LZMS)
//   6       2     reserved, written as 0 and not read
//   8       8     uncompressed size of the whole stream
//   16      8     chunk size: the uncompressed size of every chunk but the
//                 last, which holds the rest
//   24            the chunks, in order: the compressed size c (8 bytes), then
//                 c bytes.  A chunk that does not shrink is stored as it is,
//                 and its c then equals its uncompressed size.
//
// Everything that fixes the layout is in the constants below, so that it can
// be corrected against a real file without touching the callers.
#include "platform/compression.h"

#include <dlfcn.h>
#include <wimlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/file_io.h"
#include "platform/replacing_file.h"

namespace korvel {

namespace {

// The LZMS codec is loaded when a compressed file is first read or written:
// its library and the ones under it are never mapped by a program that
// handles none.
struct Codec {
  decltype(&wimlib_create_compressor) createCompressor = nullptr;
  decltype(&wimlib_compress) compress = nullptr;
  decltype(&wimlib_free_compressor) freeCompressor = nullptr;
  decltype(&wimlib_create_decompressor) createDecompressor = nullptr;
  decltype(&wimlib_decompress) decompress = nullptr;
  decltype(&wimlib_free_decompressor) freeDecompressor = nullptr;
  decltype(&wimlib_get_compressor_needed_memory) neededMemory = nullptr;
};

Codec gCodec;

template <typename F>
bool Take(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

bool LoadCodec() {
  void* library = dlopen(KORVEL_WIMLIB_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  Codec c;
  if (!Take(library, "wimlib_create_compressor", &c.createCompressor) ||
      !Take(library, "wimlib_compress", &c.compress) ||
      !Take(library, "wimlib_free_compressor", &c.freeCompressor) ||
      !Take(library, "wimlib_create_decompressor", &c.createDecompressor) ||
      !Take(library, "wimlib_decompress", &c.decompress) ||
      !Take(library, "wimlib_free_decompressor", &c.freeDecompressor) ||
      !Take(library, "wimlib_get_compressor_needed_memory", &c.neededMemory)) {
    dlclose(library);
    return false;
  }
  // Kept to the end of the process.
  gCodec = c;
  return true;
}

constexpr std::uint8_t kSignature[4] = {0x0A, 0x51, 0xE5, 0xC0};
constexpr std::uint8_t kHeaderSize = 0x18;
constexpr std::uint8_t kAlgorithmLzms = 5;
constexpr std::size_t kUncompressedSizeOffset = 8;
constexpr std::size_t kChunkSizeOffset = 16;
constexpr std::size_t kChunkLengthFieldSize = 8;
// What we write: small chunks keep the codec's memory near 10 MB and cost
// little of the ratio on height fields.
constexpr std::uint64_t kWriteChunkSize = 1u << 20;
// What we accept: a stream with larger chunks would make us allocate more
// than is sensible for a work file.
constexpr std::uint64_t kMaxChunkSize = 64u << 20;
// The largest stream the service handles (a 32-bit size).
constexpr std::uint64_t kMaxStreamSize = 0xFFFFFFFFull;

void PutU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t GetU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void MakeHeader(std::uint64_t total, std::uint8_t* h) {
  std::memset(h, 0, kHeaderSize);
  std::memcpy(h, kSignature, 4);
  h[4] = kHeaderSize;
  h[5] = kAlgorithmLzms;
  PutU64(h + kUncompressedSizeOffset, total);
  PutU64(h + kChunkSizeOffset, kWriteChunkSize);
}

struct CompressorDeleter {
  void operator()(wimlib_compressor* c) const { gCodec.freeCompressor(c); }
};
struct DecompressorDeleter {
  void operator()(wimlib_decompressor* d) const { gCodec.freeDecompressor(d); }
};

// A buffer that reports a failed allocation instead of throwing.
bool Reserve(std::unique_ptr<std::uint8_t[]>* p, std::size_t n) {
  p->reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(n, 1)]);
  return *p != nullptr;
}

// Compresses total bytes that read(buf, n) delivers, handing the stream to
// write(bytes, n).  1 or -2.
template <typename Read, typename Write>
int CompressStream(std::uint64_t total, Read read, Write write) {
  if (total > kMaxStreamSize) return -2;
  std::uint8_t header[kHeaderSize];
  MakeHeader(total, header);
  if (!write(header, sizeof header)) return -2;
  if (total == 0) return 1;
  const std::size_t chunk =
      static_cast<std::size_t>(std::min<std::uint64_t>(kWriteChunkSize, total));
  wimlib_compressor* raw = nullptr;
  if (gCodec.createCompressor(WIMLIB_COMPRESSION_TYPE_LZMS, chunk, 0, &raw) != 0) return -2;
  std::unique_ptr<wimlib_compressor, CompressorDeleter> compressor(raw);
  std::unique_ptr<std::uint8_t[]> in, out;
  if (!Reserve(&in, chunk) || !Reserve(&out, chunk)) return -2;
  for (std::uint64_t done = 0; done < total;) {
    const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
    if (!read(in.get(), m)) return -2;
    // Only a result shorter than the chunk counts as compressed, so that a
    // length equal to the chunk's always means stored.
    std::size_t c = m > 1 ? gCodec.compress(in.get(), m, out.get(), m - 1, compressor.get()) : 0;
    std::uint8_t length[kChunkLengthFieldSize];
    PutU64(length, c ? c : m);
    if (!write(length, sizeof length)) return -2;
    if (!write(c ? out.get() : in.get(), c ? c : m)) return -2;
    done += m;
  }
  return 1;
}

// Reads a stream of streamSize bytes through read(buf, n) and hands the
// uncompressed bytes to write(bytes, n).  1 or -2.
template <typename Read, typename Write>
int DecompressStream(std::uint64_t streamSize, Read read, Write write) {
  if (streamSize < kHeaderSize) return -2;
  std::uint8_t header[kHeaderSize];
  if (!read(header, sizeof header)) return -2;
  if (std::memcmp(header, kSignature, 4) != 0 || header[4] != kHeaderSize ||
      header[5] != kAlgorithmLzms)
    return -2;
  const std::uint64_t total = GetU64(header + kUncompressedSizeOffset);
  const std::uint64_t chunkSize = GetU64(header + kChunkSizeOffset);
  if (total > kMaxStreamSize || chunkSize == 0 || chunkSize > kMaxChunkSize) return -2;
  std::uint64_t left = streamSize - kHeaderSize;
  if (total == 0) return left == 0 ? 1 : -2;
  // Never more than one chunk in memory, and never more than the stream says
  // it holds.
  const std::size_t chunk = static_cast<std::size_t>(std::min(chunkSize, total));
  wimlib_decompressor* raw = nullptr;
  if (gCodec.createDecompressor(WIMLIB_COMPRESSION_TYPE_LZMS, chunk, &raw) != 0) return -2;
  std::unique_ptr<wimlib_decompressor, DecompressorDeleter> decompressor(raw);
  std::unique_ptr<std::uint8_t[]> in, out;
  if (!Reserve(&in, chunk) || !Reserve(&out, chunk)) return -2;
  for (std::uint64_t done = 0; done < total;) {
    const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
    std::uint8_t length[kChunkLengthFieldSize];
    if (left < sizeof length || !read(length, sizeof length)) return -2;
    left -= sizeof length;
    const std::uint64_t c = GetU64(length);
    if (c == 0 || c > m || c > left) return -2;
    if (!read(in.get(), static_cast<std::size_t>(c))) return -2;
    left -= c;
    if (c == m) {
      if (!write(in.get(), m)) return -2;
    } else {
      if (gCodec.decompress(in.get(), static_cast<std::size_t>(c), out.get(), m,
                            decompressor.get()) != 0)
        return -2;
      if (!write(out.get(), m)) return -2;
    }
    done += m;
  }
  return left == 0 ? 1 : -2;
}

// The size of an open file, or -1.
long long FileSize(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

template <typename Stream>
int TransformFile(std::string_view source, std::string_view target, Stream stream) {
  if (IsCompressionApiAvailable() != 1) return -1;
  UniqueFile in = OpenFileStream(source, "rb");
  if (!in) return -2;
  const long long size = FileSize(in.get());
  if (size < 0) return -2;
  ReplacingFileWriter out;
  if (!out.Open(target)) return -2;
  std::FILE* f = in.get();
  auto read = [f](std::uint8_t* p, std::size_t n) { return std::fread(p, 1, n, f) == n; };
  auto write = [&out](const std::uint8_t* p, std::size_t n) { return out.Write(p, n); };
  int result = stream(static_cast<std::uint64_t>(size), read, write);
  if (result != 1) return result;
  // Bytes appended to the source while we read would be lost silently.
  if (std::fgetc(f) != EOF) return -2;
  return out.Commit() == 1 ? 1 : -2;
}

}  // namespace

int gCompressionApiState = -1;

int IsCompressionApiAvailable() {
  if (gCompressionApiState < 0) {
    gCompressionApiState =
        LoadCodec() && gCodec.neededMemory(WIMLIB_COMPRESSION_TYPE_LZMS, kWriteChunkSize, 0) > 0
            ? 1
            : 0;
  }
  return gCompressionApiState;
}

int IsCompressedWorkFile(std::string_view path) {
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return 0;
  std::uint8_t head[8];
  std::size_t n = std::fread(head, 1, sizeof head, f.get());
  return n >= 1 && head[0] == kSignature[0] ? 1 : 0;
}

int CompressWorkFile(std::string_view source, std::string_view target) {
  return TransformFile(source, target, [](std::uint64_t size, auto read, auto write) {
    return CompressStream(size, read, write);
  });
}

int DecompressWorkFile(std::string_view source, std::string_view target) {
  return TransformFile(source, target, [](std::uint64_t size, auto read, auto write) {
    return DecompressStream(size, read, write);
  });
}

namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool operator()(std::uint8_t* p, std::size_t n) {
    if (n > size - pos) return false;
    std::memcpy(p, data + pos, n);
    pos += n;
    return true;
  }
};

struct MemoryWriter {
  std::vector<std::uint8_t>* out;
  bool operator()(const std::uint8_t* p, std::size_t n) {
    try {
      out->insert(out->end(), p, p + n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

}  // namespace

int CompressBuffer(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>* out) {
  if (!out || (!data && n)) return -2;
  if (IsCompressionApiAvailable() != 1) return -1;
  MemoryReader r{data, n};
  return CompressStream(n, std::ref(r), MemoryWriter{out});
}

int DecompressBuffer(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>* out) {
  if (!out || (!data && n)) return -2;
  if (IsCompressionApiAvailable() != 1) return -1;
  MemoryReader r{data, n};
  return DecompressStream(n, std::ref(r), MemoryWriter{out});
}

void ResetCompressionState() {
  gCompressionApiState = -1;
}

}  // namespace korvel
