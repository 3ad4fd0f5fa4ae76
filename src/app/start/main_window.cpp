/*
 * Receives the main window's messages and passes them to handlers that share the layout, run and
 * window state held in globals. OnCreate builds the menus, buffers, panels and status bar, and
 * OnDestroy ends the run and releases them. OnSize recomputes the layout at once but leaves the
 * costly projection of the work to a timer that waits until resizing has settled. Redraws are
 * requested through flags, which OnPaint picks up once the window is not minimised.
 */
#include "app/start/main_window.h"

#include <algorithm>
#include <cmath>

#include "app/automation/batch_thread.h"
#include "app/automation/editor_link.h"
#include "app/automation/macro_file.h"
#include "app/commands/commands.h"
#include "app/dialogs/command_menu_dialog.h"
#include "app/input/drops.h"
#include "app/input/keyboard.h"
#include "app/input/mouse_tools.h"
#include "app/panels/info_panel_buttons.h"
#include "app/panels/tool_window.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/message_file.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/title.h"
#include "app/start/timers.h"
#include "app/wiring/view_wiring.h"
#include "nc/interpreter_state.h"
#include "platform/ui/menu.h"
#include "platform/ui/status_bar.h"
#include "settings/files/definition_files.h"
#include "settings/files/definition_reload.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/settings_writeback.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/main_dc.h"
#include "view/display_grid.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// The view popup: its commands in order; the bitmaps of the pictures come
// with the view's tools, until then each item names its tool.
struct PopupItem {
  int id;
  const char* ja;
  const char* en;
};
constexpr PopupItem kViewPopup[] = {
    {IDM_MOUSE_MODE_11, "回転", "Rotate"},
    {IDM_MOUSE_MODE_1, "計測", "Measure"},
    {IDM_MOUSE_MODE_8, "監視点", "Watch point"},
    {IDM_MOUSE_MODE_2, "溶接", "Welding"},
    {IDM_MOUSE_MODE_3, "グラインダー", "Grinder"},
    {IDM_MOUSE_MODE_14, "光源", "Light"},
    {IDM_MOUSE_MODE_5, "情報", "Information"},
    {IDM_MOUSE_MODE_9, "監視点(毎回)", "Watch every cut"},
    {IDM_MOUSE_MODE_6, "刷毛", "Brush"},
    {IDM_MOUSE_MODE_7, "へら", "Spatula"},
    {IDM_MOUSE_MODE_4, "サンダー", "Sander"},
};

std::uint32_t BackgroundPixel() {
  ColorRef c = gActiveColors.slots[kColorBackground];
  // Swaps the red and blue bytes and sets the top byte to opaque: 0x00112233 becomes 0xFF332211.
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void FillBackBuffer(const Rect& r) {
  ShellBackBuffer& b = gShellBackBuffer;
  // The rectangle is clipped to the buffer, so it may reach beyond it. Right and bottom are
  // exclusive.
  int left = std::max(0, r.left), right = std::min(r.right, b.width);
  int bottom = std::min(r.bottom, b.height);
  // An empty width must stop here, since std::fill would run past its end with a reversed range.
  // An empty height needs no test, because the loop then does not run.
  if (right <= left) return;
  for (int y = std::max(0, r.top); y < bottom; ++y)
    std::fill(b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width + left,
              b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width + right, b.background);
}

// The client rectangle less the status bar, and the view rectangle in it.
void LayOutView(WindowHandle window) {
  ShellLayout& l = gShellLayout;
  GetClientRect(window, &l.clientRect);
  l.clientRect.bottom -= l.statusBarHeight;
  // The view gets what lies right of the information panel and below the NC line. With a client
  // area of 1000 by 700, a status bar of 20, a panel ending at 200 and a line ending at 30, it is
  // {200, 30, 1000, 680}. The panel and the line are then stretched to the new client edges.
  l.viewRect = {gInfoPanelFields.frame.right, gInfoPanelFields.ncLineText.bottom,
                l.clientRect.right, l.clientRect.bottom};
  gInfoPanelFields.ncLineText.right = l.clientRect.right;
  gInfoPanelFields.frame.bottom = l.clientRect.bottom;
}

void PlaceSidePanel(WindowHandle panel, int x, int y, unsigned extra) {
  // kSwpNoSize makes the two zeros for the size count for nothing, so the panel keeps its own.
  SetWindowPos(panel, x, y, 0, 0, kSwpNoSize | extra);
}

// Places the command menu and the tool display by the right and bottom edges of the frame. After a
// resize each panel is hidden, shown again and sent a paint message directly, so it is redrawn
// without waiting for the queue; after a plain move, placing it with the show flag is enough.
void MoveSidePanels(WindowHandle window, bool fromResize) {
  Rect frame;
  if (!GetWindowRect(window, &frame)) return;
  int mx, my, tx, ty;
  SidePanelPositions(frame.right, frame.bottom, &mx, &my, &tx, &ty);
  if (gShellWindows.commandMenuWindow && gSavedWindowState.viewP) {
    if (fromResize) {
      PlaceSidePanel(gShellWindows.commandMenuWindow, mx, my, kSwpHideWindow);
      ShowWindow(gShellWindows.commandMenuWindow, kSwShow);
      SendMessage(gShellWindows.commandMenuWindow, kWmPaint, 0, 0);
    } else {
      PlaceSidePanel(gShellWindows.commandMenuWindow, mx, my, kSwpShowWindow);
    }
  }
  // The tool display stays where the user enlarged it.
  if (IsWindow(gShellWindows.toolDisplayWindow) && !gToolDisplayDialog.enlarged) {
    if (fromResize) {
      PlaceSidePanel(gShellWindows.toolDisplayWindow, tx, ty, kSwpHideWindow);
      ShowWindow(gShellWindows.toolDisplayWindow, kSwShow);
      SendMessage(gShellWindows.toolDisplayWindow, kWmPaint, 0, 0);
    } else {
      PlaceSidePanel(gShellWindows.toolDisplayWindow, tx, ty, kSwpShowWindow);
    }
  }
}

void BorderAndOffsets(WindowHandle window) {
  Rect frame, client;
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  // Half of the difference is the border on one side: a frame of 808 around a client area of 800
  // gives 4.
  unsigned diff = static_cast<unsigned>(frame.Width() - client.Width());
  gShellLayout.borderWidth = static_cast<int>(diff / 2u);
  // Desktop composition never runs here, so the frame offsets stay 0.
}

LResult OnCreate(WindowHandle window) {
  ShellLayout& l = gShellLayout;
  // Held at 0 until the end of creation. The paint, activation and position handlers reload
  // definition files only at 1, so a message that arrives while the window is half built cannot
  // start a reload.
  gDefinitionFileState.reloadCheckState = 0;
  gShellWindows.mainWindow = window;
  gShellShared.mainWindow = window;
  MenuHandle menu = GetMenu(window);
  gShellWindows.mainMenu = menu;
  LocalizeMenusFromMessageFile(menu);
  InitPluginsAndMenus(window, menu, gShellShared.englishUi);
  UpdateMenuChecks(menu);

  // The English interface takes the system's character set, the Japanese
  // one always Shift_JIS.
  l.uiCharset = gShellShared.englishUi ? 0 : 128;
  // Measuring a font loads the whole font database: only for a window that
  // shows its panel.
  if (!gShellShared.noDisplayMode) {
    const int given = l.panelFontHeight;
    l.panelFontHeight = PanelFontHeightFor(given, FontInternalLeading(13));
    // A height given with -F is the view font's.  The measured one is not:
    // our faces fill the panel's cells at 13 already, a larger cell would
    // overrun them.
    if (given > 0) gMainDc.fontPixelHeight = given;
  }

  LayOutView(window);
  l.viewWidth = l.viewRect.Width();
  l.viewHeight = l.viewRect.Height();

  // Buffers as large as the desktop spare a window that is enlarged a new
  // buffer; a window nobody sees keeps its own size (they grow with it).
  Rect desktop = DesktopWorkArea();
  // The status bar's height is added because it is subtracted again below: a view height of 480
  // and a bar of 20 give 500, and the buffer ends up 480 high.
  if (gShellShared.noDisplayMode) desktop = {0, 0, l.viewWidth, l.viewHeight + l.statusBarHeight};
  EnsureBackBuffer(std::max(desktop.Width(), l.viewWidth),
                   std::max(desktop.Height() - l.statusBarHeight, l.viewHeight));
  // Set after the buffer was allocated, whose new pixels took the previous background value; the
  // fill below brings the view area to the right colour.
  gShellBackBuffer.background = BackgroundPixel();
  FillBackBuffer({0, 0, l.viewWidth, l.viewHeight});
  CreateViewSurfaces(window, desktop.Width(), desktop.Height() - l.statusBarHeight);
  ResizeViewSurfaces(window, l.viewRect);

  gShellFiles.strokeNcPath = "korvel";
  std::fill(std::begin(gShellFiles.customColors), std::end(gShellFiles.customColors), 0x00FFFFFFu);

  if (!gShellShared.noDisplayMode) {
    // Every OS code here is in the 200s, above the one the pump needs: the
    // pump is always on when something is shown.
    gShellRunState.messagePumpEnabled = 1;
    MenuHandle popup = CreatePopupMenu();
    for (std::size_t i = 0; i < std::size(kViewPopup); ++i) {
      unsigned flags =
          kMfString |
          (kViewPopup[i].id == IDM_MOUSE_MODE_14 ? static_cast<unsigned>(kMfMenuBarBreak) : 0u);
      // Separators go between the items, so there is none above the first. The light's item
      // carries the break flag and starts a new column.
      if (i > 0) AppendMenu(popup, kMfSeparator, 0, nullptr);
      AppendMenu(popup, flags, static_cast<unsigned>(kViewPopup[i].id),
                 UiText(kViewPopup[i].ja, kViewPopup[i].en));
    }
    gShellWindows.viewPopupMenu = popup;
    BorderAndOffsets(window);

    WindowHandle commandMenu = CreateCommandMenuWindow(window);
    gShellWindows.commandMenuWindow = commandMenu;
    Rect r;
    if (GetWindowRect(commandMenu, &r)) {
      l.commandMenuWidth = r.Width();
      l.commandMenuHeight = r.Height();
    }
    if (gSavedWindowState.viewT) CreateToolDisplayWindow(window);
    WindowHandle bar = CreateStatusBar(window);
    gShellWindows.mainStatusBar = bar;
    // The view was laid out above, before the bar existed; the height measured here takes effect
    // at the next LayOutView, which OnSize calls.
    if (GetWindowRect(bar, &r)) l.statusBarHeight = r.Height();
    l.statusBarPartEdges[0] = gInfoPanelFields.statusBarEdges[0];
    l.statusBarPartEdges[1] = gInfoPanelFields.statusBarEdges[1];
    StatusBarSetParts(bar, kStatusBarParts, l.statusBarPartEdges);
  }
  gDefinitionFileState.reloadCheckState = 1;
  return 0;
}

// The order matters: the run ends first, the settings are written while the window handles are
// still set, and only afterwards are the plugins, surfaces and handles let go. Clearing the
// handles makes later tests, such as the one for the bar in MakeProgressBars, see that nothing is
// there.
void OnDestroy(WindowHandle window) {
  // A run still suspended is ended before what it uses goes away.
  AbortSuspendedRun(window);
  // Offset and difference workers come with the work edits; they are
  // stopped by their own stop flag and joined there, never killed.
  // A script that ran us must not take a lost write-back for success; the
  // user was told by the write-back itself.
  if (!gShellShared.noDisplayMode && SaveSettingsToIni(window) != 1 && BatchThreadCreated())
    NoteBatchFailure(kBatchSettings);
  if (gEditorSettings.closeEnd && gEditorLink.editorLinked) CloseEditorFile(gEditorKind);
  CallPluginFreeEntries();
  DeleteViewSurfaces();
  // The popup is attached to no window and has to be destroyed explicitly; for the main menu it is
  // enough to drop the handle.
  if (gShellWindows.viewPopupMenu) {
    DestroyMenu(gShellWindows.viewPopupMenu);
    gShellWindows.viewPopupMenu = nullptr;
  }
  gShellWindows.mainStatusBar = nullptr;
  gShellWindows.mainProgressBar = nullptr;
  gShellWindows.subProgressBar = nullptr;
  gShellWindows.commandMenuWindow = nullptr;
  gShellWindows.toolDisplayWindow = nullptr;
  gShellWindows.mainMenu = nullptr;
  gShellWindows.mainWindow = nullptr;
  gShellShared.mainWindow = nullptr;
  PostQuitMessage(0);
}

// A run comes before a worker operation. Within a run, depth 0 refreshes the main program's
// progress and a greater depth that of the subprogram.
void RefreshProgressAfterSize() {
  if (!gDefineSettings.progressBar) return;
  if (gCuttingMode > kNoRun) {
    if (gCurrentMove.subprogramDepth == 0)
      shell::UpdateNcProgress(1);
    else
      shell::UpdateSubProgress(1);
  } else if (gShellRunState.workerOperationActive.load()) {
    shell::UpdateProgress(1);
  }
}

// Each bar is made only if it does not exist yet, so OnSize can call this every time. Without a
// status bar, nothing is created.
void MakeProgressBars() {
  WindowHandle bar = gShellWindows.mainStatusBar;
  if (!bar) return;
  Rect part;
  if (!gShellWindows.mainProgressBar && StatusBarPartRect(bar, 0, &part)) {
    gShellWindows.mainProgressBar = CreateProgressBar(bar, part, "ProgressBar");
    StatusBarSetText(bar, 0, "", kSbtNoBorders);
  }
  if (!gShellWindows.subProgressBar && StatusBarPartRect(bar, 2, &part)) {
    // The second bar takes the left half of its part: one from 300 to 500 gives a bar from 300 to
    // 400.
    Rect half{part.left, part.top, part.left + part.Width() / 2, part.bottom};
    gShellWindows.subProgressBar = CreateProgressBar(bar, half, "ProgressBar2");
    StatusBarSetText(bar, 2, "", kSbtNoBorders);
  }
}

void OnSize(WindowHandle window, WParam kind, LParam lParam) {
  ShellRunState& run = gShellRunState;
  ShellLayout& l = gShellLayout;
  // Without a display there is no view to lay out. The batch thread is released here instead of
  // waiting for a paint.
  if (gShellShared.noDisplayMode) {
    gRunState.sliceLengthByWindow = gRunState.runSliceLength = 500;
    ReleaseBatchThread();
    return;
  }
  BorderAndOffsets(window);
  LayOutView(window);
  bool iconic = kind == kSizeMinimized || IsIconic(window);
  if (iconic) {
    // The size is remembered on minimising, so that a restore to the same size only asks for the
    // panel to be redrawn. It is reset to 0 after each size message that leaves the window open,
    // which makes an ordinary resize count as a change.
    l.previousViewWidth = l.viewWidth;
    l.previousViewHeight = l.viewHeight;
    gCutRunState.mainWindowIconic = 1;
    gRunState.sliceLengthByWindow = gRunState.runSliceLength = 500;
  } else {
    gRunState.sliceLengthByWindow = gRunState.runSliceLength = 200;
    l.viewWidth = l.viewRect.Width();
    l.viewHeight = l.viewRect.Height();
    // A window larger than the desktop of the start (a second, larger
    // screen) still gets a back buffer that covers its view.
    EnsureBackBuffer(l.viewWidth, l.viewHeight);
    ResizeViewSurfaces(window, l.viewRect);
    if (l.viewWidth == l.previousViewWidth && l.viewHeight == l.previousViewHeight) {
      run.infoPanelRedrawRequest = 1;
    } else {
      // The origin of the view moves to the new centre: edges at 200 and 1000 give 600 and an
      // offset of 600.5. The work's own screen positions follow when the settle timer projects
      // them.
      l.viewCentreX = (l.viewRect.left + l.viewRect.right) / 2;
      l.viewCentreY = (l.viewRect.top + l.viewRect.bottom) / 2;
      gViewState.offsetX = l.viewCentreX + 0.5;
      gViewState.offsetY = l.viewCentreY + 0.5;
      if (gWorkState >= kUntouchedWork) {
        run.lastResizeTick = ShellClockMs();
        // One timer serves a whole drag. Further size messages only renew lastResizeTick, from
        // which the timer handler measures the quiet time.
        if (!run.resizeSettlePending) {
          run.resizeSettlePending = 1;
          SetTimer(window, kResizeSettleTimer, 50);
        }
      }
    }
    l.previousViewWidth = l.previousViewHeight = 0;
    if (l.movePanelsOnResize) MoveSidePanels(window, true);
    WindowHandle bar = gShellWindows.mainStatusBar;
    SendMessage(bar, kWmSize, kind, lParam);
    // The low word of lParam is the new client width.
    StatusBarEdgesForWidth(LoWord(static_cast<std::uintptr_t>(lParam)), l.statusBarPartEdges);
    StatusBarSetParts(bar, kStatusBarParts, l.statusBarPartEdges);
    // The flag is still set from the time before the restore, which is how the return from a
    // minimised window is recognised. Without a work, OnPaint clears it.
    if (gWorkState >= kUntouchedWork && gCutRunState.mainWindowIconic) {
      gCutRunState.mainWindowIconic = 0;
      run.viewRedrawRequest = 1;
      // The kernels left the screen positions of what they cut while
      // minimised as they were.
      ProjectWorkToScreen();
    }
  }
  RefreshProgressAfterSize();
  // Runs after the parts were set above, because the bars are placed by the rectangles of those
  // parts.
  MakeProgressBars();
}

void OnResizeSettleTimer(WindowHandle window) {
  ShellRunState& run = gShellRunState;
  std::int64_t now = ShellClockMs();
  // Too early means the window was resized again in the meantime; the timer keeps running and
  // tries again at its next tick.
  if (now - run.lastResizeTick < kResizeSettleMs) return;
  KillTimer(window, kResizeSettleTimer);
  run.lastResizeTick = now;
  run.viewRedrawRequest = 1;
  // The work is drawn about the new centre of the view, as the tool is.
  ProjectWorkToScreen();
  // Cleared before the window is updated, since OnPaint leaves out the title and the status texts
  // while it is set.
  run.resizeSettlePending = 0;
  run.infoPanelRedrawRequest = 1;
  InvalidateRect(window, &gShellLayout.clientRect, true);
  UpdateWindow(window);
}

void OnPaint(WindowHandle window) {
  MacroState& m = gMacroState;
  ShellRunState& run = gShellRunState;
  // The state moves from 1 to 2 here and from 2 to 3 at the end of the handler, so 3 is reached
  // only after a whole pass through it. A pending resize holds it at 1.
  if (!run.resizeSettlePending && m.windowWaitState == 1) m.windowWaitState = 2;
  if (IsIconic(window)) {
    gCutRunState.mainWindowIconic = 1;
  } else {
    gCutRunState.mainWindowIconic = 0;
    // The request is handed on only when the window is not minimised; one made while it is
    // minimised stays until there is something to draw on.
    if (run.viewRedrawRequest) {
      gViewRedrawRequest = 1;
      run.viewRedrawRequest = 0;
    }
    PaintMainView(window);
    if (!run.resizeSettlePending) {
      UpdateMainWindowTitle(window);
      shell::UpdateStatusBarTexts();
    }
    if (gDefineSettings.progressBar) {
      if (gCuttingMode > kNoRun || run.workerOperationActive.load())
        shell::RestoreProgressText();
      else
        shell::HideProgress();
    }
  }
  if (gDefinitionFileState.reloadCheckState == 1) ReloadChangedDefinitionFiles(window);
  ReleaseBatchThread();
  if (m.windowWaitState == 2) m.windowWaitState = 3;
}

}  // namespace

// A given height wins unchanged. Otherwise half of the leading, rounded down, is added to 13: a
// leading of 3 gives 14, while 1 and 0 both give 13.
int PanelFontHeightFor(int given, int internalLeading) {
  if (given > 0) return given;
  return internalLeading >= 1 ? 13 + internalLeading / 2 : 13;
}

void StatusBarEdgesForWidth(int width, int edges[10]) {
  edges[0] = gInfoPanelFields.statusBarEdges[0];
  edges[1] = gInfoPanelFields.statusBarEdges[1];
  int e1 = edges[1];
  // Divides the space after the second edge into eighths: with a width of 1000 and a second edge
  // of 200, edges 2 to 8 become 300, 400 and so on up to 900. Each is computed from k, so rounding
  // does not add up.
  for (int k = 1; k <= 7; ++k)
    edges[k + 1] = e1 + static_cast<int>(std::trunc(k * static_cast<double>(width - e1) * 0.125));
  // By the status bar convention, -1 extends the last part to the right border.
  edges[9] = -1;
}

// The buffer only grows, and in each direction on its own: a request for 1000 by 500 on a buffer
// of 800 by 600 gives 1000 by 600. Old pixels keep their row and column, and the new area gets the
// background.
void EnsureBackBuffer(int width, int height) {
  ShellBackBuffer& b = gShellBackBuffer;
  // A view of no size still gets one pixel, so the buffer is never empty after this call.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width <= b.width && height <= b.height) return;
  int w = std::max(width, b.width), h = std::max(height, b.height);
  std::vector<std::uint32_t> grown(static_cast<std::size_t>(w) * h, b.background);
  // Copied row by row, because a wider buffer changes where each row starts.
  for (int y = 0; y < b.height; ++y)
    std::copy(b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width,
              b.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * b.width,
              grown.begin() + static_cast<std::ptrdiff_t>(y) * w);
  b.pixels = std::move(grown);
  b.width = w;
  b.height = h;
}

// Sends each message to its handler and gives those without one to the default procedure. Whatever
// a handler does is done before this returns, so handlers must allow for messages that arise from
// their own calls.
LResult MainWndProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case kWmCreate:
      return OnCreate(window);
    case kWmDestroy:
      OnDestroy(window);
      return 0;
    case kWmClose:
      return CloseMainWindow(window);
    case kWmCommand:
      return OnCommand(window, wParam, lParam);
    case kWmUser:
    case kWmBatchEndLog:
      return OnBatchMessage(window, message, wParam, lParam);
    case kWmMacroStep:
      return OnMacroStep(window, wParam, lParam);
    case kWmDropFiles:
      return OnDropFiles(window, wParam);
    case kWmSize:
      OnSize(window, wParam, lParam);
      return 0;
    case kWmMove:
      // A minimised window has no visible frame to put the panels beside.
      if (IsIconic(window)) return 0;
      if (gShellLayout.movePanelsOnMove) MoveSidePanels(window, false);
      return 0;
    case kWmWindowPosChanged:
      // The check waits until creation has finished and is left out when a macro file was given.
      if (gDefinitionFileState.reloadCheckState == 1 && !gMacroState.macroFileGiven)
        ReloadChangedDefinitionFiles(window);
      return DefWindowProc(window, message, wParam, lParam);
    case kWmActivate: {
      int state = LoWord(wParam);
      // Only gaining activation checks the definition files, which may have been changed in
      // another program meanwhile; losing it does not.
      if (gDefinitionFileState.reloadCheckState == 1 && !gMacroState.macroFileGiven &&
          (state == static_cast<int>(kWaActive) || state == static_cast<int>(kWaClickActive)))
        ReloadChangedDefinitionFiles(window);
      // Activation and focus both refill the budget to the same value, so receiving both messages
      // does not add up.
      gRunState.idleResumeBudget = 30;
      return 0;
    }
    case kWmSetFocus:
      gRunState.idleResumeBudget = 30;
      return 0;
    case kWmPaint:
      OnPaint(window);
      return 0;
    case kWmTimer:
      // The settle timer belongs to the resize handling here; any other timer id goes on to the
      // general timer handler.
      if (wParam == kResizeSettleTimer)
        OnResizeSettleTimer(window);
      else
        OnMainWindowTimer(window, static_cast<unsigned>(wParam));
      return 0;
    case kWmKeyDown:
      OnMainKeyDown(window, static_cast<int>(wParam));
      return 0;
    case kWmKeyUp:
      OnMainKeyUp(window, static_cast<int>(wParam));
      return 0;
    case kWmMouseMove:
      // The jog repeat reads the cursor the moves leave.
      NotePanelCursor(XFromLParam(lParam), YFromLParam(lParam));
      OnViewMouseMessage(window, message, wParam, lParam);
      return 0;
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmRButtonDown:
    case kWmRButtonUp:
    case kWmMouseWheel:
    case kWmCaptureChanged:
    case kWmMenuSelect:
      OnViewMouseMessage(window, message, wParam, lParam);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace korvel
