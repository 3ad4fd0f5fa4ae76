/*
 * Keeps the statistics, envelopes and used-code flags of a program, with the operations that reset
 * and extend them. The marking functions write only while gCheckPassActive is set, whereas
 * AddEnvelopePoint takes points at any time. ResetRunStatistics also clears that flag, so a check
 * pass has to set it afterwards.
 */
#include "nc/run_statistics.h"

#include <algorithm>
#include <iterator>

namespace korvel {

RunStatistics gRunStatistics;
UsedCodeFlags gUsedCodeFlags;
int gCheckPassActive = 0;

void MarkUsedGCode(int code) {
  // Codes outside 0 to 199 are dropped, as they would index past the table.
  if (gCheckPassActive && code >= 0 && code < kUsedCodeCount) gUsedCodeFlags.g[code] = 1;
}

void MarkUsedMCode(int code) {
  if (gCheckPassActive && code >= 0 && code < kUsedCodeCount) gUsedCodeFlags.m[code] = 1;
}

void RestartProcessStatistics(int firstTool) {
  RunStatistics& s = gRunStatistics;
  s.processCount = 1;
  std::fill(std::begin(s.processTool), std::end(s.processTool), 0);
  std::fill(std::begin(s.processFeedLength), std::end(s.processFeedLength), 0.0);
  std::fill(std::begin(s.processLength), std::end(s.processLength), 0.0);
  std::fill(std::begin(s.processTime), std::end(s.processTime), 0.0);
  s.processTool[0] = firstTool;
}

void ResetEnvelopes() {
  RunStatistics& s = gRunStatistics;
  for (int a = 0; a < 3; ++a) {
    s.MAX[a] = s.MAX2[a] = kEnvelopeMaxReset;
    s.MIN[a] = s.MIN2[a] = kEnvelopeMinReset;
  }
}

void AddEnvelopePoint(const double point[3], bool feedEnvelope) {
  RunStatistics& s = gRunStatistics;
  for (int a = 0; a < 3; ++a) {
    // From the reset values -9999999 and 9999999, a first point at 5 sets both bounds to 5.
    s.MAX[a] = std::max(s.MAX[a], point[a]);
    s.MIN[a] = std::min(s.MIN[a], point[a]);
    if (feedEnvelope) {
      s.MAX2[a] = std::max(s.MAX2[a], point[a]);
      s.MIN2[a] = std::min(s.MIN2[a], point[a]);
    }
  }
}

void ResetRunStatistics() {
  gRunStatistics = RunStatistics{};
  gUsedCodeFlags = UsedCodeFlags{};
  gCheckPassActive = 0;
}

}  // namespace korvel
