/*
 * Builds the verify report from the gathered statistics and the current settings, and writes it to
 * the output file. WriteVerifyReport looks for a template: if one is found, ExpandVerifyTemplate
 * cuts it into lines and an Expander puts values in place of the $ names, otherwise
 * VerifyFixedSummary supplies a fixed text. Within a line, Match finds the name and Value writes
 * its text and tells how many further characters it used. The values come straight from global
 * state such as gRunStatistics, which must be filled beforehand.
 */
#include "nc/verify_report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "nc/interpreter_state.h"
#include "nc/nc_output_file.h"
#include "nc/output_text.h"
#include "nc/run_statistics.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"
#include "work/tool_length_report.h"
#include "work/work_model.h"

namespace korvel {

// The order matters, because Match takes the first entry that the text starts with. A name that
// begins another one has to stand after it: with $LEN ahead of $LEN1, the text "$LEN1" would print
// the total followed by a stray 1. Value compares against these same spellings, so a changed entry
// needs the same change there.
const char* const kVerifyNames[kVerifyNameCount] = {
    "$DCODE",   "$HCODE",   "$TCODE",      "$GCODEW", "$GCODE", "$MCODE",  "$NC",
    "$TTL",     "$CTL",     "$MTL",        "$LENR",   "$LENF",  "$LEN1",   "$LEN2",
    "$LEN",     "$EP_INFO", "$EP_SUMMERY", "$TIMER",  "$TIMEF", "$TIME1",  "$TIME2",
    "$TIME",    "$TIMR",    "$TIMF",       "$TIM1",   "$TIM2",  "$TIM",    "$MAXX2E",
    "$MAXX2",   "$MAXXE",   "$MAXX",       "$MAXY2E", "$MAXY2", "$MAXYE",  "$MAXY",
    "$MAXZ2E",  "$MAXZ2",   "$MAXZE",      "$MAXZ",   "$MAXS",  "$MINX2E", "$MINX2",
    "$MINXE",   "$MINX",    "$MINY2E",     "$MINY2",  "$MINYE", "$MINY",   "$MINZ2E",
    "$MINZ2",   "$MINZE",   "$MINZ",       "$MAXF2",  "$MAXF",  "$MINF",   "$RAPIDFEEDRATE",
    "$RAPIDFX", "$RAPIDFY", "$RAPIDFZ",    "$SIZE",   "$LINES", "$EXOFS",  "$G5",
    "$WK",      "$VOLUME",
};

namespace {

constexpr const char* kTemplateUnreadableJa =
    "テンプレート verify_form.def を読み込めませんでした。";
constexpr const char* kTemplateUnreadableEn = "The template verify_form.def could not be read.";

// The setting is compared with exactly this value, and $RAPIDFEEDRATE then prints NO instead of a
// number.
constexpr double kNoRapidFeedrate = 999999999.0;

// Folds ASCII letters only and ignores the locale, so the bytes of multi-byte characters pass
// unchanged.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view name) {
  if (text.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Lower(text[i]) != Lower(name[i])) return false;
  }
  return true;
}

// The bytes of the character at text[0]: a whole UTF-8 sequence when one
// stands there, else one byte.
std::size_t CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  // The lead byte gives the expected length: E3 81 82 counts as 3 bytes. Stray continuation bytes,
  // C0, C1 and anything from F5 up count as 1, and so does a sequence that is cut short or has a
  // wrong byte inside, so the result never runs past the text.
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
  if (c >= 0xF5) n = 1;
  if (n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

void AppendRounded7(std::string& out, double v) {
  AppendInt(out, RoundedForReport(v), 7);
}

void AppendTriple(std::string& out, const double v[3]) {
  out += "(";
  AppendFixed(out, v[0], 3, 9);
  out += ",";
  AppendFixed(out, v[1], 3, 9);
  out += ",";
  AppendFixed(out, v[2], 3, 9);
  out += ")";
}

// The used numbers from..to of a flag table as "%02d" joined by ",".
template <class Flag>
void AppendUsedList(std::string& out, const Flag* flags, int from, int to) {
  bool any = false;
  for (int n = from; n <= to; ++n) {
    if (!flags[n]) continue;
    if (any) out += ",";
    AppendInt(out, n, 2, true);
    any = true;
  }
  // An empty list still prints a word, so the place in the report is not left blank.
  if (!any) out += "None";
}

// Volume removed since the backup copy: negative when material was removed.
double RemovedVolumeSinceBackup() {
  ComputeRemovedVolume();
  return gTotalRemovedVolume;
}

std::string FileSizeText(const char* path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), ec);
  // A file whose size cannot be read is reported as 0. Sizes below 4 GiB are right-aligned in nine
  // columns, so 1234 gets five leading blanks; larger ones are printed without padding.
  const std::uint64_t bytes = ec ? 0 : static_cast<std::uint64_t>(size);
  std::string s;
  char buf[32];
  std::snprintf(buf, sizeof buf, bytes < (std::uint64_t{1} << 32) ? "%9llu" : "%llu",
                static_cast<unsigned long long>(bytes));
  s = buf;
  return s;
}

void AppendProcessLines(std::string& out, bool summary) {
  const RunStatistics& s = gRunStatistics;
  // The count may exceed the arrays, so it is held to 0 to kMaxProcesses before it is used as a
  // loop bound.
  const int count =
      s.processCount < 0 ? 0 : (s.processCount > kMaxProcesses ? kMaxProcesses : s.processCount);
  for (int i = 1; i <= count; ++i) {
    const int tool = s.processTool[i - 1];
    AppendInt(out, i, 3);
    // Both forms take the same width up to tool 999, which keeps the columns aligned: tool 5 gives
    // "T05  |" and tool 123 gives "T123 |".
    if (tool > 99) {
      out += " | T";
      AppendInt(out, tool, 3);
      out += " |";
    } else {
      out += " | T";
      AppendInt(out, tool, 2, true);
      out += "  |";
    }
    if (summary) {
      out += " ";
      AppendInt(out, RoundedForReport(s.processFeedLength[i - 1]), 8);
      out += " | ";
      AppendInt(out, RoundedForReport(s.processLength[i - 1]), 8);
      out += " |";
    }
    WriteHms(out, RoundedForReport(s.processTime[i - 1]));
    out += "\n";
  }
}

struct Expander {
  std::string out;
  // The report's own copy: a $GCODEW leaves the G54-G59 flags out of a
  // later $GCODE of the same report, without changing what the check pass
  // found (a second report gives the same text).
  std::array<std::uint8_t, kUsedCodeCount> gFlags{};

  // Writes the value of the name at index k; rest is the text after the
  // name; returns how many more characters the name consumed.
  std::size_t Value(int k, std::string_view rest) {
    const RunStatistics& s = gRunStatistics;
    const std::string_view name = kVerifyNames[k];
    // Entry 0 is the external offset: $EXOFS prints it, and the envelope names ending in E
    // subtract it.
    const double* ext = gWorkCoordinateTable.entry[0];
    if (name == "$DCODE")
      AppendUsedList(out, gUsedCodeFlags.d, 1, kUsedOffsetCount - 1);
    else if (name == "$HCODE")
      AppendUsedList(out, gUsedCodeFlags.h, 1, kUsedOffsetCount - 1);
    else if (name == "$TCODE") {
      const ToolTable& t = gToolTable;
      // The magazine limit and the size of the flag vector are separate values, so the smaller one
      // bounds the list. An empty vector gives -1 and thus "None". Slot 0 is not listed.
      const int last = std::min<int>(t.maxMagazine, static_cast<int>(t.usedFlags.size()) - 1);
      if (last >= 1)
        AppendUsedList(out, t.usedFlags.data(), 1, last);
      else
        out += "None";
    } else if (name == "$GCODEW") {
      AppendUsedList(out, gFlags.data(), 54, 59);
      // Names are expanded from the top down, so a $GCODE standing before this name still lists 54
      // to 59.
      for (int n = 54; n <= 59; ++n) gFlags[n] = 0;
    } else if (name == "$GCODE")
      AppendUsedList(out, gFlags.data(), 0, kUsedCodeCount - 1);
    else if (name == "$MCODE")
      AppendUsedList(out, gUsedCodeFlags.m, 0, kUsedCodeCount - 1);
    else if (name == "$NC")
      out += gNcReadState.NcPath;
    else if (name == "$TTL")
      out += gDefinitionFileState.entries[kDefTtl].path;
    else if (name == "$CTL")
      out += gDefinitionFileState.entries[kDefCtl].path;
    else if (name == "$MTL")
      out += gDefinitionFileState.entries[kDefMtl].path;
    else if (name == "$LENR")
      AppendRounded7(out, s.LENR);
    else if (name == "$LENF")
      AppendRounded7(out, s.LENF);
    else if (name == "$LEN1")
      AppendRounded7(out, s.LEN1);
    else if (name == "$LEN2")
      AppendRounded7(out, s.LEN2);
    else if (name == "$LEN")
      AppendInt(out, SaturatingAdd(RoundedForReport(s.LEN2), RoundedForReport(s.LEN1)), 7);
    else if (name == "$EP_INFO")
      AppendProcessLines(out, false);
    else if (name == "$EP_SUMMERY")
      AppendProcessLines(out, true);
    else if (name == "$TIMER")
      AppendRounded7(out, s.TIMER);
    else if (name == "$TIMEF")
      AppendRounded7(out, s.TIMEF);
    else if (name == "$TIME1")
      AppendRounded7(out, s.TIME1);
    else if (name == "$TIME2")
      AppendRounded7(out, s.TIME2);
    else if (name == "$TIME")
      AppendInt(out, SaturatingAdd(RoundedForReport(s.TIME2), RoundedForReport(s.TIME1)), 7);
    else if (name == "$TIMR")
      WriteHms(out, RoundedForReport(s.TIMER));
    else if (name == "$TIMF")
      WriteHms(out, RoundedForReport(s.TIMEF));
    else if (name == "$TIM1")
      WriteHms(out, RoundedForReport(s.TIME1));
    else if (name == "$TIM2")
      WriteHms(out, RoundedForReport(s.TIME2));
    else if (name == "$TIM")
      WriteHms(out, SaturatingAdd(RoundedForReport(s.TIME2), RoundedForReport(s.TIME1)));
    else if (name.substr(0, 4) == "$MAX" && name.size() >= 5 && name[4] >= 'X' && name[4] <= 'Z') {
      // The letter test on the fifth character keeps $MAXS, $MAXF and $MAXF2 out of this branch,
      // so they reach their own branches below.
      Envelope(name, s.MAX, s.MAX2, ext);
    } else if (name.substr(0, 4) == "$MIN" && name.size() >= 5 && name[4] >= 'X' &&
               name[4] <= 'Z') {
      Envelope(name, s.MIN, s.MIN2, ext);
    } else if (name == "$MAXS")
      AppendInt(out, TruncateToInt64(s.MAXS), 8);
    else if (name == "$MAXF2")
      AppendInt(out, TruncateToInt64(s.MAXF2), 7);
    else if (name == "$MAXF")
      AppendInt(out, TruncateToInt64(s.MAXF), 7);
    else if (name == "$MINF")
      AppendInt(out, TruncateToInt64(s.MINF), 7);
    else if (name == "$RAPIDFEEDRATE") {
      const double r = gDefineSettings.rapidFeedrate;
      if (r == kNoRapidFeedrate)
        out += "NO";
      else
        AppendInt(out, TruncateToInt64(r), 7);
    } else if (name == "$RAPIDFX")
      AppendInt(out, TruncateToInt64(gMachineSettings.axisRapidRates[0]), 7);
    else if (name == "$RAPIDFY")
      AppendInt(out, TruncateToInt64(gMachineSettings.axisRapidRates[1]), 7);
    else if (name == "$RAPIDFZ")
      AppendInt(out, TruncateToInt64(gMachineSettings.axisRapidRates[2]), 7);
    else if (name == "$SIZE")
      out += FileSizeText(gNcReadState.NcPath);
    else if (name == "$LINES")
      AppendInt(out, s.LINES, 8);
    else if (name == "$EXOFS")
      AppendTriple(out, ext);
    else if (name == "$G5") {
      const std::size_t used = std::min<std::size_t>(2, rest.size());
      // The name ends at the 5, so the last digit of G54 to G59 is still in rest. "$G54" leaves
      // '4', which selects entry 4 - 3 = 1, and "$G59" selects entry 6. Up to two characters are
      // consumed, the digit and the one behind it, even when no triple is written.
      if (used >= 1 && rest[0] >= '4' && rest[0] <= '9') {
        AppendTriple(out, gWorkCoordinateTable.entry[rest[0] - '0' - 3]);
      }
      return used;
    } else if (name == "$WK") {
      // Exactly the digits of the number are taken, however many there are.
      std::size_t used = 0;
      std::int64_t n = 0;
      while (used < rest.size() && rest[used] >= '0' && rest[used] <= '9') {
        // Once n has passed the table size it stops growing, so a long run of digits cannot
        // overflow it, yet the digits are still consumed. "$WK12" goes through 1 to 12 and uses
        // two characters. Without a digit n stays 0 and entry 0 is printed; a number beyond the
        // table prints nothing.
        if (n <= kWorkCoordinateEntries) n = n * 10 + (rest[used] - '0');
        ++used;
      }
      if (n >= 0 && n < kWorkCoordinateEntries) AppendTriple(out, gWorkCoordinateTable.entry[n]);
      return used;
    } else if (name == "$VOLUME") {
      AppendFixed(out, RemovedVolumeSinceBackup(), 3);
    }
    return 0;
  }

  void Envelope(std::string_view name, const double* one, const double* two, const double* ext) {
    // The name itself encodes the choice. For "$MAXY2E" the axis is 'Y' - 'X' = 1 and the tail is
    // "2E": the 2 picks the second envelope and the E takes the external offset of that axis off
    // the value.
    const int axis = name[4] - 'X';
    const std::string_view tail = name.substr(5);
    const bool second = !tail.empty() && tail[0] == '2';
    const bool external = !tail.empty() && tail.back() == 'E';
    double v = (second ? two : one)[axis];
    if (external) v -= ext[axis];
    AppendFixed(out, v, 3, 9);
  }

  int Match(std::string_view at) const {
    const bool defaultFamily = gControllerSettings.controllerFamily == kFamilyDefault;
    // The first hit wins, whatever the case of the letters in the template. When $GCODEW is passed
    // over, the text matches $GCODE instead and its W is copied as ordinary text.
    for (int k = 0; k < kVerifyNameCount; ++k) {
      const std::string_view name = kVerifyNames[k];
      // Outside the default family $GCODEW is $GCODE and a W.
      if (!defaultFamily && name == "$GCODEW") continue;
      if (StartsWithNoCase(at, name)) return k;
    }
    return -1;
  }

  void Line(std::string_view content, bool hadNewline) {
    std::size_t i = 0;
    // Set when a name reaches the end of the line. A last line without a line end then still gets
    // one, while a last line that ends in plain text stays open.
    bool nameEnded = false;
    while (i < content.size()) {
      const std::size_t p = content.find('$', i);
      if (p == std::string_view::npos) {
        out.append(content.substr(i));
        break;
      }
      out.append(content.substr(i, p - i));
      const int k = Match(content.substr(p));
      // With "$$LEN" nothing matches at the first "$", so both "$" are dropped and "LEN" is copied
      // as text. Taking the whole character avoids leaving half of a multi-byte one in the output.
      if (k < 0) {
        // An unknown name: the "$" goes, and the character after it.
        i = p + 1 + CharacterLength(content.substr(p + 1));
        continue;
      }
      const std::size_t after = p + std::strlen(kVerifyNames[k]);
      // Value sees the text behind the name, and what it consumed there is skipped too, so the
      // digits of "$WK12" do not appear again as text.
      i = after + Value(k, content.substr(after));
      if (i >= content.size()) nameEnded = true;
    }
    if (hadNewline || nameEnded) out += "\n";
  }
};

}  // namespace

void WriteHms(std::string& out, std::int64_t seconds) {
  // 3725 seconds become " 01:02:05". From 100 hours on the hour field has no fixed width, so
  // 360000 seconds become " 100:00:00".
  const std::int64_t h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  out += " ";
  AppendInt(out, h, h <= 99 ? 2 : 0, true);
  out += ":";
  AppendInt(out, m, 2, true);
  out += ":";
  AppendInt(out, s, 2, true);
}

std::string ExpandVerifyTemplate(std::string_view text) {
  Expander e;
  // The copy is taken once per expansion and shared by all its lines, which is why $GCODEW can
  // affect a $GCODE further down.
  std::memcpy(e.gFlags.data(), gUsedCodeFlags.g, kUsedCodeCount);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Lines of any length: a name is never cut by a buffer's edge.
    std::size_t nl = pos;
    while (nl < text.size() && text[nl] != '\n' && text[nl] != '\r') ++nl;
    std::string_view content = text.substr(pos, nl - pos);
    bool newline = nl < text.size();
    if (newline) {
      // CR LF counts as one line end, and so does a CR or LF alone. Line writes a plain "\n" for
      // each of them.
      pos = nl + ((text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ? 2 : 1);
    } else {
      pos = nl;
    }
    e.Line(content, newline);
  }
  return e.out;
}

std::string VerifyFixedSummary() {
  const RunStatistics& s = gRunStatistics;
  const bool en = gShellShared.englishUi != 0;
  std::string out;
  out += "<<< \"";
  out += gNcReadState.NcPath;
  out += en ? "\" Cutting Information >>>\n" : "\" の加工情報出力 >>>\n";
  out += en ? "※:\"verify_form.def\" is not found.\n"
            : "※:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n";
  out += en ? "Length of Rapid Path:" : "早送り長さ:";
  AppendInt(out, RoundedForReport(s.LEN1), 7);
  out += "\n";
  out += en ? "Length of Feed Path:" : "切削送り長さ:";
  AppendInt(out, RoundedForReport(s.LEN2), 7);
  out += "\n";
  out += en ? "Time:" : "全加工時間:";
  // Each part is rounded before the addition, as for $TIME, so the total agrees with separately
  // rounded parts.
  AppendInt(out, SaturatingAdd(RoundedForReport(s.TIME2), RoundedForReport(s.TIME1)), 7);
  out += "\n";
  // The envelope of the axes that carry the controller's X, Y and Z letters.
  const ControllerSettings& c = gControllerSettings;
  int axis[3];
  for (int k = 0; k < 3; ++k) {
    // An axis keeps its own index unless a letter matches. With name letters X, Y, Z and address
    // letters Z, X, Y, the X value is taken from index 1, Y from 2 and Z from 0.
    axis[k] = k;
    for (int v = 0; v < 3; ++v) {
      if (c.axisAddressLetters[v] == c.axisNameLetters[k]) {
        axis[k] = v;
        break;
      }
    }
  }
  auto envelope = [&](const char* label, const double* e) {
    out += label;
    out += " X:";
    AppendFixed(out, e[axis[0]], 3, 9);
    out += " ,Y:";
    AppendFixed(out, e[axis[1]], 3, 9);
    out += " ,Z:";
    AppendFixed(out, e[axis[2]], 3, 9);
    out += "\n";
  };
  envelope(en ? "Maximum" : "最大", s.MAX);
  envelope(en ? "Minimum" : "最小", s.MIN);
  return out;
}

std::string VerifyReportPath() {
  const OutputSettings& o = gOutputSettings;
  if (o.namingModeVerify != 2) return JoinDirAndName(o.verifyDir, "verify.") + o.verifySuffix;
  std::string path = gNcReadState.NcPath;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // Only a dot behind the last slash starts a suffix. "/nc/part.min" becomes "/nc/part_verify."
  // plus the configured suffix, while "/nc.d/part" has nothing to cut and keeps its folder name
  // whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + "_verify." + o.verifySuffix;
}

std::string FindVerifyTemplate() {
  // The current directory takes precedence over the program folder, and a directory of that name
  // does not count as a template. An empty result makes WriteVerifyReport use the fixed summary.
  if (FileExists(kVerifyTemplateName) && !IsDirectory(kVerifyTemplateName)) {
    return JoinDirAndName(CurrentDirectory(), kVerifyTemplateName);
  }
  const std::string p = JoinDirAndName(gProgramPaths.programFolder, kVerifyTemplateName);
  if (!gProgramPaths.programFolder.empty() && FileExists(p) && !IsDirectory(p)) return p;
  return {};
}

int WriteVerifyReport(WindowHandle owner, int silent) {
  const std::string path = VerifyReportPath();
  const std::string templatePath = FindVerifyTemplate();
  std::string text;
  if (templatePath.empty()) {
    text = VerifyFixedSummary();
  } else {
    // Read in binary mode, so line ends arrive unchanged and are sorted out by
    // ExpandVerifyTemplate. The whole template is read and expanded before the target is opened,
    // so a template that fails to read leaves the existing report untouched.
    UniqueFile in = OpenFileStream(templatePath, "rb");
    std::string bytes;
    bool readOk = static_cast<bool>(in);
    if (in) {
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) bytes.append(buf, n);
      // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
      // and a partly read template must not be expanded.
      readOk = std::ferror(in.get()) == 0;
    }
    if (!readOk) {
      ReportOutputProblem(kTemplateUnreadableJa, kTemplateUnreadableEn, templatePath);
      return 0;
    }
    text = ExpandVerifyTemplate(bytes);
  }
  ReplacingFileWriter writer;
  const bool append = gOutputSettings.createModeVerify == 1;
  if (OpenOutputTarget(writer, path, gOutputSettings.verifyDir, append, templatePath) !=
      kOutputOpened) {
    return 0;
  }
  writer.Write(text);
  if (!CommitOutputTarget(writer)) return 0;
  // Reached only after a successful commit, so the shell is not asked to open a report that
  // failed. A silent call skips this but still returns 1.
  if (!silent && gShellHooks.openWithShell) gShellHooks.openWithShell(owner, path.c_str());
  return 1;
}

}  // namespace korvel
