/*
 * Draws the information panel and the NC-line strip from global run, interpreter, work and
 * settings state. Each drawing group gives up at once when there is no display, then opens its own
 * PanelDc, which holds the window's context, draws the fields, marks their rectangles dirty and
 * reports them to the hook. ViewDrawInfoPanel paints the frame and captions and calls the groups
 * for the values. The panel's state is written elsewhere, but drawing the strip also changes the
 * NC read state and the strip's own rectangles.
 */
#include "view/info_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "nc/interpreter_state.h"
#include "nc/nc_services.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/color_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/screen_axis_triad.h"
#include "view/view_state.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

InfoPanelState gInfoPanelState;
MeasureResults gMeasureResults;
double gPickedPoint[3] = {0, 0, 0};
int gStrokePointCount = 0;
InfoPanelHooks gInfoPanelHooks;

namespace {

constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kYellow = 0x00FFFF;

CanvasRect ToCanvas(const PanelRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The panel is drawn on the window's context, taken for each group so that
// a group drawn alone is shown at once.
class PanelDc {
 public:
  // The context is released at the end of the scope, so the early returns below need no clean-up.
  // Copying is deleted because a copy would release it a second time.
  PanelDc() : c_(ViewAcquireMainDc()) {}
  ~PanelDc() { ViewReleaseMainDc(); }
  PanelDc(const PanelDc&) = delete;
  PanelDc& operator=(const PanelDc&) = delete;
  Canvas& canvas() { return c_; }
  void Field(const PanelRect& r, const std::string& text, FieldBorder border) {
    const CanvasRect rect = ToCanvas(r);
    // A field with an empty rectangle is neither drawn nor reported to the hook.
    if (rect.empty()) return;
    c_.DrawStatusText(rect, text, border);
    MarkWindowDirty(rect);
    if (gInfoPanelHooks.fieldDrawn) gInfoPanelHooks.fieldDrawn(r, text, static_cast<int>(border));
  }
  // Draws at a pixel position with the colour, clip and background mode the caller has set, but
  // marks the whole field dirty.
  void Text(const PanelRect& field, int x, int y, const std::string& text) {
    c_.DrawText(x, y, text);
    MarkWindowDirty(ToCanvas(field));
    if (gInfoPanelHooks.fieldDrawn) gInfoPanelHooks.fieldDrawn(field, text, -1);
  }

 private:
  Canvas& c_;
};

std::string Number(const char* format, double value) {
  char buf[64];
  FormatDouble(buf, sizeof buf, format, value);
  return buf;
}

std::string Ui(const char* japanese, const char* english) {
  return UiText(japanese, english);
}

// The letter is the second character of the axis label; if that is the terminator, X, Y or Z is
// used. axis must be 0-2.
char AxisLetter(int axis) {
  const char letter = gControllerSettings.axisLabels[axis][1];
  return letter ? letter : "XYZ"[axis];
}

bool SyncButtonsEnabled() {
  return gPluginTable.sync.handle != nullptr && gMachineSettings.syncGetPutEnabled != 0;
}

// Without the hook no plug-in counts as in use, and the strip shows NC block text instead of a
// decoded move.
bool ReaderPluginInUse() {
  return gNcServiceHooks.readerPluginSelected && gNcServiceHooks.readerPluginSelected() != 0;
}

std::string MoveText(const char* const formats[5], int kind, const double p[3], double feed,
                     bool withFeed) {
  // The kind itself is the index, so the formats must stand in the order of the motion modes;
  // entry 4 takes any kind outside that range. withFeed must match the chosen format, since a
  // fourth conversion without its argument is undefined behaviour.
  const char* f = formats[kind >= kRapidMotion && kind <= kCounterClockwiseArc ? kind : 4];
  char buf[256];
  if (withFeed) {
    std::snprintf(buf, sizeof buf, f, p[0], p[1], p[2], feed);
  } else {
    std::snprintf(buf, sizeof buf, f, p[0], p[1], p[2]);
  }
  return buf;
}

}  // namespace

const char* PanelNumberFormat() {
  switch (gControllerSettings.unitResolution) {
    case 1000:
      return "\t\t%9.3f";
    case 100:
      return "\t\t%8.2f";
    default:
      return "\t\t%10.4f";
  }
}

void DrawControlPointAxisLabels() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  for (int a = 0; a < 3; ++a) {
    std::string label = std::string("\t") + AxisLetter(a);
    // The same test decides in ShowToolPositionFields whether the work offset is added, so suffix
    // and value must change together.
    if (gInfoPanelState.controlPointInWork != 1) label += 'm';
    dc.Field(panel::ControlAxisLabel(a), label, FieldBorder::kSunken);
  }
}

void DrawMeasureAxisLabels() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  const bool work =
      gInfoPanelState.measureInWork && gInterpreterModalState.WorkCoordinateIndex != 0;
  for (int a = 0; a < 3; ++a) {
    const std::string label = std::string("\t") + AxisLetter(a) + (work ? 'w' : 'm');
    dc.Field(panel::Measured(2 + a, 0), label, FieldBorder::kSunken);
  }
}

void ShowToolPositionFields(int all) {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  const CurrentMove& m = gCurrentMove;
  for (int a = 0; a < 3; ++a) {
    // An axis the current move does not change keeps the value already on screen. After a change
    // of offset or coordinate system, pass a nonzero all, or stale values remain.
    if (!all && m.moveStart[a] == m.moveEnd[a]) continue;
    double v = gToolPosition.controlPoint[a];
    // The control point is kept in work coordinates: 10 with an offset of -100 shows as -90 in
    // machine coordinates.
    if (gInfoPanelState.controlPointInWork != 1) v += gCurrentWorkOffset[a];
    dc.Field(panel::ControlAxisValue(a), Number(PanelNumberFormat(), v), FieldBorder::kSunken);
  }
}

// Any other number draws nothing. ViewDrawInfoPanel has its own copy of these captions, so change
// both together.
void DrawOffsetButtonLabel(int which) {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  if (which == 0) dc.Field(panel::DCode(), Ui("\t径補正値", "\tD-Code"), FieldBorder::kRaised);
  if (which == 1) dc.Field(panel::HCode(), Ui("\t長補正値", "\tH-Code"), FieldBorder::kRaised);
  if (which == 2)
    dc.Field(panel::Workpiece(), Ui("\tﾜｰｸ座標", "\tWorkpiece"), FieldBorder::kRaised);
}

void DrawStopModeFields() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  // The button of the selected stop mode is drawn pressed in; a gStopMode without a button here
  // leaves all four raised.
  auto mode = [&](const PanelRect& r, const std::string& text, int selectedMode) {
    dc.Field(r, text, gStopMode == selectedMode ? FieldBorder::kSunken : FieldBorder::kRaised);
  };
  mode(panel::StopM01(), "\tM01", 2);
  mode(panel::StopSingle(), Ui("\tｼﾝｸﾞﾙ", "\tSingle"), 3);
  mode(panel::StopDefine(), Ui("\t指定", "\tDefine"), 4);
  mode(panel::StopNone(), Ui("\tﾉﾝｽﾄｯﾌﾟ", "\tNone"), 0);
  if (gRunPaused) {
    // While the run waits for an outside party, the two run buttons stay as they were last drawn.
    if (gInfoPanelState.externalWaitActive) return;
    // Blinking comes from repeated calls with the phase changed in between; the off phase draws
    // both buttons without a caption.
    const bool lit = gInfoPanelState.goBlinkPhase != 0;
    dc.Field(panel::RunGo(), lit ? "\tGO" : "\t", FieldBorder::kRaised);
    dc.Field(panel::RunEscape(), lit ? "\tESC" : "\t", FieldBorder::kRaised);
    return;
  }
  // The mode is read once, so both buttons get the same border even if it changes during the draw.
  const FieldBorder b = gCuttingMode.load() > kNoRun ? FieldBorder::kRaised : FieldBorder::kSunken;
  dc.Field(panel::RunGo(), "\tSTOP", b);
  dc.Field(panel::RunEscape(), "\tESC", b);
}

void ViewShowStrokePointFields() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  char buf[32];
  std::snprintf(buf, sizeof buf, "\t\t%5ld", static_cast<long>(gStrokePointCount));
  dc.Field(panel::Measured(1, 1), buf, FieldBorder::kSunken);
  // In mouse mode 5 the picked point is shown even when no points are stored; otherwise a count of
  // 0 gives dashes.
  if (gStrokePointCount > 0 || gMouseMode == 5) {
    for (int a = 0; a < 3; ++a) {
      double v = gPickedPoint[a];
      // The picked point is in work coordinates, so the offset is added for machine coordinates.
      if (!gInfoPanelState.measureInWork) v += gCurrentWorkOffset[a];
      dc.Field(panel::Measured(2 + a, 1), Number(PanelNumberFormat(), v), FieldBorder::kSunken);
    }
    return;
  }
  for (int a = 0; a < 3; ++a) dc.Field(panel::Measured(2 + a, 1), "\t-", FieldBorder::kSunken);
}

void ShowMeasureFields() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  if (gStrokePointCount <= 0) {
    for (int row = 5; row <= 11; ++row)
      dc.Field(panel::Measured(row, 1), "\t-", FieldBorder::kSunken);
    return;
  }
  const MeasureResults& r = gMeasureResults;
  const char* f = PanelNumberFormat();
  const double deltas[4] = {r.deltaX, r.deltaY, r.deltaZ, r.distance};
  // Rows 5-8 take the deltas and the distance in the order of the captions in ViewDrawInfoPanel.
  for (int i = 0; i < 4; ++i)
    dc.Field(panel::Measured(5 + i, 1), Number(f, deltas[i]), FieldBorder::kSunken);
  auto radius = [&](int row, double v) {
    // A radius of 10000 or more, in either direction, is shown as flat: 12000 gives *PLANE*, while
    // -250.5 is printed with its sign.
    dc.Field(panel::Measured(row, 1), std::fabs(v) >= 10000 ? "\t*PLANE*" : Number(f, v),
             FieldBorder::kSunken);
  };
  radius(9, r.radiusX);
  radius(10, r.radiusY);
  std::string three;
  // The three-point radius has two special cases: 10000 or more reads as a line, and exactly 0 as
  // no value.
  if (std::fabs(r.radius3pt) >= 10000) {
    three = "\t*LINE*";
  } else if (r.radius3pt == 0) {
    three = "\t-";
  } else {
    three = Number(f, r.radius3pt);
  }
  dc.Field(panel::Measured(11, 1), three, FieldBorder::kSunken);
}

// Kind 0 shows the two values, 1 dashes and 2 "none"; other kinds draw nothing. The values go into
// rows 7 and 8, which ShowMeasureFields also fills, so the later call is the one that stays
// visible.
void ShowSlopeFields(int kind, double a, double b) {
  if (ViewNoDisplay()) return;
  if (kind < 0 || kind > 2) return;
  PanelDc dc;
  auto text = [kind](double v) -> std::string {
    if (kind == 1) return "\t-";
    if (kind == 2) return "\tnone";
    // Values that round to zero at five decimals are made exactly 0, so that -0.000003 does not
    // appear as -0.00000.
    return Number("\t\t%10.5f", std::fabs(v) < 0.000005 ? 0.0 : v);
  };
  dc.Field(panel::Measured(7, 1), text(a), FieldBorder::kSunken);
  dc.Field(panel::Measured(8, 1), text(b), FieldBorder::kSunken);
}

void ViewShowWorkSizeFields() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  const WorkBox& w = gWorkBox;
  // The order must match the size captions in ViewDrawInfoPanel: maximum X, Y, Z, then minimum X,
  // Y, Z.
  const double values[6] = {w.maxX, w.maxY, w.topZ, w.originX, w.originY, w.bottomZ};
  for (int i = 0; i < 6; ++i) {
    dc.Field(panel::WorkSize(1 + i, 1),
             gWorkState != kNoWork ? Number(PanelNumberFormat(), values[i]) : "\tundefined",
             FieldBorder::kSunken);
  }
}

// The path and state are stored even without a display, so a later DrawNcInfoLine still shows the
// program.
void ShowSelectedProgramOnStrip(const std::string& path) {
  gInfoPanelState.ncFilePath = path;
  gInfoPanelFields.ncLineDisplayState = 1;
  DrawNcInfoLine();
}

// Draws the strip for the state the caller left in ncLineDisplayState, which is not changed here.
// Drawing has side effects: states 1, 2 and 4 clear LocatedLine, and state 1 also sets SubLine
// back to 1, so even a plain redraw in these states drops a located line.
void DrawNcInfoLine() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  Canvas& c = dc.canvas();
  InfoPanelFields& f = gInfoPanelFields;
  NcReadState& r = gNcReadState;
  // Moves the edge shared by label and text. It is stored in the global rectangles, so states that
  // do not set it inherit the last position.
  auto boundary = [&f](int x) {
    f.ncLineLabel.right = x;
    f.ncLineText.left = x;
  };
  switch (f.ncLineDisplayState) {
    case 0:
      dc.Field(f.ncLineLabel, Ui("\tNCﾃﾞｰﾀ\t", "\tNcdata\t"), FieldBorder::kSunken);
      dc.Field(f.ncLineText, Ui("- 未選択 -", "- Not Selected -"), FieldBorder::kSunken);
      break;
    case 1:
      boundary(220);
      dc.Field(f.ncLineLabel, Ui("\tNCﾃﾞｰﾀ\t", "\tNcdata\t"), FieldBorder::kSunken);
      dc.Field(f.ncLineText, gInfoPanelState.ncFilePath, FieldBorder::kSunken);
      r.SubLine = 1;
      r.LocatedLine = 0;
      break;
    case 2: {
      char label[kSubNameSize + 16];
      // Clamped because depth - 1 indexes Levels below; 0 means the main program.
      const int depth = std::clamp(r.SubDepth, 0, kMaxSubprogramDepth);
      if (depth == 0) {
        boundary(220);
        std::snprintf(label, sizeof label, "\t\t%ld:", static_cast<long>(r.SubLine));
      } else {
        const char* name = r.Levels[depth - 1].SubName;
        // The label grows with a long subprogram name but never ends left of 220: with left at 4,
        // a name 90 pixels wide gives 244, one of 60 gives 220.
        boundary(std::max(220, f.ncLineLabel.left + c.TextWidth(name) + 150));
        std::snprintf(label, sizeof label, "\t\t%s", name);
      }
      dc.Field(f.ncLineLabel, label, FieldBorder::kSunken);
      std::string text;
      if (!ReaderPluginInUse()) {
        // In a subprogram the label holds the name, so the line number goes in front of the block;
        // in the main program the label already shows it.
        if (depth > 0) {
          char line[32];
          std::snprintf(line, sizeof line, "%8ld:", static_cast<long>(r.SubLine));
          text = line;
        }
        // strnlen stops at the end of the array should the block fill it without a terminator.
        std::string_view block(r.BlockText, strnlen(r.BlockText, sizeof r.BlockText));
        while (!block.empty() && (block.back() == '\n' || block.back() == '\r'))
          block.remove_suffix(1);
        text += block;
      } else {
        static const char* const kFormats[5] = {
            "RAPID:%9.3f,%9.3f,%9.3f", "LINE:%9.3f,%9.3f,%9.3f , FEED=%9.3f",
            "ARC(CW):%9.3f,%9.3f,%9.3f , FEED=%9.3f", "ARC(CCW):%9.3f,%9.3f,%9.3f , FEED=%9.3f",
            "OTHER:%9.3f,%9.3f,%9.3f , FEED=%9.3f"};
        const CurrentMove& m = gCurrentMove;
        // The RAPID format has no feed conversion, so the feed is passed only for the other modes.
        text = MoveText(kFormats, m.motionMode, m.blockEnd, m.feed, m.motionMode != kRapidMotion);
      }
      dc.Field(f.ncLineText, text, FieldBorder::kSunken);
      r.LocatedLine = 0;
      break;
    }
    case 3:
      dc.Field(f.ncLineLabel, "", FieldBorder::kSunken);
      dc.Field(f.ncLineText, Ui("そこは選択中のNCデータで切削されていません", "Not Cut"),
               FieldBorder::kSunken);
      break;
    case 4:
      dc.Field(f.ncLineLabel, "", FieldBorder::kSunken);
      dc.Field(f.ncLineText, "-", FieldBorder::kSunken);
      r.LocatedLine = 0;
      break;
    case 5:
      dc.Field(f.ncLineLabel, "", FieldBorder::kSunken);
      dc.Field(f.ncLineText, "", FieldBorder::kSunken);
      break;
    case 6: {
      // The empty fields paint borders and background first; the text is then drawn over them with
      // Text, which allows a colour and a clip of its own.
      dc.Field(f.ncLineLabel, "", FieldBorder::kSunken);
      dc.Field(f.ncLineText, "", FieldBorder::kSunken);
      const BackgroundMode mode = c.backgroundMode();
      c.SetBackgroundMode(BackgroundMode::kTransparent);
      const int line = r.LocatedLine;
      char label[32];
      // The sign of LocatedLine selects the colour and is dropped from the number: 37 shows as a
      // red 37, -37 as a yellow 37.
      std::snprintf(label, sizeof label, "%ld: ", static_cast<long>(line >= 1 ? line : -line));
      const CanvasRect lr = ToCanvas(f.ncLineLabel);
      c.SetClip(lr);
      c.SetTextColour(line >= 1 ? kRed : kYellow);
      // Right-aligned by measured width, ending 2 pixels before the field's edge.
      dc.Text(f.ncLineLabel, lr.right - c.TextWidth(label) - 2, lr.top + 1, label);
      std::string text;
      if (!ReaderPluginInUse()) {
        text = gInfoPanelState.locatedBlockText;
      } else {
        static const char* const kFormats[5] = {
            "RAPID    %9.3f,%9.3f,%9.3f", "LINE     %9.3f,%9.3f,%9.3f",
            "ARC(CW)  %9.3f,%9.3f,%9.3f", "ARC(CCW) %9.3f,%9.3f,%9.3f",
            "OTHER    %9.3f,%9.3f,%9.3f"};
        text = MoveText(kFormats, gInfoPanelState.locatedMoveKind, gInfoPanelState.locatedMovePoint,
                        0, false);
      }
      const CanvasRect tr = ToCanvas(f.ncLineText);
      c.SetClip(tr);
      c.SetTextColour(0);
      dc.Text(f.ncLineText, tr.left + 2, tr.top + 1, text);
      // The context is shared with the other drawing groups, so the clip and the background mode
      // must be put back.
      c.ClearClip();
      c.SetBackgroundMode(mode);
      break;
    }
    default:
      break;
  }
}

// The groups called from here open their own PanelDc while this one is still held, so acquiring
// and releasing the context must work nested. The frame and title are painted first because the
// fields lie on top of them.
void ViewDrawInfoPanel() {
  if (ViewNoDisplay()) return;
  PanelDc dc;
  Canvas& c = dc.canvas();
  InfoPanelFields& f = gInfoPanelFields;
  // The groups do not choose a font themselves; they draw with the one left on the context here.
  c.SetFont(gMainDc.fontPixelHeight);
  const ViewLayout& v = gViewLayout;
  // Also places the axis triad 40 pixels in from the view's lower left corner, so its origin
  // follows the layout only when the panel is redrawn.
  for (TriadPoint& p : gScreenAxisTriad.origin) p = {v.left + 40, v.bottom - 40};

  dc.Field(f.frame, "", FieldBorder::kRaised);
  const ControllerSettings& cs = gControllerSettings;
  PanelRect title = f.innerFrame;
  title.bottom = f.frame.bottom - 1;
  const std::int32_t* back = cs.nameBackColor;
  c.FillRect(ToCanvas(title), MakeColor(back[0], back[1], back[2]));
  MarkWindowDirty(ToCanvas(title));
  {
    const BackgroundMode mode = c.backgroundMode();
    c.SetBackgroundMode(BackgroundMode::kTransparent);
    const std::int32_t* ink = cs.nameTextColor;
    c.SetTextColour(MakeColor(ink[0], ink[1], ink[2]));
    const CanvasRect tr = ToCanvas(f.titleRow);
    // The name is centred by its measured width: in a row from 10 to 210, a text 80 wide starts at
    // 70. One wider than the row starts left of it, and the clip cuts both ends.
    c.SetClip(tr);
    const int width = c.TextWidth(cs.controllerName);
    dc.Text(f.titleRow, tr.left + (tr.right - tr.left - width) / 2, tr.top + 1, cs.controllerName);
    c.ClearClip();
    c.SetTextColour(0);
    c.SetBackgroundMode(mode);
  }

  dc.Field(panel::ControlPoint(), Ui("\t制御点座標値", "\tControl Point"), FieldBorder::kRaised);
  for (int a = 0; a < 3; ++a) {
    dc.Field(panel::JogPlus(a), "\t+", FieldBorder::kRaised);
    dc.Field(panel::JogMinus(a), "\t-", FieldBorder::kRaised);
  }
  DrawControlPointAxisLabels();
  ShowToolPositionFields(1);

  dc.Field(panel::DCode(), Ui("\t径補正値", "\tD-Code"), FieldBorder::kRaised);
  dc.Field(panel::HCode(), Ui("\t長補正値", "\tH-Code"), FieldBorder::kRaised);
  dc.Field(panel::Workpiece(), Ui("\tﾜｰｸ座標", "\tWorkpiece"), FieldBorder::kRaised);
  if (SyncButtonsEnabled()) {
    const SinglePlugin& s = gPluginTable.sync;
    // Each button also needs its own entry in the plug-in, so GET may appear without PUT.
    if (s.entries[kSyncGet]) dc.Field(panel::SyncGet(), "\tGET", FieldBorder::kRaised);
    if (s.entries[kSyncPut]) dc.Field(panel::SyncPut(), "\tPUT", FieldBorder::kRaised);
  }

  DrawStopModeFields();
  DrawMeasureAxisLabels();

  dc.Field(panel::MeasuredData(), Ui("\t計測位置のデータ", "\tMeasured Data"), FieldBorder::kNone);
  dc.Field(panel::Measured(1, 0), Ui("\t点数", "\tCount"), FieldBorder::kSunken);
  const char* const labels[7][2] = {{"\tX増分", "\tDelta-X"},  {"\tY増分", "\tDelta-Y"},
                                    {"\tZ増分", "\tDelta-Z"},  {"\t距離", "\tDis"},
                                    {"\tR値(X)", "\tR(X)"},    {"\tR値(Y)", "\tR(Y)"},
                                    {"\tR値(3PT)", "\tR(3PT)"}};
  for (int i = 0; i < 7; ++i) {
    dc.Field(panel::Measured(5 + i, 0), Ui(labels[i][0], labels[i][1]), FieldBorder::kSunken);
  }
  DrawMeasureAxisLabels();
  ViewShowStrokePointFields();
  ShowMeasureFields();

  dc.Field(panel::WorkHeader(), Ui("\t被切削材\t", "\tWork\t"), FieldBorder::kRaised);
  const char* const sizes[6][2] = {{"\t最大Ｘ値", "\tMax-X"}, {"\t最大Ｙ値", "\tMax-Y"},
                                   {"\t最大Ｚ値", "\tMax-Z"}, {"\t最小Ｘ値", "\tMin-X"},
                                   {"\t最小Ｙ値", "\tMin-Y"}, {"\t最小Ｚ値", "\tMin-Z"}};
  for (int i = 0; i < 6; ++i) {
    dc.Field(panel::WorkSize(1 + i, 0), Ui(sizes[i][0], sizes[i][1]), FieldBorder::kSunken);
  }
  dc.Field(panel::WorkPitch(),
           Number(Ui("\t精度:%5.3f\t", "\tPitch:%5.3f\t").c_str(), gWorkGrid.gridPitch),
           FieldBorder::kRaised);
  ViewShowWorkSizeFields();
  DrawNcInfoLine();
}

// The hooks and the field rectangles, with the strip's display state, are left as they are.
void ResetInfoPanel() {
  gInfoPanelState = InfoPanelState{};
  gMeasureResults = MeasureResults{};
  gPickedPoint[0] = gPickedPoint[1] = gPickedPoint[2] = 0;
  gStrokePointCount = 0;
}

}  // namespace korvel
