// DMF work files: the system's own file of a work model, its layout field by
// field, the writer, and the readers that load a file into the work, read
// only its heights, or compare its grid with the work.
//
// Layout (little-endian; doubles binary64, floats binary32; a height value is
// a float, or an int32 times the height scale when the scale is not 0):
//
//   offset  size  field
//   0       16    magic "KORVEL" and ten blanks (not checked when read)
//   16      96    12 doubles m0..m11: m0..m8 a 3 x 3 matrix by rows (the
//                 identity, always, when we write), m9, m10, m11 the origin
//                 X, Y, Z; a file whose matrix is not the identity has its
//                 origin in m3, m7, m11
//   112     4     int32 nx (columns)
//   116     4     int32 ny (rows)
//   120     4     int32 2 (ignored)
//   124     8     double pitch, first copy (ignored)
//   132     8     double pitch, second copy (the grid pitch)
//   140     8     double height scale (0: float heights)
//   148     4     int32 layer code L: 0 heights, 1 and attribute bytes,
//                 5 and attribute bytes and line numbers
//   152     4     int32 flat flag: 1 untouched stock (one value per layer),
//                 0 a full body
//   156           body: heights (nx x ny values row by row, or one), then the
//                 attribute bytes when L > 0, then int32 line numbers when
//                 L > 1
//   then          trailer: int32 0, int32 1, the lowest Z as a height value
//
// A flat file has 156 + 4 + L + 12 bytes, a full one 156 + nx ny (4 + L) + 12.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace korvel {

inline constexpr std::size_t kDmfHeaderSize = 156;
inline constexpr std::size_t kDmfTrailerSize = 12;
inline constexpr char kDmfMagic[17] = "KORVEL          ";

// The placement block m0..m11: the identity and a zero origin at start-up.
struct DmfHeaderBlock {
  double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// What lives between DMF operations for the rest of the run.
struct DmfFileState {
  // The block of the last file read (its matrix tells where its origin
  // was), or the identity with the origin of the last file written.
  DmfHeaderBlock headerBlock;
  // HeightScale: the scale of integer heights; the last file read with a
  // scale sets it.
  float heightScale = 0.001f;
  // DmfHeightsScaled: 1 while the last file read had integer heights.
  int heightsScaled = 0;
};
extern DmfFileState gDmfFileState;

// The fixed part of a file as read and checked by ReadDmfHeader.
struct DmfLayout {
  DmfHeaderBlock block;
  double origin[3] = {0, 0, 0};
  std::int32_t nx = 0, ny = 0;
  double pitch = 0;  // the second copy
  double scale = 0;
  std::int32_t layerCode = 0;
  std::int32_t flatFlag = 0;
  std::uint64_t fileSize = 0;
};

// The one DMF being read, with what its header said.  A reader that refuses
// the file leaves the reason in problem and the work as it was.
struct DmfFile {
  UniqueFile stream;
  std::string path;
  DmfLayout layout;
  int headerRead = 0;
  std::string problem;
};

// Writes the current work.  1 when the file is complete; 0 when it cannot be
// created or a write or its close failed; -9 when the system ran out of
// resources.  The file is written beside the target and renamed over it only
// when complete, so a failed save leaves the old file.
int WriteDmfFile(std::string_view path);

// Opens the file for binary reading.  1, or 0 when it cannot be opened.
int OpenDmfForRead(DmfFile& f, std::string_view path);
// Reads and checks the fixed part: counts of at least 2 whose product fits
// the file, a finite pitch above 0, a usable height scale, a known layer code
// and flat flag, a finite origin and lowest Z and a length that matches the
// counts.  Gives the origin (by the origin rule) and the counts, and fills
// the placement block; 0 with the reason in f.problem when the file is
// refused, nothing changed then.
int ReadDmfHeader(DmfFile& f, double origin[3], std::int32_t* nx, std::int32_t* ny);
// Reads the body and trailer into the current work, which the caller has
// allocated for the counts the header gave.  1, or 0 when a read failed.
int ReadDmfBody(DmfFile& f);
// Reads the heights alone into the caller's array of nx x ny floats and
// gives the pitch; the file stays open behind the height block.  nx and ny
// must be the header's.  1, or 0.
int ReadDmfHeights(DmfFile& f, std::int32_t nx, std::int32_t ny, double* pitch, float* heights);
// 0 when the file lies on the grid of the current work; 1 when it cannot be
// opened (or is too short to hold a header); 2 when its origin X or Y is more
// than 0.001 off; 3 when nx or ny differ; 4 when the pitch is not exactly the
// work's.  Shows nothing.
int CheckDmfMatchesWork(std::string_view path);
void CloseDmfFile(DmfFile& f);

// A short write is not an error: the rest goes in pieces.  1 when every item
// was written, 0 when a write wrote nothing.
int WriteBytesChunked(const std::uint8_t* data, std::uint64_t count, std::FILE* stream);
int WriteInt32sChunked(const std::int32_t* values, std::uint64_t count, std::FILE* stream);

// The integer form of a height (h / scale in single precision, halves away
// from zero) and back.
std::int32_t EncodeDmfHeight(float h, float scale);
float DecodeDmfHeight(std::int32_t v, float scale);

// The load of a DMF into the work: header, memory check, allocation, body,
// then the work as a load leaves it (heights reset for the view, clamped to
// the bottom when BOTTOM FILTER asks).  1; 0 when the file was refused (a
// message says why, the work is as it was); -9 when the arrays could not be
// had ("Memory over! Try again!").  The messages name shownPath when given
// (the user's file behind a temporary one).
int LoadDmfWork(std::string_view path, std::string_view shownPath = {});

void ResetDmfFileState();

}  // namespace korvel
