/*
 * Stores a work, a grid of heights with optional attribute bytes and line numbers, as a binary
 * little-endian file, and reads it back. A file is a fixed header, a body and a trailer. The body
 * holds whole planes one after another, or a single node's values when the work is flat. Reading
 * goes through a DmfFile in a fixed order: OpenDmfForRead, ReadDmfHeader, then ReadDmfBody into
 * the global work or ReadDmfHeights into a caller's buffer. LoadDmfWork runs that chain and
 * allocates the work arrays between header and body. gDmfFileState links both directions, since
 * the height scale of a file read earlier is the one an integer save uses.
 */
#include "work/dmf_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/replacing_file.h"
#include "platform/termination.h"
#include "settings/files/line_scan.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/work_file_common.h"
#include "work/work_model.h"

namespace korvel {

// Outlives the single file: the readers set heightScale here and WriteDmfFile divides by it.
DmfFileState gDmfFileState;

namespace {

// Offsets of the fixed part.
constexpr std::size_t kOffBlock = 16;
constexpr std::size_t kOffNx = 112;
constexpr std::size_t kOffNy = 116;
// Written as 2; the readers here take no account of it.
constexpr std::size_t kOffThird = 120;
// The writer stores the same pitch in both fields, but the readers use only the second.
constexpr std::size_t kOffPitch1 = 124;
constexpr std::size_t kOffPitch2 = 132;
// Zero means the heights are floats; any other value means they are integers to be multiplied by
// it.
constexpr std::size_t kOffScale = 140;
// 0 is heights only, 1 adds an attribute byte per node, 5 adds the byte and a 4-byte line number.
constexpr std::size_t kOffLayer = 148;
// 1 means one node's values stand for the whole grid.
constexpr std::size_t kOffFlat = 152;

// The comparison is exact, so a matrix that is off by rounding counts as not the identity and
// moves the place where OriginOf looks.
bool IsIdentity(const DmfHeaderBlock& b) {
  for (int i = 0; i < 9; ++i) {
    double want = (i == 0 || i == 4 || i == 8) ? 1.0 : 0.0;
    if (b.m[i] != want) return false;
  }
  return true;
}

// X and Y come from entries 9 and 10 under an identity matrix, otherwise from 3 and 7. Z comes
// from entry 11 in both cases.
void OriginOf(const DmfHeaderBlock& b, double origin[3]) {
  if (IsIdentity(b)) {
    origin[0] = b.m[9];
    origin[1] = b.m[10];
  } else {
    origin[0] = b.m[3];
    origin[1] = b.m[7];
  }
  origin[2] = b.m[11];
}

// Code 5 is given only when the line number buffer exists, because WriteDmfFile then reads that
// buffer without a further check.
int LayerCodeForSave() {
  switch (gDmfSettings.workSaveLevel) {
    case 2:
      return 1;
    case 3:
      return gDmfSettings.workDataLevel.keepLineNumbers && gCutLineNumbers.buffer.exists() ? 5 : 1;
    default:
      return 0;
  }
}

// Bytes each node carries besides its height.
std::uint64_t AttributeBytes(int layerCode) {
  return layerCode > 0 ? 1 : 0;
}
// ReadDmfHeader lets only 0, 1 and 5 through, so a code above 1 means 5 here and in the readers.
std::uint64_t LineNumberBytes(int layerCode) {
  return layerCode > 1 ? 4 : 0;
}

// Returns false so that a reader can record the reason and leave in one statement; in the int
// functions it becomes 0.
bool Refuse(DmfFile& f, const char* why) {
  f.problem = why;
  return false;
}

// Reads exactly n bytes.
bool ReadExactly(std::FILE* f, void* p, std::size_t n) {
  return n == 0 || std::fread(p, 1, n, f) == n;
}

// Reads count 4-byte little-endian values into out.
template <typename T>
bool ReadFourByteValues(std::FILE* f, T* out, std::uint64_t count) {
  if (!ReadExactly(f, out, static_cast<std::size_t>(count * 4))) return false;
  // The values are swapped in place, so floats and integers can share this path.
  SwapFourByteValuesIfBigEndian(out, count);
  return true;
}

// Steps of at most 1 GiB fit even a 32-bit offset. Seeking beyond the end does not fail by itself;
// the trailer read that follows in ReadDmfBody notices it.
bool SkipBytes(std::FILE* f, std::uint64_t n) {
  while (n > 0) {
    const std::uint64_t step = std::min<std::uint64_t>(n, 1ull << 30);
    if (fseeko(f, static_cast<off_t>(step), SEEK_CUR) != 0) return false;
    n -= step;
  }
  return true;
}

// The same four bytes are an integer or a float depending on the header's scale, for node heights
// and the trailer's lowest height alike.
float DecodeStored(const std::uint8_t* p, bool scaled, float scale) {
  return scaled ? DecodeDmfHeight(GetLeInt32(p), scale) : GetLeFloat(p);
}

// Writes count items of size bytes in pieces when the stream takes less than
// asked, as the chunked writers describe.
int WriteItemsChunked(const void* data, std::size_t size, std::uint64_t count, std::size_t first,
                      std::FILE* stream) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (count == 0) return 1;
  std::uint64_t done = std::fwrite(p, size, static_cast<std::size_t>(count), stream);
  if (done == count) return 1;
  // Continues with the size the first call managed, or with first if it wrote nothing. With 1000
  // items, none written and first 400, the pieces are 400, 400 and 200.
  std::uint64_t piece = done > 0 ? done : first;
  while (done < count) {
    const std::uint64_t ask = std::min(piece, count - done);
    const std::uint64_t wrote =
        std::fwrite(p + done * size, size, static_cast<std::size_t>(ask), stream);
    // A piece of which nothing was written ends the attempt; otherwise the loop would never
    // finish.
    if (wrote == 0) return 0;
    if (wrote < ask) piece = wrote;
    done += wrote;
  }
  return 1;
}

// -9 when the system ran out of resources, else 0.
int WriteFailureCode(int errorNumber) {
  return (errorNumber == ENOMEM || errorNumber == ENOBUFS) ? -9 : 0;
}

// In 128 bits, so that no pair of counts can wrap round to a small size.
unsigned __int128 ExpectedFileSize(const DmfLayout& l) {
  // A node takes 4, 5 or 9 bytes. A 3 by 2 grid with layer code 5 has a body of 6 x 9 = 54 bytes,
  // and the same grid stored flat has 9.
  const std::uint64_t extra = AttributeBytes(l.layerCode) + LineNumberBytes(l.layerCode);
  const unsigned __int128 nodes =
      l.flatFlag == 1 ? 1
                      : static_cast<unsigned __int128>(l.nx) * static_cast<unsigned __int128>(l.ny);
  return kDmfHeaderSize + nodes * (4 + extra) + kDmfTrailerSize;
}

}  // namespace

std::int32_t EncodeDmfHeight(float h, float scale) {
  const double q = static_cast<double>(h / scale);
  return TruncateToInt(h > 0 ? q + 0.5 : q - 0.5);
}

float DecodeDmfHeight(std::int32_t v, float scale) {
  return static_cast<float>(v) * scale;
}

int WriteBytesChunked(const std::uint8_t* data, std::uint64_t count, std::FILE* stream) {
  return WriteItemsChunked(data, 1, count, 400, stream);
}

// 100 values are 400 bytes, the same first piece as in WriteBytesChunked.
int WriteInt32sChunked(const std::int32_t* values, std::uint64_t count, std::FILE* stream) {
  return WriteItemsChunked(values, 4, count, 100, stream);
}

// Gives 1 when the file is written, 0 when there is nothing to save or writing failed, and -9 when
// memory or system resources ran out. Commit comes last, after every part has been written.
int WriteDmfFile(std::string_view path) {
  const WorkGrid& g = gWorkGrid;
  const float* heights = gWorkHeights.current;
  const std::uint8_t* attributes = gWorkAttributes.current;
  if (gWorkState == kNoWork || !heights || !attributes || g.nx <= 0 || g.ny <= 0) return 0;
  const std::uint64_t n = g.nodeCount;
  const int layerCode = LayerCodeForSave();
  // A flat file keeps node 0 only, so whatever changes single nodes must also move the state away
  // from kUntouchedWork, or the change is lost on saving.
  const int flat = gWorkState == kUntouchedWork ? 1 : 0;
  const bool integer = gDmfSettings.integerHeightMode != 0;
  const float scale = gDmfFileState.heightScale;
  // The scale may come from a file read earlier. It is checked before the output is opened because
  // every height is divided by it.
  if (integer && !(scale != 0 && std::isfinite(scale))) return 0;

  ReplacingFileWriter out;
  if (!out.Open(path)) return 0;
  std::FILE* s = out.stream();

  // Zeroed first so that header bytes no field covers have a fixed value.
  std::uint8_t header[kDmfHeaderSize] = {};
  std::memcpy(header, kDmfMagic, 16);
  // Always the identity: a matrix kept from a file read earlier would make
  // the next reader take the origin from that file's m3 and m7, not from the
  // work's own origin.
  DmfHeaderBlock& block = gDmfFileState.headerBlock;
  block = DmfHeaderBlock{};
  // Entries 9 and 10 are where OriginOf looks when the matrix is the identity.
  block.m[9] = gWorkBox.originX;
  block.m[10] = gWorkBox.originY;
  block.m[11] = 0;
  for (int i = 0; i < 12; ++i) PutLeDouble(header + kOffBlock + 8 * i, block.m[i]);
  PutLeInt32(header + kOffNx, g.nx);
  PutLeInt32(header + kOffNy, g.ny);
  PutLeInt32(header + kOffThird, 2);
  PutLeDouble(header + kOffPitch1, g.gridPitch);
  PutLeDouble(header + kOffPitch2, g.gridPitch);
  PutLeDouble(header + kOffScale, integer ? static_cast<double>(scale) : 0.0);
  PutLeInt32(header + kOffLayer, layerCode);
  PutLeInt32(header + kOffFlat, flat);
  if (!out.Write(header, sizeof header)) return WriteFailureCode(out.errorNumber());

  // The chunked writers use the raw stream and report only 0, so the writer object has to be told
  // of the failure here, with EIO when errno gives no cause.
  auto failed = [&out]() {
    out.Fail(errno ? errno : EIO);
    return WriteFailureCode(out.errorNumber());
  };
  auto putHeight = [&](std::uint8_t* p, float h) {
    if (integer) {
      PutLeInt32(p, EncodeDmfHeight(h, scale));
    } else {
      PutLeFloat(p, h);
    }
  };

  // Cleared so that failed() cannot pick up an error number left by an earlier call.
  errno = 0;
  if (flat == 1) {
    // Room for the largest node: 4 bytes of height, 1 of attribute and 4 of line number.
    std::uint8_t body[9];
    std::size_t len = 4;
    putHeight(body, heights[0]);
    if (layerCode > 0) body[len++] = attributes[0];
    if (layerCode > 1) {
      PutLeInt32(body + len, gCutLineNumbers.data()[0]);
      len += 4;
    }
    if (!out.Write(body, len)) return WriteFailureCode(out.errorNumber());
  } else {
    const std::size_t nx = static_cast<std::size_t>(g.nx);
    // Integer heights need encoding and a big-endian host needs its bytes turned, so both go
    // through a one-row buffer. Otherwise the heights in memory already have the file's layout and
    // go out in one call.
    if (integer || !kHostIsLittleEndian) {
      std::unique_ptr<std::int32_t[]> row(new (std::nothrow) std::int32_t[nx]);
      if (!row) return -9;
      for (std::int32_t iy = 0; iy < g.ny; ++iy) {
        const float* h = heights + static_cast<std::uint64_t>(iy) * nx;
        for (std::size_t ix = 0; ix < nx; ++ix) {
          putHeight(reinterpret_cast<std::uint8_t*>(row.get() + ix), h[ix]);
        }
        if (!WriteInt32sChunked(row.get(), nx, s)) return failed();
      }
    } else {
      if (!WriteInt32sChunked(reinterpret_cast<const std::int32_t*>(heights), n, s))
        return failed();
    }
    // The attributes follow as a plane after all the heights, and the line numbers after all the
    // attributes; ReadDmfBody relies on this order.
    if (layerCode > 0 && !WriteBytesChunked(attributes, n, s)) return failed();
    if (layerCode > 1) {
      const std::int32_t* lines = gCutLineNumbers.data();
      if constexpr (kHostIsLittleEndian) {
        if (!WriteInt32sChunked(lines, n, s)) return failed();
      } else {
        std::vector<std::int32_t> row(nx);
        for (std::int32_t iy = 0; iy < g.ny; ++iy) {
          for (std::size_t ix = 0; ix < nx; ++ix) {
            PutLeInt32(reinterpret_cast<std::uint8_t*>(&row[ix]),
                       lines[static_cast<std::uint64_t>(iy) * nx + ix]);
          }
          if (!WriteInt32sChunked(row.data(), nx, s)) return failed();
        }
      }
    }
  }

  std::uint8_t trailer[kDmfTrailerSize];
  PutLeInt32(trailer, 0);
  PutLeInt32(trailer + 4, 1);
  if (integer) {
    // The lowest height must use the same encoding as the nodes, since the readers decode it with
    // the same scale.
    const double q = gWorkBox.lowestZ / static_cast<double>(scale);
    PutLeInt32(trailer + 8, TruncateToInt(q > 0 ? q + 0.5 : q - 0.5));
  } else {
    PutLeFloat(trailer + 8, static_cast<float>(gWorkBox.lowestZ));
  }
  if (!out.Write(trailer, sizeof trailer)) return WriteFailureCode(out.errorNumber());
  if (out.Commit() != 1) return WriteFailureCode(out.errorNumber());
  return 1;
}

// Closes whatever f held before, so one DmfFile can be used for several files in turn.
int OpenDmfForRead(DmfFile& f, std::string_view path) {
  CloseDmfFile(f);
  f.path = std::string(path);
  f.stream = OpenFileStream(path, "rb");
  return f.stream ? 1 : 0;
}

// Clearing headerRead makes ReadDmfBody and ReadDmfHeights refuse the layout that is still stored
// in f.
void CloseDmfFile(DmfFile& f) {
  f.stream.reset();
  f.headerRead = 0;
}

// Checks the whole header before anything is handed out: the layout, origin and counts are set
// only on success. It then leaves the stream at the start of the body.
int ReadDmfHeader(DmfFile& f, double origin[3], std::int32_t* nx, std::int32_t* ny) {
  f.headerRead = 0;
  f.problem.clear();
  if (!f.stream) return Refuse(f, "The work file cannot be opened.");
  std::FILE* s = f.stream.get();
  if (fseeko(s, 0, SEEK_END) != 0) return Refuse(f, "The work file cannot be read.");
  const off_t size = ftello(s);
  if (size < 0 || fseeko(s, 0, SEEK_SET) != 0) return Refuse(f, "The work file cannot be read.");
  std::uint8_t h[kDmfHeaderSize];
  // The shortest possible file has the header, one height and the trailer.
  if (static_cast<std::uint64_t>(size) < kDmfHeaderSize + 4 + kDmfTrailerSize ||
      !ReadExactly(s, h, sizeof h))
    return Refuse(f, "The file is too short to be a DMF work file.");

  DmfLayout l;
  l.fileSize = static_cast<std::uint64_t>(size);
  for (int i = 0; i < 12; ++i) l.block.m[i] = GetLeDouble(h + kOffBlock + 8 * i);
  OriginOf(l.block, l.origin);
  l.nx = GetLeInt32(h + kOffNx);
  l.ny = GetLeInt32(h + kOffNy);
  l.pitch = GetLeDouble(h + kOffPitch2);
  l.scale = GetLeDouble(h + kOffScale);
  l.layerCode = GetLeInt32(h + kOffLayer);
  l.flatFlag = GetLeInt32(h + kOffFlat);

  // This also keeps negative counts from reaching ExpectedFileSize, which converts them to
  // unsigned.
  if (l.nx < 2 || l.ny < 2) return Refuse(f, "The grid counts of the DMF file are out of range.");
  if (!std::isfinite(l.pitch) || !(l.pitch > 0))
    return Refuse(f, "The grid pitch of the DMF file is not a positive number.");
  // The far corner is tested too, since finite parts can still overflow: a pitch of 1e308 with 3
  // columns puts it at 2e308, beyond a double.
  if (!std::isfinite(l.origin[0]) || !std::isfinite(l.origin[1]) || !std::isfinite(l.origin[2]) ||
      !std::isfinite(l.origin[0] + (l.nx - 1) * l.pitch) ||
      !std::isfinite(l.origin[1] + (l.ny - 1) * l.pitch))
    return Refuse(f, "The placement of the DMF file is not a number.");
  // The heights are decoded with a float, so a scale such as 1e-50, nonzero as a double but zero
  // as a float, is refused.
  const float scale = static_cast<float>(l.scale);
  if (!std::isfinite(l.scale) || (l.scale != 0 && !(std::isfinite(scale) && scale != 0)))
    return Refuse(f, "The height scale of the DMF file is not usable.");
  if (l.layerCode != 0 && l.layerCode != 1 && l.layerCode != 5)
    return Refuse(f, "The layer code of the DMF file is unknown.");
  if (l.flatFlag != 0 && l.flatFlag != 1)
    return Refuse(f, "The body kind of the DMF file is unknown.");
  // The length must match exactly. For a flat file it says nothing about the grid size, so
  // LoadDmfWork still has to check the memory.
  if (ExpectedFileSize(l) != l.fileSize)
    return Refuse(f, "The length of the DMF file does not match its grid.");

  // The lowest Z of the trailer goes into the box of the work.
  std::uint8_t trailer[kDmfTrailerSize];
  // Reads the trailer ahead of the body, then returns to the end of the header, because
  // ReadDmfBody reads from the current position.
  if (fseeko(s, size - static_cast<off_t>(kDmfTrailerSize), SEEK_SET) != 0 ||
      !ReadExactly(s, trailer, sizeof trailer) ||
      fseeko(s, static_cast<off_t>(kDmfHeaderSize), SEEK_SET) != 0)
    return Refuse(f, "The work file cannot be read.");
  if (!std::isfinite(DecodeStored(trailer + 8, l.scale != 0, scale)))
    return Refuse(f, "The lowest height of the DMF file is not a number.");

  f.layout = l;
  f.headerRead = 1;
  std::copy(l.origin, l.origin + 3, origin);
  *nx = l.nx;
  *ny = l.ny;
  return 1;
}

// Needs a successful ReadDmfHeader, arrays allocated for the same grid and the box origin already
// set. The global work is changed while reading, so after a failure it is incomplete and the
// caller must discard it.
int ReadDmfBody(DmfFile& f) {
  if (!f.stream || !f.headerRead) return Refuse(f, "The work file cannot be read.");
  const DmfLayout& l = f.layout;
  const std::uint64_t n = static_cast<std::uint64_t>(l.nx) * static_cast<std::uint64_t>(l.ny);
  if (gWorkGrid.nx != l.nx || gWorkGrid.ny != l.ny || gWorkHeights.bufferA.count() < n ||
      gWorkAttributes.bufferA.count() < n)
    return Refuse(f, "The work is not allocated for the DMF file.");
  std::FILE* s = f.stream.get();

  gDmfFileState.headerBlock = l.block;
  float* heights = gWorkHeights.bufferA.data();
  std::uint8_t* attributes = gWorkAttributes.bufferA.data();
  // The current pointers must lead to the A buffers, as these are the ones filled below.
  gWorkHeights.current = heights;
  gWorkAttributes.current = attributes;

  const double pitch = l.pitch;
  gWorkGrid.gridPitch = pitch;
  gWorkGrid.cellArea = pitch * pitch;
  gPitchSettings.gridPitch = pitch;
  GrowArray<double>& table = gWorkViewArrays.nodeCoordinates;
  // One table serves both axes, so it is filled for the longer one, within its allocated length. A
  // 5 by 3 grid with pitch 0.5 gets 0, 0.5, 1, 1.5 and 2.
  const std::uint64_t m = std::min<std::uint64_t>(std::max(l.nx, l.ny), table.count);
  for (std::uint64_t i = 0; i < m; ++i) table.data[i] = static_cast<double>(i) * pitch;
  SelectCurrentTool(gCurrentToolNumber, 0, pitch);

  const bool scaled = l.scale != 0;
  gDmfFileState.heightsScaled = scaled ? 1 : 0;
  // A float file leaves the earlier scale in place, where a later integer save finds it.
  if (scaled) gDmfFileState.heightScale = static_cast<float>(l.scale);
  const float scale = gDmfFileState.heightScale;

  // In share mode even a flat file counts as changed, so saving it again writes every node.
  gWorkState =
      gDmfSettings.workShareMode ? kChangedWork : (l.flatFlag == 1 ? kUntouchedWork : kChangedWork);
  // n nodes span n - 1 cells: origin 10, 101 nodes and pitch 0.5 end at 60.
  gWorkBox.maxX = gWorkBox.originX + (l.nx - 1) * pitch;
  gWorkBox.maxY = gWorkBox.originY + (l.ny - 1) * pitch;
  gWorkBox.topZ = -99999;

  // Line numbers are kept only when the setting is on and the buffer holds the whole grid;
  // otherwise those in the file are passed over.
  const bool keepLines = gDmfSettings.workDataLevel.keepLineNumbers &&
                         gCutLineNumbers.buffer.exists() && gCutLineNumbers.buffer.count() >= n;
  std::int32_t* lines = keepLines ? gCutLineNumbers.data() : nullptr;
  const char* readError = "The DMF file could not be read to its end.";

  if (l.flatFlag == 1) {
    std::uint8_t body[9];
    const std::size_t len = 4 + AttributeBytes(l.layerCode) + LineNumberBytes(l.layerCode);
    if (!ReadExactly(s, body, len)) return Refuse(f, readError);
    const float h = DecodeStored(body, scaled, scale);
    const std::uint8_t a = l.layerCode > 0 ? body[4] : 0;
    const std::int32_t line = l.layerCode > 1 ? GetLeInt32(body + 5) : 0;
    std::fill(heights, heights + n, h);
    std::fill(attributes, attributes + n, a);
    if (lines) std::fill(lines, lines + n, line);
    gWorkBox.topZ = h;
  } else {
    const std::size_t nx = static_cast<std::size_t>(l.nx);
    std::vector<std::int32_t> row;
    // Scaled heights are read as integers into a row buffer and then decoded; floats go straight
    // into the work.
    if (scaled) {
      try {
        row.resize(nx);
      } catch (const std::bad_alloc&) {
        return Refuse(f, "Memory over! Try again!");
      }
    }
    float top = -99999.0f;
    for (std::int32_t iy = 0; iy < l.ny; ++iy) {
      // Asked once per row, so a long load can stop early; the caller then sees an ordinary
      // failure with this problem text.
      if (TerminationRequested()) return Refuse(f, kLoadStoppedProblem);
      float* h = heights + static_cast<std::uint64_t>(iy) * nx;
      if (scaled) {
        if (!ReadFourByteValues(s, row.data(), nx)) return Refuse(f, readError);
        for (std::size_t ix = 0; ix < nx; ++ix) h[ix] = DecodeDmfHeight(row[ix], scale);
      } else {
        if (!ReadFourByteValues(s, h, nx)) return Refuse(f, readError);
      }
      // A height that is not a number leaves top as it was, because the comparison in std::max is
      // then false.
      for (std::size_t ix = 0; ix < nx; ++ix) top = std::max(top, h[ix]);
    }
    gWorkBox.topZ = top;
    if (l.layerCode > 0) {
      if (!ReadExactly(s, attributes, static_cast<std::size_t>(n))) return Refuse(f, readError);
    } else {
      // Without this the nodes would keep whatever attributes the buffer held before.
      std::memset(attributes, 0, static_cast<std::size_t>(n));
    }
    if (lines) {
      if (l.layerCode > 1) {
        if (!ReadFourByteValues(s, lines, n)) return Refuse(f, readError);
      } else {
        std::memset(lines, 0, static_cast<std::size_t>(n) * sizeof(std::int32_t));
      }
    } else if (l.layerCode > 1) {
      // The plane must still be passed, or the trailer would be read out of the line numbers.
      if (!SkipBytes(s, n * 4)) return Refuse(f, readError);
    }
  }

  std::uint8_t trailer[kDmfTrailerSize];
  if (!ReadExactly(s, trailer, sizeof trailer)) return Refuse(f, readError);
  const float lowest = DecodeStored(trailer + 8, scaled, scale);
  // The trailer's value replaces the origin Z that LoadDmfWork put into bottomZ and minZ for the
  // time being.
  gWorkBox.lowestZ = lowest;
  gWorkBox.bottomZ = lowest;
  gWorkDefinitionBox.minZ = lowest;
  gWorkDefinitionBox.maxX = gWorkBox.maxX;
  gWorkDefinitionBox.maxY = gWorkBox.maxY;
  gWorkDefinitionBox.maxZ = gWorkBox.topZ;
  return 1;
}

// Reads the heights alone into a buffer of nx x ny floats and leaves the work arrays untouched. It
// does replace the header block and scale in gDmfFileState, which a later integer save uses.
int ReadDmfHeights(DmfFile& f, std::int32_t nx, std::int32_t ny, double* pitch, float* heights) {
  if (!f.stream || !f.headerRead || !heights) return Refuse(f, "The work file cannot be read.");
  const DmfLayout& l = f.layout;
  if (nx != l.nx || ny != l.ny)
    return Refuse(f, "The grid of the DMF file is not the one asked for.");
  std::FILE* s = f.stream.get();
  // Unlike ReadDmfBody it seeks to the body itself, so it can be repeated on the same open file.
  if (fseeko(s, static_cast<off_t>(kDmfHeaderSize), SEEK_SET) != 0)
    return Refuse(f, "The work file cannot be read.");
  if (pitch) *pitch = l.pitch;
  gDmfFileState.headerBlock = l.block;
  const bool scaled = l.scale != 0;
  gDmfFileState.heightsScaled = scaled ? 1 : 0;
  if (scaled) gDmfFileState.heightScale = static_cast<float>(l.scale);
  const float scale = gDmfFileState.heightScale;
  const std::uint64_t n = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  const char* readError = "The DMF file could not be read to its end.";
  if (l.flatFlag == 1) {
    std::uint8_t v[4];
    if (!ReadExactly(s, v, 4)) return Refuse(f, readError);
    std::fill(heights, heights + n, DecodeStored(v, scaled, scale));
    return 1;
  }
  std::vector<std::int32_t> row;
  try {
    if (scaled) row.resize(static_cast<std::size_t>(nx));
  } catch (const std::bad_alloc&) {
    return Refuse(f, "Memory over!");
  }
  for (std::int32_t iy = 0; iy < ny; ++iy) {
    float* h = heights + static_cast<std::uint64_t>(iy) * static_cast<std::uint64_t>(nx);
    if (scaled) {
      if (!ReadFourByteValues(s, row.data(), static_cast<std::uint64_t>(nx)))
        return Refuse(f, readError);
      for (std::int32_t ix = 0; ix < nx; ++ix) h[ix] = DecodeDmfHeight(row[ix], scale);
    } else if (!ReadFourByteValues(s, h, static_cast<std::uint64_t>(nx))) {
      return Refuse(f, readError);
    }
  }
  return 1;
}

// Gives 0 for a match, 1 when the file cannot be read, 2 for another origin, 3 for other counts
// and 4 for another pitch. The first difference found decides.
int CheckDmfMatchesWork(std::string_view path) {
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return 1;
  // The part before the scale is enough: the second pitch starts at 132 and its 8 bytes end at
  // 140.
  std::uint8_t h[kOffScale];
  if (!ReadExactly(f.get(), h, sizeof h)) return 1;
  DmfHeaderBlock block;
  for (int i = 0; i < 12; ++i) block.m[i] = GetLeDouble(h + kOffBlock + 8 * i);
  double origin[3];
  OriginOf(block, origin);
  // A placement that is not a number lies on no grid.
  if (!(std::fabs(origin[0] - gWorkBox.originX) <= 0.001) ||
      !(std::fabs(origin[1] - gWorkBox.originY) <= 0.001))
    return 2;
  if (GetLeInt32(h + kOffNx) != gWorkGrid.nx || GetLeInt32(h + kOffNy) != gWorkGrid.ny) return 3;
  // The origin may differ by 0.001, but the pitch must be equal to the last bit, as a difference
  // would add up across the grid.
  return GetLeDouble(h + kOffPitch2) == gWorkGrid.gridPitch ? 0 : 4;
}

// Gives 1 when loaded, 0 after a reported file problem and -9 when memory is short. shownPath only
// replaces the path in messages.
int LoadDmfWork(std::string_view path, std::string_view shownPath) {
  const std::string name(shownPath.empty() ? path : shownPath);
  DmfFile f;
  if (!OpenDmfForRead(f, path)) {
    ReportWorkFileProblem("The work file cannot be opened.", name, "Data error");
    return 0;
  }
  double origin[3];
  std::int32_t nx = 0, ny = 0;
  if (!ReadDmfHeader(f, origin, &nx, &ny)) {
    ReportWorkFileProblem(f.problem, name, "Data error");
    return 0;
  }
  // Up to here the work is untouched, so a refused file or too large a grid leaves the previous
  // one as it was.
  if (!WorkGridFitsInMemory(nx, ny)) {
    ShowMessageBox(gShellShared.mainWindow, "Memory over! Try again!", "Work Size", kMbOk);
    return -9;
  }
  // The origin has to be in place before ReadDmfBody, which works out maxX and maxY from it.
  gWorkBox.originX = origin[0];
  gWorkBox.originY = origin[1];
  gWorkBox.bottomZ = origin[2];
  SetWorkGrid(nx, ny, f.layout.pitch);
  gPitchSettings.gridPitch = f.layout.pitch;
  gWorkDefinitionBox.minX = origin[0];
  gWorkDefinitionBox.minY = origin[1];
  gWorkDefinitionBox.minZ = origin[2];
  if (!AllocateWorkArrays(1)) {
    ShowMessageBox(gShellShared.mainWindow, "Memory over! Try again!", "Work Size", kMbOk);
    return -9;
  }
  gWorkArraysAllocated = 1;
  if (!ReadDmfBody(f)) {
    // Half a work must not pass for the file's.
    FreeWorkArrays();
    ReportWorkFileProblem(f.problem, name, "Data error");
    return 0;
  }
  CloseDmfFile(f);
  ResetWorkHeights();
  // Comes after the body because bottomZ is final only once the trailer has been read.
  if (gDmfSettings.bottomFilter >= 1) ClampWorkToBottom();
  return 1;
}

// Also drops the scale taken from the last scaled file.
void ResetDmfFileState() {
  gDmfFileState = DmfFileState{};
}

}  // namespace korvel
