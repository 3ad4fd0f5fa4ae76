/*
 * Connects plug-in libraries to the interpreter: a reader library can supply the blocks, the tool
 * and the start point, and an NC-communication library can define tools from block text or from
 * the whole file. Blocks pass through CallPath into gReaderPlugin.block and on to
 * ApplyReaderBlock. Tools arrive in slot 0 of the tool table and must be converted, checked and
 * completed in that order, by ConvertPluginTool, PluginToolUsable and DeriveToolGeometry, before
 * they become active. The hooks take effect through InstallReaderPluginGlue, and
 * StartPluginToolsForRun clears the answers kept from an earlier run.
 */
#include "nc/reader_plugin_glue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "nc/block_end.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_services.h"
#include "nc/run_statistics.h"
#include "settings/ini/define_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table_reader.h"
#include "work/run_shared.h"

namespace korvel {

ReaderPluginState gReaderPlugin;

namespace {

// The work area each reader library gets passed through with every block.
alignas(16) unsigned char gReaderWorkAreas[kPluginSlots][kReaderWorkAreaSize];

// Room beyond the declared name size, so that a plug-in that writes no
// terminator (or too much) still leaves a terminated text within our buffer.
constexpr int kNameMargin = 1024;

// Null unless a loaded library stands at the chosen index. The index is also held below
// kPluginSlots because it selects a work area in gReaderWorkAreas.
const PluginSlot* SelectedReader() {
  const int index = gReaderPlugin.readerIndex;
  const PluginFamilySlots& family = gPluginTable.families[kPluginRead];
  if (index < 0 || index >= family.count || index >= kPluginSlots) return nullptr;
  const PluginSlot& slot = family.slots[index];
  return slot.handle ? &slot : nullptr;
}

// Null when there is no reader or it lacks the entry, so callers test the result before calling.
// Fn must be the signature belonging to op, since nothing checks the cast.
template <class Fn>
Fn ReaderEntry(int op) {
  const PluginSlot* slot = SelectedReader();
  return slot && slot->entries[op] ? PluginEntryAs<Fn>(slot->entries[op]) : nullptr;
}

template <class Fn>
Fn NcComEntry(int op) {
  const SinglePlugin& p = gPluginTable.ncCom;
  return p.handle && p.entries[op] ? PluginEntryAs<Fn>(p.entries[op]) : nullptr;
}

bool HaveToolSlot0() {
  return gToolTable.IsSlot(0);
}

// A name buffer the plug-in writes into: passed empty, always terminated
// within the declared size afterwards.
struct NameBuffer {
  char text[kPluginToolNameSize + kNameMargin] = {};
  void TakeInto(ToolRecord& tool) {
    text[kPluginToolNameSize - 1] = '\0';
    tool.name.assign(text);
  }
};

// The plug-in's text copied into a buffer of our own: a plug-in that writes
// into it cannot reach the interpreter's block.
struct TextCopy {
  char text[kBlockTextSize + kNameMargin] = {};
  explicit TextCopy(const char* from) {
    if (!from) return;
    // The copy stops one short of the block size and the buffer starts zeroed, so a longer text is
    // cut but still terminated.
    std::strncpy(text, from, kBlockTextSize - 1);
  }
};

bool IsFinite(float v) {
  return std::isfinite(v);
}

bool LengthUsable(const ToolLengthRecord& length) {
  for (float v : length.L)
    if (!IsFinite(v)) return false;
  return true;
}

bool ArborUsable(ArborRecord& arbor) {
  // A step count out of range is pulled into range instead of refusing the arbor, which is why the
  // record is taken by non-const reference.
  arbor.stepCount = std::clamp(arbor.stepCount, 0, kArborMaxSteps);
  for (float v : arbor.diameters)
    if (!IsFinite(v)) return false;
  for (float v : arbor.heights)
    if (!IsFinite(v)) return false;
  return true;
}

// The extra length words into the record.
void ApplyLengthExtra(ToolLengthRecord& length, const PluginLengthExtra& extra) {
  // Two words count only for kLength3, so the plug-in's kind must already be in the record.
  length.L[5] = extra.words[0];
  if (length.kind == kLength3) {
    length.L[3] = extra.words[1];
    length.L[4] = extra.words[2];
  }
}

void SelectPluginToolAgain() {
  SelectCurrentTool(gCurrentToolNumber, 1, 0.0);
  SelectCurrentTool(gCurrentToolNumber, 0, gPitchSettings.gridPitch);
  PaintToolDisplayDialog();
}

void TakePluginToolAsActive() {
  // The plug-in's tool lives in slot 0, hence tool number 0. The flag makes the later steps select
  // the tool again once its length and arbor are in.
  gActiveTool.temporaryToolActive = 1;
  gPreparedToolNumber = 0;
  gCurrentToolNumber = 0;
}

// Asks one tool entry (the reader's, without text and answer, or an
// NC-communication one) into the record, with shift and pen.
struct ToolCall {
  // References, so the plug-in writes straight into whatever the caller binds here: the table
  // itself in OpenNcThroughReader, scratch values in AskNcComTool.
  ToolRecord& tool;
  float& shift;
  int& pen;
  PluginToolValues values;
  NameBuffer name;
};

void CallReaderTool(ReaderToolEntry entry, ToolCall& c) {
  // The argument order is the library's calling contract. The type comes back as a raw code such
  // as 1100 and means nothing to the system until ConvertPluginTool has run.
  entry(&c.tool.type, &c.tool.D, c.values.A(), &c.tool.e, &c.tool.f, &c.tool.alpha, c.values.C(),
        c.values.D(), &c.tool.h, c.name.text, &c.shift, &c.pen);
}

void CallNcComTool(NcComToolEntry entry, char* text, ToolCall& c, std::int32_t* answer) {
  entry(text, &c.tool.type, &c.tool.D, c.values.A(), &c.tool.e, &c.tool.f, &c.tool.alpha,
        c.values.C(), c.values.D(), &c.tool.h, c.name.text, &c.shift, &c.pen, answer);
}

void CallNcComLength(NcComToolLengthEntry entry, char* text, ToolLengthRecord& length,
                     std::int32_t* answer) {
  PluginLengthExtra extra;
  entry(text, &length.kind, &length.L[0], &length.L[1], &length.L[2], extra.words, answer);
  ApplyLengthExtra(length, extra);
}

void CallNcComArbor(NcComArborEntry entry, char* text, ArborRecord& arbor, std::int32_t* answer) {
  entry(text, &arbor.defined, &arbor.form, &arbor.stepCount, arbor.diameters, arbor.heights,
        arbor.kinds, answer);
}

// The tool step of the NC-communication entries: the answer into a scratch
// copy of slot 0, taken when the answer is above 0 and the tool usable.
// Returns 1 when the tool was taken.
int AskNcComTool(NcComToolEntry entry, char* text, std::int32_t* answer) {
  ToolRecord& slot = gToolTable.tools[0];
  slot.name.clear();
  ToolRecord scratch = slot;
  float shift = gToolTable.shift[0];
  int pen = gToolTable.pen[0];
  ToolCall call{scratch, shift, pen, {}, {}};
  CallNcComTool(entry, text, call, answer);
  // The name goes into slot 0 whatever the answer; all other values wait in the scratch copy until
  // the tool is accepted.
  call.name.TakeInto(slot);
  scratch.name = slot.name;
  ConvertPluginTool(scratch, call.values);
  // Slot 0 keeps its sizes, shift and pen when the tool is refused, and the active tool does not
  // change.
  if (*answer <= 0 || !PluginToolUsable(scratch)) return 0;
  DeriveToolGeometry(scratch);
  scratch.defined = 1;
  slot = scratch;
  gToolTable.shift[0] = shift;
  gToolTable.pen[0] = pen;
  TakePluginToolAsActive();
  return 1;
}

void CopyPoint(double to[3], const double from[3]) {
  for (int a = 0; a < 3; ++a) to[a] = from[a];
}

// Every place that holds where the tool stands takes the reader's start
// point (program coordinates).
void TakeStartPoint(const double p[3]) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  ToolPosition& tool = gToolPosition;
  // The program start point is held with the work offset added, unlike the other places below.
  for (int a = 0; a < 3; ++a) m.ProgramStartPoint[a] = p[a] + gCurrentWorkOffset[a];
  CopyPoint(tool.controlPoint, p);
  CopyPoint(tool.previousControlPoint, p);
  CopyPoint(mv.moveStart, p);
  CopyPoint(mv.moveEnd, p);
  CopyPoint(mv.blockStart, p);
  CopyPoint(mv.blockEnd, p);
  CopyPoint(m.LastProgrammedPoint, p);
  // Both history entries are set as well, so a block that looks back finds the start point and not
  // an older position.
  for (BlockHistoryEntry* e : {&gBlockHistory.previous, &gBlockHistory.newest}) {
    CopyPoint(e->blockStart, p);
    CopyPoint(e->blockEnd, p);
    CopyPoint(e->path.offsetStart, p);
    CopyPoint(e->path.offsetEnd, p);
  }
}

void* WorkAreaOfSelectedReader() {
  const int index = gReaderPlugin.readerIndex;
  return index >= 0 && index < kPluginSlots ? gReaderWorkAreas[index] : nullptr;
}

// Reads one record from the reader. Code and end point go where the caller says, but line, text,
// centre, plane, feed and colour always go into gReaderPlugin.block, even for a read that only
// locates. Without a path entry nothing is written and the result is 0, which callers take as no
// block.
int CallPath(std::int32_t* code, double* end, int* result) {
  ReaderPathEntry path = ReaderEntry<ReaderPathEntry>(kReadPath);
  ReaderBlock& b = gReaderPlugin.block;
  std::int32_t flag = 0;
  if (path) {
    path(&b.line, code, b.text, end, b.centre, &b.plane, &b.feed, WorkAreaOfSelectedReader(),
         &b.colour, &flag);
  }
  // The library may have left the text unterminated; this must come before anyone reads it as a
  // string.
  b.text[kReaderBlockTextSize - 1] = '\0';
  if (result) *result = flag;
  return flag;
}

// The block hook of the reader: one record, interpreted as the block.
int ReadPluginBlockHook(int* reportedLine) {
  ReaderBlock& b = gReaderPlugin.block;
  b.result = CallPath(&b.code, b.end, nullptr);
  if (reportedLine) *reportedLine = b.line;
  if (!b.result) return 0;
  // The text field is not interpreted; it stands in for the block text.
  NcReadState& r = gNcReadState;
  std::snprintf(r.BlockText, kBlockTextSize, "%s\n", b.text);
  // Measured after the copy, because a long text is cut to the buffer and may lose its line end.
  r.BlockLength = static_cast<int>(std::strlen(r.BlockText));

  ReaderBlockMove move;
  move.code = b.code;
  move.planeCode = b.plane;
  CopyPoint(move.end, b.end);
  CopyPoint(move.centre, b.centre);
  move.feed = b.feed;
  // Codes above 999 end the use of the plug-in's tool and are passed on unchanged. Codes 0 to 3
  // are motions and also pass unchanged. Anything else, for example 54, becomes code 1 to the
  // current block end at the current feed, a move of no length.
  if (b.code > 999) {
    gActiveTool.temporaryToolActive = 0;
  } else if (b.code < 0 || b.code > 3) {
    // A code of no motion the system knows: the tool stays where it is.
    const CurrentMove& mv = gCurrentMove;
    move.code = 1;
    CopyPoint(move.end, mv.blockEnd);
    move.feed = mv.feed;
  }
  ApplyReaderBlock(move);
  return 1;
}

int ReaderPluginSelectedHook() {
  return ReaderPluginIsSelected() ? 1 : 0;
}

int ReaderHasTotalBlockHook() {
  const PluginSlot* slot = SelectedReader();
  return slot && slot->entries[kReadTotalBlock] ? 1 : 0;
}

}  // namespace

// A tool the cutting kernels can take: a known shape with finite sizes and a
// diameter above 0.  Anything else leaves the active tool as it was.
bool PluginToolUsable(const ToolRecord& t) {
  // kToolTThrow is not in the list because ConvertPluginTool has already turned it into a flat,
  // ball or bull shape. A tool tested before conversion would be refused.
  switch (t.type) {
    case kToolGeneral:
    case kToolBall:
    case kToolFlat:
    case kToolBull:
    case kToolTaperBall:
    case kToolVertical:
    case kToolOval:
    case kToolRadius:
    case kToolKegaki:
      break;
    default:
      return false;
  }
  const float sizes[] = {
      t.D, t.R, t.secondRadius, t.e, t.f, t.alpha, t.flatCentreDiameter, t.beta, t.upperDiameter,
      t.v, t.h};
  for (float v : sizes)
    if (!std::isfinite(v)) return false;
  // The diameter is tested as the plug-in sent it, before DeriveToolGeometry recomputes it for a
  // taper ball, so a taper ball needs a positive D too.
  return t.D > 0;
}

bool ReaderPluginIsSelected() {
  return SelectedReader() != nullptr;
}

bool ReaderOffersPath() {
  return ReaderEntry<ReaderPathEntry>(kReadPath) != nullptr;
}

// The order matters: the file is opened first, then the tool is read, then its length and arbor,
// and the start point last. Length is asked for only after an accepted tool, and the arbor only
// when the reader also has a length entry.
void OpenNcThroughReader() {
  if (!SelectedReader()) return;
  NcReadState& r = gNcReadState;
  if (auto open = ReaderEntry<ReaderOpenEntry>(kReadOpen)) {
    TextCopy path(r.NcPath);
    open(path.text);
  }
  auto readTool = ReaderEntry<ReaderToolEntry>(kReadTool);
  if (readTool && HaveToolSlot0()) {
    ToolRecord& slot = gToolTable.tools[0];
    slot.type = 0;
    slot.name.clear();
    // The reader writes directly into slot 0, so a refused tool has already overwritten it; the
    // slot is then marked undefined below.
    ToolCall call{slot, gToolTable.shift[0], gToolTable.pen[0], {}, {}};
    CallReaderTool(readTool, call);
    call.name.TakeInto(slot);
    ConvertPluginTool(slot, call.values);
    if (slot.type >= 0 && PluginToolUsable(slot)) {
      DeriveToolGeometry(slot);
      slot.defined = 1;
      // The length and arbor of the previous tool are dropped first, so they cannot stay with the
      // new tool when the reader gives none or gives unusable ones.
      gToolTable.arbors[0].defined = 0;
      gToolTable.lengths[0].kind = kLengthNone;
      TakePluginToolAsActive();
      if (auto readLength = ReaderEntry<ReaderToolLengthEntry>(kReadToolLen)) {
        ToolLengthRecord length = gToolTable.lengths[0];
        PluginLengthExtra extra;
        readLength(&length.kind, &length.L[0], &length.L[1], &length.L[2], extra.words);
        ApplyLengthExtra(length, extra);
        if (LengthUsable(length)) gToolTable.lengths[0] = length;
        if (auto readArbor = ReaderEntry<ReaderArborEntry>(kReadArbor)) {
          ArborRecord arbor = gToolTable.arbors[0];
          readArbor(&arbor.defined, &arbor.form, &arbor.stepCount, arbor.diameters, arbor.heights,
                    arbor.kinds);
          if (ArborUsable(arbor)) gToolTable.arbors[0] = arbor;
        }
      }
    } else {
      // A tool the system cannot cut with leaves the active tool alone.
      slot.type = -1;
      slot.defined = 0;
    }
  }
  // Done after length and arbor are stored, so that the selection sees the complete tool.
  if (gActiveTool.temporaryToolActive) SelectPluginToolAgain();
  if (auto startPoint = ReaderEntry<ReaderStartPointEntry>(kReadStartPoint)) {
    // The current position is passed in, so a coordinate the reader leaves alone keeps its value.
    // One value that is not finite discards the whole point.
    double p[3] = {gToolPosition.controlPoint[0], gToolPosition.controlPoint[1],
                   gToolPosition.controlPoint[2]};
    startPoint(p);
    if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) TakeStartPoint(p);
  }
}

void CloseNcThroughReader() {
  if (auto close = ReaderEntry<ReaderCloseEntry>(kReadClose)) close();
}

void DefineToolFromBlock() {
  DefineToolFromBlockText(gNcReadState.BlockText);
}

// Asks the NC-communication library for tool, length and arbor out of one block. Each has its own
// answer: above 0 means taken, and 2 means the question is not asked again until
// StartPluginToolsForRun clears it. If the tool answers 2 in the first block, later blocks ask
// only for length and arbor. Without a tool entry none of the three is asked.
void DefineToolFromBlockText(const char* blockText) {
  auto tool = NcComEntry<NcComToolEntry>(kNcComTool);
  if (!tool || !gReaderPlugin.konccomEnabled || !HaveToolSlot0()) return;
  NcComAnswerStates& st = gReaderPlugin.answers;
  // One copy serves all three calls, so a change made by one entry is seen by the next, but the
  // interpreter's own text is untouched.
  TextCopy text(blockText);
  if (st.tool != 2) {
    std::int32_t answer = 0;
    // An answer the system cannot cut with counts as none.
    if (!AskNcComTool(tool, text.text, &answer) && answer > 0) answer = 0;
    st.tool = answer;
  }
  auto length = NcComEntry<NcComToolLengthEntry>(kNcComToolLen);
  if (length && st.length != 2) {
    // The library fills a copy; values that are not finite turn a positive answer into 0 and leave
    // the table as it was.
    ToolLengthRecord copy = gToolTable.lengths[0];
    std::int32_t answer = 0;
    CallNcComLength(length, text.text, copy, &answer);
    if (answer > 0 && LengthUsable(copy)) {
      gToolTable.lengths[0] = copy;
    } else if (answer > 0) {
      answer = 0;
    }
    st.length = answer;
  }
  auto arbor = NcComEntry<NcComArborEntry>(kNcComArbor);
  if (arbor && st.arbor != 2) {
    ArborRecord copy = gToolTable.arbors[0];
    std::int32_t answer = 0;
    CallNcComArbor(arbor, text.text, copy, &answer);
    if (answer > 0 && ArborUsable(copy)) {
      gToolTable.arbors[0] = copy;
    } else if (answer > 0) {
      answer = 0;
    }
    st.arbor = answer;
  }
  // One positive answer is enough, but only while the plug-in's tool is still the active one; a
  // tool chosen from the table is not replaced here.
  if (gActiveTool.temporaryToolActive && (st.tool > 0 || st.length > 0 || st.arbor > 0)) {
    SelectPluginToolAgain();
  }
}

// The whole-file counterpart of DefineToolFromBlockText: the entries get the NC path instead of a
// block, and there is no stored answer to stop a repeated call.
void DefineToolFromBlockF() {
  auto tool = NcComEntry<NcComToolEntry>(kNcComToolF);
  if (!tool || !gReaderPlugin.konccomEnabled || !HaveToolSlot0()) return;
  TextCopy text(gNcReadState.NcPath);
  // The three whole-file entries share one answer.
  std::int32_t answer = 0;
  if (AskNcComTool(tool, text.text, &answer)) {
    gWholeFileToolsDefined = 1;
    // Makes StartPluginToolsForRun keep this tool active instead of dropping it at the start of
    // the run.
    gReaderPlugin.pluginToolsInTable = 1;
  }
  if (auto length = NcComEntry<NcComToolLengthEntry>(kNcComToolLenF)) {
    ToolLengthRecord copy = gToolTable.lengths[0];
    CallNcComLength(length, text.text, copy, &answer);
    if (answer > 0 && LengthUsable(copy)) gToolTable.lengths[0] = copy;
  }
  if (auto arbor = NcComEntry<NcComArborEntry>(kNcComArborF)) {
    ArborRecord copy = gToolTable.arbors[0];
    CallNcComArbor(arbor, text.text, copy, &answer);
    if (answer > 0 && ArborUsable(copy)) gToolTable.arbors[0] = copy;
  }
  if (gActiveTool.temporaryToolActive) SelectPluginToolAgain();
}

void ReadReaderBlockForLocate(int* result) {
  ReaderPluginState& p = gReaderPlugin;
  // Code and end point go into fields of their own, so searching does not replace those of the
  // block being run.
  CallPath(&p.locatedCode, p.locatedEnd, result);
}

void ReadReaderBlockForResync(int* result) {
  ReaderBlock& b = gReaderPlugin.block;
  // Unlike the locating read, this one replaces the block's own code, end point and result.
  b.result = CallPath(&b.code, b.end, result);
}

// Spreads the value pairs over the record and resolves the type code. 1100 and 1000 are general
// tools with a flat centre diameter, the first also with an upper diameter. Any other code above
// 99 is the plain type plus 100 and carries an upper diameter, so 102 becomes type 2.
void ConvertPluginTool(ToolRecord& t, const PluginToolValues& values) {
  const float* A = values.A();
  const float* B = values.B();
  const float* C = values.C();
  const float* D = values.D();
  t.R = A[0];
  // A plug-in that writes only the pairs it is given leaves B1 at 0: the
  // first angle it wrote into its own argument then stands.
  if (B[0] != 0) t.alpha = B[0];
  t.beta = C[0];
  t.v = D[0];
  t.flatCentreDiameter = 0;
  t.upperDiameter = 0;
  const int code = t.type;
  if (code == 1100) {
    t.type = kToolGeneral;
    t.flatCentreDiameter = B[1];
    t.upperDiameter = C[1];
  } else if (code == 1000) {
    t.type = kToolGeneral;
    t.flatCentreDiameter = B[1];
  } else if (code > 99) {
    t.type = code - 100;
    t.upperDiameter = C[1];
  }
  // Tested after the code was resolved, so a T-throw tool sent with 100 added ends up here too.
  if (t.type != kToolTThrow) {
    t.secondRadius = 0;
    t.tThrowValues[0] = t.tThrowValues[1] = 0;
    return;
  }
  const float r = t.R;
  t.secondRadius = A[1];
  // The T-throw words are copied as they stand.
  std::memcpy(t.tThrowValues, D, sizeof t.tThrowValues);
  if (t.h < r) t.h = r;
  // These were filled above from the pairs, but the D pair holds T-throw words for this tool and
  // not v.
  t.v = 0;
  t.beta = 0;
  t.alpha = 0;
  t.f = r;
  // The T-throw tool is cut as the plain shape with the same corner radius. D 20 with r 3 gives e
  // 7 and a bull shape, D 6 with r 3 a ball, and r 0 a flat tool.
  t.e = t.D / 2 - r;
  t.type = r == 0 ? kToolFlat : (t.D == 2 * r ? kToolBall : kToolBull);
}

void ConvertToolToPluginData(const ToolRecord& t, std::int32_t* code, PluginToolValues* values) {
  if (!code || !values) return;
  *values = PluginToolValues{};
  *code = t.type;
  // The upper diameter is announced by adding 100 to the type, which ConvertPluginTool takes off
  // again: type 2 is sent as 102.
  if (t.upperDiameter > 0) {
    *code += 100;
    values->C()[1] = t.upperDiameter;
  }
  values->A()[0] = t.R;
  values->C()[0] = t.beta;
  if (t.type == kToolTThrow) {
    values->A()[1] = t.secondRadius;
    std::memcpy(values->D(), t.tThrowValues, sizeof t.tThrowValues);
  } else {
    values->D()[0] = t.v;
  }
}

void ConvertArborToPluginData(const ToolLengthRecord& length, PluginLengthExtra* extra) {
  if (!extra) return;
  // The mirror of ApplyLengthExtra: it handles length words, not arbor steps. For kinds other than
  // kLength3 the last two words keep what the caller put there.
  extra->words[0] = length.L[5];
  if (length.kind == kLength3) {
    extra->words[1] = length.L[3];
    extra->words[2] = length.L[4];
  }
}

// Fills in the sizes that follow from others, so a plug-in need not send them consistently. It
// relies on the converted type, and shapes without a case keep their sizes as sent.
void DeriveToolGeometry(ToolRecord& t) {
  switch (t.type) {
    case kToolGeneral:
      if (t.upperDiameter > 0)
        LimitTaperToolDiameter(t.D, t.R, t.alpha, t.beta, t.h, t.upperDiameter);
      break;
    case kToolBall:
      t.R = t.f = t.D / 2;
      break;
    case kToolBull:
      t.f = t.R;
      // The flat part from the axis to the corner radius: D 20 and R 3 give 7.
      t.e = t.D / 2 - t.R;
      break;
    case kToolTaperBall: {
      const double a = t.beta * (std::numbers::pi / 180.0);
      const double r = t.R;
      // The diameter at which the cone touching the ball meets the plane of the tip. It equals 2r
      // * (1 / cos a - tan a): an angle of 0 gives 2r, and 30 degrees with r 5 gives about 5.77.
      t.D = static_cast<float>(2 * r * (std::sin(a) * std::tan(a) - std::tan(a) + std::cos(a)));
      t.alpha = 0;
      // For this shape the limit is v, not the upper diameter used for general tools.
      LimitTaperToolDiameter(t.D, t.R, 0, t.beta, t.h, t.v);
      break;
    }
    case kToolRadius:
      t.e = static_cast<float>(RadiusMillRecessRadius(t.D, t.R, t.f));
      break;
    default:
      break;
  }
}

void InstallReaderPluginGlue() {
  gNcServiceHooks.readerPluginSelected = ReaderPluginSelectedHook;
  gNcServiceHooks.readPluginBlock = ReadPluginBlockHook;
  gNcServiceHooks.readerHasTotalBlock = ReaderHasTotalBlockHook;
  gNcServiceHooks.defineToolFromBlock = DefineToolFromBlockText;
}

void StartPluginToolsForRun() {
  // Clearing the answers makes entries that said 2 in the last run be asked again.
  gReaderPlugin.answers = NcComAnswerStates{};
  if (!gReaderPlugin.pluginToolsInTable) gActiveTool.temporaryToolActive = 0;
}

void ResetReaderPluginGlue() {
  gReaderPlugin = ReaderPluginState{};
  // The libraries get these areas back with every block, so zeroing them also wipes whatever they
  // kept there between calls.
  std::memset(gReaderWorkAreas, 0, sizeof gReaderWorkAreas);
}

}  // namespace korvel
