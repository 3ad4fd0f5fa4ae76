// What the check pass gathers about a program: path lengths and times in
// total and per process (one process per tool), the envelopes of all moves
// and of the feed moves, feeds and spindle speeds, the line count, and the
// codes, offset numbers and tools the program uses.  The verify report, the
// optimal-work definition and the dialogs read it.
//
// Lengths in millimetres, times in seconds, envelopes in machine coordinates
// (program point + gCurrentWorkOffset, Z less the active tool's shift).
#pragma once

#include <cstdint>

namespace korvel {

inline constexpr int kMaxProcesses = 200;
inline constexpr int kUsedCodeCount = 200;     // G and M codes 0-199
inline constexpr int kUsedOffsetCount = 1000;  // D and H numbers 0-999
inline constexpr double kEnvelopeMaxReset = -9999999.0;
inline constexpr double kEnvelopeMinReset = 9999999.0;

// The member names are the verify report's keys without the "$".
struct RunStatistics {
  double LENR = 0;  // G00 moves and feed moves at or above the rapid feed threshold
  double LENF = 0;  // feed moves below the threshold
  double LEN1 = 0;  // G00 moves
  double LEN2 = 0;  // feed moves (G01, G02, G03, NURBS)
  double TIMER = 0;
  double TIMEF = 0;
  double TIME1 = 0;  // G00 moves, tool changes, G00-mode dwells
  double TIME2 = 0;  // feed moves, feed-mode dwells, cycle bottom dwells
  std::int32_t processCount = 1;
  std::int32_t processTool[kMaxProcesses] = {};
  double processFeedLength[kMaxProcesses] = {};
  double processLength[kMaxProcesses] = {};
  double processTime[kMaxProcesses] = {};
  // Envelope of all moves ([0] X, [1] Y, [2] Z): MAXX.. and MINX..
  double MAX[3] = {kEnvelopeMaxReset, kEnvelopeMaxReset, kEnvelopeMaxReset};
  double MIN[3] = {kEnvelopeMinReset, kEnvelopeMinReset, kEnvelopeMinReset};
  // Envelope of the moves whose current feed is below the threshold: MAXX2..
  double MAX2[3] = {kEnvelopeMaxReset, kEnvelopeMaxReset, kEnvelopeMaxReset};
  double MIN2[3] = {kEnvelopeMinReset, kEnvelopeMinReset, kEnvelopeMinReset};
  double MAXF = kEnvelopeMaxReset;
  double MAXF2 = kEnvelopeMaxReset;
  double MINF = kEnvelopeMinReset;
  double MAXS = kEnvelopeMaxReset;
  std::int32_t LINES = 0;
};
extern RunStatistics gRunStatistics;

// One byte per code, 1 = used.  The tool-used bytes are the used flags of
// gToolTable.
struct UsedCodeFlags {
  std::uint8_t g[kUsedCodeCount] = {};
  std::uint8_t m[kUsedCodeCount] = {};
  std::uint8_t d[kUsedOffsetCount] = {};
  std::uint8_t h[kUsedOffsetCount] = {};
};
extern UsedCodeFlags gUsedCodeFlags;

// 1 while the check pass runs: rapid moves are then not split and
// compensation writes no alarms.
extern int gCheckPassActive;

// The parser marks the G and M codes it reads while the check pass runs.
void MarkUsedGCode(int code);
void MarkUsedMCode(int code);

// The process now being gathered (0-based).
inline int CurrentProcess() {
  const int n = gRunStatistics.processCount;
  return n < 1 ? 0 : (n > kMaxProcesses ? kMaxProcesses - 1 : n - 1);
}

// Starts the per-process statistics again: one process, of firstTool.
void RestartProcessStatistics(int firstTool);

// Both envelopes back to their reset values.
void ResetEnvelopes();

// Adds a point (machine coordinates) to the envelope of all moves and, when
// feedEnvelope is set, to the feed envelope.
void AddEnvelopePoint(const double point[3], bool feedEnvelope);

void ResetRunStatistics();

}  // namespace korvel
