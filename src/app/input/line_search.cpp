#include "app/input/line_search.h"

#include <cstdio>
#include <cstdlib>

#include "app/panels/panel_hooks.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "nc/reader_plugin_glue.h"
#include "platform/file_io.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/view_services.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/view_state.h"
#include "work/reference_model.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

constexpr int kNoNodeUnderCursor = -99999999;
constexpr int kSearchCursor = 240;

void ShowNcLineState(int state) {
  gInfoPanelFields.ncLineDisplayState = state;
  DrawNcInfoLine();
}

bool EditorOffersJump2() {
  const SinglePlugin& e = gPluginTable.editor;
  return e.handle != nullptr && e.entries[kEditorJump2] != nullptr;
}

void OpenReaderOn(const std::string& path) {
  const int index = gReaderPlugin.readerIndex;
  const PluginFamilySlots& family = gPluginTable.families[kPluginRead];
  if (index < 0 || index >= family.count || index >= kPluginSlots) return;
  const PluginSlot& slot = family.slots[index];
  if (!slot.handle || !slot.entries[kReadOpen]) return;
  // The plug-in may write into the path it is given.
  char buffer[kSubPathSize] = {};
  path.copy(buffer, sizeof buffer - 1);
  PluginEntryAs<ReaderOpenEntry>(slot.entries[kReadOpen])(buffer);
}

// Reads the plug-in's blocks until the one of line n (at most n blocks; a
// line of 0 never matches); the located record holds its move.
void LocateThroughReader(int n) {
  gInfoPanelState.locatedMoveKind = 0;
  for (int i = 0; i < n; ++i) {
    int result = 0;
    ReadReaderBlockForLocate(&result);
    if (!result) break;
    if (gReaderPlugin.block.line == n) break;
  }
  gInfoPanelState.locatedMoveKind = gReaderPlugin.locatedCode;
  for (int a = 0; a < 3; ++a) gInfoPanelState.locatedMovePoint[a] = gReaderPlugin.locatedEnd[a];
}

void FetchThroughReader(int n) {
  const std::string& path = gShellFiles.ncFilePath;
  // A run that reads through the plug-in (paused, or between the blocks of
  // a slice when a message was dispatched) is put back where it stands.
  const bool runReading = gCuttingMode.load() >= kRealCutting;
  if (runReading) CloseNcThroughReader();
  OpenReaderOn(path);
  LocateThroughReader(n);
  CloseNcThroughReader();
  if (!runReading) return;
  OpenReaderOn(path);
  const int mainLine = gNcReadState.MainLine;
  for (int i = 0; i < mainLine; ++i) {
    int result = 0;
    ReadReaderBlockForResync(&result);
    if (!result || gReaderPlugin.block.line == mainLine) break;
  }
}

void Blink(int line) {
  auto step = [](int state) {
    AcquireMainDc();
    ShowNcLineState(state);
    ReleaseMainDc();
  };
  auto beepOrPause = [] {
    if (gDefineSettings.soundEnabled)
      PlayShellSoundToEnd("pi");
    else
      PanelPause(100);
  };
  step(6);
  PanelPause(100);
  if (line < 0) PanelPause(100);
  step(5);
  beepOrPause();
  step(6);
  if (line > 0) {
    PanelPause(100);
    step(5);
    beepOrPause();
    step(6);
  }
}

}  // namespace

int ReadLocatedFileLine(const std::string& path, int n, std::string* text, long* byteOffset) {
  text->clear();
  *byteOffset = 0;
  UniqueFile file = OpenFileStream(path, "rb");
  if (!file) return 0;
  std::FILE* f = file.get();
  long offset = 0;
  for (int line = 1; line <= n; ++line) {
    std::string read;
    long length = 0;
    int ch;
    bool any = false;
    while ((ch = std::fgetc(f)) != EOF) {
      any = true;
      ++length;
      if (ch == '\n') break;
      if (read.size() < 1024) read.push_back(static_cast<char>(ch));
    }
    if (!any) break;
    // The line's own characters, without CR or LF: CRLF files and a last
    // line without a line end both keep every character of the block.
    while (!read.empty() && (read.back() == '\r' || read.back() == '\n')) read.pop_back();
    if (read.size() > static_cast<std::size_t>(kLocatedTextLimit)) read.resize(kLocatedTextLimit);
    *text = std::move(read);
    *byteOffset = offset;
    offset += length;
  }
  return 1;
}

void ShowLocatedNcLine(WindowHandle window) {
  (void)window;
  if (gShellFiles.ncSelectedState < 1 || !gWorkHeights.current || gWorkGrid.nodeCount == 0) return;
  const int located = gNcReadState.LocatedLine;
  if (located == kNoNodeUnderCursor) {
    ShowNcLineState(4);
    return;
  }
  if (located == 0) {
    ShowNcLineState(3);
    return;
  }
  const int n = std::abs(located);
  long byteOffset = 0;
  if (ReaderPluginIsSelected()) {
    FetchThroughReader(n);
  } else {
    // The run's own stream is not touched: the search reads a stream of its
    // own, so a paused run goes on exactly where it stood.
    std::string text;
    if (ReadLocatedFileLine(gShellFiles.ncFilePath, n, &text, &byteOffset))
      gInfoPanelState.locatedBlockText = text;
    if (!EditorOffersJump2()) byteOffset = 0;
  }
  PlayShellSoundToEnd("pi");
  if (gPanelHooks.editorJumpToLine) gPanelHooks.editorJumpToLine(gEditorKind, n, byteOffset);
  // The blink draws the located line; DrawNcInfoLine reads it from there.
  gNcReadState.LocatedLine = located;
  Blink(located);
}

void SearchNcLineFromWork(WindowHandle window) {
  if (gViewCursorHooks.setCursor) gViewCursorHooks.setCursor(kSearchCursor);
  if (!gBasicModelGrid.heights.data && !gBasicModelPath.empty())
    LoadReferenceModel(window, gBasicModelPath, &gBasicModelGrid.heights);
  if (!gPanelHooks.pickPointOnWork) return;
  gPanelHooks.pickPointOnWork(window);
  ShowLocatedNcLine(window);
}

}  // namespace korvel
