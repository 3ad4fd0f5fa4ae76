#include "app/commands/print_command.h"

#include "app/shell/shell_state.h"
#include "app/shell/title.h"
#include "app/shell/view_copy.h"
#include "platform/ui/message_box.h"
#include "platform/ui/print.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/tool_mesh.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// The document name of a print job: the program's title.
constexpr const char* kPrintDocumentName = "KORVELMK2";

// Kept from the first print to the end, so that later prints start from
// the printer and the orientation chosen before.
struct PrintState {
  bool firstUseDone = false;
  PrintSettings settings;
};
PrintState gPrintState;

void WaitCursor() {
  if (gViewCursorHooks.setCursor) gViewCursorHooks.setCursor(kCursorWait);
}

// The view thinned out for speed is painted once with every node, so that
// the back buffer the page is made from holds the whole work; the screen
// keeps its faster step afterwards.
void PaintWithEveryNode(WindowHandle window) {
  if (!WantsViewWithEveryNode(window)) return;
  WaitCursor();
  PaintViewWithEveryNode(window);
}

}  // namespace

void PrintViewCommand(WindowHandle window) {
  PrintState& ps = gPrintState;
  PaintWithEveryNode(window);
  if (!ps.firstUseDone) {
    // The defaults without a dialog; no printer at all ends the command,
    // and the next print asks again.
    if (!PrintDefaults(&ps.settings, kPrintDocumentName)) {
      SetModeCursor();
      return;
    }
    ps.settings.landscape = true;
    ps.firstUseDone = true;
  }
  WaitCursor();
  if (!ShowPrintDialog(window, &ps.settings)) {
    SetModeCursor();
    return;
  }
  if (!PrinterTakesRasterImages(ps.settings)) {
    ShowMessageBox(window, "Cannot Print Raster Images", "Error", kMbOk | kMbTopmost);
    SetModeCursor();
    return;
  }
  Canvas& back = gViewBackBuffer;
  if (gDefineSettings.toolDisplay && gWorkState != kNoWork) {
    const double* p = gToolPosition.controlPoint;
    ProjectToolMesh(p[0], p[1], p[2]);
    DrawToolOutline(back);
  }
  ViewDrawScreenAxisTriad(back);

  int printerX = 0, printerY = 0, screenX = 96, screenY = 96;
  PrinterResolution(ps.settings, &printerX, &printerY);
  ScreenResolution(&screenX, &screenY);
  const double sx = static_cast<double>(printerX) / screenX;
  const double sy = static_cast<double>(printerY) / screenY;

  // The view rectangle of the back buffer.
  const CanvasRect view = IntersectRect(ViewRect(), back.bounds());
  PrintPicture picture;
  if (view.right > view.left && view.bottom > view.top) {
    picture.pixels = back.pixels() + static_cast<std::size_t>(view.top) * back.stride() + view.left;
    picture.width = view.right - view.left;
    picture.height = view.bottom - view.top;
    picture.stride = back.stride();
  }
  WaitCursor();
  const int printed = PrintPicturePages(ps.settings, kPrintDocumentName, picture, sx, sy);
  SetModeCursor();
  // A job that could not be started or broke off is said so, not passed
  // off as printed.
  if (printed <= 0 && picture.pixels)
    ShowMessageBox(window, UiText("印刷できませんでした", "The view could not be printed."),
                   "Error", kMbOk | kMbTopmost);
}

void ResetPrintState() {
  gPrintState = PrintState{};
}

}  // namespace korvel
