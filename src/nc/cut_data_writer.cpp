/*
 * Names the cut-data file and turns each step into a text line or a binary record.
 * WriteCutDataRecord takes the step's values from the shared move, tool position and load globals.
 * Text goes straight to the file, while binary values fill the current record, which
 * EncodeCutDataRecord compares with the previous one. Both records and the header flag stay in
 * gNcOutputFiles between calls, so a binary file can be decoded only from its start, record by
 * record.
 */
#include "nc/cut_data_writer.h"

#include <cstring>

#include "nc/interpreter_state.h"
#include "nc/optimized_nc_writer.h"
#include "nc/output_text.h"
#include "platform/file_io.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/run_state.h"
#include "settings/tools/tool_table.h"
#include "work/run_shared.h"

namespace korvel {

namespace {

// n may be at most 8, the size of the buffer.
void PutLe(std::string& out, const void* p, int n) {
  // Field by field in little-endian order, whatever the host's order.
  unsigned char b[8];
  std::memcpy(b, p, static_cast<std::size_t>(n));
  // On a little-endian host the low byte of 1 comes first in memory, so the bytes go out as they
  // lie. Otherwise they go out backwards: the 16-bit value 0x0102 becomes 02 01 on either host.
  const std::uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  if (first == 1) {
    out.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
  } else {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(b[i]));
  }
}

// The byte comparison makes a NaN equal to an identical NaN, which == alone would report as
// changed every time. The == makes 0 and -0 equal although their bits differ.
bool SameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

}  // namespace

std::string MakeCutDataFileName(int autoNaming, int cutDataMode) {
  const OptimizeSettings& o = gOptimizeSettings;
  const bool binary = cutDataMode >= 3;
  std::string name;
  if (autoNaming) {
    name =
        MakeTitleWithSuffix(gNcReadState.NcPath, binary ? o.cutDataSuffixBin : o.cutDataSuffixTxt);
  } else {
    name = binary ? "CUTDATA.BIN" : "CUTDATA.TXT";
  }
  const std::string& dir = o.cutDataDir.empty() ? gOutputSettings.ncDir : o.cutDataDir;
  return JoinDirAndName(dir, name);
}

std::string FormatCutDataTextRecord(int line, int step, int motion, const double point[3], int feed,
                                    int criterion, double value, int optimizedFeed) {
  std::string s = "N";
  AppendInt(s, line);
  s += "(";
  AppendInt(s, step, 4, true);
  s += ")";
  if (motion == kNurbsMotion) {
    s += "NURBS";
  } else {
    s += "G";
    AppendInt(s, motion, 2, true);
  }
  s += "X";
  AppendFixed(s, point[0]);
  s += "Y";
  AppendFixed(s, point[1]);
  s += "Z";
  AppendFixed(s, point[2]);
  static const char kLetters[4] = {'A', 'V', 'U', 'D'};
  if (criterion >= 0 && criterion <= 3) {
    s += "F";
    AppendInt(s, feed);
    s += "(";
    s += kLetters[criterion];
    AppendFixed(s, value);
    s += "F";
    AppendInt(s, optimizedFeed);
    s += ")\n";
  } else {
    s += "(N)\n";
  }
  return s;
}

// Both flag bytes are written even when nothing changed, so the shortest record is two zero bytes.
// If just x and the optimised feed differ, the flags are 08 and 02 and the record takes ten bytes;
// with every field changed it takes 34.
std::string EncodeCutDataRecord(const CutDataRecord& p, const CutDataRecord& c) {
  std::uint8_t f1 = 0, f2 = 0;
  if (c.tool != p.tool) f1 |= 0x01;
  if (c.line != p.line) f1 |= 0x02;
  if (c.motion != p.motion) f1 |= 0x04;
  if (!SameFloat(c.x, p.x)) f1 |= 0x08;
  if (!SameFloat(c.y, p.y)) f1 |= 0x10;
  if (!SameFloat(c.z, p.z)) f1 |= 0x20;
  if (c.feed != p.feed) f1 |= 0x40;
  if (c.criterion != p.criterion) f1 |= 0x80;
  if (!SameFloat(c.value, p.value)) f2 |= 0x01;
  if (c.optimizedFeed != p.optimizedFeed) f2 |= 0x02;
  std::string out;
  out.push_back(static_cast<char>(f1));
  out.push_back(static_cast<char>(f2));
  // The fields must follow the order of the flag bits, since the bytes carry no other mark of
  // which field comes next.
  if (f1 & 0x01) PutLe(out, &c.tool, 2);
  if (f1 & 0x02) PutLe(out, &c.line, 4);
  if (f1 & 0x04) out.push_back(static_cast<char>(c.motion));
  if (f1 & 0x08) PutLe(out, &c.x, 4);
  if (f1 & 0x10) PutLe(out, &c.y, 4);
  if (f1 & 0x20) PutLe(out, &c.z, 4);
  if (f1 & 0x40) PutLe(out, &c.feed, 4);
  if (f1 & 0x80) out.push_back(static_cast<char>(c.criterion));
  if (f2 & 0x01) PutLe(out, &c.value, 4);
  if (f2 & 0x02) PutLe(out, &c.optimizedFeed, 4);
  return out;
}

void WriteCutDataRecord(int step) {
  NcOutputFiles& f = gNcOutputFiles;
  if (!f.cutDataOpen) return;
  const CurrentMove& mv = gCurrentMove;
  const double* tp = gToolPosition.controlPoint;
  const int summary = gOptimizeStepLoad.cutDirectionSummary;
  const int feed = static_cast<int>(TruncateToInt64(mv.feed));
  const int optimized = static_cast<int>(gNcOutputWriterState.stepOptimizedFeed);
  if (!f.cutDataBinary) {
    f.cutData.Write(FormatCutDataTextRecord(mv.linesRead, step, mv.motionMode, tp, feed, summary,
                                            gOptimizeStepLoad.volumePerLength, optimized));
    return;
  }
  CutDataRecord& c = f.current;
  c.tool = static_cast<std::int16_t>(gCurrentToolNumber);
  c.line = mv.linesRead;
  c.motion = static_cast<std::uint8_t>(mv.motionMode);
  // Narrowed to float before the comparison, so a movement too small for a float to show counts as
  // no change.
  c.x = static_cast<float>(tp[0]);
  c.y = static_cast<float>(tp[1]);
  c.z = static_cast<float>(tp[2]);
  c.feed = feed;
  // The cast keeps the low eight bits, so a summary of -1 is stored as 255.
  c.criterion = static_cast<std::uint8_t>(summary);
  c.value =
      static_cast<float>(gOptimizeSettings.valueKind == 1 ? gOptimizeStepLoad.torquePerLength
                                                          : gOptimizeStepLoad.volumePerLength);
  c.optimizedFeed = optimized;
  std::string bytes;
  // The header shares the first record's write, and clearing the flag keeps it from being
  // repeated.
  if (f.binaryHeaderPending) {
    for (float v : f.headerPoint) PutLe(bytes, &v, 4);
    f.binaryHeaderPending = 0;
  }
  bytes += EncodeCutDataRecord(f.previous, c);
  f.cutData.Write(bytes);
  // Must come after the encoding; earlier, the record would be compared with itself and lose its
  // changes.
  f.previous = c;
}

// Binary records carry the tool number as a field, so they need no separate line.
void WriteCutDataToolChange(int tool) {
  NcOutputFiles& f = gNcOutputFiles;
  if (!f.cutDataOpen || f.cutDataBinary) return;
  std::string s = "T";
  AppendInt(s, tool, 2, true);
  s += "\n";
  f.cutData.Write(s);
}

}  // namespace korvel
