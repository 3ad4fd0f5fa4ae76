// The controller's initial memory as the controller definition gives it: tool
// offsets with wear, the feed table, the external offset and the work
// coordinate systems, the G52 local shifts, reference points, the text
// replacements applied to every NC line, and the index arrays of the
// in-memory NC program.  The interpreter reads and changes these during runs;
// the controller definition reader clears and refills them on every read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace korvel {

inline constexpr int kToolOffsetEntries = 1000;     // offset numbers 0..999
inline constexpr int kFeedTableEntries = 1000;      // F numbers 0..999
inline constexpr int kWorkCoordinateEntries = 201;  // 0 external, 1..6 G54..G59, WK up to 200
inline constexpr int kReferencePointCount = 4;      // REF-PT1..REF-PT4 at indices 0..3
inline constexpr int kMaxReplacementPairs = 1000;
inline constexpr int kProgramImageCapacity = 1000;
inline constexpr int kOspProgramNameSize = 5;  // four characters and a terminator

// D value, D wear, H value, H wear, indexed by offset number.
struct ToolOffsetTables {
  float dValue[kToolOffsetEntries] = {};
  float dWear[kToolOffsetEntries] = {};
  float hValue[kToolOffsetEntries] = {};
  float hWear[kToolOffsetEntries] = {};
};
extern ToolOffsetTables gToolOffsetTables;

// Feed per F number.  Survives a re-read of the controller definition.
struct FeedTable {
  float feed[kFeedTableEntries] = {};
};
extern FeedTable gFeedTable;

// X, Y, Z per entry: 0 the external work offset, 1..6 G54..G59, n WKn.
struct WorkCoordinateTable {
  double entry[kWorkCoordinateEntries][3] = {};
};
extern WorkCoordinateTable gWorkCoordinateTable;

// The G52 local shift of each work coordinate system (the interpreter fills it).
struct LocalCoordinateTable {
  double entry[kWorkCoordinateEntries][3] = {};
};
extern LocalCoordinateTable gLocalCoordinateTable;

// Points 1..4 at indices 0..3.  The coordinates survive a re-read; the given
// flags do not.
struct ReferencePoints {
  float point[kReferencePointCount][3] = {};
  std::int32_t given[kReferencePointCount] = {};
};
extern ReferencePoints gReferencePoints;

// A pattern (never empty) and its replacement (may be empty); the lengths are
// the strings' sizes.
struct TextReplacementPair {
  std::string pattern;
  std::string replacement;
};

struct TextReplacementTable {
  std::vector<TextReplacementPair> pairs;  // at most kMaxReplacementPairs
  int Count() const { return static_cast<int>(pairs.size()); }
};
extern TextReplacementTable gTextReplacementTable;

// 0: one left-to-right pass over the line as read; 1 (REPLACE TYPE 2): each
// pair in table order replaces the first occurrence in the line so far.
extern std::int32_t gReplaceMode;

// The in-memory NC program.  The interpreter's loader fills the text and the
// index entries; this side allocates the index arrays when the controller asks
// for memory mode and releases everything.  An empty vector is "none".
struct NcProgramImage {
  std::vector<char> text;  // the whole NC file, lines NUL-terminated by the loader
  std::int32_t programCount = 0;
  std::int32_t mainPartSize = 0;
  std::vector<std::int32_t> programNumbers;  // kProgramImageCapacity once allocated
  std::vector<std::int32_t> startOffsets;
  std::vector<std::int32_t> startLines;
  std::vector<std::int32_t> sizes;
  std::vector<std::array<char, kOspProgramNameSize>> programNames;  // OSP dialect only
  FileTime loadedFileTime;  // of the NC file the image was built from; 0 forces a load
  // Lines that cannot run as they stand (a NUL byte in them, or too long for
  // a block), by the offset where their text starts, in ascending order: the
  // reader raises the NC error code with the column when it comes to them.
  struct LineFault {
    std::int32_t offset = 0;
    std::int32_t code = 0;
    std::int32_t column = 0;
  };
  std::vector<LineFault> lineFaults;
};
extern NcProgramImage gNcProgramImage;

// Releases every replacement text and sets the count to 0.
void FreeCtlReplaceTable();
// Releases the program text and the index arrays, clears the count and the
// stored file time, and drops the interpreter's sub-program nesting records.
void FreeNcProgramImage();

// What every read of the controller definition clears first: the replacement
// table, the program image, offsets, work and local coordinates, the
// reference-point flags and the replacement mode.  The feed table and the
// reference-point coordinates stay.
void ClearControllerMemoryForRead();

// Allocates the four index arrays that are not allocated yet (memory mode).
// 1 ok, -9 out of memory.
int AllocateProgramImageIndexArrays();
// Allocates the zero-filled OSP program-name table when it is not there yet.
// 1 ok, -9 out of memory.
int AllocateOspProgramNames();

// Line handlers of the controller definition reader.  cursor is where the
// handler starts (past its keyword as the reader gives it).
void HandleMemoryLine(const char* line, int cursor);
// A line starting with D, H or F directly followed by a number; false (and
// nothing changed) for any other line.
bool HandleShortMemoryLine(const char* line);
// For such a line its letter (upper case) and the entry it names: -1 when the
// entry lies outside the table, -2 when the line is no short offset line.
int ShortMemoryLineEntry(const char* line, char* letter);
void HandleReplaceTypeLine(const char* line, int cursor);
void HandleReplaceLine(const char* line, int cursor);

// Program start: every table zero, feed table and reference points included.
void ResetControllerTables();

}  // namespace korvel
