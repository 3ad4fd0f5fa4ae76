// The cut data of an optimising run: for every step handed to
// WriteOptimizedBlock the tool position, the programmed and the optimised
// feed and the load the simulation measured, as text lines or as binary
// records that hold only the fields changed since the record before.  The
// file is opened and closed with the optimised program
// (optimized_nc_writer.h).
//
// Binary layout, little-endian: a 12-byte header (X, Y, Z of the start
// point, 32-bit floats) written with the first record, then per record two
// flag bytes and the changed fields in this order: tool (int16), line
// (int32), motion (uint8), X, Y, Z (float32), feed (int32), criterion
// (uint8), value (float32), optimised feed (int32).  Flags 1: bit 0 tool,
// 1 line, 2 motion, 3 X, 4 Y, 5 Z, 6 feed, 7 criterion; flags 2: bit 0
// value, 1 optimised feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

struct CutDataRecord {
  std::int16_t tool = 0;
  std::int32_t line = 0;
  std::uint8_t motion = 0;  // 0-3, 132 NURBS; 92 before the first record
  float x = 0, y = 0, z = 0;
  std::int32_t feed = 0;
  std::uint8_t criterion = 255;  // 0 general, 1 vertical, 2 up-cut, 3 down-cut, 255 nothing cut
  float value = 0;
  std::int32_t optimizedFeed = 0;
};

// The NC file's title (at most 63 characters) with everything after its
// first "." replaced by the suffix (at most 9 characters); a title without
// "." gets "." and the suffix.
std::string MakeTitleWithSuffix(std::string_view ncPath, std::string_view suffix);

// The cut-data file's path: FIXED "CUTDATA.TXT" (modes below 3) or
// "CUTDATA.BIN"; AUTO the NC file's title with everything after its first
// "." replaced by the TXT or BIN suffix.  In Target_CUT-DATAdir, or
// Target_NCdir when that is empty.
std::string MakeCutDataFileName(int autoNaming, int cutDataMode);

// Writes one record for the current step (step: its number within the move).
void WriteCutDataRecord(int step);

// The text of one text record, as WriteCutDataRecord writes it.
std::string FormatCutDataTextRecord(int line, int step, int motion, const double point[3], int feed,
                                    int criterion, double value, int optimizedFeed);
// The bytes of one binary record after previous.
std::string EncodeCutDataRecord(const CutDataRecord& previous, const CutDataRecord& current);

// At a tool change of the run: "T%02d" into a text cut-data file.
void WriteCutDataToolChange(int tool);

}  // namespace korvel
