/*
 * Turns the recorded hand strokes into NC text, which is built whole in memory before the target
 * is opened. Coordinates become integer counts, and the program relies on modal codes: a G00 or
 * G01 written once also governs the bare lines after it, so the order of the pieces matters.
 */
#include "nc/stroke_nc_writer.h"

#include <string>

#include "nc/nc_output_file.h"
#include "nc/output_text.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/run_state.h"

namespace korvel {

namespace {

std::int64_t Counts(double value) {
  // With a unitResolution of 1000, 1.2345 becomes 1234.
  return TruncateToInt64(value * gControllerSettings.unitResolution);
}

void Word(std::string& s, const char* letter, std::int64_t n) {
  s += letter;
  AppendInt(s, n);
}

}  // namespace

int WriteStrokeNcProgram(std::string_view path, const StrokeLogView& strokes) {
  if (strokes.count <= 0 || !strokes.points || !strokes.flags) return 0;
  const char startChar = gControllerSettings.endOfRecordChar;
  const double* tool = gToolPosition.controlPoint;
  // The tool may stand anywhere, not only over the origin: the G92 line
  // declares its real X and Y, so that the strokes replay where they were made.
  const std::int64_t hx = Counts(tool[0]), hy = Counts(tool[1]), zh = Counts(tool[2]);
  const std::int64_t lift = Counts(5.0);
  std::string s;
  if (startChar != ' ') {
    s.push_back(startChar);
    s.push_back('\n');
  }
  Word(s, "G92X", hx);
  Word(s, "Y", hy);
  Word(s, "Z", zh);
  s += "\n";
  for (int i = 0; i < strokes.count; ++i) {
    const float* p = strokes.points + 3 * static_cast<std::size_t>(i);
    const std::int64_t x = Counts(p[0]), y = Counts(p[1]), z = Counts(p[2]);
    if (i == 0) {
      Word(s, "G00X", x);
      Word(s, "Y", y);
      s += "\n";
      // This descent still runs under the G00 of the line before. The G01 gets no line end, so
      // that the first point's words complete its line.
      Word(s, "Z", lift + z);
      s += "\nG01";
    } else if (strokes.flags[i - 1] == 0) {
      // The previous point closed its stroke, so the tool first returns to its starting Z and only
      // then crosses to the next stroke.
      Word(s, "G00Z", zh);
      s += "\n";
      Word(s, "X", x);
      Word(s, "Y", y);
      s += "\n";
      Word(s, "Z", lift + z);
      s += "\nG01";
    }
    Word(s, "X", x);
    Word(s, "Y", y);
    Word(s, "Z", z);
    s += "\n";
  }
  Word(s, "G00Z", zh);
  s += "\n";
  Word(s, "X", hx);
  Word(s, "Y", hy);
  s += "\n";
  if (startChar != ' ') {
    s.push_back(startChar);
    s.push_back('\n');
  }
  ReplacingFileWriter writer;
  if (OpenOutputTarget(writer, path, {}, false) != kOutputOpened) return -1;
  writer.Write(s);
  return CommitOutputTarget(writer) ? 1 : -2;
}

}  // namespace korvel
