// The tool-length report (how far each tool must stick out, how long its
// cutting edge, neck or tip must be) and the volume removed since the
// backup was taken.
#pragma once

namespace korvel {

// Writes the current tool's line into the report file and clears the
// measurements, when a check is OUTPUT, the run mode is below 4 and a move
// was processed since the last line.  reason: 7 over load, above 100 an NC
// error, another positive value an interference or other alarm, 0 none.
void WriteToolLengthReportLine(int operatorStop, int reason);

// The sum over the nodes of (current - backup height) times the cell area,
// edge rows and columns at half weight: negative when material was removed.
// 0 when no backup is kept.
extern double gTotalRemovedVolume;
void ComputeRemovedVolume();

}  // namespace korvel
