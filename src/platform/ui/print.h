// Printing through the layer: the printer and its settings kept between
// prints, the print dialog (answered by a scripted responder in tests and
// unattended runs), and a picture printed on one page per copy.  Where no
// printer exists the pages go to a PDF file.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/ui/scripted_answers.h"

namespace korvel {

// What the print dialog chooses and the next print starts from.
struct PrintSettings {
  bool valid = false;       // a printer or the PDF writer was chosen
  std::string printerName;  // empty: the PDF writer
  std::string outputFile;   // the PDF file, when the pages go to a file
  bool landscape = false;
  int copies = 1;
  int resolution = 0;  // dots per inch; 0: the printer's own
};

// The default printer with its own settings, or the PDF writer (writing to
// "<documentName>.pdf" in the current folder) where there is no printer.
// False when neither can be had.
bool PrintDefaults(PrintSettings* settings, const std::string& documentName);

// Shows the print dialog starting from settings; true on OK, with settings
// holding what was chosen.  Cancelled when nobody can see the screen.
bool ShowPrintDialog(WindowHandle owner, PrintSettings* settings);

// Whether the chosen printer takes pictures.
bool PrinterTakesRasterImages(const PrintSettings& settings);
// The chosen printer's resolution in dots per inch.
void PrinterResolution(const PrintSettings& settings, int* x, int* y);
// The screen's resolution in dots per inch.
void ScreenResolution(int* x, int* y);

// 32-bit pixels (0x00RRGGBB), stride pixels per row.
struct PrintPicture {
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, stride = 0;
};

// Prints the picture at the top left of the printable area, stretched to
// (width x sx, height x sy) printer dots without smoothing, once per copy
// on a page of its own, as a job of the given name.  1 when printed; 0 when
// the job could not be started (nothing printed); -1 when it failed on the
// way.
int PrintPicturePages(const PrintSettings& settings, const std::string& documentName,
                      const PrintPicture& picture, double sx, double sy);

struct PrintDialogRecord {
  WindowHandle owner = nullptr;
  PrintSettings offered;
};

struct PrintDialogAnswer {
  bool accepted = false;
  // Applied over what was offered: empty strings and zeros keep it.
  std::string printerName;
  std::string outputFile;
  int landscape = -1;  // -1 keep, 0 portrait, 1 landscape
  int copies = 0;
  int resolution = 0;
  bool refusesRasterImages = false;  // the chosen printer takes no pictures
};

// Answers print dialogs from a queue and stands for the printer system: a
// test names the printers there are.  Installs itself for its lifetime.  A
// dialog without a queued answer is cancelled and onUnexpected is called.
class ScriptedPrintResponder {
 public:
  ScriptedPrintResponder();
  ~ScriptedPrintResponder();
  ScriptedPrintResponder(const ScriptedPrintResponder&) = delete;
  ScriptedPrintResponder& operator=(const ScriptedPrintResponder&) = delete;

  static ScriptedPrintResponder* Current();

  void Queue(PrintDialogAnswer answer);
  std::vector<PrintDialogRecord> Requests() const;
  std::size_t PendingAnswers() const;

  // No printer: the defaults are the PDF writer.
  bool noPrinter = true;
  int screenDpi = 96;
  std::function<void(const PrintDialogRecord&)> onUnexpected;

  // Called by the layer.
  bool Answer(const PrintDialogRecord& record, PrintSettings* settings);
  bool RefusesRaster() const;

 private:
  ScriptedAnswers<PrintDialogRecord, PrintDialogAnswer> script_;
  mutable std::mutex mutex_;
  bool refusesRaster_ = false;
  ScriptedPrintResponder* previous_ = nullptr;
};

}  // namespace korvel
